#include "src/database/traces/vx_database_trace.h"

#include "src/database/traces/vx_trace_file_system.h"

VXDatabaseTrace::VXDatabaseTrace(std::string filePath, std::int32_t traceCount)
    : filePath_(std::move(filePath)), traceCount_(traceCount) {}

VXDatabaseTrace::VXDatabaseTrace(platform::Data data, std::int32_t traceCount)
    : traceCount_(traceCount), traceData_(std::move(data)) {}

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
  std::lock_guard lock(mutex_);
  if (!traceData_ && !filePath_.empty()) {
    auto read = VXTraceFileSystem::readTraceDataFromFileAtPath(filePath_);
    if (read)
      traceData_ = std::move(*read);
  }
  return traceData_;
}
void VXDatabaseTrace::setTraceData(std::optional<platform::Data> data) {
  std::lock_guard lock(mutex_);
  traceData_ = std::move(data);
}

void VXDatabaseTrace::invalidate() {
  std::lock_guard lock(mutex_);
  if (!filePath_.empty())
    traceData_.reset();
  cachedObjects_.reset();
}

VXTraceCache& sharedTraceCache() {
  static VXTraceCache cache(kVXTraceCacheName);
  return cache;
}
