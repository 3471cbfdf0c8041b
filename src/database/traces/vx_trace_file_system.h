#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

// Trace files: one per owner and series, directly in Application Support. Paths
// handed out keep the leading "~" so a stored path survives a move of the home.
class VXTraceFileSystem {
 public:
  // "<md5 hex of the object id>_<suffix>.bin".
  static std::string traceFilenameForSessionWithObjectId(std::string_view objectId,
                                                         std::string_view suffix);
  // Writes atomically (temporary file, flushed to disk, renamed over the old
  // one) and returns the "~" path. A name that is not a plain file name is refused.
  static platform::Result<std::string> writeTraceData(const platform::Data& data,
                                                      const std::string& name);
  // The whole file at the path ("~" expanded).
  static platform::Result<platform::Data> readTraceDataFromFileAtPath(const std::string& path);
  // Removes the file the path leads to (links resolved, "~" expanded).
  static platform::Status removeTraceFileAtPath(const std::string& path);
  // Removes what writes left behind when the app died before their rename: the temporary
  // siblings of trace files. Those of a process still running are left alone.
  static void removeInterruptedWrites();

  // While one is open on a thread, the trace files written on that thread are replaced
  // atomically but not flushed one by one; close() flushes them all, then their folder.
  // A bulk import writes hundreds: each flush of its own would wait for the disk.
  class DeferredFlush {
   public:
    DeferredFlush();
    // Closes it; an error is only logged.
    ~DeferredFlush();
    DeferredFlush(const DeferredFlush&) = delete;
    DeferredFlush& operator=(const DeferredFlush&) = delete;
    // The first error of a flush; every file is still tried.
    platform::Status close();

   private:
    friend class VXTraceFileSystem;
    DeferredFlush* outer_ = nullptr;
    std::set<std::string> written_;
    bool open_ = true;
  };
};
