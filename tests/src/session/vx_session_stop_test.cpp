#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace.h"
#include "tests/src/session/gps_fixture.h"
#include "tests/support/commit_points_vfs.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// What a stopped session holds: its totals, its rows and the records of its trace files.
struct StoppedSession {
  bool ended = false;
  std::int32_t duration = 0;
  float distance = 0;
  std::uint64_t locationRows = 0, elevationRows = 0, speedRows = 0;
  std::uint64_t locations = 0, elevations = 0, speeds = 0;  // records in the files
  std::int64_t lastPointTime = 0;
};

// The stores are opened over a file layer that reports the moments between their durable writes,
// so a stop can be cut short at each of them.
class InterruptedStopTest : public GpsModuleTest {
 protected:
  // Copies of the app home at each moment a kill could leave it in, while armed.
  CommitPointsVfs points{[this] { takeCopy(); }};
  TempDir copies{"kv-stop-copies"};
  std::vector<fs::path> taken;

  static fs::path home() { return platform::appHome(); }
  void takeCopy() {
    const fs::path to = copies.path() / std::to_string(taken.size());
    ASSERT_TRUE(copyFolderAsLeft(home(), to));
    taken.push_back(to);
  }

  // A minute of running, 5 m every 2 s; the clock stops right after the save at 60 s, so every
  // fix is stored when the stop starts.
  std::string record() {
    start();
    for (int i = 0; i < 30; ++i) {
      gps->processLocation(fix(i * 5.0, 5, 0, 2.5));
      clock.advance(2.0);
    }
    return module->currentSession()->objectId();
  }

  // The app ends as a kill ends it and starts again from the copy: nothing unsaved survives.
  void restartFrom(const fs::path& copy) {
    shutdownFramework();
    dropStack();
    for (const char* folder : {"Library", "Documents"})
      fs::remove_all(home() / folder);
    ASSERT_TRUE(copyFolderAsLeft(copy, home()));
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    startFramework();
  }

  static StoppedSession look(const std::string& id) {
    StoppedSession s;
    auto session = found(VXDatabaseSession::findByObjectId(id));
    EXPECT_TRUE(session);
    if (!session)
      return s;
    s.ended = session->isCompleted();
    s.duration = session->duration();
    s.distance = session->distance();
    if (auto info = session->locationInfo()) {
      s.locationRows = info->locationsCount();
      s.elevationRows = info->elevationsCount();
      if (auto trace = info->locationTrace(); trace && trace->locations()) {
        s.locations = trace->locations()->size();
        s.lastPointTime = trace->locations()->back()->unixTimestamp();
      }
      if (auto trace = info->elevationTrace(); trace && trace->elevations())
        s.elevations = trace->elevations()->size();
    }
    if (auto info = session->speedInfo()) {
      s.speedRows = info->speedsCount();
      if (auto trace = info->speedTrace(); trace && trace->speeds())
        s.speeds = trace->speeds()->size();
    }
    return s;
  }
};

// Killed between any two durable writes of the stop, the next start finds either the running
// session with every row it had stored, or the ended session with trace files that hold all of
// them; an ended session is never resumed. Either way the session ends as the uncut stop did.
TEST_F(InterruptedStopTest, AKillAtAnyStepOfTheStopEndsAsTheUncutStop) {
  const std::string id = record();
  const std::uint64_t rowsBefore = module->currentSession()->locationInfo()->locationsCount();
  points.arm(true);
  module->stopSession();
  points.arm(false);
  takeCopy();  // after the states were saved
  const StoppedSession uncut = look(id);
  ASSERT_TRUE(uncut.ended);
  ASSERT_EQ(uncut.locations, rowsBefore + 1);  // and the end point
  ASSERT_GT(uncut.speeds, 0u);
  ASSERT_EQ(uncut.locationRows + uncut.elevationRows + uncut.speedRows, 0u);
  // Every store commit of the stop, before and after: the location, speed and session stores,
  // the rows' removal.
  ASSERT_GE(taken.size(), 8u);

  int resumed = 0, completed = 0;
  for (size_t i = 0; i < taken.size(); ++i) {
    SCOPED_TRACE("killed at step " + std::to_string(i));
    restartFrom(taken[i]);
    // What the kill left, before anything runs on it.
    const StoppedSession left = look(id);
    if (left.ended) {
      EXPECT_EQ(left.locations, uncut.locations) << "an ended session's trace is not complete";
      EXPECT_EQ(left.elevations, uncut.elevations);
      EXPECT_EQ(left.speeds, uncut.speeds);
    } else {
      EXPECT_GE(left.locationRows, rowsBefore) << "the running session lost rows";
    }
    if (module->currentState() == VXSessionModuleStateOldSessionStillActive) {
      ASSERT_FALSE(left.ended) << "an ended session was resumed";
      ++resumed;
      module->resumeOldSessionAddPauseAsDuration(false);
      module->stopSession();
    } else {
      ++completed;
      EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
      EXPECT_FALSE(module->activeSessionObjectId());
    }
    const StoppedSession after = look(id);
    EXPECT_TRUE(after.ended);
    EXPECT_EQ(after.duration, uncut.duration);
    EXPECT_FLOAT_EQ(after.distance, uncut.distance);
    // A stop cut short after it stored the end point keeps that point in the resumed session.
    EXPECT_GE(after.locations, uncut.locations);
    EXPECT_LE(after.locations, uncut.locations + (left.ended ? 0 : 1));
    EXPECT_EQ(after.lastPointTime, uncut.lastPointTime);
    EXPECT_EQ(after.elevations, uncut.elevations);
    EXPECT_EQ(after.speeds, uncut.speeds);
    EXPECT_EQ(after.locationRows + after.elevationRows + after.speedRows, 0u);
  }
  EXPECT_GT(resumed, 0);
  EXPECT_GT(completed, 0);
}

// The probe's case: the stop stored the end and cleared the rows, then the app died before it
// forgot the session. The next start does not resume it, and its trace stays whole.
TEST_F(InterruptedStopTest, AnEndedSessionNamedByTheStatesIsNotResumed) {
  const std::string id = record();
  const fs::path states = statePath();
  const fs::path openStates = copies.path() / "open-states.plist";
  fs::copy_file(states, openStates);  // as the last save while running left them
  module->stopSession();
  const StoppedSession uncut = look(id);
  fs::copy_file(openStates, states, fs::copy_options::overwrite_existing);

  shutdownFramework();
  startFramework();
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
  EXPECT_FALSE(module->currentSession());
  EXPECT_FALSE(module->activeSessionObjectId());
  // A new recording is a new session; the old trace stays as it was.
  start();
  gps->processLocation(fix(0));
  clock.advance(2.0);
  gps->processLocation(fix(5));
  module->stopSession();
  const StoppedSession after = look(id);
  EXPECT_EQ(after.locations, uncut.locations);
  EXPECT_EQ(after.duration, uncut.duration);
}

}  // namespace
}  // namespace kv::test
