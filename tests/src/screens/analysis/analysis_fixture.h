/*
 * Builds a recorded session from a short description of its points, stores it and shows it in the
 * detail container. A test calls recordedRun, adjusts the session if it needs to, passes it to
 * showDetail and then reaches the pages through tab or graphPage. The loader pool, trace cache and
 * page registry are reached through static calls and outlive a test, so SetUp puts them in a known
 * state and TearDown clears them. Loading and drawing end later on the run loop, so settleGraph
 * and waitForAllTiles come before a page is judged.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/tiled_layer.h"
#include "platform/ui/window.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/loaders/vx_session_trace_loader.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/localization/vx_localization.h"
#include "src/screens/analysis/vx_analysis_pages.h"
#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"
#include "src/screens/analysis/vx_session_detail_heart_rate_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {

// What a recorded session holds, point by point.
struct AnalysisTrack {
  // Points, not gaps: 120 points make 119 steps, so the default track is 1190 m long and takes 357
  // s.
  int points = 120;
  double metresPerPoint = 10;
  int msPerPoint = 3000;
  // Heart rate at point i; none when empty.
  std::function<int(int)> heartRate;
  // Speed in m/s at point i.
  std::function<float(int)> speed = [](int i) { return 3.0f + 0.5f * std::sin(i / 7.0f); };
  // The time between points follows the speed instead of msPerPoint.
  bool timeFromSpeed = false;
};

// Runs the loop until every tiled layer under the layer has drawn its visible tiles.
inline bool waitForAllTiles(platform::ui::Layer& layer) {
  bool drawn = true;
  if (auto* tiled = dynamic_cast<platform::ui::TiledLayer*>(&layer))
    drawn = tiled->waitForTiles(30);
  // Held by value, so the loop does not walk the layer's own list while the recursion waits for
  // tiles.
  const auto sublayers = layer.sublayers();
  // The recursive call stands left of the &&, so one layer that fails does not keep its later
  // siblings from being waited for. Once false, the result stays false.
  for (const auto& sublayer : sublayers)
    drawn = waitForAllTiles(*sublayer) && drawn;
  return drawn;
}

// The stored user's session with its traces on disk, the trace loader on the server double,
// and the detail container with the analysis tabs registered (the map tab is not).
class AnalysisPageTest : public AfterSessionTest {
 protected:
  void SetUp() override {
    AfterSessionTest::SetUp();
    // Pool and cache are emptied before this test's engine goes in, so nothing loaded for an
    // earlier test can answer for this one. The base SetUp has to run first because the engine
    // comes from it.
    VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
    VXSessionTraceLoader::resetTraceCache();
    VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(engine);
    if (auto overlays = VXOverlayManager::sharedInstance())
      overlays->setCurrentOverlay(nullptr);
    VXSettings::settings()->set(settings::sessionDetailPaceTableAlreadyMoved, true);
    // Splits go by distance unless a test stores 1 here before it calls showDetail.
    VXSettings::settings()->set(settings::splitBase, platform::Value(0));
    VXRegisterSessionAnalysisPages();
  }
  void TearDown() override {
    // A test that never showed the container may have no window.
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    // Released before the loop is drained, so work the container left queued runs out while the
    // pool, the cache and the base fixture still exist.
    detail.reset();
    platform::RunLoop::main().runUntilIdle();
    VXSessionDetailPages::unregisterPage(VXSessionDetailGraphViewController::kNibName);
    VXSessionDetailPages::unregisterPage(VXSessionDetailHeartRateViewController::kNibName);
    VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
    VXSessionTraceLoader::resetTraceCache();
    AfterSessionTest::TearDown();
  }

  // A recorded run along the track: distance, duration and averages from its points.
  std::shared_ptr<VXDatabaseSession> recordedRun(const AnalysisTrack& track) {
    auto session = storedSession(1400000000999);
    // An empty track counts as zero steps here instead of minus one, which keeps distance and
    // duration from going negative.
    const int last = std::max(track.points - 1, 0);
    session->setDistance(static_cast<float>(last * track.metresPerPoint));
    session->setDuration(static_cast<std::int64_t>(last) * track.msPerPoint);
    auto info = session->locationInfo();
    std::vector<std::int32_t> times;
    // Elapsed time is summed as a double and cut to whole milliseconds only when stored, so the
    // cuts do not add up. Two steps of 3333.7 ms give 3333 and 6667, where adding the cut steps
    // would give 6666.
    double elapsed = 0;
    for (int i = 0; i < track.points; ++i) {
      if (i > 0)
        elapsed +=
            track.timeFromSpeed ? track.metresPerPoint / track.speed(i) * 1000.0 : track.msPerPoint;
      times.push_back(static_cast<std::int32_t>(elapsed));
    }
    // With timeFromSpeed the duration set above from msPerPoint no longer fits, so the last
    // point's time replaces it. With a fixed step both are the same. An empty track keeps its
    // zero.
    if (!times.empty())
      session->setDuration(times.back());
    double gain = 0;
    double loss = 0;
    auto height = [](int i) { return 200 + 30 * std::sin(i / 15.0); };
    for (int i = 0; i < track.points; ++i) {
      // The first point has no climb behind it. Each row carries the gain and loss summed up to
      // its own point, not the single step.
      if (i > 0) {
        const double step = height(i) - height(i - 1);
        (step > 0 ? gain : loss) += std::abs(step);
      }
      auto row = VXDatabaseLocation::createObject();
      row->setSessionElevationGain(static_cast<float>(gain));
      row->setSessionElevationLoss(static_cast<float>(loss));
      row->setSessionDistance(static_cast<float>(i * track.metresPerPoint));
      row->setSessionDuration(times[static_cast<size_t>(i)]);
      row->setElevation(static_cast<float>(height(i)));
      row->setSpeed(track.speed(i));
      // 0.00009 degrees of latitude is about 10 m, the default metresPerPoint, so the positions on
      // the map agree with the stored distances.
      row->setLatitude(48.0f + static_cast<float>(i) * 0.00009f);
      row->setLongitude(11.0f);
      row->setUnixTimestamp(1400000000999 + static_cast<std::int64_t>(i) * track.msPerPoint);
      row->setGpsUnixTimestamp(1400000000999 + static_cast<std::int64_t>(i) * track.msPerPoint);
      info->addLocation(row);
    }
    // The session's totals are fixed figures and are not taken from the sums in the rows.
    info->setElevationGain(120);
    info->setElevationLoss(110);
    EXPECT_TRUE(info->save());
    // The trace goes to disk before its database rows are cleared; the other way round the points
    // would be gone before they were written. An empty track has nothing to write.
    if (track.points > 0) {
      EXPECT_TRUE(info->writeLocationTraceToDisk());
      EXPECT_TRUE(info->clearTraceDataFromDatabase());
    }
    auto hr = session->heartRateInfo();
    if (track.heartRate) {
      double sum = 0;
      for (int i = 0; i < track.points; ++i) {
        // Heart rate rows share the times and distances of the location rows, so point i means the
        // same moment in both traces.
        auto row = VXDatabaseHeartRate::createObject();
        row->setHeartRate(track.heartRate(i));
        row->setSessionDuration(times[static_cast<size_t>(i)]);
        row->setSessionDistance(static_cast<float>(i * track.metresPerPoint));
        row->setUnixTimestamp(1400000000999 + static_cast<std::int64_t>(i) * track.msPerPoint);
        hr->addHeartRate(row);
        sum += track.heartRate(i);
      }
      // Only the average is derived from the points. A test that needs a maximum sets it on the
      // returned session and saves again.
      hr->setAvgHeartRate(static_cast<float>(sum / track.points));
      EXPECT_TRUE(hr->save());
      EXPECT_TRUE(hr->writeHeartRateTraceToDisk());
      EXPECT_TRUE(hr->clearTraceDataFromDatabase());
    } else {
      hr->setAvgHeartRate(0);
      hr->setMaxHeartRate(0);
    }
    EXPECT_TRUE(session->save());
    return session;
  }
  // The six values are the borders in rising order: where zone 1 begins, the four borders between
  // neighbouring zones, and where the last zone ends. With the defaults the step from zone 2 to
  // zone 3 is at 150.
  static void setZones(VXDatabaseSession& session,
                       std::array<std::int32_t, 6> z = {120, 140, 150, 160, 170, 190}) {
    auto hr = session.heartRateInfo();
    hr->setHeartRateZoneBegin(z[0]);
    hr->setHeartRateZone12(z[1]);
    hr->setHeartRateZone23(z[2]);
    hr->setHeartRateZone34(z[3]);
    hr->setHeartRateZone45(z[4]);
    hr->setHeartRateZoneEnd(z[5]);
    EXPECT_TRUE(session.save());
  }

  // The detail container in a phone-sized window.
  void showDetail(const std::shared_ptr<VXDatabaseSession>& session, double height = 667) {
    // The history under it names the back button, as in the app.
    auto root = std::make_shared<platform::ui::ViewController>();
    root->setTitle(
        VXLocalization::sharedLocalization()->localizedStringWithKey("History", "History"));
    // The container is pushed onto a navigation controller that is already in a visible window,
    // and it has its session before the push, so its views load with the data in place.
    auto nav = std::make_shared<platform::ui::NavigationController>(root);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, height));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    detail = std::make_shared<VXSessionDetailMainViewController>();
    detail->setSession(session);
    nav->pushViewController(detail, false);
    settle();
  }
  // Gives null for an index past the last tab, so callers check the result before using it. It
  // reads detail, so showDetail has to come first.
  std::shared_ptr<platform::ui::ViewController> tab(size_t index) {
    auto tabs = detail->slidingTabViewController();
    if (!tabs || index >= tabs->datasource().size())
      return nullptr;
    return tabs->datasource()[index]->viewController;
  }
  // The graph is tab 0 only while the map page is not registered; with the map in front, the cast
  // gives null.
  std::shared_ptr<VXSessionDetailGraphViewController> graphPage() {
    return std::dynamic_pointer_cast<VXSessionDetailGraphViewController>(tab(0));
  }
  // Until the traces are in and the splits are drawn.
  void settleGraph(const std::shared_ptr<VXSessionDetailGraphViewController>& page) {
    settle();
    // Three things have to hold at once, because splits are calculated and the chart is drawn
    // after the traces arrive. A timeout fails the test but returns only from this helper, so the
    // caller carries on.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] {
          return page->tracesLoaded() && !page->isCalculatingSplits() && page->chartAlreadyDrawn();
        },
        30));
    settle();
  }
  std::string navigationTitle() {
    auto nav = detail->navigationController();
    // A missing navigation controller or top item yields an empty title instead of a crash.
    auto item = nav ? nav->navigationBar()->topItem() : nullptr;
    return item ? item->title.value() : "";
  }

  // Null until showDetail, and released in TearDown before the shared loaders are reset.
  std::shared_ptr<VXSessionDetailMainViewController> detail;
};

}  // namespace kv::test
