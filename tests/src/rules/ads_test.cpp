/*
 * Runs the ad banner, the interstitial and the ad request helpers against a scripted ad server and
 * a virtual clock. The fixture installs that server and shows a window; settle() then runs the
 * main loop and moves the time, so a test decides when an ad may arrive. Delegates record what
 * they are told, and the tests compare those records with the visible state. The last two tests
 * need no ad at all: they look at the request that is built and at the ad unit settings.
 */
#include <gtest/gtest.h>

#include "platform/ads/ad_server.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/ads/vx_ad_banner_view.h"
#include "src/rules/ads/vx_ad_interstitial.h"
#include "src/rules/ads/vx_ad_utils.h"

namespace kv::test {
namespace {

struct BannerDelegate : VXAdBannerViewDelegate {
  int firstAds = 0;
  // Keeps the banner's state at the moment of the call, because by the time a test can look the
  // banner has already been shown.
  bool hiddenAtCall = false;
  void adBannerViewReceivedFirstAd(VXAdBannerView& banner) override {
    ++firstAds;
    hiddenAtCall = banner.isHidden();
  }
};

struct InterstitialDelegate : VXAdInterstitialDelegate {
  // Kept in order of arrival, since the order of the calls is part of what is tested.
  std::vector<std::string> calls;
  void interstitialDidReceiveAd(VXAdInterstitial&) override { calls.push_back("received"); }
  void interstitialDidFailToReceiveAdWithError(VXAdInterstitial&, const platform::Error&) override {
    calls.push_back("failed");
  }
  void interstitialWillPresentScreen(VXAdInterstitial&) override { calls.push_back("willPresent"); }
  void interstitialWillDismissScreen(VXAdInterstitial&) override { calls.push_back("willDismiss"); }
  void interstitialDidDismissScreen(VXAdInterstitial&) override { calls.push_back("didDismiss"); }
};

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ads::AdServer::setCurrent(server);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    // A test that stopped early may leave a screen presented. Each dismissal gets a second to
    // finish before the loop looks again.
    while (root->presentedViewController()) {
      root->dismissViewControllerAnimated(false);
      settle(1);
    }
    window->setHidden(true);
    settle();
    // Done last, after the loop has run dry, so that work still pending finds the server in place.
    platform::ads::AdServer::setCurrent(nullptr);
  }
  // Runs the loop once before moving the time, so that work already queued can set its timers, and
  // once after, to handle what fell due. With 0 seconds the clock stands still.
  void settle(double seconds = 0) {
    platform::RunLoop::main().runUntilIdle();
    if (seconds > 0)
      clock.advance(seconds);
    platform::RunLoop::main().runUntilIdle();
  }

  // Declared first, so it is built before the server and the views and destroyed after them.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::ads::ScriptedAdServer> server =
      std::make_shared<platform::ads::ScriptedAdServer>();
  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
  std::shared_ptr<platform::ui::ViewController> root = std::make_shared<platform::ui::ViewController>();
};

TEST_F(AdsTest, ABannerShowsAfterItsFirstAdAndAgainAfterReappearing) {
  auto delegate = std::make_shared<BannerDelegate>();
  auto banner = VXAdBannerView::initWithAdUnitId("/1/Applications/iOS/test/banner", root);
  banner->delegate = delegate;
  EXPECT_TRUE(banner->isHidden());
  banner->setupBannerView();  // already set up: no second client banner
  // The request is delayed: none after 0.1 s, one after 0.3 s in all.
  settle(0.1);
  EXPECT_TRUE(server->requests.empty());
  settle(0.2);
  ASSERT_EQ(server->requests.size(), 1u);
  EXPECT_EQ(server->requests[0].first, "/1/Applications/iOS/test/banner");
  EXPECT_EQ(delegate->firstAds, 1);
  // The delegate hears of the first ad while the banner is still hidden; it becomes visible only
  // afterwards.
  EXPECT_TRUE(delegate->hiddenAtCall);
  EXPECT_FALSE(banner->isHidden());

  // The screen goes away and comes back.
  auto first = banner->bannerView();
  // Turning refresh off hides the banner and drops its client view. Turning it on builds a new
  // one, whose first ad is reported again, so firstAds goes from 1 to 2.
  banner->disableAutoRefresh(true);
  EXPECT_TRUE(banner->isHidden());
  EXPECT_FALSE(banner->bannerView());
  banner->disableAutoRefresh(false);
  EXPECT_NE(banner->bannerView(), first);
  settle(0.3);
  EXPECT_EQ(server->requests.size(), 2u);
  EXPECT_EQ(delegate->firstAds, 2);
  EXPECT_FALSE(banner->isHidden());
}

TEST_F(AdsTest, ABannerWithoutAnAdStaysHidden) {
  server->fills = false;
  auto delegate = std::make_shared<BannerDelegate>();
  auto banner = VXAdBannerView::initWithAdUnitId("unit", root);
  banner->delegate = delegate;
  // Well past the delay before a request, so the banner is hidden for want of an ad and not
  // because it is too early.
  settle(1);
  EXPECT_EQ(delegate->firstAds, 0);
  EXPECT_TRUE(banner->isHidden());
}

