/*
 * Builds the locations and sessions that the split tests run on, from the short list of fixes a
 * test writes down. A fix becomes either a location in memory for direct calls or part of a saved
 * session, held as database rows or as a trace file. Both routes take their timestamps from one
 * fixed session start, so a fix has the same times in memory and in storage. The test fixture adds
 * the database setup and heart rate samples.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/database/traces/vx_trace_objects.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {

// In milliseconds. A timestamp is this plus the fix's duration, so tests can expect values such as
// start + 60000.
inline constexpr std::int64_t kSplitSessionStart = 1400000000000;

// One stored fix of a fixture session.
struct SplitFix {
  // Distance, duration, gain and loss are totals since the session start, while elevation is the
  // height at the fix itself. Tests write -32768 for a missing height.
  float distance;         // m
  std::int32_t duration;  // ms
  float elevation = 100;
  float gain = 0;
  float loss = 0;
  float latitude = 48.0f;
};

inline std::shared_ptr<VXTraceLocation> splitLocation(const SplitFix& fix) {
  auto l = VXTraceLocation::createObject();
  l->setSessionDistance(fix.distance);
  l->setSessionDuration(fix.duration);
  l->setElevation(fix.elevation);
  l->setSessionElevationGain(fix.gain);
  l->setSessionElevationLoss(fix.loss);
  l->setLatitude(fix.latitude);
  l->setLongitude(11.0f);
  l->setUnixTimestamp(kSplitSessionStart + fix.duration);
  l->setGpsUnixTimestamp(kSplitSessionStart + fix.duration);
  return l;
}

// A real stored session of the fixes: rows while running, a trace file once stopped.
inline std::shared_ptr<VXDatabaseSession> storeSplitSession(const std::vector<SplitFix>& fixes,
                                                            bool asTraceFile = false,
                                                            std::int64_t sportType = 1) {
  auto session = VXDatabaseSession::createObject();
  session->setStartUnixTimestamp(kSplitSessionStart);
  session->setSportType(sportType);
  // back() on an empty vector is undefined, so a session without fixes keeps the distance and
  // duration it was created with.
  if (!fixes.empty()) {
    session->setDistance(fixes.back().distance);
    session->setDuration(fixes.back().duration);
  }
  // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(session->save());
  auto info = session->locationInfo();
  for (const auto& fix : fixes) {
    auto row = VXDatabaseLocation::createObject();
    auto from = splitLocation(fix);
    row->setSessionDistance(fix.distance);
    row->setSessionDuration(fix.duration);
    row->setElevation(fix.elevation);
    row->setSessionElevationGain(fix.gain);
    row->setSessionElevationLoss(fix.loss);
    row->setLatitude(fix.latitude);
    row->setLongitude(11.0f);
    row->setUnixTimestamp(from->unixTimestamp());
    row->setGpsUnixTimestamp(from->gpsUnixTimestamp());
    info->addLocation(row);
  }
  EXPECT_TRUE(info->save());
  if (asTraceFile) {
    // The file has to be written while the rows still exist; clearing them first would leave
    // nothing to write.
    EXPECT_TRUE(info->writeLocationTraceToDisk());
    EXPECT_TRUE(info->clearTraceDataFromDatabase());
  }
  return session;
}

class SplitSessionTest : public DatabaseTest {
 protected:
  std::shared_ptr<VXDatabaseSession> storedSession(const std::vector<SplitFix>& fixes,
                                                   bool asTraceFile = false,
                                                   std::int64_t sportType = 1) {
    return storeSplitSession(fixes, asTraceFile, sportType);
  }
  // A pair is beats per minute and milliseconds since the session start. Tests pass 0 beats for a
  // sample without a reading.
  void addHeartRates(const std::shared_ptr<VXDatabaseSession>& session,
                     const std::vector<std::pair<int, std::int32_t>>& bpmAtMillis) {
    auto info = session->heartRateInfo();
    for (auto [bpm, millis] : bpmAtMillis) {
      auto h = VXDatabaseHeartRate::createObject();
      h->setHeartRate(bpm);
      h->setSessionDuration(millis);
      h->setUnixTimestamp(kSplitSessionStart + millis);
      info->addHeartRate(h);
    }
    EXPECT_TRUE(info->save());
  }
};

}  // namespace kv::test
