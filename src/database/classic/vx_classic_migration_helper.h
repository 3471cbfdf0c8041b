#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3_stmt;

// Reads of old rows. The old file is outside input: NULL or text in a numeric column reads
// as 0, never as a crash.
class VXClassicMigrationHelper {
 public:
  // The column's text; nullopt when it is NULL or empty.
  static std::optional<std::string> fetchString(sqlite3_stmt* statement, int column);
  static std::int64_t fetchInt64(sqlite3_stmt* statement, int column);
  static double fetchDouble(sqlite3_stmt* statement, int column);
};
