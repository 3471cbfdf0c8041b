/*
 * Guards a trace holder's path, count, bytes and decoded points with one mutex, and reads the file
 * when no bytes are held. File reads run outside the lock on a copy of the path, so a slow read
 * does not block other users of the holder.
 */
#include "src/database/traces/vx_database_trace.h"

#include "src/database/traces/vx_trace_file_system.h"

VXDatabaseTrace::VXDatabaseTrace(std::string filePath, std::int32_t traceCount)
    : filePath_(std::move(filePath)), traceCount_(traceCount) {}

VXDatabaseTrace::VXDatabaseTrace(platform::Data data, std::int32_t traceCount)
    : traceCount_(traceCount),
      traceData_(std::make_shared<const platform::Data>(std::move(data))) {}

std::string VXDatabaseTrace::filePath() const {
  std::lock_guard lock(mutex_);
  return filePath_;
}
void VXDatabaseTrace::setFilePath(std::string path) {
  std::lock_guard lock(mutex_);
  filePath_ = std::move(path);
}
std::int32_t VXDatabaseTrace::traceCount() const {
  std::lock_guard lock(mutex_);
  return traceCount_;
}
void VXDatabaseTrace::setTraceCount(std::int32_t count) {
  std::lock_guard lock(mutex_);
  traceCount_ = count;
}

std::optional<platform::Data> VXDatabaseTrace::traceData() {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    if (traceData_)
      return *traceData_;  // the only copy stays with the holder
    path = filePath_;
  }
  if (path.empty())
    return std::nullopt;
  auto read = VXTraceFileSystem::readTraceDataFromFileAtPath(path);
  if (!read)
    return std::nullopt;
  return std::move(*read);
}

std::shared_ptr<const platform::Data> VXDatabaseTrace::sharedTraceData() {
  {
    std::lock_guard lock(mutex_);
    if (traceData_ || filePath_.empty())
      return traceData_;
  }
  // traceData() takes the same non-recursive mutex, so the block above must have released it
  // first. It checks the held bytes again, which covers bytes set in between.
  auto read = traceData();
  return read ? std::make_shared<const platform::Data>(std::move(*read)) : nullptr;
}

void VXDatabaseTrace::setTraceData(std::optional<platform::Data> data) {
  std::lock_guard lock(mutex_);
  traceData_ = data ? std::make_shared<const platform::Data>(std::move(*data)) : nullptr;
}

void VXDatabaseTrace::invalidate() {
  std::lock_guard lock(mutex_);
  // Without a path the held bytes are the only source and must stay. The decoded points go either
  // way, as they can be decoded again.
  if (!filePath_.empty())
    traceData_.reset();
  cachedObjects_.reset();
}

VXTraceCache& sharedTraceCache() {
  static VXTraceCache cache(kVXTraceCacheName);
  return cache;
}
