#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/cache.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/database/traces/vx_trace_objects.h"

// Holder of one trace: a file path ("~" kept) or bytes already in memory, and
// the record count. The decoded points are kept. Bytes read from the file are
// handed to the caller, not kept as well: the file holds them, and a second copy
// per holder doubled the memory of every pass over many traces (a sync's uploads).
// Safe to share between threads (the trace cache hands holders to any thread).
class VXDatabaseTrace : public platform::Object {
 public:
  VXDatabaseTrace(std::string filePath, std::int32_t traceCount);
  VXDatabaseTrace(platform::Data data, std::int32_t traceCount);

  // nullptr for an empty path.
  template <typename T>
  static std::shared_ptr<T> withFilePath(const std::string& filePath, std::int32_t traceCount) {
    if (filePath.empty())
      return nullptr;
    return std::make_shared<T>(filePath, traceCount);
  }
  template <typename T>
  static std::shared_ptr<T> withData(platform::Data data, std::int32_t traceCount) {
    return std::make_shared<T>(std::move(data), traceCount);
  }

  std::string filePath() const;
  void setFilePath(std::string path);
  std::int32_t traceCount() const;
  void setTraceCount(std::int32_t count);
  // The bytes: those held, else the file's as it is now (nothing when it cannot be
  // read, and the next call tries again).
  std::optional<platform::Data> traceData();
  // Bytes held from now on, before the file's.
  void setTraceData(std::optional<platform::Data> data);
  // Forgets the bytes held for a file and the decoded points, so the next read
  // sees the file as it is now (after it was replaced or deleted).
  void invalidate();

 protected:
  // The bytes as traceData() gives them, without copying held ones; nullptr for none.
  std::shared_ptr<const platform::Data> sharedTraceData();

  mutable std::mutex mutex_;
  std::shared_ptr<const void> cachedObjects_;

 private:
  std::string filePath_;
  std::int32_t traceCount_ = 0;
  std::shared_ptr<const platform::Data> traceData_;
};

// A holder whose points decode into Point values.
template <typename Point>
class VXDatabaseTypedTrace : public VXDatabaseTrace {
 public:
  using Points = std::vector<std::shared_ptr<Point>>;
  using VXDatabaseTrace::VXDatabaseTrace;

  std::shared_ptr<const Points> cachedObjects() const {
    std::lock_guard lock(mutex_);
    return std::static_pointer_cast<const Points>(cachedObjects_);
  }
  void setCachedObjects(std::shared_ptr<const Points> points) {
    std::lock_guard lock(mutex_);
    cachedObjects_ = std::move(points);
  }

 protected:
  using Decoder = platform::Result<Points> (*)(const platform::Data&);
  // The kept points, else the decoded bytes (kept); nullptr when the bytes are
  // missing, empty or damaged.
  std::shared_ptr<const Points> points(Decoder decode) {
    if (auto kept = cachedObjects())
      return kept;
    auto data = sharedTraceData();
    if (!data || data->empty())
      return nullptr;
    auto decoded = decode(*data);
    if (!decoded)
      return nullptr;
    auto shared = std::make_shared<const Points>(std::move(*decoded));
    setCachedObjects(shared);
    return shared;
  }
  // Decoded anew on every call into points of class T; nothing kept.
  template <typename T, typename Decode>
  std::optional<std::vector<std::shared_ptr<T>>> decodeAnew(Decode decode) {
    auto data = sharedTraceData();
    if (!data || data->empty())
      return std::nullopt;
    auto decoded = decode(*data);
    if (!decoded)
      return std::nullopt;
    return std::move(*decoded);
  }
};

class VXDatabaseLocationTrace : public VXDatabaseTypedTrace<VXTraceLocation> {
 public:
  using VXDatabaseTypedTrace::VXDatabaseTypedTrace;
  std::shared_ptr<const Points> locations() {
    return points(&VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>);
  }
  // Decoded anew on every call into points of the row class T; nothing kept.
  template <typename T>
  std::optional<std::vector<std::shared_ptr<T>>> databaseLocations() {
    return decodeAnew<T>(&VXFTraceConverter::decodeGPSTraceData<T>);
  }
};

class VXDatabaseElevationTrace : public VXDatabaseTypedTrace<VXTraceElevation> {
 public:
  using VXDatabaseTypedTrace::VXDatabaseTypedTrace;
  std::shared_ptr<const Points> elevations() {
    return points(&VXFTraceConverter::decodeElevationTraceData<VXTraceElevation>);
  }
  // Decoded anew on every call into points of the row class T; nothing kept.
  template <typename T>
  std::optional<std::vector<std::shared_ptr<T>>> databaseElevations() {
    return decodeAnew<T>(&VXFTraceConverter::decodeElevationTraceData<T>);
  }
};

class VXDatabaseSpeedTrace : public VXDatabaseTypedTrace<VXTraceSpeed> {
 public:
  using VXDatabaseTypedTrace::VXDatabaseTypedTrace;
  std::shared_ptr<const Points> speeds() {
    return points(&VXFTraceConverter::decodeSpeedTraceData<VXTraceSpeed>);
  }
  // Decoded anew on every call into points of the row class T; nothing kept.
  template <typename T>
  std::optional<std::vector<std::shared_ptr<T>>> databaseSpeeds() {
    return decodeAnew<T>(&VXFTraceConverter::decodeSpeedTraceData<T>);
  }
};

class VXDatabaseHeartRateTrace : public VXDatabaseTypedTrace<VXTraceHeartRate> {
 public:
  using VXDatabaseTypedTrace::VXDatabaseTypedTrace;
  std::shared_ptr<const Points> heartRates() {
    return points(&VXFTraceConverter::decodeHeartRateTraceData<VXTraceHeartRate>);
  }
  // Decoded anew on every call into points of the row class T; nothing kept.
  template <typename T>
  std::optional<std::vector<std::shared_ptr<T>>> databaseHeartRates() {
    return decodeAnew<T>(&VXFTraceConverter::decodeHeartRateTraceData<T>);
  }
};

class VXDatabaseRouteLocationTrace : public VXDatabaseTypedTrace<VXTraceRouteLocation> {
 public:
  using VXDatabaseTypedTrace::VXDatabaseTypedTrace;
  std::shared_ptr<const Points> routeLocations() {
    return points(&VXFTraceConverter::decodeRouteGPSTraceData<VXTraceRouteLocation>);
  }
};

// The process-wide cache of loaded traces, named "com.kestravon.cache.trace", without
// limits; keys are a session's object id followed by the kind's cache suffix.
inline constexpr const char* kVXTraceCacheName = "com.kestravon.cache.trace";
class VXTraceCache : public platform::Cache<std::string, std::shared_ptr<VXDatabaseTrace>> {
 public:
  explicit VXTraceCache(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};
VXTraceCache& sharedTraceCache();
// The cache suffixes the trace loaders append to the session's object id.
inline constexpr const char* kVXTraceCacheSuffixes[] = {"location", "elevation", "heartRate",
                                                        "speed"};
