#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/database/traces/vx_database_trace.h"
#include "src/framework/resources/vx_resource_loader.h"

class VXDatabaseSession;
class VXNetworkEngine;
class VXNetworkSession;
struct VXNetworkTraceData;

// Option bits of the session download, per kind.
inline constexpr std::uint64_t kVXTraceLoadLocation = 2;
inline constexpr std::uint64_t kVXTraceLoadHeartRate = 4;
inline constexpr std::uint64_t kVXTraceLoadSpeed = 16;
inline constexpr std::uint64_t kVXTraceLoadElevation = 64;

// What differs between the kinds of trace a loader fetches.
struct VXTraceKindTraits {
  const char* traceClassName;  // "VXDatabaseLocationTrace"
  const char* cacheSuffix;     // "location"
  std::uint64_t optionBit;
  VXTraceKind kind;
  // The session's stored trace (path and count), nullptr when it has no file.
  std::function<std::shared_ptr<VXDatabaseTrace>(VXDatabaseSession&)> storedTrace;
  std::function<bool(VXDatabaseSession&)> availableOnServer;
  // The kind's trace in a downloaded session; nullptr when it carries none.
  std::function<const VXNetworkTraceData*(const VXNetworkSession&)> responseTrace;
  // Writes the bytes into the session's trace file and info record, then saves the info.
  std::function<platform::Status(VXDatabaseSession&, const platform::Data&, std::uint64_t)> write;
  std::function<std::shared_ptr<VXDatabaseTrace>(const std::string& path, std::int32_t count)>
      fileTrace;
  std::function<std::shared_ptr<VXDatabaseTrace>(platform::Data data, std::int32_t count)>
      dataTrace;

  static const VXTraceKindTraits& location();
  static const VXTraceKindTraits& elevation();
  static const VXTraceKindTraits& heartRate();
  static const VXTraceKindTraits& speed();
};

// The records of a downloaded trace of the kind: its bytes must be exactly the count they begin
// with times the kind's record size, and agree with the answer's count when it gives one.
platform::Result<std::int32_t> VXDownloadedTraceRecordCount(VXTraceKind kind,
                                                            const VXNetworkTraceData& trace);

// Loads one kind of a stored session's trace from the first source that has it: the
// process-wide trace cache, the session's trace file, or the server's session download. A
// download is written into the session's trace file and info record and cached, unless its
// bytes disagree with its record count (an error, nothing written). Callers add their
// completion block, start the loader, then read error() and loadedTrace().
class VXSessionTraceLoader : public VXResourceLoader {
 public:
  // The identifier of a kind's loader: the session's objectId followed by the trace class name
  // (the objectId alone for all traces).
  static std::string identifierForSessionObjectId(const std::string& objectId,
                                                  const char* traceClassName);
  // Empties the shared trace cache.
  static void resetTraceCache();

  // traits nullptr: the all-traces loader.
  VXSessionTraceLoader(const std::shared_ptr<VXDatabaseSession>& session,
                       std::shared_ptr<VXNetworkEngine> networkEngine,
                       const VXTraceKindTraits* traits);

  const std::shared_ptr<VXNetworkEngine>& networkEngine() const { return networkEngine_; }
  const std::string& sessionObjectId() const { return sessionObjectId_; }
  const std::string& cacheName() const { return cacheName_; }
  VXTraceCache& cache() const { return sharedTraceCache(); }
  std::shared_ptr<VXDatabaseTrace> loadedTrace() const;
  bool loadedFromDisk() const;
  bool loadedFromMemory() const;

 protected:
  void addCacheLoadingOperation();
  // A file that does not decode is deleted when the server can give the trace again (the
  // download follows), else kept and reported as the loader's error.
  void addFileLoadingOperationFromFilePath(const std::string& path,
                                           std::int32_t traceCount,
                                           bool availableOnServer);
  // The download; the conversion turns the answer into this kind's trace.
  void addNetworkLoadingOperationForLoadOptions(
      std::uint64_t options,
      std::function<std::shared_ptr<VXDatabaseTrace>(const VXNetworkSession&)> convert);
  void _finishOperationWithDatabaseTrace(const std::shared_ptr<VXDatabaseTrace>& trace,
                                         bool cacheOnDisk,
                                         bool cacheInMemory);
  // The session in the calling thread's context; nullptr when it is gone or unreadable.
  std::shared_ptr<VXDatabaseSession> sessionInCurrentContext() const;
  std::string cacheNameWithSuffix(const char* suffix) const { return sessionObjectId_ + suffix; }
  void _start() override;

  const VXTraceKindTraits* traits_;

 private:
  VXSessionTraceLoader(std::string objectId,
                       std::shared_ptr<VXNetworkEngine> networkEngine,
                       const VXTraceKindTraits* traits);

  std::shared_ptr<VXNetworkEngine> networkEngine_;
  std::string sessionObjectId_;
  std::string cacheName_;
  mutable std::mutex stateMutex_;
  std::shared_ptr<VXDatabaseTrace> loadedTrace_;
  bool loadedFromDisk_ = false;
  bool loadedFromMemory_ = false;
};

class VXLocationTraceLoader : public VXSessionTraceLoader {
 public:
  VXLocationTraceLoader(const std::shared_ptr<VXDatabaseSession>& session,
                        std::shared_ptr<VXNetworkEngine> networkEngine)
      : VXSessionTraceLoader(session, std::move(networkEngine), &VXTraceKindTraits::location()) {}
};

class VXElevationTraceLoader : public VXSessionTraceLoader {
 public:
  VXElevationTraceLoader(const std::shared_ptr<VXDatabaseSession>& session,
                         std::shared_ptr<VXNetworkEngine> networkEngine)
      : VXSessionTraceLoader(session, std::move(networkEngine), &VXTraceKindTraits::elevation()) {}
};

class VXHeartRateTraceLoader : public VXSessionTraceLoader {
 public:
  VXHeartRateTraceLoader(const std::shared_ptr<VXDatabaseSession>& session,
                         std::shared_ptr<VXNetworkEngine> networkEngine)
      : VXSessionTraceLoader(session, std::move(networkEngine), &VXTraceKindTraits::heartRate()) {}
};

class VXSpeedTraceLoader : public VXSessionTraceLoader {
 public:
  VXSpeedTraceLoader(const std::shared_ptr<VXDatabaseSession>& session,
                     std::shared_ptr<VXNetworkEngine> networkEngine)
      : VXSessionTraceLoader(session, std::move(networkEngine), &VXTraceKindTraits::speed()) {}
};

// Downloads, in one request, every kind the session lacks on disk but has on the server, and
// writes them into the session. loadedTraces: elevation, location, speed, heart rate (those
// that exist after their write).
class VXAllTracesLoader : public VXSessionTraceLoader {
 public:
  VXAllTracesLoader(const std::shared_ptr<VXDatabaseSession>& session,
                    std::shared_ptr<VXNetworkEngine> networkEngine)
      : VXSessionTraceLoader(session, std::move(networkEngine), nullptr) {}

  std::vector<std::shared_ptr<VXDatabaseTrace>> loadedTraces() const;

 protected:
  void _start() override;

 private:
  mutable std::mutex tracesMutex_;
  std::vector<std::shared_ptr<VXDatabaseTrace>> loadedTraces_;
};
