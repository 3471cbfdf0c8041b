/*
 * Reads columns of old rows without trusting their types. The numeric fetches go through the
 * optional variants, which check the stored type first, and turn a missing number into 0. The
 * clamping functions then fit a double into a narrower type, because converting an out-of-range
 * double is undefined behaviour in C++.
 */
#include "src/database/classic/vx_classic_migration_helper.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Looks at the stored type before any conversion: SQLite itself would read the text "12" as 12,
// whereas here it counts as no number.
bool isNumeric(sqlite3_stmt* statement, int column) {
  const int type = sqlite3_column_type(statement, column);
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

}  // namespace

void VXClassicStatementFinalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

VXClassicStatement VXClassicMigrationHelper::prepare(sqlite3* connection, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return VXClassicStatement(statement);
}

std::optional<std::string> VXClassicMigrationHelper::fetchString(sqlite3_stmt* statement,
                                                                 int column) {
  // The text is fetched before its size, so the size is that of the UTF-8 form. Using the size
  // also keeps bytes after an embedded NUL.
  const auto* text = sqlite3_column_text(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  if (!text || size <= 0)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::int64_t VXClassicMigrationHelper::fetchInt64(sqlite3_stmt* statement, int column) {
  return fetchOptionalInt64(statement, column).value_or(0);
}

double VXClassicMigrationHelper::fetchDouble(sqlite3_stmt* statement, int column) {
  return fetchOptionalDouble(statement, column).value_or(0.0);
}

float VXClassicMigrationHelper::fetchFloat(sqlite3_stmt* statement, int column) {
  return clampedFloat(fetchDouble(statement, column));
}

float VXClassicMigrationHelper::clampedFloat(double value) {
  if (std::isnan(value))
    return 0;
  // Infinity is clamped as well and becomes the largest float.
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kMax, kMax));
}

std::optional<std::int64_t> VXClassicMigrationHelper::fetchOptionalInt64(sqlite3_stmt* statement,
                                                                         int column) {
  if (!isNumeric(statement, column))
    return std::nullopt;
  return sqlite3_column_int64(statement, column);
}

std::optional<double> VXClassicMigrationHelper::fetchOptionalDouble(sqlite3_stmt* statement,
                                                                    int column) {
  if (!isNumeric(statement, column))
    return std::nullopt;
  const double v = sqlite3_column_double(statement, column);
  if (!std::isfinite(v))
    return std::nullopt;
  return v;
}

std::int32_t VXClassicMigrationHelper::clampedInt32(double value) {
  if (std::isnan(value))
    return 0;
  // 3000000000 gives 2147483647, and -1.7 gives -1.
  return static_cast<std::int32_t>(
      std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                 static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::int64_t VXClassicMigrationHelper::millisFromSeconds(double seconds) {
  // 1.2345 seconds give 1234. The limit of 9.2e18 lies just below the 64-bit maximum, so the cast
  // cannot overflow.
  const double ms = std::trunc(seconds * 1000.0);
  return std::isfinite(ms) && std::fabs(ms) < 9.2e18 ? static_cast<std::int64_t>(ms) : 0;
}
