#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/foundation/object.h"
#include "platform/location/heading.h"
#include "platform/location/location.h"

struct sqlite3;

// A platform location whose course and speed can be set freely, so replayed points carry the
// recorded values: the platform's location already has both as plain fields.
using VXSimulatedCLLocation = platform::Location;

// A debugging aid: records raw locations and compass headings, grouped by recording, into
// "GPS_Simulator_recording.sqlite3" in Documents for replay. Every value is bound; when the file
// cannot be opened or set up, every call fails (NO, or 0 for a new recording id).
class DBHandlerRecorderForGPSSimulator : public platform::Object {
 public:
  static constexpr const char* kFileName = "GPS_Simulator_recording.sqlite3";

  // Opens the connection and creates the tables.
  DBHandlerRecorderForGPSSimulator();
  ~DBHandlerRecorderForGPSSimulator() override;

  static std::string getDatabaseFilePath();
  bool getNewDBConnection();
  bool createDB();
  bool createLocationDataTable();
  bool createHeadingDataTable();
  bool createSessionDataTable();
  bool hasConnection() const;

  // A new recording stamped now: its row id; -1 when the insert does not complete, 0 when it
  // cannot be prepared (no connection).
  std::int64_t getNewSessionID();
  bool storeCLLocationData(const platform::Location& location,
                           std::int32_t sessionId,
                           double sessionTimestamp);
  bool storeCLHeadingData(const platform::Heading& heading,
                          std::int32_t sessionId,
                          double sessionTimestamp);

 private:
  bool runCreate(const char* statement);
  void closeConnection();

  mutable std::mutex mutex_;
  sqlite3* lokalDBCon_ = nullptr;
};
