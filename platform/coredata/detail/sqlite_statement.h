#pragma once

#include <sqlite3.h>

#include <utility>

namespace platform::coredata::detail {

// A prepared statement in use, reset when it goes out of scope: a statement left stepped holds a
// read snapshot, and while one is held no checkpoint can empty the write-ahead log.
class Statement {
 public:
  Statement() = default;
  // With an in-use mark the statement belongs to the cache and is kept; without, it is finalized.
  Statement(sqlite3_stmt* st, bool* inUse) : st_(st), inUse_(inUse) {}
  Statement(Statement&& o) noexcept
      : st_(std::exchange(o.st_, nullptr)), inUse_(std::exchange(o.inUse_, nullptr)) {}
  Statement& operator=(Statement&& o) noexcept {
    if (this != &o) {
      release();
      st_ = std::exchange(o.st_, nullptr);
      inUse_ = std::exchange(o.inUse_, nullptr);
    }
    return *this;
  }
  ~Statement() { release(); }

  operator sqlite3_stmt*() const { return st_; }

 private:
  void release() {
    if (!st_)
      return;
    if (inUse_) {
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
      *inUse_ = false;
    } else {
      sqlite3_finalize(st_);
    }
    st_ = nullptr;
  }

  sqlite3_stmt* st_ = nullptr;
  bool* inUse_ = nullptr;
};

}  // namespace platform::coredata::detail
