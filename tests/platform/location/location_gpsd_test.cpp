#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/location/location_gpsd.h"
#include "platform/location/location_manager.h"
#include "platform/location/location_options.h"
#include "tests/support/fake_gpsd.h"

namespace platform {
namespace {

struct GpsdRecorder : LocationManagerDelegate {
  std::vector<Location> fixes;
  std::vector<Error> errors;
  void locationManagerDidUpdateLocations(LocationManager&,
                                         const std::vector<Location>& locations) override {
    fixes.insert(fixes.end(), locations.begin(), locations.end());
  }
  void locationManagerDidFailWithError(LocationManager&, const Error& e) override {
    errors.push_back(e);
  }
};

class GpsdSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { LocationServices::shared().reset(); }
  void TearDown() override {
    manager_.reset();
    LocationServices::shared().reset();
    RunLoop::main().runUntilIdle();
  }

  // Installs the source and starts an authorized manager with the recorder.
  void startWith(std::shared_ptr<LocationSource> source) {
    LocationServices::shared().setSource(std::move(source));
    manager_ = LocationManager::create();
    manager_->setDelegate(recorder_);
    manager_->requestAlwaysAuthorization();
    manager_->startUpdatingLocation();
  }

  static kv::test::FakeGpsd::Fix fixAt(double latitude, double longitude) {
    kv::test::FakeGpsd::Fix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.speed = 3;  // moving, so no automatic pause
    return fix;
  }

  // Fixes and losses come from the source's reading thread through the main
  // run loop; waits (real time) until the loop has delivered them.
  bool waitFor(size_t fixes, size_t errors) {
    return RunLoop::main().runUntil(
        [&] { return recorder_->fixes.size() >= fixes && recorder_->errors.size() >= errors; },
        20.0);
  }

  ScopedVirtualClock clock_{1700000000.0};
  std::shared_ptr<GpsdRecorder> recorder_ = std::make_shared<GpsdRecorder>();
  std::shared_ptr<LocationManager> manager_;
};

// With a fake daemon on a loopback port, sending a fix to every new watcher.
class GpsdDaemonTest : public GpsdSourceTest {
 protected:
  void SetUp() override {
    GpsdSourceTest::SetUp();
    daemon_.sendFix(fixAt(52.5200, 13.4050));
    source_ = std::make_shared<GpsdLocationSource>("127.0.0.1", daemon_.port());
    startWith(source_);
  }

  kv::test::FakeGpsd daemon_;
  std::shared_ptr<GpsdLocationSource> source_;
};

TEST_F(GpsdSourceTest, ReportsUnavailabilityCleanly) {
  // Nothing listens on this loopback port.
  auto source = std::make_shared<GpsdLocationSource>("127.0.0.1", "1");
  Status started = source->start({});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().domain, kCLErrorDomain);
  EXPECT_EQ(started.error().code, kCLErrorLocationUnknown);
  EXPECT_NE(started.error().localizedDescription().find("gpsd is not reachable at 127.0.0.1:1"),
            std::string::npos);
  EXPECT_FALSE(source->isRunning());
  source->stop();  // harmless when never started

  startWith(source);
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(recorder_->errors.size(), 1u);
  EXPECT_EQ(recorder_->errors[0].code, kCLErrorLocationUnknown);
}

TEST_F(GpsdSourceTest, GpsdOptionInstallsTheDaemonSource) {
  ASSERT_TRUE(gpsdSupported());
  LocationOptions gpsd;
  gpsd.gpsd = true;
  ASSERT_TRUE(installLocationSource(gpsd, "unused.gpx").ok());
  EXPECT_EQ(LocationServices::shared().source()->name(), "gpsd localhost:2947");
}

TEST_F(GpsdDaemonTest, DeliversTheDaemonsFixes) {
  ASSERT_TRUE(waitFor(1, 0));
  daemon_.sendFix(fixAt(52.5210, 13.4060));
  ASSERT_TRUE(waitFor(2, 0));
  const Location& fix = recorder_->fixes[1];
  EXPECT_DOUBLE_EQ(fix.coordinate.latitude, 52.5210);
  EXPECT_DOUBLE_EQ(fix.coordinate.longitude, 13.4060);
  EXPECT_DOUBLE_EQ(fix.horizontalAccuracy, 5);
  EXPECT_DOUBLE_EQ(fix.verticalAccuracy, 8);
  EXPECT_DOUBLE_EQ(fix.speed, 3);
  EXPECT_DOUBLE_EQ(fix.timestamp.timeIntervalSince1970(), 1714550400.0);
  EXPECT_TRUE(recorder_->errors.empty());
  EXPECT_TRUE(source_->isConnected());
}

TEST_F(GpsdDaemonTest, ReportsAnOutageAndReconnectsWithBackOffWhenTheDaemonIsBack) {
  ASSERT_TRUE(waitFor(1, 0));
  daemon_.goAway();
  ASSERT_TRUE(waitFor(1, 1));
  EXPECT_EQ(recorder_->errors[0].domain, kCLErrorDomain);
  EXPECT_EQ(recorder_->errors[0].code, kCLErrorLocationUnknown);
  EXPECT_TRUE(source_->isRunning());
  EXPECT_FALSE(source_->isConnected());

  // Attempts 1 s and then 2 s later are refused; the next one waits 4 s.
  clock_.advance(3.5);
  EXPECT_FALSE(source_->isConnected());
  daemon_.sendFix(fixAt(52.5230, 13.4080));  // what a new watcher gets first
  ASSERT_TRUE(daemon_.comeBack());
  clock_.advance(3.4);
  EXPECT_FALSE(source_->isConnected());
  clock_.advance(0.2);
  EXPECT_TRUE(source_->isConnected());
  ASSERT_TRUE(waitFor(2, 1));
  EXPECT_DOUBLE_EQ(recorder_->fixes.back().coordinate.latitude, 52.5230);
  EXPECT_EQ(recorder_->errors.size(), 1u);  // one report per outage, not per attempt
  EXPECT_EQ(daemon_.watchCount(), 2);

  // Back-off starts over once the daemon works again.
  daemon_.dropClients();
  ASSERT_TRUE(waitFor(2, 2));
  clock_.advance(0.9);
  EXPECT_FALSE(source_->isConnected());
  clock_.advance(0.2);
  EXPECT_TRUE(source_->isConnected());
  ASSERT_TRUE(waitFor(3, 2));
}

TEST_F(GpsdDaemonTest, StoppingDuringAnOutageEndsTheRetries) {
  ASSERT_TRUE(waitFor(1, 0));
  daemon_.dropClients();
  ASSERT_TRUE(waitFor(1, 1));
  manager_->stopUpdatingLocation();
  EXPECT_FALSE(source_->isRunning());
  clock_.advance(60.0);
  EXPECT_FALSE(source_->isConnected());
  EXPECT_EQ(daemon_.connectionCount(), 1);

  // Starting again connects at once.
  manager_->startUpdatingLocation();
  EXPECT_TRUE(source_->isConnected());
  ASSERT_TRUE(waitFor(2, 1));
}

}  // namespace
}  // namespace platform
