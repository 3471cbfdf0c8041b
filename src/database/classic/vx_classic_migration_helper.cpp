#include "src/database/classic/vx_classic_migration_helper.h"

#include <sqlite3.h>

#include <cmath>

namespace {

bool isNumeric(sqlite3_stmt* statement, int column) {
  const int type = sqlite3_column_type(statement, column);
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

}  // namespace

std::optional<std::string> VXClassicMigrationHelper::fetchString(sqlite3_stmt* statement,
                                                                 int column) {
  const auto* text = sqlite3_column_text(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  if (!text || size <= 0)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::int64_t VXClassicMigrationHelper::fetchInt64(sqlite3_stmt* statement, int column) {
  return isNumeric(statement, column) ? sqlite3_column_int64(statement, column) : 0;
}

double VXClassicMigrationHelper::fetchDouble(sqlite3_stmt* statement, int column) {
  if (!isNumeric(statement, column))
    return 0.0;
  const double v = sqlite3_column_double(statement, column);
  return std::isfinite(v) ? v : 0.0;
}
