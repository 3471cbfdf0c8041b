/*
 * Checks the rules behind the cross promotion without comparing pictures: which apps are offered,
 * how store and web addresses are built, and which events and delegate calls the list sends. An
 * app counts as installed when the shared application has a URL handler for its bundle identifier,
 * so install registers one and TearDown takes it away. Fake analytics record the events, and the
 * notification centre and the application's openedURLs show which links went out. The handler, the
 * settings and the application are shared by the process, so what a test leaves in them would
 * reach the next one.
 */
#include <gtest/gtest.h>

#include "platform/analytics/analytics_fake.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"

namespace kv::test {
namespace {

using platform::Value;

// Makes the lite edition the running app and starts from an application without promoted apps
// installed. SetUp and TearDown can also be called in the middle of a test to get back to that
// state.
class CrossPromoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXCrossPromoHandler::registerDefaults();
    VXCrossPromoHandler::setBundleIdentifierForCurrentApp("com.kestravon.ios.lite");
    analytics.install();
    analytics.web->trackerWithTrackingId("UA-TEST-1");  // the default tracker
  }
  void TearDown() override {
    auto app = platform::Application::sharedApplication();
    for (const auto& scheme : installed)
      app->unregisterURLHandler(scheme);
    VXCrossPromoHandler::setBundleIdentifierForCurrentApp(std::nullopt);
    platform::analytics::Services::reset();
    // The token override lives in the shared settings, so it is removed here even for tests that
    // never set it.
    VXSettings::settings()->remove(settings::crossPromoAffiliateToken);
  }
  // Makes a product look installed by answering for its bundle identifier as a URL scheme. The
  // product must have a bundle identifier, because the optional is dereferenced without a check.
  void install(std::uint32_t product) {
    auto bundle = *VXCrossPromoHandler::bundleIdentifierForApp(product);
    platform::Application::sharedApplication()->registerURLHandler(bundle,
                                                                   [](const std::string&) { return true; });
    installed.push_back(bundle);
  }
  // Returns store address suffixes, not display titles. The suffix tells the editions of one
  // family apart, as in kestravon-steps/lite and kestravon-steps/pro.
  static std::vector<std::string> titles(const std::vector<std::shared_ptr<VXDownloadableAppItem>>& apps) {
    std::vector<std::string> out;
    for (auto& a : apps)
      out.push_back(a->appStoreUrlSuffix);
    return out;
  }
  // Reads the recorded hits in order and keeps the event action, "&ea", of those whose event
  // category, "&ec", is cross_promo. Screen views and other events drop out, so tests can compare
  // the complete list.
  std::vector<std::string> gaActions() {
    std::vector<std::string> out;
    for (const auto& call : analytics.calls())
      if (call.fields["&ec"].stringValue() == "cross_promo")
        out.push_back(call.fields["&ea"].stringValue());
    return out;
  }

  platform::analytics::FakeAnalytics analytics;
  std::vector<std::string> installed;
};

// The product table runs from 1 to 24; 0 and 25 are used elsewhere as the first identifiers
// outside it.
std::vector<std::uint32_t> allProducts() {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 1; i <= 24; ++i)
    ids.push_back(i);
  return ids;
}

