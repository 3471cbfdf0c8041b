#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "src/database/classic/vx_classic_migration_helper.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/database/traces/vx_trace_objects.h"
#include "src/framework/encoding/converter.h"
#include "src/framework/encoding/gps_trace_record.h"

namespace {

using H = VXClassicMigrationHelper;

// The leading record count, once the rows are read: it always matches the records written.
void writeCount(platform::Data& trace, std::int32_t count) {
  const auto bytes = Converter::dataForInt(count);
  std::copy(bytes.begin(), bytes.end(), trace.begin());
}

// The rows of one session in one trace table, read by `read` into `trace` after its count.
// nullopt when the query cannot be prepared.
template <typename Read>
std::optional<std::int32_t> readTraceRows(sqlite3* connection,
                                          const char* sql,
                                          std::int64_t oldSessionId,
                                          std::int64_t expected,
                                          std::size_t recordSize,
                                          platform::Data& trace,
                                          Read read) {
  auto rows = H::prepare(connection, sql);
  if (!rows)
    return std::nullopt;
  sqlite3_bind_int64(rows.get(), 1, oldSessionId);
  trace.clear();
  // The count comes from the old file too: it only sizes the first allocation.
  constexpr std::int64_t kMaxReserved = 1 << 20;
  trace.reserve(4 + static_cast<std::size_t>(std::min(expected, kMaxReserved)) * recordSize);
  trace.resize(4);
  std::int32_t count = 0;
  while (count < std::numeric_limits<std::int32_t>::max() &&
         sqlite3_step(rows.get()) == SQLITE_ROW) {
    read(rows.get());
    ++count;
  }
  writeCount(trace, count);
  return count;
}

}  // namespace

std::int64_t VXClassicMigrationWorkerDBSession::traceCountForTable(sqlite3* connection,
                                                                   const char* table,
                                                                   std::int64_t oldSessionId) {
  // The table is one of two fixed names, never text from the old file.
  char sql[96];
  std::snprintf(sql, sizeof sql, "SELECT count(*) FROM %s where session_id = ?", table);
  auto count = H::prepare(connection, sql);
  if (!count)
    return -1;
  sqlite3_bind_int64(count.get(), 1, oldSessionId);
  if (sqlite3_step(count.get()) != SQLITE_ROW)
    return 0;
  return H::fetchInt64(count.get(), 0);
}

void VXClassicMigrationWorkerDBSession::migrateGPSTraceForSession(sqlite3* connection,
                                                                  VXDatabaseSession& session,
                                                                  std::int64_t oldSessionId) {
  auto h = handler();
  const auto expected = traceCountForTable(connection, "gps_data", oldSessionId);
  if (!h || expected <= 0)
    return;
  platform::Data trace;
  VXTraceLocation point;
  bool first = true;
  float startLatitude = 0, startLongitude = 0;
  auto read = [&](sqlite3_stmt* row) {
    point.setLongitude(static_cast<float>(H::fetchDouble(row, 0)));
    point.setLatitude(static_cast<float>(H::fetchDouble(row, 1)));
    point.setElevation(static_cast<float>(H::fetchDouble(row, 2)));
    point.setSessionDistance(static_cast<float>(H::fetchDouble(row, 4)));
    point.setSessionDuration(H::clampedInt32(H::fetchDouble(row, 5)));
    point.setSpeed(static_cast<float>(H::fetchDouble(row, 6)));
    point.setSessionElevationGain(static_cast<float>(H::fetchDouble(row, 7)));
    point.setSessionElevationLoss(static_cast<float>(H::fetchDouble(row, 8)));
    point.setUnixTimestamp(H::fetchInt64(row, 10));
    // A missing accuracy is an unknown one.
    point.setGpsHorizontalAccuracy(static_cast<float>(
        H::fetchOptionalDouble(row, 11).value_or(VXGPSTraceRecord::kInvalidAccuracy)));
    point.setGpsVerticalAccuracy(static_cast<float>(
        H::fetchOptionalDouble(row, 12).value_or(VXGPSTraceRecord::kInvalidAccuracy)));
    VXFTraceConverter::appendLocationRecord(trace, point);
    if (first) {
      startLatitude = point.latitude();
      startLongitude = point.longitude();
      first = false;
    }
  };
  const auto count = readTraceRows(
      connection,
      "SELECT longitude, latitude, altitude, gps_data_id, distanceInMeter, session_timestamp, "
      "speedInMeterPerSecond, upward_in_meter, downward_in_meter, gps_unix_timestamp,"
      "unix_timestamp, h_accuracy, v_accuracy FROM gps_data WHERE session_id = ?",
      oldSessionId, expected, VXTraceRecordSize(VXTraceKind::Location), trace, read);
  if (!count) {
    h->errorOccuredWithError(
        h->errorWithCode(VXClassicMigrationErrorGPSData, "Error selecting gps_data: %s"));
    return;
  }
  auto info = session.locationInfo();
  if (!info || *count == 0)
    return;
  if (auto stored = info->addLocationTraceData(trace, static_cast<std::uint64_t>(*count));
      !stored) {
    h->errorOccuredWithError(stored.error());
    return;
  }
  auto start = VXDatabaseLocation::createObject();
  auto last = VXDatabaseLocation::createObject();
  if (!start || !last)
    return;
  start->setLatitude(startLatitude);
  start->setLongitude(startLongitude);
  last->setLatitude(point.latitude());
  last->setLongitude(point.longitude());
  info->setStartLocation(start);
  info->setLastLocation(last);
}

void VXClassicMigrationWorkerDBSession::migrateHeartrateTraceForSession(sqlite3* connection,
                                                                        VXDatabaseSession& session,
                                                                        std::int64_t oldSessionId) {
  auto h = handler();
  const auto expected = traceCountForTable(connection, "heartrate", oldSessionId);
  if (!h || expected <= 0)
    return;
  platform::Data trace;
  VXTraceHeartRate point;
  auto read = [&](sqlite3_stmt* row) {
    point.setUnixTimestamp(H::millisFromSeconds(H::fetchDouble(row, 0)));
    point.setHeartRate(H::clampedInt32(H::fetchDouble(row, 1)));
    point.setSignalStrength(static_cast<float>(H::fetchDouble(row, 2)));
    point.setSessionDuration(H::clampedInt32(H::fetchDouble(row, 3)));
    point.setSessionDistance(static_cast<float>(H::fetchDouble(row, 4)));
    VXFTraceConverter::appendHeartRateRecord(trace, point);
  };
  const auto count = readTraceRows(
      connection,
      "SELECT timestamp, heartrate, signal_strength, duration, distance FROM heartrate WHERE "
      "session_id = ?",
      oldSessionId, expected, VXTraceRecordSize(VXTraceKind::HeartRate), trace, read);
  if (!count) {
    h->errorOccuredWithError(h->errorWithCode(VXClassicMigrationErrorHeartRateData,
                                              "Error selecting heartrate_data: %s"));
    return;
  }
  auto info = session.heartRateInfo();
  if (!info || *count == 0)
    return;
  if (auto stored = info->addHeartRateTraceData(trace, static_cast<std::uint64_t>(*count)); !stored)
    h->errorOccuredWithError(stored.error());
}
