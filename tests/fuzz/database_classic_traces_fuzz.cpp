// The classic import's trace builders on arbitrary rows of an old database: the first byte
// picks the GPS or the heart-rate table, the rest are cells (a type byte, then the value) that
// fill its rows. Whatever the cells hold, the trace must have one record per row and decode
// again.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/database/traces/vx_trace_objects.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Binds the next cell from the input; false when the input is used up.
bool bindCell(sqlite3_stmt* insert, int index, const std::uint8_t*& p, const std::uint8_t* end) {
  // Running out is tested only before a type byte. A cell whose value is cut short still binds,
  // built from whatever bytes are left.
  if (p == end)
    return false;
  const std::uint8_t type = *p++ % 5;
  const auto left = static_cast<std::size_t>(end - p);
  switch (type) {
    case 0:
      sqlite3_bind_null(insert, index);
      return true;
    case 1: {
      std::int64_t v = 0;
      // A short tail fills only the first bytes and the rest stay zero: on a little-endian machine
      // a lone last byte 05 gives 5. The copy also avoids an unaligned read.
      std::memcpy(&v, p, std::min(left, sizeof v));
      p += std::min(left, sizeof v);
      sqlite3_bind_int64(insert, index, v);
      return true;
    }
    case 2: {
      double v = 0;
      std::memcpy(&v, p, std::min(left, sizeof v));
      p += std::min(left, sizeof v);
      sqlite3_bind_double(insert, index, v);
      return true;
    }
    default: {
      // The length byte is itself one of the bytes left, hence left - 1. With 4 bytes left and a
      // length byte of 31, 31 % 16 is 15 and the cell gets the 3 that remain.
      const std::size_t n = left ? std::min<std::size_t>(*p++ % 16, left - 1) : 0;
      // The columns have NUMERIC affinity, so text that reads as a number is stored as one, while
      // a blob stays a blob. Both reach the trace builders.
      if (type == 3)
        sqlite3_bind_text(insert, index, reinterpret_cast<const char*>(p), static_cast<int>(n),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_blob(insert, index, p, static_cast<int>(n), SQLITE_TRANSIENT);
      p += n;
      return true;
    }
  }
}

}  // namespace

// Fills an in-memory table through bindCell, lets the migration worker build the trace of that one
// session, then compares its count, size and decoded records with the number of rows inserted.
int kvFuzz_database_classic_traces(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const bool gps = data[0] % 2 == 0;
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    // sqlite3_open usually hands out a handle even when it fails, and that has to be closed too.
    sqlite3_close(db);
    return 0;
  }
  sqlite3_exec(db,
               "CREATE TABLE gps_data (gps_data_id INTEGER PRIMARY KEY, session_id NUMERIC, "
               "longitude NUMERIC, latitude NUMERIC, altitude NUMERIC, distanceInMeter NUMERIC, "
               "session_timestamp NUMERIC, speedInMeterPerSecond NUMERIC, upward_in_meter "
               "NUMERIC, downward_in_meter NUMERIC, gps_unix_timestamp NUMERIC, unix_timestamp "
               "NUMERIC, h_accuracy NUMERIC, v_accuracy NUMERIC);"
               "CREATE TABLE heartrate (heartrate_id INTEGER PRIMARY KEY, session_id NUMERIC, "
               "timestamp NUMERIC, heartrate NUMERIC, signal_strength NUMERIC, duration NUMERIC, "
               "distance NUMERIC);",
               nullptr, nullptr, nullptr);
  const char* sql = gps ? "INSERT INTO gps_data (session_id, longitude, latitude, altitude, "
                          "distanceInMeter, session_timestamp, speedInMeterPerSecond, "
                          "upward_in_meter, downward_in_meter, gps_unix_timestamp, "
                          "unix_timestamp, h_accuracy, v_accuracy) VALUES "
                          "(7, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                        : "INSERT INTO heartrate (session_id, timestamp, heartrate, "
                          "signal_strength, duration, distance) VALUES (7, ?, ?, ?, ?, ?)";
  // Must equal the number of placeholders in the chosen statement; the session id is the literal
  // 7, which the worker is asked for below.
  const int cells = gps ? 12 : 5;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
  int rows = 0;
  const std::uint8_t* p = data + 1;
  const std::uint8_t* end = data + size;
  // Each pass takes at least one byte, so the loop ends even if no insert succeeds.
  while (insert && p != end && rows < 64) {
    // When the input ends inside a row, the remaining columns are bound to null explicitly:
    // sqlite3_reset keeps old bindings, so they would otherwise repeat the previous row's values.
    for (int i = 1; i <= cells; ++i)
      if (!bindCell(insert, i, p, end))
        sqlite3_bind_null(insert, i);
    // Only rows really stored are counted, because the trace is measured against this number.
    if (sqlite3_step(insert) == SQLITE_DONE)
      ++rows;
    sqlite3_reset(insert);
  }
  // An unfinalized statement would make sqlite3_close fail with SQLITE_BUSY.
  sqlite3_finalize(insert);

  using Worker = VXClassicMigrationWorkerDBSession;
  const auto trace =
      gps ? Worker::gpsTraceForOldSession(db, 7) : Worker::heartRateTraceForOldSession(db, 7);
  kv::fuzz::check(trace.has_value(), "the rows could not be selected");
  kv::fuzz::check(trace->count == rows, "one record per row");
  if (rows > 0) {
    const auto kind = gps ? VXTraceKind::Location : VXTraceKind::HeartRate;
    // Four bytes precede the fixed-size records; at 38 bytes a location, three GPS rows give 4 + 3
    // * 38 = 118.
    kv::fuzz::check(
        trace->data.size() == 4 + static_cast<std::size_t>(rows) * VXTraceRecordSize(kind),
        "record size");
    std::size_t decodedCount = 0;
    if (gps) {
      auto decoded = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(trace->data);
      // A failed decode counts as 0, which cannot match here since rows is above 0.
      decodedCount = decoded ? decoded->size() : 0;
    } else {
      auto decoded = VXFTraceConverter::decodeHeartRateTraceData<VXTraceHeartRate>(trace->data);
      decodedCount = decoded ? decoded->size() : 0;
    }
    kv::fuzz::check(decodedCount == static_cast<std::size_t>(rows), "decodes again");
  }
  sqlite3_close(db);
  return 0;
}
