/*
 * Keeps one process-wide table of failed writes, keyed by kind and path, so that a streak of
 * failures gives one log line and its end another. failed() and succeeded() flip an entry's
 * failing flag under the registry's mutex and log only on a change, after the lock is released.
 * The totals and the exit report read the same table.
 */
#include "platform/foundation/write_failures.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"

namespace platform {
namespace {

constexpr std::int64_t kSQLiteFullCode = 13;  // SQLITE_FULL, the low byte of an extended code

struct WriteFailureRegistry {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, WriteFailures::Entry> entries;
};

WriteFailureRegistry& writeFailureRegistry() {
  // Never deleted, so writes that fail while static objects are being destroyed can still be
  // recorded.
  static auto* registry = new WriteFailureRegistry();
  return *registry;
}

// The cause as a clause: the sentence goes on after it.
std::string writeFailureCause(const Error& error) {
  std::string text = error.localizedDescription();
  while (!text.empty() && text.back() == '.')
    text.pop_back();
  return text;
}

std::string writeFailureCount(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " write" : " writes");
}

}  // namespace

void WriteFailures::failed(std::string_view kind, const std::string& path, const Error& error) {
  std::string line;
  {
    auto& r = writeFailureRegistry();
    std::lock_guard lock(r.mutex);
    auto [it, added] = r.entries.try_emplace({std::string(kind), path});
    Entry& e = it->second;
    if (added) {
      e.kind = kind;
      e.path = path;
      // Set only when the entry is created: a later streak keeps the error of the first one.
      e.firstError = error;
    }
    ++e.failures;
    if (!e.failing) {
      // Set before the line is logged, so if the log sink's own write to this file fails, that is
      // only counted and does not log again.
      e.failing = true;
      line = "could not write " + path + " (" + e.kind + "): " + writeFailureCause(error) +
             "; further failures of this file are counted, not logged";
    }
  }
  // Logged outside the lock: a log sink may write a file itself.
  if (!line.empty())
    log(LogLevel::Error, line);
}

void WriteFailures::succeeded(std::string_view kind, const std::string& path) {
  std::string line;
  {
    auto& r = writeFailureRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find({std::string(kind), path});
    if (it == r.entries.end() || !it->second.failing)
      return;
    it->second.failing = false;
    // The count is not reset on recovery: two failures and a success report 2 writes, one more
    // failure and a success report 3.
    line = path + " (" + it->second.kind + ") is written again, after " +
           writeFailureCount(it->second.failures) + " failed";
  }
  log(LogLevel::Info, line);
}

std::uint64_t WriteFailures::count() {
  auto& r = writeFailureRegistry();
  std::lock_guard lock(r.mutex);
  std::uint64_t n = 0;
  for (const auto& [key, e] : r.entries)
    n += e.failures;
  return n;
}

std::vector<WriteFailures::Entry> WriteFailures::entries() {
  auto& r = writeFailureRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<Entry> all;
  for (const auto& [key, e] : r.entries)
    all.push_back(e);
  return all;
}

void WriteFailures::logStillFailing() {
  // entries() returns a copy, so the mutex is free while the lines are logged.
  for (const auto& e : entries()) {
    if (e.failing)
      log(LogLevel::Error, writeFailureCount(e.failures) + " of " + e.path + " (" + e.kind +
                               ") failed: " + writeFailureCause(e.firstError));
  }
}

void WriteFailures::forget() {
  auto& r = writeFailureRegistry();
  std::lock_guard lock(r.mutex);
  r.entries.clear();
}

bool isOutOfSpaceError(const Error& error) {
  // Follows the chain of wrapped errors, as the full disk may be reported several levels down.
  for (const Error* e = &error; e; e = e->underlying.get()) {
    if (e->domain == kCocoaErrorDomain && e->code == kFileWriteOutOfSpaceError)
      return true;
    if (e->domain == "NSPOSIXErrorDomain" && (e->code == ENOSPC || e->code == EDQUOT))
      return true;
    // Extended codes keep the primary code in the low byte: 269 is 256 + 13, and 269 & 0xff gives
    // 13.
    if (e->domain == "NSSQLiteErrorDomain" && (e->code & 0xff) == kSQLiteFullCode)
      return true;
  }
  return false;
}

}  // namespace platform