TEST_F(CrossPromoTest, SelectionLeavesOutInstalledFamiliesAndDuplicates) {
  struct Case {
    std::string name;
    std::vector<std::uint32_t> installedProducts;
    std::vector<std::uint32_t> priority;
    std::int32_t maximum;
    std::vector<std::string> expected;
  };
  // The maximum does not count the full edition in front. In the first case product 2 leads,
  // product 1 drops out as its family, 24, 3, 5, 7 and 9 fill the five places, and 11 and 13 are
  // cut off. In the third case 6 comes before 5, so the pro edition of that family wins by
  // priority.
  const std::vector<Case> cases = {
      {"full edition first, five more", {}, {1, 24, 3, 5, 7, 9, 11, 13}, 5,
       {"kestravon/pro", "kestravon-balance", "kestravon-bike/lite", "kestravon-steps/lite",
        "kestravon-climb/lite", "kestravon-swim/lite"}},
      {"an installed edition hides its family", {4}, {3, 4, 5}, 5,
       {"kestravon/pro", "kestravon-steps/lite"}},
      {"a product named twice is listed once", {}, {23, 23, 6, 5}, 5,
       {"kestravon/pro", "kestravon-coach", "kestravon-steps/pro"}},
      {"identifiers outside the table are skipped", {}, {0, 25, 99, 7}, 5,
       {"kestravon/pro", "kestravon-climb/lite"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto p : c.installedProducts)
      install(p);
    EXPECT_EQ(titles(VXCrossPromoHandler::productsToPromote(c.priority, c.maximum)), c.expected);
    // Runs the fixture's own cleanup between cases, otherwise product 4, installed for the second
    // case, would still hide its family in the ones after it.
    TearDown();
    SetUp();
  }
}

TEST_F(CrossPromoTest, MaximumZeroListsEveryFamilyOnceAndAllInstalledListsNothing) {
  // A maximum of 0 means no limit, not an empty list.
  auto apps = VXCrossPromoHandler::productsToPromote(allProducts(), 0);
  // Product 2 leads; then one edition of each of the ten other families and 23, 24.
  EXPECT_EQ(apps.size(), 13u);
  EXPECT_EQ(apps.front()->appStoreUrlSuffix, "kestravon/pro");
  // Product 1 stays uninstalled and the list is empty all the same, because product 2 is installed
  // and stands for the whole family.
  for (auto p : allProducts())
    if (p != 1)
      install(p);
  EXPECT_TRUE(VXCrossPromoHandler::productsToPromote(allProducts(), 5).empty());
}

TEST_F(CrossPromoTest, FamiliesAndNames) {
  // Up to 22 the products form pairs of an odd number and the next even one, so 1 gives 2 and 22
  // gives 21. Product 23 has no partner and gives itself, and an unknown product gives 0.
  EXPECT_EQ(VXCrossPromoHandler::appOfSameAppFamily(1), 2u);
  EXPECT_EQ(VXCrossPromoHandler::appOfSameAppFamily(22), 21u);
  EXPECT_EQ(VXCrossPromoHandler::appOfSameAppFamily(23), 23u);
  EXPECT_EQ(VXCrossPromoHandler::appOfSameAppFamily(25), 0u);
  EXPECT_FALSE(VXCrossPromoHandler::appForProductIdentifier(0));
  EXPECT_EQ(VXCrossPromoHandler::appForProductIdentifier(2)->description(),
            "VXDownloadableAppItem [appTitle: Kestravon PRO, appId: 900000102, "
            "googleAnalyticsEventIdentifier: kestravon.pro]");
  EXPECT_EQ(VXCrossPromoHandler::bundleDisplayName(true), "Kestravon PRO");
  EXPECT_EQ(VXCrossPromoHandler::bundleDisplayName(false), "Kestravon");
}

TEST_F(CrossPromoTest, TheAffiliateTokenIsASetting) {
  auto handler = VXCrossPromoHandler::sharedInstance();
  EXPECT_NE(handler->getAllAppsURLString().find("?mt=8&uo=4&at=d4a8r2"), std::string::npos);
  // The handler is the same object before and after this line, so the address must be put together
  // from the setting on each call and not kept from the first one.
  VXSettings::settings()->set(settings::crossPromoAffiliateToken, std::optional<std::string>("zz99"));
  EXPECT_NE(handler->getAllAppsURLString().find("&at=zz99"), std::string::npos);
  std::vector<std::string> posted;
  // The fixture itself is the observer key. The block refers to the local vector, so the observer
  // has to be removed before the test body ends.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kNotifyCrossPromoExternalLinkWillOpen, nullptr,
      [&](const platform::Notification& n) { posted.push_back(n.userInfo["url"].stringValue()); });
  auto app = platform::Application::sharedApplication();
  // The shared application may already hold addresses opened by earlier tests, so the check is on
  // growth by one and not on a total.
  auto before = app->openedURLs().size();
  handler->getAllApps();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(app->openedURLs().size(), before + 1);
  // Observers must be told the very address that is opened, affiliate token included.
  EXPECT_EQ(app->openedURLs().back(), posted.front());
}

TEST_F(CrossPromoTest, AnAppsWebPageOpensWithItsCampaignParameters) {
  std::vector<platform::Value> posted;
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kNotifyCrossPromoExternalLinkWillOpen, nullptr,
      [&](const platform::Notification& n) { posted.push_back(n.userInfo); });
  auto app = platform::Application::sharedApplication();
  VXCrossPromoHandler::sharedInstance()->openUrlWithSuffix("kestravon-bike/pro",
                                                           "?utm_source=kestravon.lite");
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["screenName"].stringValue(), "Cross Promo Screen to Store");
  const std::string url = posted[0]["url"].stringValue();
  // Searching backwards from position 0 can match at the very start and nowhere else, which makes
  // this a prefix test.
  EXPECT_EQ(url.rfind("https://", 0), 0u);
  // The suffix and the campaign query are joined as given, so the caller supplies the question
  // mark.
  EXPECT_NE(url.find("/apps/iphone/kestravon-bike/pro?utm_source=kestravon.lite"), std::string::npos);
  EXPECT_EQ(app->openedURLs().back(), url);
  // A left bar button item decides the style: push is asked for here, but a list that gets such an
  // item becomes a drawer.
  auto drawer = VXCrossPromoHandler::sharedInstance()->crossPromoViewControllerWithPresentationStyleLeftBarButtonItem(
      VXCrossPromoPresentationStylePush, std::make_shared<platform::ui::BarButtonItem>(), "", {});
  EXPECT_EQ(drawer->presentationStyle(), VXCrossPromoPresentationStyleDrawer);
}

