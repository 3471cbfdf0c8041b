// The session detail with every tab of the app registered, at scale 2 in English and German: a
// session with heart rate gets four tabs, one without (and a monitor connected before) three,
// and a session whose trace is still on its way from the server shows its map loading.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"
#include "tests/src/screens/analysis/analysis_fixture.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"

namespace kv::test {
namespace {

class DetailTabsPicturesTest : public AnalysisPageTest,
                               public ::testing::WithParamInterface<DetailLanguage> {
 protected:
  void SetUp() override {
    AnalysisPageTest::SetUp();
    useGerman(GetParam() == DetailLanguage::German);
    VXRegisterSessionDetailDataPage();
    VXRegisterSessionDetailAdditionalInfoPage();
    VXSettings::settings()->set(settings::didConnectToHeartRateMonitor, false);
  }
  void TearDown() override {
    release();
    AnalysisPageTest::TearDown();
    VXSessionDetailPages::unregisterPage(VXSessionDetailDataViewController::kNibName);
    VXSessionDetailPages::unregisterPage("VXSessionDetailAdditionalInfoViewController");
  }
  // The header map draws the session's encoded track: the fixture's fixes going north.
  struct Fix {
    double lat, lon;
    double latitude() const { return lat; }
    double longitude() const { return lon; }
  };
  static std::string encodedTrack(int points) {
    std::vector<std::shared_ptr<Fix>> fixes;
    for (int i = 0; i < points; ++i)
      fixes.push_back(std::make_shared<Fix>(Fix{48.0 + i * 0.00009, 11.0}));
    return VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(fixes).value();
  }
  std::shared_ptr<VXDatabaseSession> run(bool heartRate) {
    AnalysisTrack track;
    track.points = 301;
    if (heartRate)
      track.heartRate = [](int i) { return 130 + static_cast<int>(20 * std::sin(i / 40.0)); };
    auto session = recordedRun(track);
    session->setCalories(388);
    session->locationInfo()->setLocationEncodedTrace(encodedTrack(track.points));
    session->speedInfo()->setMaxSpeed(4.6f);
    EXPECT_TRUE(session->save());
    return session;
  }
  std::shared_ptr<VXSessionDetailDataViewController> mapPage() {
    return std::dynamic_pointer_cast<VXSessionDetailDataViewController>(tab(0));
  }
  // The trace has arrived on the map: loading has ended (not merely not begun) and the spinner
  // is gone.
  static bool traceShown(VXSessionDetailDataViewController& page) {
    auto map = page.mapViewController();
    if (!map || page.isLoadingTraces())
      return false;
    if (auto spinner = page.loadingIndicator(); spinner && spinner->isAnimating())
      return false;
    auto* strategy =
        dynamic_cast<VXUMapKitMapViewStrategy*>(map->mapView()->currentMapViewStrategy().get());
    return strategy && !strategy->mapKitMapView()->overlays().empty();
  }
  // The trace is drawn in tiles on worker threads.
  static bool traceDrawn(VXSessionDetailDataViewController& page) {
    auto map = page.mapViewController();
    if (!map)
      return false;
    auto* strategy =
        dynamic_cast<VXUMapKitMapViewStrategy*>(map->mapView()->currentMapViewStrategy().get());
    return strategy && strategy->mapKitMapView()->waitForTiles(30);
  }
  ::testing::AssertionResult looks(const std::string& base) {
    window->layoutIfNeeded();
    if (!waitForAllTiles(*window->layer()))
      return ::testing::AssertionFailure() << "tiles not drawn";
    const std::string lang = GetParam() == DetailLanguage::German ? "_de" : "_en";
    return looksLike(*window, "sessiondetail", base + lang + ".png", 6, 2);
  }
  // Lets a held server answer go.
  void release() {
    std::lock_guard lock(heldMutex);
    held = false;
    heldChanged.notify_all();
  }
  std::mutex heldMutex;
  std::condition_variable heldChanged;
  bool held = true;
};

TEST_P(DetailTabsPicturesTest, FourTabsWithHeartRate) {
  showDetail(run(true));
  ASSERT_EQ(detail->slidingTabViewController()->datasource().size(), 4u);
  auto page = mapPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return traceShown(*page); }, 30));
  settle();
  ASSERT_TRUE(traceDrawn(*page));
  EXPECT_TRUE(looks("detail_four_tabs"));
}

TEST_P(DetailTabsPicturesTest, ThreeTabsWithoutHeartRate) {
  VXSettings::settings()->set(settings::didConnectToHeartRateMonitor, true);
  showDetail(run(false));
  ASSERT_EQ(detail->slidingTabViewController()->datasource().size(), 3u);
  auto page = mapPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return traceShown(*page); }, 30));
  settle();
  ASSERT_TRUE(traceDrawn(*page));
  EXPECT_TRUE(looks("detail_three_tabs"));
}

TEST_P(DetailTabsPicturesTest, MapWhileTheTraceLoads) {
  // Only the server has the trace; it answers once the picture is taken.
  auto session = finishedRun();
  session->setGlobalId(77);
  session->setDistance(1190);
  session->setCalories(96);
  session->speedInfo()->setMaxSpeed(3.1f);
  session->locationInfo()->setLocationTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  server.on("*", "/webapps/services/runsessions/v2/77/details", [this](const RecordedRequest&) {
    std::unique_lock lock(heldMutex);
    heldChanged.wait(lock, [this] { return !held; });
    return Reply::withStatus(404);
  });
  showDetail(session);
  auto page = mapPage();
  ASSERT_NE(page, nullptr);
  // The request may leave from a main-queue turn: keep the loop running while waiting.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return server.requestCount() >= 1; }, 30));
  settle();
  EXPECT_TRUE(page->isLoadingTraces());
  EXPECT_TRUE(looks("detail_map_loading"));
  release();
}

INSTANTIATE_TEST_SUITE_P(Languages,
                         DetailTabsPicturesTest,
                         ::testing::Values(DetailLanguage::English, DetailLanguage::German),
                         [](const auto& info) {
                           return info.param == DetailLanguage::German ? "German" : "English";
                         });

}  // namespace
}  // namespace kv::test
