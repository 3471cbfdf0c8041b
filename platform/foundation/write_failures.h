#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"

namespace platform {

// Writes that fail again and again (a full disk fails every save) are told once per kind of
// write and file, with their cause; the failures after it are counted. A write of that kind and
// file that works again says so once, with the count. Any thread.
class WriteFailures {
 public:
  struct Entry {
    std::string kind;  // what was written: "store", "module states", "shared defaults"
    std::string path;
    Error firstError;
    std::uint64_t failures = 0;  // since the process started (or forget())
    bool failing = false;        // the last write of the kind and file failed
  };

  static void failed(std::string_view kind, const std::string& path, const Error& error);
  static void succeeded(std::string_view kind, const std::string& path);
  // Failed writes of every kind and file so far.
  static std::uint64_t count();
  static std::vector<Entry> entries();
  // One line per kind and file whose last write failed, with its count (at a clean exit).
  static void logStillFailing();
  // Tests: forgets every entry.
  static void forget();
};

// Whether the error (or one it wraps) is a full disk or an exhausted quota.
bool isOutOfSpaceError(const Error& error);

}  // namespace platform
