/*
 * Reads one value from the SQLite stores below a directory: queryStore() walks the tree, skips
 * files that do not open or that hasTable() turns down, and runs the query in the first one left.
 * The search ends there even if the query fails or yields no row, and the order of the walk is
 * unspecified, so the table should exist in one store only.
 */
#include "tests/support/store_query.h"

#include <sqlite3.h>

#include <memory>

namespace kv::test {
namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

bool hasTable(sqlite3* db, const std::string& table) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1,
                         &raw, nullptr) != SQLITE_OK)
    return false;
  std::unique_ptr<sqlite3_stmt, FinalizeStatement> st(raw);
  sqlite3_bind_text(raw, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(raw) == SQLITE_ROW;
}

}  // namespace

std::optional<std::string> queryStore(const std::filesystem::path& home,
                                      const std::string& table,
                                      const std::string& sql) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".sqlite")
      continue;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(it->path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Wrapped before the result is checked, because SQLite usually hands back a handle that needs
    // closing even when opening fails.
    std::unique_ptr<sqlite3, CloseDb> db(raw);
    if (opened != SQLITE_OK || !hasTable(raw, table))
      continue;
    sqlite3_busy_timeout(raw, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      return std::nullopt;
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(st);
    if (sqlite3_step(st) != SQLITE_ROW)
      return std::nullopt;
    // The text belongs to the statement, so it is copied before the statement is finalized on
    // return.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    return std::string(text ? text : "");
  }
  return std::nullopt;
}

}  // namespace kv::test
