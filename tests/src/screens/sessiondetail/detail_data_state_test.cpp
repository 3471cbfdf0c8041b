/*
 * Shows a finished session's detail screen in a window, brings up the map's coach mark or its
 * colour hint by hand, and checks what is left once each one ends. Each pass builds a session,
 * waits for its traces and the embedded map, then calls the page directly. Window, page and detail
 * are fixture members, so both loops clear them at the end of a pass, before the next one fills
 * them again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/controls/button.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/loaders/vx_session_trace_loader.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {
namespace {

// The map page in the detail container, its coach mark and colour hint brought up by hand.
class DetailDataStateTest : public AfterSessionTest {
 protected:
  // Loader pool, trace cache and current overlay are shared beyond one test, so they are put in a
  // known state before any screen exists. The pool is reset first, then started with this
  // fixture's engine.
  void SetUp() override {
    AfterSessionTest::SetUp();
    VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
    VXSessionTraceLoader::resetTraceCache();
    VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(engine);
    if (auto overlays = VXOverlayManager::sharedInstance())
      overlays->setCurrentOverlay(nullptr);
    VXRegisterSessionDetailDataPage();
  }
  // Screens go before the services behind them: the window lets go of its root, the page and
  // detail pointers are dropped and queued work runs out, and only then are the pool and the cache
  // reset.
  void TearDown() override {
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    page.reset();
    detail.reset();
    VXSessionDetailPages::unregisterPage(VXSessionDetailDataViewController::kNibName);
    platform::RunLoop::main().runUntilIdle();
    VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
    VXSessionTraceLoader::resetTraceCache();
    AfterSessionTest::TearDown();
  }
  // Builds 120 fixes, 10 m and 3 s apart: the last one, i = 119, lies at 1190 m, the distance set
  // on the session, and at 357000 ms. A latitude step of 0.00009 degrees is about 10 m, so
  // positions and distances agree.
  std::shared_ptr<VXDatabaseSession> stateRun() {
    auto session = finishedRun();
    session->setDistance(1190);
    auto info = session->locationInfo();
    std::vector<std::shared_ptr<VXDatabaseLocation>> fixes;
    for (int i = 0; i < 120; ++i) {
      auto row = VXDatabaseLocation::createObject();
      row->setSessionDistance(static_cast<float>(i * 10));
      row->setSessionDuration(i * 3000);
      row->setElevation(180);
      row->setLatitude(48.0f + static_cast<float>(i) * 0.00009f);
      row->setLongitude(11.0f);
      row->setUnixTimestamp(1400000000999 + i * 3000);
      info->addLocation(row);
      fixes.push_back(row);
    }
    if (auto encoded = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(fixes))
      info->setLocationEncodedTrace(*encoded);
    EXPECT_TRUE(info->save());
    EXPECT_TRUE(info->writeLocationTraceToDisk());
    // The trace is cleared from the database only after it was written to disk, so the file still
    // holds it.
    EXPECT_TRUE(info->clearTraceDataFromDatabase());
    EXPECT_TRUE(session->save());
    return session;
  }
  void showStateDetail(const std::shared_ptr<VXDatabaseSession>& session) {
    auto root = std::make_shared<platform::ui::ViewController>();
    auto nav = std::make_shared<platform::ui::NavigationController>(root);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    detail = std::make_shared<VXSessionDetailMainViewController>();
    detail->setSession(session);
    nav->pushViewController(detail, false);
    settle();
    page = std::dynamic_pointer_cast<VXSessionDetailDataViewController>(
        detail->slidingTabViewController()->datasource().at(0)->viewController);
    ASSERT_NE(page, nullptr);
    // Traces arrive while the run loop turns, so the tests may touch the map only after this wait,
    // which gives up after 30 s.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return !page->isLoadingTraces() && page->mapEmbedded(); }, 30));
    settle();
  }
  // One disabled recognizer is enough for false.
  bool slidingOn() {
    for (const auto& recognizer :
         detail->slidingTabViewController()->pageViewController()->gestureRecognizers())
      if (!recognizer->isEnabled())
        return false;
    return true;
  }

  std::shared_ptr<VXSessionDetailDataViewController> page;
  std::shared_ptr<VXSessionDetailMainViewController> detail;
};

TEST_F(DetailDataStateTest, CoachMarkEndUndoesItsSetUp) {
  struct Case {
    const char* name;
    bool mapFullScreen;
  };
  for (const auto& c : {Case{"map in the header", false}, Case{"map full screen", true}}) {
    SCOPED_TRACE(c.name);
    showStateDetail(stateRun());
    if (c.mapFullScreen) {
      page->enlargeMap();
      settle();
    }
    // Counted after the map was enlarged, so whatever that step changes is part of the baseline
    // and the difference is the coach mark's alone.
    const size_t before = page->view()->gestureRecognizers().size();
    page->showMapCling();
    settle();
    auto cling = page->mapCling();
    ASSERT_NE(cling, nullptr);
    EXPECT_FALSE(page->collectionView()->isScrollEnabled());
    EXPECT_FALSE(slidingOn());
    const size_t withCling = page->view()->gestureRecognizers().size();
    ASSERT_GT(withCling, before);
    // As when the demonstrated gesture is done: the coach mark stops and tells the page.
    cling->stopCling();
    settle();
    EXPECT_TRUE(page->collectionView()->isScrollEnabled());
    EXPECT_EQ(page->view()->gestureRecognizers().size(), before);
    EXPECT_EQ(page->mapCling(), nullptr);
    // In the header, sliding returns with the end of the coach mark. A full-screen map keeps it
    // off until the dismissal below.
    EXPECT_EQ(slidingOn(), !c.mapFullScreen);
    if (c.mapFullScreen) {
      EXPECT_EQ(page->childViewControllerForStatusBarStyle(), page->mapViewController().get());
      page->mapViewControllerDismissedFullScreen(*page->mapViewController());
      settle();
      EXPECT_TRUE(slidingOn());
      EXPECT_EQ(page->childViewControllerForStatusBarStyle(), nullptr);
    }
    window->setRootViewController(nullptr);
    page.reset();
    detail.reset();
    settle();
  }
}

TEST_F(DetailDataStateTest, ColourHintTapOpensTheColouredTraceChoice) {
  for (const bool tapped : {true, false}) {
    SCOPED_TRACE(tapped);
    showStateDetail(stateRun());
    page->enlargeMap();
    settle();
    // The rule shows it on the first full-screen map only; later ones ask for it by hand.
    if (!page->coloredTraceBubble()) {
      page->showColoredTraceHint();
      settle();
    }
    ASSERT_NE(page->coloredTraceBubble(), nullptr);
    auto map = page->mapViewController();
    int colouredTraceTaps = 0;
    int otherTaps = 0;
    // Button 0 is the coloured trace choice, counted apart from the rest. The handlers take i by
    // value because they run after the loop has ended.
    for (size_t i = 0; i < map->mapOptionButtons().size(); ++i)
      if (auto button = map->mapOptionButtons()[i])
        button->addTarget(
            [&, i](platform::ui::Control&, const platform::ui::Event*) {
              (i == 0 ? colouredTraceTaps : otherTaps)++;
            },
            platform::ui::kControlEventTouchUpInside);
    // This pointer keeps the bubble alive for the hide call, even when the tap has made the page
    // drop its own.
    auto bubble = page->coloredTraceBubble();
    if (tapped)
      page->hintBubbleDismissedOnTap(*bubble, true);
    // Hiding tells the page of a dismissal without a tap (ignored once the tap cleared it).
    bubble->hideHintBubble();
    settle();
    // A count of exactly 1 also shows that the hide after the tap presses nothing a second time.
    EXPECT_EQ(colouredTraceTaps, tapped ? 1 : 0);
    EXPECT_EQ(otherTaps, 0);
    EXPECT_EQ(page->coloredTraceBubble(), nullptr);
    window->setRootViewController(nullptr);
    page.reset();
    detail.reset();
    settle();
  }
}

}  // namespace
}  // namespace kv::test
