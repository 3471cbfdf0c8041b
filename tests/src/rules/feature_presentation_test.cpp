/*
 * Checks which "What's new" pages are due for the running version and how the pager behaves once
 * they are shown. The presentation helper reads version, system, plist and user state through an
 * environment of callbacks, and the fixture points these at its own fields, so a test changes a
 * field and simply asks again. Pages go from plist entries through the helper's filters into
 * detail items, and from there into the pager. The last presented version and the advantages flag
 * live in shared stores and are cleared after each test. Swipes are played by setting the scroll
 * offset and calling the scroll callbacks by hand.
 */
#include <gtest/gtest.h>

#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/features/vx_feature_detail_view_controller.h"
#include "src/rules/features/vx_feature_presentation_helper.h"
#include "src/uikit/image/vx_image_extensions.h"

namespace kv::test {
namespace {

using platform::Value;
using platform::graphics::Color;

// Builds one plist feature. The extra keys are written last, so an "Identifier" among them would
// replace the one passed as id.
Value feature(const std::string& id, platform::Dictionary extra = {}) {
  platform::Dictionary d{{"Identifier", Value(id)}};
  for (auto& [k, v] : extra)
    d[k] = v;
  return Value(d);
}

// With nullopt the "Features" key is missing altogether, which is a different input from an empty
// array.
Value entry(const std::string& version, std::optional<platform::Array> features) {
  platform::Dictionary d{{"Version", Value(version)}};
  if (features)
    d["Features"] = Value(*features);
  return Value(d);
}

class FeaturePresentationTest : public ::testing::Test {
 protected:
  void SetUp() override { apply(); }
  void TearDown() override {
    // The callbacks hold a pointer to this fixture, so they have to be dropped before the object
    // is destroyed.
    VXFeaturePresentationHelper::setEnvironment({});
    VXSettings::settings()->remove(settings::lastFeaturePresentationVersion);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("kUserDefaultsDidSeeAdvantages");
  }
  // Installs callbacks that read the fields at the time of the call. That is why tests may assign
  // version or plist later without calling this again.
  void apply() {
    VXFeaturePresentationHelper::setEnvironment(
        {.shortVersion = [this] { return version; },
         .systemVersion = [this] { return system; },
         .plist = [this] { return plist; },
         .isWorkoutTypeAuthorized = [this] { return healthAuthorized; },
         .isCurrentUserLoggedIn = [this] { return loggedIn; },
         .tourVisibleCurrentAppLaunch = [this] { return tourVisible; },
         .openAppSection = [this](unsigned section, const Value& object) {
           openedSections.push_back(section);
         }});
  }
  // Gives the identifiers of the pages that survive version and user filters, in plist order.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (auto& item : VXFeaturePresentationHelper::featuresFromPlistForCurrentVersion())
      out.push_back(item->featureIdentifier);
    return out;
  }

