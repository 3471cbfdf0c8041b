#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

struct VXClassicStatementFinalizer {
  void operator()(sqlite3_stmt* statement) const;
};
// A prepared statement of the old file, finalized when it goes.
using VXClassicStatement = std::unique_ptr<sqlite3_stmt, VXClassicStatementFinalizer>;

// Reads of old rows. The old file is outside input: NULL or text in a numeric column reads
// as 0, never as a crash.
class VXClassicMigrationHelper {
 public:
  // nullptr when the statement cannot be prepared (the connection holds the message).
  static VXClassicStatement prepare(sqlite3* connection, const char* sql);

  // The column's text; nullopt when it is NULL or empty.
  static std::optional<std::string> fetchString(sqlite3_stmt* statement, int column);
  static std::int64_t fetchInt64(sqlite3_stmt* statement, int column);
  static double fetchDouble(sqlite3_stmt* statement, int column);
  // Past a float's range it reads as the largest float of that sign.
  static float fetchFloat(sqlite3_stmt* statement, int column);
  // nullopt when the column holds no number (NULL, text).
  static std::optional<std::int64_t> fetchOptionalInt64(sqlite3_stmt* statement, int column);
  static std::optional<double> fetchOptionalDouble(sqlite3_stmt* statement, int column);

  // Past a float's range: the largest float of that sign.
  static float clampedFloat(double value);
  // The nearest 32-bit integer toward zero, clamped to the type's range; NaN gives 0.
  static std::int32_t clampedInt32(double value);
  // Seconds (with a fraction) as whole milliseconds, truncated; 0 for what no date can be.
  static std::int64_t millisFromSeconds(double seconds);
};
