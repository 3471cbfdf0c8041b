/*
 * Writes locations, headings and recording rows to a SQLite file through one connection guarded by
 * a mutex. Construction opens the file and creates the tables; a caller then takes an id from
 * getNewSessionID and passes it with each location or heading, which ties the rows to their
 * recording. A failed open or table creation leaves the connection null, and the storing methods
 * then report failure instead of touching the database.
 */
#include "src/session/simulator/db_handler_recorder_for_gps_simulator.h"

#include <sqlite3.h>

#include <filesystem>
#include <initializer_list>

#include "platform/foundation/app_home.h"
#include "platform/foundation/date.h"
#include "src/session/vx_session_log.h"

namespace {

// The IF NOT EXISTS clause in each create statement lets an existing file be opened again with its
// earlier recordings kept.
constexpr const char* kCreateLocationData =
    "CREATE TABLE IF NOT EXISTS Location_Data (pk_location_data_id integer  NOT NULL  PRIMARY KEY "
    "AUTOINCREMENT DEFAULT 0, altitude NUMERIC NOT NULL DEFAULT -1, latitude NUMERIC NOT NULL "
    "DEFAULT -1, longitude NUMERIC NOT NULL DEFAULT -1, course NUMERIC NOT NULL DEFAULT -1, "
    "vertical_accuracy NUMERIC NOT NULL DEFAULT -1, horizontal_Accuracy NUMERIC NOT NULL DEFAULT "
    "-1, speed NUMERIC NOT NULL DEFAULT -1, timestamp NUMERIC NOT NULL DEFAULT -1, "
    "session_timestamp NUMERIC NOT NULL DEFAULT -1, session_id NUMERIC NOT NULL DEFAULT -1)";
constexpr const char* kCreateHeadingData =
    "CREATE TABLE IF NOT EXISTS Heading_Data (pk_heading_data_id integer  NOT NULL  PRIMARY KEY "
    "AUTOINCREMENT DEFAULT 0, heading_accuracy NUMERIC NOT NULL DEFAULT -1, magnetic_heading "
    "NUMERIC NOT NULL DEFAULT -1, true_heading NUMERIC NOT NULL DEFAULT -1, timestamp NUMERIC NOT "
    "NULL DEFAULT -1, x NUMERIC NOT NULL DEFAULT -1, y NUMERIC NOT NULL DEFAULT -1, z NUMERIC NOT "
    "NULL DEFAULT -1, session_timestamp NUMERIC NOT NULL DEFAULT -1, session_id NUMERIC NOT NULL "
    "DEFAULT -1)";
constexpr const char* kCreateSessionData =
    "CREATE TABLE IF NOT EXISTS Session_Data (pk_session_data_id integer  NOT NULL  PRIMARY KEY "
    "AUTOINCREMENT DEFAULT 0, timestamp TIMESTAMP NOT NULL DEFAULT SYSTIME)";
// Values are bound by position, so this column order must match the list in storeCLLocationData:
// longitude comes before latitude, and the session id is last.
constexpr const char* kInsertLocation =
    "INSERT INTO Location_Data (longitude, latitude, altitude, course, vertical_accuracy, "
    "horizontal_accuracy, speed, timestamp, session_timestamp, session_id) VALUES (?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?)";
constexpr const char* kInsertHeading =
    "INSERT INTO Heading_Data (heading_accuracy, magnetic_heading, true_heading, timestamp, x, y, "
    "z, session_timestamp, session_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertSession = "INSERT INTO Session_Data (timestamp) VALUES (?)";

// Binds the doubles, then the id, and runs the insert once.
bool insertRow(sqlite3* db,
               const char* sql,
               std::initializer_list<double> values,
               std::int32_t sessionId) {
  // Callers hold the mutex and pass the connection as it is, so a missing one is caught here for
  // both kinds of row.
  if (!db)
    return false;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  // SQLite numbers parameters from 1. A location binds its nine doubles to 1 through 9, which
  // leaves index at 10 for the id.
  int index = 1;
  for (double value : values)
    sqlite3_bind_double(statement, index++, value);
  sqlite3_bind_int(statement, index, sessionId);
  // An insert returns no rows, so SQLITE_DONE is the one result that means it completed. The
  // statement is finalized either way, as it would otherwise leak.
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  return done;
}

}  // namespace

