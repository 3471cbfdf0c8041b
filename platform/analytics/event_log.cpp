/*
 * Turns analytics calls into JSON lines and appends them to a file that is rotated by size.
 * append() builds the line and writeLine() does the file work under the mutex, opening and closing
 * the file each time, so no descriptor outlives a write. Write failures are logged once and never
 * reach the caller of append().
 */
#include "platform/analytics/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/write_all.h"

namespace platform::analytics {
namespace {

// Recurses into arrays and dictionaries. A value of a type without a case becomes null, so its key
// still shows in the line.
nlohmann::json toJson(const Value& v) {
  switch (v.type()) {
    case Value::Type::Bool:
      return v.boolValue();
    case Value::Type::Int:
      return v.integerValue();
    case Value::Type::UInt:
      // Kept unsigned: 18446744073709551615 would turn into -1 as a signed integer.
      return v.unsignedLongLongValue();
    case Value::Type::Real:
      return v.doubleValue();
    case Value::Type::String:
      return v.asString();
    case Value::Type::Date:
      return v.asDate().millis();
    case Value::Type::Array: {
      auto a = nlohmann::json::array();
      for (const auto& item : v.asArray()) a.push_back(toJson(item));
      return a;
    }
    case Value::Type::Dictionary: {
      auto o = nlohmann::json::object();
      for (const auto& [key, item] : v.asDictionary()) o[key] = toJson(item);
      return o;
    }
    default:
      return nullptr;  // data and object references are not logged
  }
}

}  // namespace

std::string EventLog::defaultPath() {
  return (std::filesystem::path(appHome()) / "Library" / "Analytics" / "events.jsonl").string();
}

std::shared_ptr<EventLog> EventLog::shared() {
  // The empty path makes path() work out the file anew at each call, so this one object can serve
  // successive homes.
  static std::shared_ptr<EventLog> log = std::make_shared<EventLog>(std::string());
  return log;
}

EventLog::EventLog(std::string path, std::uint64_t maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {}

std::string EventLog::uploadMarkerPath() const {
  return (std::filesystem::path(path()).parent_path() / "upload.marker").string();
}

void EventLog::append(std::string_view client, std::string_view call, const Value& fields) {
  // Fields go in first, so a field named "time", "client" or "call" is overwritten by the log's
  // own value.
  nlohmann::json line = fields.isDictionary() ? toJson(fields) : nlohmann::json::object();
  line["time"] = Clock::current().nowMillis();
  line["client"] = std::string(client);
  line["call"] = std::string(call);
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw.
  // Line breaks inside strings are escaped, which keeps one object on one line.
  writeLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

bool EventLog::writeLine(const std::string& line) {
  std::lock_guard lock(mutex_);
  // Taken once, so that the size check, rename and open agree on one file even if the home changes
  // meanwhile.
  const std::string file = path();
  std::error_code ec;
  // A home that is gone (a test's, removed at its end) is not made again by a late event.
  if (path_.empty() && !std::filesystem::is_directory(appHome(), ec))
    return false;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  struct stat st {};
  // With a limit of 4194304, a file of 4194300 bytes and a line of 10 are moved, while a line of 4
  // still fits. The rename replaces an older ".1", so one former file is kept. A line longer than
  // the limit is still written.
  if (::stat(file.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) + line.size() > maxBytes_) {
    std::filesystem::rename(file, file + ".1", ec);
  }
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && writeAll(fd, line);
  // Saved before close() and the logging can change errno.
  int error = errno;
  if (fd >= 0) ::close(fd);
  if (!ok && !warned_) {
    warned_ = true;
    logWarning("cannot write the analytics log " + file + ": " + std::strerror(error));
  }
  // A success arms the warning again for the next run of failures.
  if (ok) warned_ = false;
  return ok;
}

void EventLog::writeUploadMarker(std::string_view client) {
  // Must come before the lock: writeLine() takes the same mutex, which is not recursive. It also
  // creates the directory the marker goes into.
  append(client, "upload");
  std::lock_guard lock(mutex_);
  std::string marker = uploadMarkerPath();
  int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  writeAll(fd, std::to_string(Clock::current().nowMillis()) + " " + std::string(client) + "\n");
  ::close(fd);
}

}  // namespace platform::analytics
