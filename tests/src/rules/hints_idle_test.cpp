// The hints, feature pages, cross-promotion rows and ad banner, shown in a window,
// let the run loop go idle and stay idle; a hint bubble's pulse lasts while it
// shows and ends with it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_server.h"
#include "platform/analytics/analytics_fake.h"
#include "platform/ui/window.h"
#include "src/rules/ads/vx_ad_banner_view.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"
#include "src/rules/features/vx_feature_detail_view_controller.h"
#include "src/rules/hints/vx_cling.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

// Each test shows one kind of view and then asks the idle probe whether the window comes to rest
// under the virtual clock.
class RulesViewsIdleTest : public UikitTest {
 protected:
  void expectIdle() { expectSettles(clock, *window, 4); }
};

TEST_F(RulesViewsIdleTest, ClingsGoIdle) {
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  auto dark =
      VXCling::initWithEnclosingRect({20, 380, 335, 56}, "Swipe to switch",
                                     "Swipe the value left to see the next one.", nullptr, 0.7);
  // Nothing dismisses this cling later, so the second idle check below runs with both clings
  // started.
  dark->startCling();
  expectIdle();
  auto light = VXCling::initLightClingWithEnclosingRect({20, 200, 335, 56}, "Tap to change");
  light->startCling();
  expectIdle();
}

TEST_F(RulesViewsIdleTest, AHintBubblePulsesWhileItShowsAndGoesIdleOnceDismissed) {
  show(std::make_shared<platform::ui::ViewController>());
  auto bubble = VXHintBubble::initWithRectInWindow({170, 300, 30, 30}, "Swipe up",
                                                   "To see the session setup, swipe up.");
  bubble->showHintBubble();
  // The probe has to see the pulse first; otherwise the idle check after hiding would also pass
  // for a bubble that never animated.
  EXPECT_FALSE(passesUntilIdle(clock, *window, 20, 5)) << "the highlight pulses while shown";
  bubble->hideHintBubble();
  expectIdle();
}

TEST_F(RulesViewsIdleTest, FeaturePagesGoIdle) {
  auto item = std::make_shared<VXFeatureDetailItem>();
  item->featureTitle = "Routes";
  item->featureDescription = "Follow a route on the map.";
  item->tintColor = Color::whiteColor();
  item->backgroundColor = Color::rgba(0.0, 0.38, 0.71);
  item->buttonTitle = "Try it";
  // The handler is empty because the button is not tapped here; the page only has to be shown with
  // one set.
  item->actionButtonHandler = [] {};
  show(VXFeatureDetailViewController::create({item}, "What's new?"));
  expectIdle();
}

TEST_F(RulesViewsIdleTest, CrossPromotionRowsGoIdle) {
  platform::analytics::FakeAnalytics analytics;
  // The fake lives on this test's stack, so the services are reset at the end, before it goes out
  // of scope.
  analytics.install();
  VXCrossPromoHandler::registerDefaults();
  VXCrossPromoHandler::setBundleIdentifierForCurrentApp("com.kestravon.ios.lite");
  auto apps = VXCrossPromoHandler::productsToPromote({3, 5}, 5);
  show(VXCrossPromoTableViewController::create(apps, VXCrossPromoPresentationStyleModal, nullptr,
                                               "", {}, "kestravon.lite"));
  expectIdle();
  // The page is taken down and the run loop drained before the shared bundle identifier and
  // analytics are cleared, so no pending work of the page meets the cleared state.
  window->setRootViewController(nullptr);
  settle();
  VXCrossPromoHandler::setBundleIdentifierForCurrentApp(std::nullopt);
  platform::analytics::Services::reset();
}

TEST_F(RulesViewsIdleTest, AnAdBannerGoesIdleAfterItsAd) {
  auto server = std::make_shared<platform::ads::ScriptedAdServer>();
  // The current ad server is shared state, so it has to be in place before the banner is created
  // and is cleared again at the end.
  platform::ads::AdServer::setCurrent(server);
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  auto banner = VXAdBannerView::initWithAdUnitId("/1/Applications/iOS/test/banner", root);
  // Gives the banner a second of virtual time to deal with its ad, so that the idle check covers
  // the state after the ad and not the wait for it.
  settle(1);
  expectIdle();
  // Removes the root controller and runs what is still queued while the scripted server is
  // current; only then is the server cleared.
  window->setRootViewController(nullptr);
  settle();
  platform::ads::AdServer::setCurrent(nullptr);
}

}  // namespace
}  // namespace kv::test