// No lock is taken here because the methods called lock the mutex themselves, and std::mutex
// cannot be locked twice by one thread.
DBHandlerRecorderForGPSSimulator::DBHandlerRecorderForGPSSimulator() {
  if (getNewDBConnection())
    createDB();
}

DBHandlerRecorderForGPSSimulator::~DBHandlerRecorderForGPSSimulator() {
  std::lock_guard lock(mutex_);
  closeConnection();
}

std::string DBHandlerRecorderForGPSSimulator::getDatabaseFilePath() {
  return (std::filesystem::path(platform::documentsDirectory()) / kFileName).string();
}

bool DBHandlerRecorderForGPSSimulator::hasConnection() const {
  std::lock_guard lock(mutex_);
  return lokalDBCon_ != nullptr;
}

// The caller must already hold the mutex. Resetting the pointer makes a second call harmless.
void DBHandlerRecorderForGPSSimulator::closeConnection() {
  if (lokalDBCon_)
    sqlite3_close_v2(lokalDBCon_);
  lokalDBCon_ = nullptr;
}

bool DBHandlerRecorderForGPSSimulator::getNewDBConnection() {
  std::lock_guard lock(mutex_);
  closeConnection();
  sqlite3* db = nullptr;
  const std::string path = getDatabaseFilePath();
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    VXSessionLogError("GPS recorder: cannot open " + path);
    // SQLite usually hands back a handle even when opening fails, and it must still be closed.
    sqlite3_close_v2(db);
    return false;
  }
  // The member is set only after a successful open, so a non-null pointer means an open
  // connection.
  lokalDBCon_ = db;
  return true;
}

bool DBHandlerRecorderForGPSSimulator::runCreate(const char* statement) {
  std::lock_guard lock(mutex_);
  if (!lokalDBCon_)
    return false;
  if (sqlite3_exec(lokalDBCon_, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
    // The message belongs to the connection, so it has to be read before the close below.
    VXSessionLogError(std::string("GPS recorder: ") + sqlite3_errmsg(lokalDBCon_));
    closeConnection();
    return false;
  }
  return true;
}

bool DBHandlerRecorderForGPSSimulator::createLocationDataTable() {
  return runCreate(kCreateLocationData);
}

bool DBHandlerRecorderForGPSSimulator::createHeadingDataTable() {
  return runCreate(kCreateHeadingData);
}

bool DBHandlerRecorderForGPSSimulator::createSessionDataTable() {
  return runCreate(kCreateSessionData);
}

bool DBHandlerRecorderForGPSSimulator::createDB() {
  // Stops at the first failure; runCreate has by then closed the connection, so the remaining
  // tables could not be created anyway.
  return createLocationDataTable() && createHeadingDataTable() && createSessionDataTable();
}

std::int64_t DBHandlerRecorderForGPSSimulator::getNewSessionID() {
  std::lock_guard lock(mutex_);
  if (!lokalDBCon_)
    return 0;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(lokalDBCon_, kInsertSession, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return 0;
  }
  sqlite3_bind_double(statement, 1, platform::Date::now().timeIntervalSince1970());
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  // The row id is that of the connection's latest insert; holding the mutex since the insert keeps
  // another thread's row from taking its place.
  return done ? sqlite3_last_insert_rowid(lokalDBCon_) : -1;
}

bool DBHandlerRecorderForGPSSimulator::storeCLLocationData(const platform::Location& location,
                                                           std::int32_t sessionId,
                                                           double sessionTimestamp) {
  std::lock_guard lock(mutex_);
  return insertRow(lokalDBCon_, kInsertLocation,
                   {location.coordinate.longitude, location.coordinate.latitude, location.altitude,
                    location.course, location.verticalAccuracy, location.horizontalAccuracy,
                    location.speed, location.timestamp.timeIntervalSince1970(), sessionTimestamp},
                   sessionId);
}

bool DBHandlerRecorderForGPSSimulator::storeCLHeadingData(const platform::Heading& heading,
                                                          std::int32_t sessionId,
                                                          double sessionTimestamp) {
  std::lock_guard lock(mutex_);
  // Eight doubles in the column order of kInsertHeading, then the id as the ninth parameter; a
  // value added here needs its column and placeholder there.
  return insertRow(lokalDBCon_, kInsertHeading,
                   {heading.headingAccuracy, heading.magneticHeading, heading.trueHeading,
                    heading.timestamp.timeIntervalSince1970(), heading.x, heading.y, heading.z,
                    sessionTimestamp},
                   sessionId);
}
