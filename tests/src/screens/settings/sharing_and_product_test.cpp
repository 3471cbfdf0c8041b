/*
 * Drives the social sharing, product, like and about screens of the settings through their real
 * scenes, against a fake Facebook kit and test settings. A test shows a screen, taps rows or
 * controls, then compares stored settings, the navigation stack, the log of notifications and
 * opened addresses, and reference pictures. Anything a screen reads while it is built, such as
 * stored permissions, feature data, the like dialog flag or the language, has to be set before it
 * is shown. Login options and the feature environment are set through static calls and outlive a
 * test, so the fixtures reset them in TearDown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/facebook/facebook.h"
#include "platform/foundation/bundle.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/rules/features/vx_feature_detail_view_controller.h"
#include "src/rules/features/vx_feature_presentation_helper.h"
#include "src/screens/settings/vx_settings_about_view_controller.h"
#include "src/screens/settings/vx_settings_support_view_controller.h"
#include "src/screens/settings/vx_settings_kestravon_view_controller.h"
#include "src/screens/settings/vx_settings_like_kestravon_view_controller.h"
#include "src/screens/settings/vx_settings_links.h"
#include "src/screens/settings/vx_settings_social_sharing_view_controller.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "tests/src/screens/settings/settings_fixture.h"

namespace kv::test {
namespace {

using platform::facebook::ErrorCategory;

// --- social sharing ---

class SocialSharingTest : public SettingsScreenTest {
 protected:
  // The options go in after the base set-up and before a screen exists, so a login started while
  // the sharing screen appears already finds an app id and a permission list.
  void SetUp() override {
    SettingsScreenTest::SetUp();
    platform::Value options = platform::Value::dictionary({});
    options.set(VXSLoginOptionFacebookAppIdKey, "1");
    platform::Value permissions = platform::Value(platform::Array{});
    permissions.append("email");
    options.set(VXSLoginOptionFacebookPermissionsKey, permissions);
    VXSLogin::setDefaultOptions(options, VXSSocialCommunityTypeFacebook);
  }
  void TearDown() override {
    // The options were set on the class, not on an object of this fixture; an empty value replaces
    // them so that later tests do not inherit this app id.
    VXSLogin::setDefaultOptions(platform::Value(), VXSSocialCommunityTypeFacebook);
    SettingsScreenTest::TearDown();
  }
  std::shared_ptr<VXSettingsSocialSharingViewController> showSharing() {
    return showScene<VXSettingsSocialSharingViewController>(
        kVXSettingsStoryboardName, VXSettingsSocialSharingViewController::kSceneName);
  }
  std::shared_ptr<VXLabelButtonCell> row(VXSettingsSocialSharingViewController& s, int r) {
    return cellAt<VXLabelButtonCell>(*s.tableView(), 0, r);
  }
  // A cell holds its button weakly, so a button that is gone counts as not shown, just like a
  // hidden one. The row itself must exist, because the cell is dereferenced at once.
  bool buttonShown(VXSettingsSocialSharingViewController& s, int r) {
    auto b = row(s, r)->button.lock();
    return b && !b->isHidden();
  }
  // Attributed text wins over plain text when the label has it. Callers can thus compare one
  // string for both states of the row: "Facebook" alone, or "Facebook", a line break and the
  // account name.
  std::string title(VXSettingsSocialSharingViewController& s, int r) {
    auto label = row(s, r)->titleLabel();
    return label->attributedText() ? label->attributedText()->string() : label->text();
  }
  // Counts the kit calls whose text begins with "open". Searching backwards from position 0 can
  // match only at the start, and each true comparison adds 1 to the sum.
  int opens() const {
    int n = 0;
    for (const auto& call : kit->calls)
      n += call.rfind("open", 0) == 0;
    return n;
  }
};

TEST_F(SocialSharingTest, WithoutPermissionsNoLoginStarts) {
  auto screen = showSharing();
  EXPECT_EQ(screen->screenName(), "settings_social_sharing");
  EXPECT_TRUE(buttonShown(*screen, 0));
  EXPECT_TRUE(buttonShown(*screen, 1));
  EXPECT_EQ(title(*screen, 0), "Facebook");
  EXPECT_EQ(opens(), 0);
  EXPECT_EQ(
      screen->tableView()->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)).size.height,
      60);
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "social_en.png", 6));
  // The language changes first and the screen is then shown anew, so the second picture is of a
  // screen created in German.
  useGerman();
  showSharing();
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "social_de.png", 6));
}

TEST_F(SocialSharingTest, FacebookLoginOutcomesAndTheTokensFate) {
  // One row per login outcome. A refusal of access empties the stored token, while a network
  // failure or a cancelled login leaves "old-token" in place; only success replaces it.
  struct Case {
    const char* name;
    bool open;
    std::optional<platform::Error> error;
    bool connected;
    const char* token;  // what the user keeps afterwards
  } cases[] = {
      {"logged in", true, std::nullopt, true, "fresh-token"},
      {"access refused", false, FakeFacebookKit::kitError(ErrorCategory::Permissions), false, ""},
      {"no network", false, FakeFacebookKit::kitError(ErrorCategory::Retry), false, "old-token"},
      {"cancelled", false, FakeFacebookKit::kitError(ErrorCategory::UserCancelled), false,
       "old-token"},
  };
  auto user = logIn();
  ASSERT_TRUE(user);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same user serves all the cases, so the token is put back each round. Otherwise the empty
    // token left by "access refused" would be the starting point of "no network".
    user->setFacebookAccessToken("old-token");
    ASSERT_TRUE(user->save());
    VXSettings::settings()->set(settings::facebookReadPermissionGranted, true);
    // Calls, session and log are cleared before the screen appears, because showing it already
    // opens a login. The count of 1 and the log comparison below then cover this round alone.
    kit->calls.clear();
    kit->session.reset();
    takeLog();
    auto screen = showSharing();
    ASSERT_EQ(opens(), 1) << "the stored permission restores the login at once";
    // The login stays pending until the kit is told how it ends; settle() then lets the result
    // reach the screen and the user before anything is checked.
    kit->answer(c.open, c.open ? "fresh-token" : "", c.error);
    settle();
    EXPECT_EQ(screen->isFacebookConnected, c.connected);
    EXPECT_EQ(buttonShown(*screen, 0), !c.connected);
    EXPECT_EQ(user->facebookAccessToken(), c.token);
    // Taking the log also empties it, so it is read once here and the copy serves both branches.
    const auto log = takeLog();
    if (c.connected) {
      // The profile's name fails over to the user's full name.
      EXPECT_EQ(title(*screen, 0), "Facebook\n" + user->fullname());
      EXPECT_EQ(log, (std::vector<std::string>{kNotifySettingsSocialAccountConnected}));
      // A connected account starts no second login.
      screen->onConnectWithFacebookButtonPressed();
      // The count is still the 1 from showing the screen, so the press added no call.
      EXPECT_EQ(opens(), 1);
    } else {
      EXPECT_TRUE(log.empty());
    }
    // The navigation controller and window of this round are given up before the next case shows
    // its own screen.
    navigation.reset();
    window.reset();
    settle();
  }
}

TEST_F(SocialSharingTest, ALoginThatEndsAfterTheScreenLeftStillKeepsTheToken) {
  auto user = logIn();
  VXSettings::settings()->set(settings::facebookReadPermissionGranted, true);
  // The returned pointer is dropped on purpose of the scenario: the test must not keep the screen
  // alive itself. The login is opened here and remains unanswered while the screen is taken down.
  showSharing();
  ASSERT_EQ(opens(), 1);
  window->setRootViewController(nullptr);
  navigation.reset();
  window.reset();
  settle();
  // The answer comes after window and navigation are gone. No token was set earlier in this test,
  // so "late-token" can only have been stored by this late result.
  kit->answer(true, "late-token");
  settle();
  EXPECT_EQ(user->facebookAccessToken(), "late-token");
  EXPECT_EQ(takeLog(), (std::vector<std::string>{kNotifySettingsSocialAccountConnected}));
}

TEST_F(SocialSharingTest, TheAutoShareSwitchWritesItsState) {
  auto screen = showSharing();
  auto cell = cellAt<VXLabelSwitchCell>(*screen->tableView(), 1, 0);
  auto toggle = cell->enabledSwitch.lock();
  // The test relies on the switch starting on: the first tap must then store false and the second
  // true, which covers both directions.
  ASSERT_TRUE(toggle && toggle->isOn());
  tapView(*toggle);
  EXPECT_FALSE(VXSettings::settings()->get(settings::showShareViewAutomatically));
  tapView(*toggle);
  EXPECT_TRUE(VXSettings::settings()->get(settings::showShareViewAutomatically));
}

// --- product page, like, about ---

class ProductPageTest : public SettingsScreenTest {
 protected:
  // Runs even when an ASSERT leaves a test early, so a feature environment set by a test never
  // reaches the next one.
  void TearDown() override {
    VXFeaturePresentationHelper::setEnvironment({});
    SettingsScreenTest::TearDown();
  }
  std::shared_ptr<VXSettingsKestravonViewController> showProduct() {
    return showScene<VXSettingsKestravonViewController>(
        kVXSettingsKestravonStoryboardName, VXSettingsKestravonViewController::kSceneName);
  }
  std::shared_ptr<VXSettingsLikeKestravonViewController> showLike() {
    return showScene<VXSettingsLikeKestravonViewController>(
        kVXSettingsKestravonStoryboardName, VXSettingsLikeKestravonViewController::kSceneName);
  }
};

TEST_F(ProductPageTest, RowsOpenTheirScreensAndTheSwitchWritesWhatItShows) {
  auto page = showProduct();
  auto table = page->tableView();
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_EQ(page->title(), "Kestravon");
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "product_en.png", 6));
  // These positions hold for the list without a what's new row, which would push the rows of
  // section 0 down by one.
  struct Case {
    int section;
    int row;
    const char* screen;
  } cases[] = {{0, 1, "VXSettingsLikeKestravonViewController"},
               {1, 0, "VXSettingsSupportViewController"},
               {1, 1, "VXSettingsAboutViewController"}};
  for (const auto& c : cases) {
    tapRow(*table, c.section, c.row);
    EXPECT_EQ(navigation->topViewController()->className(), c.screen);
    // Popping without animation and settling brings the product page back on top, so the next tap
    // starts from the same place.
    navigation->popViewControllerAnimated(false);
    settle();
  }
  auto toggle = cellAt<VXLabelSwitchCell>(*table, 2, 0)->enabledSwitch.lock();
  ASSERT_TRUE(toggle);
  // The starting value is read rather than assumed, so the checks hold whether notifications begin
  // on or off.
  const bool first = VXSettings::settings()->get(settings::localNotificationsEnabled);
  EXPECT_EQ(toggle->isOn(), first);
  tapView(*toggle);
  EXPECT_EQ(VXSettings::settings()->get(settings::localNotificationsEnabled), toggle->isOn());
  EXPECT_NE(toggle->isOn(), first);
  // Written behind the screen's back: the next tap still stores what the switch shows.
  VXSettings::settings()->set(settings::localNotificationsEnabled, first);
  // With a start of true, the first tap shows off and stores false, then the store is set back to
  // true. This tap shows on and must store true; code that merely inverted the stored value would
  // write false here.
  tapView(*toggle);
  EXPECT_EQ(VXSettings::settings()->get(settings::localNotificationsEnabled), toggle->isOn());
  useGerman();
  showProduct();
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "product_de.png", 6));
}

TEST_F(ProductPageTest, TheTourReplaysWithACloseButtonInTheCorner) {
  auto page = showProduct();
  tapRow(*page->tableView(), 0, 0);
  auto tour = page->tour.lock();
  ASSERT_TRUE(tour);
  EXPECT_TRUE(tour->presentingViewController());
  EXPECT_EQ(tour->modalPresentationStyle(), platform::ui::ModalPresentationStyle::FullScreen);
  std::shared_ptr<platform::ui::Button> close;
  // The button is found by its accessibility identifier among the direct subviews. A match of
  // another type casts to null and fails the assertion below.
  for (const auto& sub : tour->view()->subviews())
    if (sub->accessibilityIdentifier() == "closeButton")
      close = std::dynamic_pointer_cast<platform::ui::Button>(sub);
  ASSERT_TRUE(close);
  // The frame is compared right after this, so layout has to be up to date first.
  tour->view()->layoutIfNeeded();
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(12);
  // The 40 by 40 button sits one padding away from the top and right edges. In a view 375 wide
  // with a padding of 12, x is 375 - 40 - 12 = 323 and y is 12.
  EXPECT_EQ(close->frame(), platform::graphics::Rect(
                                tour->view()->bounds().size.width - 40 - padding, padding, 40, 40));
  tapView(*close);
  EXPECT_FALSE(tour->presentingViewController());
  // The tour was presented over the page and not pushed, so closing it leaves the page as the top
  // of the stack.
  EXPECT_EQ(navigation->topViewController(), page);
}

// With features new in the running version the page starts with what's new; the pager's
// pages are reported from 1 and its action runs before it closes.
TEST_F(ProductPageTest, WhatsNewLeadsTheListWhenTheVersionBringsFeatures) {
  // Builds the feature list in the nesting the helper reads: an array of versions, each a
  // dictionary with "Version" and "Features", where a feature is a dictionary holding its
  // "Identifier".
  auto features = [](std::vector<std::string> ids) {
    platform::Array list;
    for (const auto& id : ids)
      list.push_back(platform::Value(platform::Dictionary{{"Identifier", platform::Value(id)}}));
    return platform::Value(platform::Array{platform::Value(platform::Dictionary{
        {"Version", platform::Value("9.1")}, {"Features", platform::Value(list)}})});
  };
  VXFeaturePresentationEnvironment environment;
  // Equals the "Version" of the entry built above, which is what makes its two features count as
  // new.
  environment.shortVersion = [] { return std::string("9.1"); };
  // The lambda refers to the local features by reference, so this environment must not be used
  // once the test body has ended.
  environment.plist = [&] { return features({"storyRuns", "voice"}); };
  VXFeaturePresentationHelper::setEnvironment(environment);
  auto page = showProduct();
  auto table = page->tableView();
  // Four usual rows plus the leading one give 5, and "Tour" moves from row 0 to row 1.
  ASSERT_EQ(table->numberOfRowsInSection(0), 5);
  EXPECT_EQ(cellAt(*table, 0, 0)->titleLabel()->text(), "What's new in this version?");
  EXPECT_EQ(cellAt(*table, 0, 1)->titleLabel()->text(), "Tour");
  auto pager = VXFeaturePresentationHelper::featureDetailViewController();
  ASSERT_TRUE(pager);
  // The delegate methods are called directly, without scrolling a pager on screen. Index 0 is
  // reported as screen 1 and index 1 as screen 2.
  page->featureDetailViewControllerDidScrollToToItemAtIndex(*pager, 0);
  page->featureDetailViewControllerDidScrollToToItemAtIndex(*pager, 1);
  // Only the last two entries are compared, since showing the page may have reported views before
  // them. The size check keeps the index below from running under zero.
  const auto views = screenViews();
  ASSERT_GE(views.size(), 2u);
  EXPECT_EQ(views[views.size() - 2], "feature_presentation_screen_1");
  EXPECT_EQ(views.back(), "feature_presentation_screen_2");
  bool ran = false;
  page->featureDetailViewControllerFinishedWithActionBlock(*pager, [&] { ran = true; });
  // Nothing settles in between, so the action must have run before the call returned.
  EXPECT_TRUE(ran);

  // Without new features the list starts with the tour.
  VXFeaturePresentationHelper::setEnvironment({});
  // The rows are checked on a page shown after the reset; table still belongs to the earlier page.
  page = showProduct();
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 4);
}

TEST_F(ProductPageTest, VideosAndInviteRows) {
  auto page = showProduct();
  tapRow(*page->tableView(), 0, 3);
  const std::string url = VXSettingsKestravonViewController::fitnessChannelURLString();
  EXPECT_EQ(url, "https://www.youtube.com/subscription_center?add_user=kestravonfitness");
  // The order matters: the notification with link title and address is logged before the address
  // is opened.
  EXPECT_EQ(takeLog(), (std::vector<std::string>{std::string(kNotifyExternalLinkWillOpen) +
                                                     " Kestravon Fitness Videos " + url,
                                                 "open " + url}));
  // Offline: nothing opens.
  tapRow(*page->tableView(), 0, 2);
  EXPECT_EQ(navigation->topViewController(), page);
  // The log was emptied by the check above, so anything found here would come from the second tap.
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(ProductPageTest, LikeScreenWithoutAndWithTheLikeControl) {
  auto like = showLike();
  auto table = like->tableView();
  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->numberOfRowsInSection(1), 3);
  tapRow(*table, 1, 0);
  const auto& links = VXSettingsLinks::current();
  EXPECT_EQ(takeLog(),
            (std::vector<std::string>{std::string(kNotifyExternalLinkWillOpen) +
                                          " Like on Facebook " + links.facebookPageURLString,
                                      "open " + links.facebookPageURLString,
                                      kNotifySettingsLikedKestravonOnSocial}));
  // Twitter and Google+ open the maker's pages by their addresses.
  const std::pair<int, std::pair<const char*, std::string>> follow[] = {
      {1, {"Like on Twitter", links.twitterURLString}},
      {2, {"Like on Google", links.googlePlusURLString}}};
  // Each tap must log exactly three entries in this order: the link is announced, it is opened,
  // and the like is reported.
  for (const auto& [row, expected] : follow) {
    tapRow(*table, 1, row);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{std::string(kNotifyExternalLinkWillOpen) + " " +
                                                       expected.first + " " + expected.second,
                                                   "open " + expected.second,
                                                   kNotifySettingsLikedKestravonOnSocial}));
  }
  tapRow(*table, 0, 0);
  const auto rate = takeLog();
  // Stops the test before rate[0] and rate[2] are read from a shorter log.
  ASSERT_EQ(rate.size(), 3u);
  // Only the beginning is compared, which leaves the store address after "Rate us" open.
  EXPECT_EQ(rate[0].rfind(std::string(kNotifyExternalLinkWillOpen) + " Rate us ", 0), 0u);
  EXPECT_EQ(rate[2], kNotifySettingsRatedApp);
  // The whole event list is compared, so the three like taps before it must not have recorded an
  // event.
  EXPECT_EQ(events(), (std::vector<std::string>{"app_rating/click/settings"}));
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "like_en.png", 6));

  kit->likeDialog = true;
  // Both the kit's like dialog and this setting are switched on before the screen is shown again;
  // the new screen then has a third section.
  VXSettings::settings()->set(settings::showFacebookLikeDialog, true);
  like = showLike();
  table = like->tableView();
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->rectForHeaderInSection(2).size.height, 30);
  // The show event is recorded by displaying the screen, before any tap on the control.
  EXPECT_EQ(events().back(), "fb_like_us/show/settings_like_kestravon");
  auto cell = cellAt(*table, 2, 0);
  std::shared_ptr<platform::ui::View> control;
  for (const auto& sub : cell->contentView()->subviews())
    if (sub->className() == "VXSettingsLikeControl")
      control = sub;
  ASSERT_TRUE(control);
  tapView(*control);
  // Unlike the link rows, the control opens no address: the like notification is the only entry.
  EXPECT_EQ(takeLog(), (std::vector<std::string>{kNotifySettingsLikedKestravonOnSocial}));
  EXPECT_EQ(events().back(), "fb_like_us/click/settings_like_kestravon");
  useGerman();
  showLike();
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "like_control_de.png", 6));
}

TEST_F(ProductPageTest, AboutGreetsAndLinksWithCampaignParameters) {
  auto about = showScene<VXSettingsAboutViewController>(kVXSettingsKestravonStoryboardName,
                                                        VXSettingsAboutViewController::kSceneName);
  EXPECT_EQ(about->screenName(), "settings_about");
  // The expected greeting takes name and version from the bundle, so it follows a version change
  // without an edit here.
  EXPECT_EQ(about->titleTextLabel.lock()->text(),
            "We hope you enjoy using " + Tools::bundleDisplayName() + " " +
                platform::Bundle::mainBundle()
                    ->objectForInfoDictionaryKey("CFBundleVersion")
                    .stringValue() +
                "!");
  const std::string url = VXSettingsAboutViewController::kestravonComURLString();
  // Each parameter is searched for on its own, so their order in the address does not matter, and
  // the value of utm_source is left open.
  for (const char* part : {"utm_source=", "utm_medium=ios", "utm_campaign=portal.landingpage",
                           "utm_content=settings.about"})
    EXPECT_NE(url.find(part), std::string::npos) << part;
  tapView(*about->kestravonComButton.lock());
  // The announcement carries the short site name as its title, while the address that opens is the
  // full one with campaign parameters.
  EXPECT_EQ(takeLog(), (std::vector<std::string>{
                           std::string(kNotifyExternalLinkWillOpen) + " www.kestravon.com " + url,
                           "open " + url}));
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "about_en.png", 6));
  // The support address opens the support page inside the app.
  tapView(*about->supportButton.lock());
  EXPECT_EQ(navigation->topViewController()->className(), "VXSettingsSupportViewController");
  // The support page is popped so that the German about screen is not shown on top of it.
  navigation->popViewControllerAnimated(false);
  settle();
  useGerman();
  showScene<VXSettingsAboutViewController>(kVXSettingsKestravonStoryboardName,
                                           VXSettingsAboutViewController::kSceneName);
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "about_de.png", 6));
}

}  // namespace
}  // namespace kv::test
