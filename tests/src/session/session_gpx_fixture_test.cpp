#include <gtest/gtest.h>

#include "platform/location/gpx.h"
#include "platform/location/location_gpx.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/session/vx_gps_notifications.h"
#include "tests/src/session/gps_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// A recorded run from a GPX file through the location manager and every recording module on
// the virtual clock: 2.5 m/s for 60 s, 24 s without fixes, on until a manual pause at 121 s,
// resumed at 171 s, stopped at 201 s.
class GpxSessionTest : public GpsModuleTest {
 public:
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    GpsModuleTest::extraModules(fw);
    autoPause = std::make_shared<VXAutoPauseModule>();
    autoPause->setFramework(fw);
  }
  VXFramework::ModuleList modules() override {
    auto list = GpsModuleTest::modules();
    list.push_back(autoPause);
    return list;
  }
  // Runs the clock to `offset` seconds after the start.
  void runTo(double offset) { clock.advance(startTime + offset - clock->now()); }

  std::shared_ptr<VXAutoPauseModule> autoPause;
  double startTime = 0;
};

TEST_F(GpxSessionTest, RecordsTheExpectedSession) {
  const auto path = testDataDir() / "session" / "run_with_pauses.gpx";
  auto track = platform::readGpxFile(path);
  ASSERT_TRUE(track) << track.error().localizedDescription();
  auto source = platform::GpxLocationSource::open(path);
  ASSERT_TRUE(source);
  platform::LocationServices::shared().setSource(*source);

  std::vector<std::string> standstill;
  std::vector<platform::ObserverToken> tokens;
  tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyGpsDataValid, nullptr, [&](const platform::Notification& n) {
        auto row = notifications::userObject(n).asObjectOf<VXDatabaseLocation>();
        if (row && row->speedType() == 2)
          standstill.push_back(std::to_string(row->sessionDuration()));
      }));

  startTime = clock->now();
  start();
  auto session = module->currentSession();
  const auto first = track->points.front();
  platform::RunLoop::main().runUntilIdle();
  // The first fix is stored but adds no way.
  ASSERT_EQ(session->locationInfo()->locationsCount(), 1u);
  EXPECT_EQ(session->distance(), 0);

  runTo(121);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  runTo(150.9);
  EXPECT_TRUE(gps->locationManager());
  runTo(151.1);
  EXPECT_FALSE(gps->locationManager());
  EXPECT_FALSE((*source)->isRunning());
  runTo(171);
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  runTo(201);
  module->stopSession();

  // The way between the accepted fixes, less the first after the start and after the resume.
  double expected = 0;
  std::optional<platform::Location> previous;
  for (std::size_t i = 0; i < track->points.size(); ++i) {
    const double offset = track->offsetOf(i);
    const bool captured = offset <= 120 || (offset >= 172 && offset <= 200);
    if (!captured)
      continue;
    if (previous && offset != 172)
      expected += previous->distanceFromLocation(track->points[i]);
    previous = track->points[i];
  }
  EXPECT_NEAR(session->distance(), expected, 0.1);
  EXPECT_EQ(session->duration(), 151000);
  EXPECT_EQ(session->endUnixTimestamp() - session->startUnixTimestamp(), 201000);
  EXPECT_EQ(session->pause(), 50000);
  // One standstill point, 20 s after the fix at 60 s (the clock ticks at the same moment).
  ASSERT_EQ(standstill.size(), 1u);
  EXPECT_NEAR(std::stoi(standstill[0]), 80000, 1000);

  // Rows: 31 + 19 + 15 fixes, the standstill point and the end point, all in the trace file.
  auto info = session->locationInfo();
  ASSERT_TRUE(info->locationTrace());
  EXPECT_EQ(info->locationTrace()->traceCount(), 67u);
  auto points = info->locationTrace()->locations();
  ASSERT_TRUE(points);
  ASSERT_EQ(points->size(), 67u);
  EXPECT_FLOAT_EQ(points->front()->latitude(), static_cast<float>(first.coordinate.latitude));
  // The trace keeps whole metres.
  EXPECT_NEAR(points->back()->sessionDistance(), session->distance(), 1.0);
  EXPECT_EQ(points->back()->unixTimestamp(), session->endUnixTimestamp());
  EXPECT_FLOAT_EQ(points->front()->elevation(), 34.5f);
  EXPECT_EQ(info->locationsCount(), 0u);
  // Speed samples: every fix with a predecessor in the buffer, and the standstill.
  auto speeds = session->speedInfo();
  ASSERT_TRUE(speeds->speedTrace());
  EXPECT_EQ(speeds->speedTrace()->traceCount(), 64u);
  EXPECT_NEAR(speeds->maxSpeed(), 2.55f, 0.1f);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
}

}  // namespace
}  // namespace kv::test
