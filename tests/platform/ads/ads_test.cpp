/*
 * Tests the banner, interstitial and store page classes against a local ad server or a scripted
 * one. Requests are answered on the main run loop, so a test issues a call, runs the loop until
 * idle and then compares the strings a recorder gathered from the delegate callbacks. The banner
 * setting, the current ad server and the event log are shared by the whole process, so the fixture
 * undoes the first two after each test. The log tests read the shared log file to see what an ad
 * request or a store page leaves behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ads/ad_views.h"
#include "platform/ads/store_product_view_controller.h"
#include "platform/analytics/event_log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"

namespace platform::ads {
namespace {

// All three kinds of delegate write into one list, so a comparison with the full vector checks the
// order of the callbacks and that no extra one came.
class Recorder : public AdBannerViewDelegate, public AdInterstitialDelegate, public StoreProductViewControllerDelegate {
 public:
  void adViewDidReceiveAd(AdBannerView&) override { events.push_back("banner received"); }
  void adViewDidFailToReceiveAdWithError(AdBannerView&, const Error& e) override {
    events.push_back("banner failed " + std::to_string(e.code));
  }
  void interstitialDidReceiveAd(AdInterstitial&) override { events.push_back("received"); }
  void interstitialDidFailToReceiveAdWithError(AdInterstitial&, const Error&) override { events.push_back("failed"); }
  void interstitialWillPresentScreen(AdInterstitial&) override { events.push_back("will present"); }
  void interstitialWillDismissScreen(AdInterstitial&) override { events.push_back("will dismiss"); }
  void interstitialDidDismissScreen(AdInterstitial&) override { events.push_back("did dismiss"); }
  void productViewControllerDidFinish(StoreProductViewController&) override { events.push_back("finished"); }
  std::vector<std::string> events;
};

// Gives an empty string when the log file does not exist, which satisfies a search for absence. A
// test that looks for leaks therefore needs a positive check on the same text.
std::string eventLogText() {
  std::ifstream in(analytics::EventLog::shared()->path());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AdsTest : public testing::Test {
 protected:
  // Both settings outlive the test object. A leftover "off" or a scripted server would change what
  // the next test's banner receives.
  void TearDown() override {
    UserDefaults::standardUserDefaults()->removeObjectForKey(LocalAdServer::kAdsEnabledKey);
    AdServer::setCurrent(nullptr);
  }
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(AdsTest, BannerFillsUnlessAdsAreSwitchedOff) {
  struct Case {
    const char* name;
    std::optional<bool> setting;
    bool filled;
  };
  const Case cases[] = {{"setting absent", std::nullopt, true}, {"on", true, true}, {"off", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto defaults = UserDefaults::standardUserDefaults();
    // The absent case removes the key instead of storing a value, so it shows the default: with no
    // setting, ads are on.
    c.setting ? defaults->setBool(*c.setting, LocalAdServer::kAdsEnabledKey)
              : defaults->removeObjectForKey(LocalAdServer::kAdsEnabledKey);
    // The recorder is shared by the cases, so without this the second case would still see the
    // first one's event.
    recorder_->events.clear();
    auto banner = std::make_shared<AdBannerView>();
    banner->setAdUnitID("/6253334/Applications/iOS/kestravon/history_list");
    banner->setDelegate(recorder_);
    banner->loadRequest(AdRequest::request());
    EXPECT_TRUE(recorder_->events.empty());  // answered on a later turn
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder_->events,
              std::vector<std::string>{c.filled ? "banner received" : "banner failed 1"});
    EXPECT_EQ(banner->hasAd(), c.filled);
    EXPECT_EQ(banner->subviews().size(), c.filled ? 1u : 0u);
  }
}

TEST_F(AdsTest, EventLogKeepsTheAdUnitButNoTargeting) {
  AdRequest request;
  request.location = AdRequest::Location{52.520008, 13.404954, 65};
  request.birthday = Date(315532800);  // 1980-01-01
  request.gender = Gender::Female;
  request.registerAdNetworkExtras({{"Age", "46"}, {"Sex", "female"}});
  auto banner = std::make_shared<AdBannerView>();
  banner->setAdUnitID("/6253334/Applications/iOS/kestravon/main_map");
  banner->loadRequest(request);
  RunLoop::main().runUntilIdle();
  std::string log = eventLogText();
  // This proves that the request was logged at all; without it the absence checks below would pass
  // on an empty file.
  EXPECT_NE(log.find("/6253334/Applications/iOS/kestravon/main_map"), std::string::npos);
  // The needles are cut short to catch other spellings: "52.52" also matches 52.520008 printed
  // with two decimals, and "emale" matches both "Female" and "female".
  for (const char* leak : {"52.52", "13.40", "315532800", "emale", "gender", "birthday", "location", "Age"}) {
    EXPECT_EQ(log.find(leak), std::string::npos) << leak;
  }
}

TEST_F(AdsTest, InterstitialLoadsPresentsOnceAndDismisses) {
  auto server = std::make_shared<ScriptedAdServer>();
  AdServer::setCurrent(server);
  auto root = std::make_shared<ui::ViewController>();
  auto ad = std::make_shared<AdInterstitial>("/6253334/Applications/iOS/kestravon/splash");
  ad->setDelegate(recorder_);
  ad->presentFromRootViewController(root);  // not loaded: nothing
  ad->loadRequest(AdRequest::request());
  RunLoop::main().runUntilIdle();
  ASSERT_TRUE(ad->isReady());
  ad->presentFromRootViewController(root);
  EXPECT_EQ(root->presentedViewController(), ad->presentedScreen());
  // Presenting uses the ad up, so each further presentation needs a new load.
  EXPECT_FALSE(ad->isReady());
  ad->close();
  RunLoop::main().runUntilIdle();
  // The list starts with "received", which also proves that the early present call reported
  // nothing.
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"received", "will present", "will dismiss", "did dismiss"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  ASSERT_EQ(server->requests.size(), 1u);

  server->fills = false;
  recorder_->events.clear();
  auto second = std::make_shared<AdInterstitial>("unit");
  second->setDelegate(recorder_);
  second->loadRequest(AdRequest::request());
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"failed"});
  EXPECT_FALSE(second->isReady());
}

TEST_F(AdsTest, StorePageLoadsAnItemAndReportsDone) {
  struct Case {
    const char* name;
    Value item;
    bool ok;
  };
  const Case cases[] = {{"number", Value(424242), true}, {"text", Value("373244"), true},
                        {"missing", Value(), false}, {"not a number", Value("abc"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = std::make_shared<StoreProductViewController>();
    page->setDelegate(recorder_);
    Value parameters = Value::dictionary({{kStoreProductParameterAffiliateToken, "d4a8r2"},
                                          {kStoreProductParameterCampaignToken, "kestravon.crosspromo"}});
    if (!c.item.isNull()) parameters.set(kStoreProductParameterITunesItemIdentifier, c.item);
    // Stays empty until the completion runs, so a callback that never comes fails the "false"
    // cases too instead of passing as a refusal.
    std::optional<bool> result;
    page->loadProductWithParameters(parameters, [&](bool ok, std::optional<Error>) { result = ok; });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(result, c.ok);
  }
  recorder_->events.clear();
  auto page = std::make_shared<StoreProductViewController>();
  page->setDelegate(recorder_);
  page->loadViewIfNeeded();
  page->done();
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"finished"});
  EXPECT_EQ(eventLogText().find("d4a8r2"), std::string::npos);
}

}  // namespace
}  // namespace platform::ads
