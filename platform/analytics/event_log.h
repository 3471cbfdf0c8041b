#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace platform::analytics {

// The local analytics back end's file: one JSON object per line
// {"time": ms, "client": ..., "call": ..., fields...} in
// "Library/Analytics/events.jsonl", mode 0600. A file that would grow past
// maxBytes is moved to "events.jsonl.1" first. Callers pass no keys or tokens:
// the clients write only that such a call happened. Safe from any thread.
class EventLog {
 public:
  static constexpr std::uint64_t kDefaultMaxBytes = 4 * 1024 * 1024;

  // The log of the current app home: it follows the home when that changes, so it never
  // writes into a home that was given up (and perhaps removed).
  static std::shared_ptr<EventLog> shared();
  static std::string defaultPath();

  // An empty path: the current app home's log (defaultPath() at each write).
  explicit EventLog(std::string path, std::uint64_t maxBytes = kDefaultMaxBytes);

  // fields: a dictionary (or null) merged into the line.
  void append(std::string_view client, std::string_view call, const Value& fields = {});
  // "upload.marker" next to the log holds the time of the latest upload.
  void writeUploadMarker(std::string_view client);

  std::string path() const { return path_.empty() ? defaultPath() : path_; }
  std::string uploadMarkerPath() const;

 private:
  bool writeLine(const std::string& line);

  std::string path_;
  std::uint64_t maxBytes_;
  std::mutex mutex_;
  bool warned_ = false;  // an unwritable log warns once
};

}  // namespace platform::analytics
