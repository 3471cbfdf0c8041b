/*
 * Reads the GPS and heart rate samples of one old session from SQLite and packs them into the
 * binary traces that the session's info records store. Both kinds take the same path: the rows are
 * counted, each row fills a reused point that is appended as a record, and the number of records
 * is then written into the bytes kept free at the front. The migrate methods run the readers, pass
 * a non-empty trace on and report failures through the handler. The GPS path also keeps the first
 * and last position and the highest altitude, which the session's metrics need later.
 */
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
#include "src/framework/formatters/vx_formatter_protocol.h"

namespace {

using H = VXClassicMigrationHelper;

// The leading record count, once the rows are read: it always matches the records written.
void writeCount(platform::Data& trace, std::int32_t count) {
  // Overwrites bytes in place and never grows the trace, so the room at the front must exist
  // before this runs.
  const auto bytes = Converter::dataForInt(count);
  std::copy(bytes.begin(), bytes.end(), trace.begin());
}

// The rows of one session in one trace table, read by `read` into the trace after its count.
// nullopt when the query cannot be prepared.
template <typename Read>
std::optional<std::int32_t> readTraceRows(sqlite3* connection,
                                          const char* sql,
                                          std::int64_t oldSessionId,
                                          std::int64_t expected,
                                          std::size_t recordSize,
                                          VXClassicOldTrace& out,
                                          Read read) {
  platform::Data& trace = out.data;
  auto rows = H::prepare(connection, sql);
  if (!rows)
    return std::nullopt;
  sqlite3_bind_int64(rows.get(), 1, oldSessionId);
  // Clearing comes first, so the count and the records start at the front whatever the trace held
  // before.
  trace.clear();
  // The count comes from the old file too: it only sizes the first allocation.
  constexpr std::int64_t kMaxReserved = 1 << 20;
  // Needs a positive `expected`, since a negative one would turn into a huge size in the cast;
  // both callers return earlier for those. With 500 rows this reserves 4 + 500 * recordSize bytes.
  // With 5,000,000 rows it stops at 1,048,576 records and the buffer grows as needed after that.
  trace.reserve(4 + static_cast<std::size_t>(std::min(expected, kMaxReserved)) * recordSize);
  // Holds the place of the count, so the first record starts at offset 4.
  trace.resize(4);
  std::int32_t count = 0;
  out.count = 0;
  // The limit keeps the 32-bit count from overflowing.
  while (count < std::numeric_limits<std::int32_t>::max() &&
         sqlite3_step(rows.get()) == SQLITE_ROW) {
    read(rows.get());
    // Raised only after `read` has returned, so during the first row `out.count` is still 0. The
    // GPS reader relies on this to recognise the first position.
    out.count = ++count;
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
  // A table name cannot be bound as a parameter, so it is formatted in, while the session id is
  // bound. With "heartrate", the longer name, the text has 51 characters and fits the buffer.
  std::snprintf(sql, sizeof sql, "SELECT count(*) FROM %s where session_id = ?", table);
  auto count = H::prepare(connection, sql);
  if (!count)
    return -1;
  sqlite3_bind_int64(count.get(), 1, oldSessionId);
  if (sqlite3_step(count.get()) != SQLITE_ROW)
    return 0;
  return H::fetchInt64(count.get(), 0);
}

std::optional<VXClassicOldTrace> VXClassicMigrationWorkerDBSession::gpsTraceForOldSession(
    sqlite3* connection,
    std::int64_t oldSessionId) {
  VXClassicOldTrace trace;
  const auto expected = traceCountForTable(connection, "gps_data", oldSessionId);
  // Covers a session without rows (0) and a count query that could not be prepared (-1). Both give
  // an empty trace with count 0, which the caller skips without reporting an error.
  if (expected <= 0)
    return trace;
  // One point serves all rows; each row sets the same fields again, so no value carries over from
  // the row before.
  VXTraceLocation point;
  auto read = [&](sqlite3_stmt* row) {
    point.setLongitude(H::fetchFloat(row, 0));
    point.setLatitude(H::fetchFloat(row, 1));
    point.setElevation(H::fetchFloat(row, 2));
    // The indices follow the SELECT below. Columns 3 and 9 are selected but not read, so the time
    // comes from `unix_timestamp` in column 10.
    point.setSessionDistance(H::fetchFloat(row, 4));
    point.setSessionDuration(H::clampedInt32(H::fetchDouble(row, 5)));
    point.setSpeed(H::fetchFloat(row, 6));
    point.setSessionElevationGain(H::fetchFloat(row, 7));
    point.setSessionElevationLoss(H::fetchFloat(row, 8));
    point.setUnixTimestamp(H::fetchInt64(row, 10));
    // A missing accuracy is an unknown one.
    point.setGpsHorizontalAccuracy(H::clampedFloat(
        H::fetchOptionalDouble(row, 11).value_or(VXGPSTraceRecord::kInvalidAccuracy)));
    point.setGpsVerticalAccuracy(H::clampedFloat(
        H::fetchOptionalDouble(row, 12).value_or(VXGPSTraceRecord::kInvalidAccuracy)));
    // `trace.data` is the buffer that readTraceRows prepares, so the record lands behind the
    // count.
    VXFTraceConverter::appendLocationRecord(trace.data, point);
    if (trace.count == 0) {
      trace.firstLatitude = point.latitude();
      trace.firstLongitude = point.longitude();
    }
    trace.lastLatitude = point.latitude();
    trace.lastLongitude = point.longitude();
    // As the splits read elevations: the undefined marker is no altitude.
    const float elevation = point.elevation();
    // The first usable elevation is compared with itself rather than with 0, so a trace at -5 and
    // -3 gives -3. Without a usable elevation the maximum stays empty.
    if (std::isfinite(elevation) && elevation != static_cast<float>(kUndefinedValue))
      trace.maxElevation = std::max(trace.maxElevation.value_or(elevation), elevation);
  };
  const auto count = readTraceRows(
      connection,
      "SELECT longitude, latitude, altitude, gps_data_id, distanceInMeter, session_timestamp, "
      "speedInMeterPerSecond, upward_in_meter, downward_in_meter, gps_unix_timestamp,"
      "unix_timestamp, h_accuracy, v_accuracy FROM gps_data WHERE session_id = ?",
      oldSessionId, expected, VXTraceRecordSize(VXTraceKind::Location), trace, read);
  if (!count)
    return std::nullopt;
  return trace;
}

std::optional<VXClassicOldTrace> VXClassicMigrationWorkerDBSession::heartRateTraceForOldSession(
    sqlite3* connection,
    std::int64_t oldSessionId) {
  VXClassicOldTrace trace;
  const auto expected = traceCountForTable(connection, "heartrate", oldSessionId);
  if (expected <= 0)
    return trace;
  VXTraceHeartRate point;
  auto read = [&](sqlite3_stmt* row) {
    // This table's time is converted from seconds to milliseconds; the GPS time is passed on as it
    // is.
    point.setUnixTimestamp(H::millisFromSeconds(H::fetchDouble(row, 0)));
    point.setHeartRate(H::clampedInt32(H::fetchDouble(row, 1)));
    point.setSignalStrength(H::fetchFloat(row, 2));
    point.setSessionDuration(H::clampedInt32(H::fetchDouble(row, 3)));
    point.setSessionDistance(H::fetchFloat(row, 4));
    VXFTraceConverter::appendHeartRateRecord(trace.data, point);
  };
  const auto count = readTraceRows(
      connection,
      "SELECT timestamp, heartrate, signal_strength, duration, distance FROM heartrate WHERE "
      "session_id = ?",
      oldSessionId, expected, VXTraceRecordSize(VXTraceKind::HeartRate), trace, read);
  if (!count)
    return std::nullopt;
  return trace;
}

std::optional<float> VXClassicMigrationWorkerDBSession::migrateGPSTraceForSession(
    sqlite3* connection,
    VXDatabaseSession& session,
    std::int64_t oldSessionId) {
  auto h = handler();
  if (!h)
    return std::nullopt;
  const auto trace = gpsTraceForOldSession(connection, oldSessionId);
  if (!trace) {
    h->errorOccuredWithError(
        h->errorWithCode(VXClassicMigrationErrorGPSData, "Error selecting gps_data: %s"));
    return std::nullopt;
  }
  // The info record is requested only when there are samples to store.
  auto info = trace->count > 0 ? session.locationInfo() : nullptr;
  if (!info)
    return std::nullopt;
  if (auto stored =
          info->addLocationTraceData(trace->data, static_cast<std::uint64_t>(trace->count));
      !stored) {
    h->errorOccuredWithError(stored.error());
    return std::nullopt;
  }
  auto start = VXDatabaseLocation::createObject();
  auto last = VXDatabaseLocation::createObject();
  // The trace is already stored here, so its altitude is returned even when the positions cannot
  // be recorded.
  if (!start || !last)
    return trace->maxElevation;
  start->setLatitude(trace->firstLatitude);
  start->setLongitude(trace->firstLongitude);
  last->setLatitude(trace->lastLatitude);
  last->setLongitude(trace->lastLongitude);
  info->setStartLocation(start);
  info->setLastLocation(last);
  return trace->maxElevation;
}

void VXClassicMigrationWorkerDBSession::migrateHeartrateTraceForSession(sqlite3* connection,
                                                                        VXDatabaseSession& session,
                                                                        std::int64_t oldSessionId) {
  auto h = handler();
  if (!h)
    return;
  // Follows the GPS path without positions or a result. A failure is reported and the session is
  // still migrated without this trace.
  const auto trace = heartRateTraceForOldSession(connection, oldSessionId);
  if (!trace) {
    h->errorOccuredWithError(h->errorWithCode(VXClassicMigrationErrorHeartRateData,
                                              "Error selecting heartrate_data: %s"));
    return;
  }
  auto info = trace->count > 0 ? session.heartRateInfo() : nullptr;
  if (!info)
    return;
  if (auto stored =
          info->addHeartRateTraceData(trace->data, static_cast<std::uint64_t>(trace->count));
      !stored)
    h->errorOccuredWithError(stored.error());
}