  // The defaults agree with each other: version 5.2 has exactly one page, for a logged-in user and
  // with no tour on screen. Tests change what they need from there.
  std::string version = "5.2";
  std::string system = "8.4";
  Value plist = Value(platform::Array{entry("5.2", platform::Array{feature("storyRuns")})});
  bool healthAuthorized = false;
  bool loggedIn = true;
  bool tourVisible = false;
  std::vector<unsigned> openedSections;
};

TEST_F(FeaturePresentationTest, OnlyTheFirstEntryOfExactlyTheRunningVersionCounts) {
  struct Case {
    std::string running;
    Value root;
    std::vector<std::string> expected;
  };
  // Versions must match as whole strings, so 5.2.1 finds nothing under 5.2. When two entries carry
  // the same version the first one decides, even if it has no features and the second does. Inside
  // a matching entry a value of the wrong kind is skipped by itself and the good ones are kept.
  const std::vector<Case> cases = {
      {"5.2", Value(platform::Array{entry("5.2", platform::Array{feature("a"), feature("b")})}), {"a", "b"}},
      {"5.2.1", Value(platform::Array{entry("5.2", platform::Array{feature("a")})}), {}},
      {"5.2", Value(platform::Array{entry("5.2", std::nullopt), entry("5.2", platform::Array{feature("a")})}), {}},
      {"5.2", Value(platform::Array{entry("5.1", platform::Array{feature("old")}), entry("5.2", platform::Array{feature("new")})}), {"new"}},
      // Malformed: the wrong kinds anywhere give no pages and no crash.
      {"5.2", Value("not an array"), {}},
      {"5.2", Value(platform::Array{Value(7), entry("5.2", platform::Array{Value("x"), feature("ok")})}), {"ok"}},
      {"5.2", Value(platform::Array{Value::dictionary({{"Version", 5.2}, {"Features", Value("x")}})}), {}},
      {"5.2", Value(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root.debugDescription());
    version = c.running;
    plist = c.root;
    EXPECT_EQ(ids(), c.expected);
    // The list, the yes or no answer and the pager must agree: without pages there is no pager at
    // all, not an empty one.
    EXPECT_EQ(VXFeaturePresentationHelper::hasNewFeatures(), !c.expected.empty());
    EXPECT_EQ(VXFeaturePresentationHelper::featureDetailViewController() != nullptr, !c.expected.empty());
  }
}

TEST_F(FeaturePresentationTest, SystemVersionAndUserCategoryFilterPages) {
  struct Case {
    std::string system;
    bool authorized;
    std::vector<std::string> expected;
  };
  plist = Value(platform::Array{entry(
      "5.2", platform::Array{feature("os8", {{"MinimumOS", Value("8.0")}}),
                             feature("os8_10", {{"MinimumOS", Value("8.10")}}),
                             feature("new", {{"UserCategory", Value("New")}}),
                             feature("existing", {{"UserCategory", Value("Existing")}}),
                             feature("all", {{"UserCategory", Value("Everybody")}})})});
  // Versions compare part by part as numbers: 8.9 is below 8.10, although it would be larger as a
  // decimal. Authorization stands for an existing user, so it swaps "new" for "existing" while
  // "all" stays. At 7.1 both pages with a minimum system drop out.
  for (const auto& c : std::vector<Case>{{"8.0", false, {"os8", "new", "all"}},
                                          {"7.1", true, {"existing", "all"}},
                                          {"8.9", false, {"os8", "new", "all"}},
                                          {"8.10", true, {"os8", "os8_10", "existing", "all"}}}) {
    SCOPED_TRACE(c.system);
    system = c.system;
    healthAuthorized = c.authorized;
    EXPECT_EQ(ids(), c.expected);
  }
}

TEST_F(FeaturePresentationTest, HexColoursAreReadAsTheScannerReadsThem) {
  struct Case {
    std::string text;
    double r, g, b;
  };
  // Reading stops at the first character that is not a hex digit, so a leading # gives black. Of
  // longer numbers the low 24 bits count: 1FF8000 loses its leading 1 and becomes FF8000, that is
  // 255, 128 and 0. Twelve digits are more than 32 bits can hold and still end as white.
  for (const auto& c : std::vector<Case>{{"FF8000", 1.0, 128.0 / 255, 0},
                                          {"0xff8000", 1.0, 128.0 / 255, 0},
                                          {"#FF8000", 0, 0, 0},
                                          {"zz", 0, 0, 0},
                                          {"", 0, 0, 0},
                                          {"1FF8000", 1.0, 128.0 / 255, 0},
                                          {"FFFFFFFFFFFF", 1, 1, 1}}) {
    SCOPED_TRACE(c.text);
    double r, g, b, a;
    // The components are filled in by this call, so the test must stop if it fails and not read
    // them unset.
    ASSERT_TRUE(VXFeaturePresentationHelper::colorFromHexString(c.text).getRed(&r, &g, &b, &a));
    EXPECT_NEAR(r, c.r, 1e-6);
    EXPECT_NEAR(g, c.g, 1e-6);
    EXPECT_NEAR(b, c.b, 1e-6);
    EXPECT_EQ(a, 1.0);
  }
}

TEST_F(FeaturePresentationTest, ButtonsNeedATitleAndAnAction) {
  // One feature per reason: a known feature with a button, one that asks for a button but has no
  // action behind it, and a known one whose button is switched off.
  plist = Value(platform::Array{entry(
      "5.2", platform::Array{feature("healthKit", {{"HasButton", Value(true)}}),
                             feature("unknownFeature", {{"HasButton", Value(true)}}),
                             feature("tarvoConnect", {{"HasButton", Value(false)}})})});
  auto pager = VXFeaturePresentationHelper::featureDetailViewController();
  ASSERT_TRUE(pager);
  // The page views belong to the loaded view, so it is loaded before they are counted.
  pager->loadViewIfNeeded();
  auto pages = pager->pageViews();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_FALSE(pages[0]->featureActionButton->isHidden());
  EXPECT_TRUE(pages[1]->featureActionButton->isHidden());
  EXPECT_TRUE(pages[2]->featureActionButton->isHidden());
  // Calls the first page's handler directly; the section it opens arrives in openedSections
  // through the environment.
  pager->featureItems()[0]->actionButtonHandler();
  EXPECT_EQ(openedSections, std::vector<unsigned>{6});
}

TEST_F(FeaturePresentationTest, TheDueDecisionRecordsTheVersionWhileTheUserCannotSeeIt) {
  // Reads the stored version anew on each call, because the question whether pages are due can
  // itself write it.
  auto last = [] { return VXSettings::settings()->get(settings::lastFeaturePresentationVersion); };
  // First launch with the tour: not due, and the version counts as presented.
  tourVisible = true;
  // Tour on screen and nobody logged in: the pages cannot be shown, so the answer is no and 5.2 is
  // stored all the same.
  loggedIn = false;
  EXPECT_FALSE(VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion());
  EXPECT_EQ(last(), "5.2");
  // Next launch, logged in: still not due for that version.
  tourVisible = false;
  // The user could see the pages now, but 5.2 was stored by the step before and therefore counts
  // as done.
  loggedIn = true;
  EXPECT_FALSE(VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion());
  // An update with pages for the new version: due until someone records it.
  version = "5.3";
  plist = Value(platform::Array{entry("5.3", platform::Array{feature("a")})});
  EXPECT_TRUE(VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion());
  // Asked twice on purpose: a yes must not store the version, or the second answer would be no and
  // the pages would be lost.
  EXPECT_TRUE(VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion());
  EXPECT_EQ(last(), "5.2");
  // Logged out but past the advantage pages: due as well.
  loggedIn = false;
  // Having seen the advantage pages takes the place of being logged in.
  platform::UserDefaults::standardUserDefaults()->setBool(true, "kUserDefaultsDidSeeAdvantages");
  EXPECT_TRUE(VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion());
  // A version without pages is never due and records nothing.
  version = "5.4";
  // With the tour visible the version would be stored if it had pages. The plist has an entry for
  // 5.3 only, so the stored value stays at 5.2.
  tourVisible = true;
  EXPECT_FALSE(VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion());
  EXPECT_EQ(last(), "5.2");
  // A third part is cut off, and a version of two parts passes through unchanged.
  EXPECT_EQ(VXFeaturePresentationHelper::trimVersionNumberToMajorAndMinorOnly("5.2.1"), "5.2");
  EXPECT_EQ(VXFeaturePresentationHelper::trimVersionNumberToMajorAndMinorOnly("5.2"), "5.2");
}

TEST_F(FeaturePresentationTest, AMalformedPlistFileGivesNoPager) {
  // Five bytes, the start of an XML declaration and nothing more: the parser has to report an
  // error for this input.
  auto good = platform::PropertyListSerialization::propertyListWithData(
      platform::Data{'<', '?', 'x', 'm', 'l'});
  EXPECT_FALSE(good.ok());
  plist = Value();  // what the bundle reader answers for an unreadable file
  EXPECT_EQ(VXFeaturePresentationHelper::featureDetailViewController(), nullptr);
  // User and tour would allow the pages here, so the missing plist alone makes the answer no.
  EXPECT_FALSE(VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion());
}

struct RecordingPagerDelegate : VXFeatureDetailViewControllerDelegate {
  std::vector<int> indexes;
  int finished = 0;
  bool lastHadAction = false;
  void featureDetailViewControllerFinishedWithActionBlock(VXFeatureDetailViewController&,
                                                          const std::function<void()>& action) override {
    // Counts finishes and notes whether an action came along. An empty function converts to false,
    // which tells the Done button from a feature's own button.
    ++finished;
    lastHadAction = static_cast<bool>(action);
  }
  void featureDetailViewControllerDidScrollToToItemAtIndex(VXFeatureDetailViewController&,
                                                           int index) override {
    indexes.push_back(index);
  }
};

// Makes a minimal page. A colour passed as nullopt stays unset, which lets tests reach the pager's
// fallback.
std::shared_ptr<VXFeatureDetailItem> item(std::optional<Color> tint, std::optional<Color> background = {}) {
  auto i = std::make_shared<VXFeatureDetailItem>();
  i->featureTitle = "t";
  i->tintColor = tint;
  i->backgroundColor = background;
  return i;
}

// Mean of the three channels, or -1 when there is no colour or it cannot be read. Greys lie
// between 0 and 1, so -1 can never pass for one of them.
double grey(const std::optional<Color>& c) {
  double r, g, b, a;
  return c && c->getRed(&r, &g, &b, &a) ? (r + g + b) / 3 : -1;
}

TEST_F(FeaturePresentationTest, SwipingBlendsColoursAndReportsSettledPages) {
  auto pager = VXFeatureDetailViewController::create(
      {item(Color::whiteColor(), Color::whiteColor()), item(Color::blackColor(), Color::blackColor()),
       item(std::nullopt)},
      "What's new?");
  auto delegate = std::make_shared<RecordingPagerDelegate>();
  pager->delegate = delegate;
  pager->loadViewIfNeeded();
  // With several pages the first one is reported on loading, before any swipe.
  EXPECT_EQ(delegate->indexes, std::vector<int>{0});
  auto scroll = pager->scrollView();
  double w = scroll->bounds().width();
  struct Step {
    double page;
    double headlineGrey;
  };
  // From white to black the grey is 1 minus the fraction swiped, so a quarter page gives 0.75, and
  // the second image fades in by that same fraction. The last step goes back to 0, which shows
  // that the colours come from the offset and do not build up over calls.
  for (const auto& s : std::vector<Step>{{0.25, 0.75}, {0.5, 0.5}, {0.0, 1.0}}) {
    SCOPED_TRACE(s.page);
    scroll->setContentOffset({s.page * w, 0});
    pager->scrollViewDidScroll(*scroll);
    EXPECT_NEAR(grey(pager->headlineLabel()->textColor()), s.headlineGrey, 1e-9);
    EXPECT_NEAR(grey(scroll->backgroundColor()), s.headlineGrey, 1e-9);
    EXPECT_NEAR(pager->secondImageView()->alpha(), s.page, 1e-9);
  }
  scroll->setContentOffset({w, 0});
  pager->scrollViewDidScroll(*scroll);
  EXPECT_EQ(pager->currentIndex(), 1);
  // The tint here is black, and a dark tint takes the default status bar.
  EXPECT_EQ(pager->preferredStatusBarStyle(), platform::ui::StatusBarStyle::Default);
  pager->scrollViewDidEndDecelerating(*scroll);
  // A second stop on the same page must not be reported again, so the delegate still has 0 and 1
  // and no repeat.
  pager->scrollViewDidEndDecelerating(*scroll);
  EXPECT_EQ(delegate->indexes, (std::vector<int>{0, 1}));
  scroll->setContentOffset({2 * w, 0});
  pager->scrollViewDidScroll(*scroll);
  // The third page has no tint, and a missing tint is treated like a light one.
  EXPECT_EQ(pager->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);

  // Done passes an empty action on to the delegate; the page's button below passes the handler of
  // its item.
  pager->touchDoneButton();
  EXPECT_EQ(delegate->finished, 1);
  EXPECT_FALSE(delegate->lastHadAction);
  auto withAction = item(std::nullopt);
  withAction->actionButtonHandler = [] {};
  pager->actionButtonTouchedForFeatureDetailItem(withAction);
  EXPECT_TRUE(delegate->lastHadAction);
}

TEST_F(FeaturePresentationTest, StatusBarFollowsTheMeanOfTheTint) {
  // The two means lie just on either side of the switch: 0.41 counts as a light tint and 0.39 as a
  // dark one.
  for (auto [mean, style] : std::vector<std::pair<double, platform::ui::StatusBarStyle>>{
           {0.41, platform::ui::StatusBarStyle::LightContent},
           {0.39, platform::ui::StatusBarStyle::Default}}) {
    auto pager = VXFeatureDetailViewController::create({item(Color::rgba(mean, mean, mean))}, "h");
    EXPECT_EQ(pager->preferredStatusBarStyle(), style);
  }
  // A lone page has nothing to swipe to, so the page control is hidden and, unlike with several
  // pages, index 0 is not reported on loading.
  auto single = VXFeatureDetailViewController::create({item(std::nullopt)}, "h");
  auto delegate = std::make_shared<RecordingPagerDelegate>();
  single->delegate = delegate;
  single->loadViewIfNeeded();
  EXPECT_EQ(single->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
  EXPECT_TRUE(single->pageControl()->isHidden());
  EXPECT_TRUE(delegate->indexes.empty());
}

TEST_F(FeaturePresentationTest, SwipingDoesNotFillTheTintedImageCache) {
  auto pager = VXFeatureDetailViewController::create(
      {item(Color::whiteColor()), item(Color::blackColor())}, "h");
  pager->loadViewIfNeeded();
  auto& cache = sharedImageCache();
  // Counted after loading, so images tinted while the view was set up do not matter and only
  // growth from swiping would show.
  auto before = cache.count();
  auto scroll = pager->scrollView();
  // A full swipe in 101 positions, both ends included. Each blends to another grey, so an image
  // cached per colour would make the count climb step by step.
  for (int i = 0; i <= 100; ++i) {
    scroll->setContentOffset({scroll->bounds().width() * i / 100.0, 0});
    pager->scrollViewDidScroll(*scroll);
  }
  EXPECT_EQ(cache.count(), before);
}

}  // namespace
}  // namespace kv::test