TEST_F(AdsTest, ShowAsSoonAsPossiblePresentsTheMomentTheAdArrives) {
  auto delegate = std::make_shared<InterstitialDelegate>();
  auto ad = std::make_shared<VXAdInterstitial>();
  ad->delegate = delegate;
  ad->loadWithinViewController(root, "splash");
  ad->showAsSoonAsPossible();
  // No ad has arrived yet, so the wish to show is only remembered; presenting the ad clears it.
  EXPECT_TRUE(ad->shouldPresentInterstitial());
  EXPECT_EQ(root->presentedViewController(), nullptr);
  settle(1);
  EXPECT_FALSE(ad->shouldPresentInterstitial());
  EXPECT_NE(root->presentedViewController(), nullptr);
  // The ad is presented while its arrival is being handled, so "willPresent" comes before
  // "received".
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willPresent", "received"}));
  EXPECT_EQ(server->requests.back().second.testDevices, std::vector<std::string>{"Simulator"});

  // A used interstitial is not presented by a later report.
  ad->showAsSoonAsPossible();
  // Repeats the arrival report by hand while a wish to show is pending. The interstitial has been
  // used already, so it must not be presented a second time.
  ad->interstitialDidReceiveAd(*ad->interstitial());
  EXPECT_TRUE(ad->interstitial()->hasBeenUsed());
  ad->interstitial()->close();
  settle(1);
  EXPECT_EQ(delegate->calls.back(), "didDismiss");
}

TEST_F(AdsTest, ALoadedInterstitialShowsAtOnceAndAFailedOneNever) {
  auto delegate = std::make_shared<InterstitialDelegate>();
  auto ad = std::make_shared<VXAdInterstitial>();
  ad->delegate = delegate;
  ad->loadWithinViewController(root, "between");
  settle(1);
  ad->showAsSoonAsPossible();
  // The ad was already there, so it is presented within the call and no wish stays behind.
  EXPECT_FALSE(ad->shouldPresentInterstitial());
  EXPECT_NE(root->presentedViewController(), nullptr);
  root->dismissViewControllerAnimated(false);
  settle(1);

  // Switched off only after the first ad has been shown, so that just the second interstitial goes
  // without.
  server->fills = false;
  auto failing = std::make_shared<VXAdInterstitial>();
  auto failDelegate = std::make_shared<InterstitialDelegate>();
  failing->delegate = failDelegate;
  failing->loadWithinViewController(root, "between");
  failing->showAsSoonAsPossible();
  settle(1);
  EXPECT_EQ(failDelegate->calls, std::vector<std::string>{"failed"});
  // A failure does not withdraw the wish to show, but nothing is presented either.
  EXPECT_TRUE(failing->shouldPresentInterstitial());  // still pending
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AdsTest, RequestsCarryTargetingOnlyWhenKnown) {
  auto anonymous = VXAdUtils::adRequest();
  EXPECT_EQ(anonymous.testDevices, std::vector<std::string>{"Simulator"});
  EXPECT_FALSE(anonymous.location);
  EXPECT_EQ(anonymous.gender, platform::ads::Gender::Unknown);
  EXPECT_FALSE(anonymous.birthday);
  EXPECT_TRUE(anonymous.networkExtras.empty());

  VXAdTargeting t;
  t.location = platform::ads::AdRequest::Location{48.2, 16.37, 20};
  t.loggedIn = true;
  t.male = false;
  t.birthday = platform::Date(0);
  // The age is given on its own beside the birthday, and the extras below carry exactly this value
  // as text.
  t.age = 57;
  auto r = VXAdUtils::adRequestWithTargeting(t);
  ASSERT_TRUE(r.location);
  EXPECT_EQ(r.location->accuracy, 20);
  EXPECT_EQ(r.gender, platform::ads::Gender::Female);
  // Compares the whole map, so an additional entry would fail the test as well.
  EXPECT_EQ(r.networkExtras, (std::map<std::string, std::string>{{"Age", "57"}, {"Sex", "female"}}));
}

TEST_F(AdsTest, AdUnitsAreSettings) {
  VXAdUtils::registerDefaults();
  EXPECT_FALSE(VXAdUtils::adUnitId(settings::kInterstitialAdUnitIdSplash).empty());
  // A value that is set wins over the registered default.
  VXSettings::settings()->set(settings::kInterstitialAdUnitIdSplash, std::optional<std::string>("/9/x"));
  EXPECT_EQ(VXAdUtils::adUnitId(settings::kInterstitialAdUnitIdSplash), "/9/x");
  // The settings are shared, so the override is removed to give later tests the default again.
  VXSettings::settings()->remove(settings::kInterstitialAdUnitIdSplash);
}

}  // namespace
}  // namespace kv::test