TEST_F(CrossPromoTest, FootersThankOrEncourageByTheNumberOfApps) {
  struct Case {
    size_t apps;
    std::optional<std::string> text;
    double height;
  };
  // Four is the largest count that still gets the encouraging line, and five the first without a
  // footer text. Without text the height is 0.01, not 0.
  for (const auto& c : std::vector<Case>{
           {0, "Thank you a lot! You have downloaded all Kestravon apps!", 60},
           {4, "Great! You nearly have downloaded all Kestravon apps!", 60},
           {5, std::nullopt, 0.01}}) {
    SCOPED_TRACE(c.apps);
    EXPECT_EQ(VXCrossPromoTableViewController::footerTextForAppCount(c.apps), c.text);
    EXPECT_EQ(VXCrossPromoTableViewController::footerHeightForAppCount(c.apps), c.height);
  }
}

// Keeps presses and presentation callbacks in one list, so their order relative to each other can
// be checked as well.
struct RecordingPromoDelegate : VXCrossPromoTableViewControllerDelegate {
  std::vector<std::string> calls;
  void crossPromoViewControllerDidPressDownloadWithApp(VXCrossPromoTableViewController&,
                                                       const std::shared_ptr<VXDownloadableAppItem>& app) override {
    calls.push_back("pressed:" + app->appTitle);
  }
  void crossPromoViewControllerWillPresentWithPresentationStyle(unsigned style) override {
    calls.push_back("willPresent:" + std::to_string(style));
  }
  void crossPromoViewControllerWillDismissWithPresentationStyle(unsigned style) override {
    calls.push_back("willDismiss:" + std::to_string(style));
  }
  void crossPromoViewControllerDidDismiss() override { calls.push_back("didDismiss"); }
};

TEST_F(CrossPromoTest, TheListReportsRowsOnceAndOpensTheStoreSheet) {
  // Must exist before anything is presented, so that timed work runs when advance is called and
  // the test does not have to wait.
  platform::ScopedVirtualClock clock;
  auto apps = VXCrossPromoHandler::productsToPromote({3, 5}, 5);
  auto delegate = std::make_shared<RecordingPromoDelegate>();
  auto list = VXCrossPromoTableViewController::create(apps, VXCrossPromoPresentationStyleModal, nullptr,
                                                      "?utm_source=x", delegate, "kestravon.lite");
  auto window = std::make_shared<platform::ui::Window>();
  auto root = std::make_shared<platform::ui::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  root->presentViewController(list, false);
  // Queued work runs first, and then the clock moves on for whatever that work has scheduled.
  platform::RunLoop::main().runUntilIdle();
  clock.advance(1);
  auto table = list->tableView();
  // Tables ask for a row again when it scrolls back into view. The second round must add no "show"
  // events, so each app is counted as seen once per list.
  for (int i = 0; i < 2; ++i) {  // filled twice
    for (int row = 0; row < 3; ++row)
      list->tableViewCellForRowAtIndexPath(*table, platform::ui::IndexPath::forRow(row, 0));
  }
  EXPECT_EQ(gaActions(), (std::vector<std::string>{"show", "show.kestravon.pro", "show.kestravon_bike.lite",
                                                   "show.kestravon_steps.lite"}));
  EXPECT_FALSE(list->isDrawerEnabled());
  EXPECT_FALSE(list->getAllAppsButton()->isHidden());
  // Row 1 is apps[1], the bike app. The click event, the pressed callback and the item of the
  // store sheet must all agree on it.
  list->tableViewDidSelectRowAtIndexPath(*table, platform::ui::IndexPath::forRow(1, 0));
  platform::RunLoop::main().runUntilIdle();
  clock.advance(1);
  EXPECT_EQ(gaActions().back(), "click.kestravon_bike.lite");
  ASSERT_TRUE(list->storeSheet());
  EXPECT_EQ(list->presentedViewController(), list->storeSheet());
  EXPECT_EQ(list->storeSheet()->itemIdentifier(), apps[1]->appId);
  // Plays the part of the store sheet reporting that the user is done, which has to bring the list
  // back before it can be closed.
  list->productViewControllerDidFinish(*list->storeSheet());
  clock.advance(1);
  list->closeButtonPressed();
  clock.advance(1);
  platform::RunLoop::main().runUntilIdle();
  // The list is about to show again when the store sheet closes.
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"willPresent:1", "pressed:Kestravon Bike", "willPresent:1",
                                      "willDismiss:1", "didDismiss"}));
  // The window was made key and visible by this test, so it is hidden again before the next one.
  window->setHidden(true);

  // Drawer mode follows from the style given at creation; the list is not presented for this
  // check.
  auto drawer = VXCrossPromoTableViewController::create(apps, VXCrossPromoPresentationStyleDrawer,
                                                        nullptr, "", {}, "x");
  EXPECT_TRUE(drawer->isDrawerEnabled());
}

}  // namespace
}  // namespace kv::test
