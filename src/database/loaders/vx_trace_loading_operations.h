#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "src/database/traces/vx_database_trace.h"
#include "src/framework/resources/vx_resource_loading_operation.h"
#include "src/network/client/vx_network_engine.h"

// A loading operation that talks to the server client; it ends when the answer came.
class VXNetworkEngineLoadingOperation : public VXConcurrentResourceLoadingOperation {
 public:
  explicit VXNetworkEngineLoadingOperation(std::shared_ptr<VXNetworkEngine> networkEngine)
      : networkEngine_(std::move(networkEngine)) {}

  const std::shared_ptr<VXNetworkEngine>& networkEngine() const { return networkEngine_; }
  std::shared_ptr<VXNSuccessResponse> successResponse() const;
  void setSuccessResponse(std::shared_ptr<VXNSuccessResponse> response);
  std::shared_ptr<VXNErrorResponse> errorResponse() const;
  void setErrorResponse(std::shared_ptr<VXNErrorResponse> response);

 private:
  const std::shared_ptr<VXNetworkEngine> networkEngine_;
  mutable std::mutex mutex_;
  std::shared_ptr<VXNSuccessResponse> successResponse_;
  std::shared_ptr<VXNErrorResponse> errorResponse_;
};

// Downloads one session with the traces its option bits ask for.
class VXTraceNetworkLoadingOperation : public VXNetworkEngineLoadingOperation {
 public:
  VXTraceNetworkLoadingOperation(std::shared_ptr<VXNetworkEngine> networkEngine,
                                 std::int64_t globalSessionId)
      : VXNetworkEngineLoadingOperation(std::move(networkEngine)),
        globalSessionId_(globalSessionId) {}

  std::int64_t globalSessionId() const { return globalSessionId_; }
  std::uint64_t sessionLoadOptions() const { return sessionLoadOptions_; }
  void setSessionLoadOptions(std::uint64_t options) { sessionLoadOptions_ = options; }

 protected:
  void main() override;

 private:
  const std::int64_t globalSessionId_;
  std::uint64_t sessionLoadOptions_ = 0;
};

// Reads a trace file: available when the file exists and is not empty.
class VXTraceFileLoadingOperation : public VXFileURLLoadingOperation {
 public:
  using TraceFactory =
      std::function<std::shared_ptr<VXDatabaseTrace>(const std::string& path, std::int32_t count)>;

  VXTraceFileLoadingOperation(const std::string& filePath,
                              std::int32_t expectedTraceCount,
                              TraceFactory traceClass);

  std::int32_t expectedTraceCount() const { return expectedTraceCount_; }
  std::shared_ptr<VXDatabaseTrace> loadedTrace() const;
  // Checks the file against the kind's record layout before it counts as there: a file that
  // does not decode is not, and the block hears why. Set before the loader starts.
  void setDamagedFileCheck(VXTraceKind kind, std::function<void(const platform::Error&)> damaged);
  bool isResourceAvailable() override;

 protected:
  void main() override;

 private:
  const std::int32_t expectedTraceCount_;
  const TraceFactory traceClass_;
  std::optional<VXTraceKind> checkedKind_;
  std::function<void(const platform::Error&)> damaged_;
  mutable std::mutex mutex_;
  std::shared_ptr<VXDatabaseTrace> loadedTrace_;
};

// Available when the trace cache holds the key.
class VXTraceCacheLoadingOperation : public VXResourceLoadingOperation {
 public:
  VXTraceCacheLoadingOperation(VXTraceCache& cache, std::string key)
      : cache_(cache), key_(std::move(key)) {}

  bool isResourceAvailable() override;
  std::shared_ptr<VXDatabaseTrace> cachedObject() const;

 protected:
  void main() override {}

 private:
  VXTraceCache& cache_;
  const std::string key_;
  mutable std::mutex mutex_;
  std::shared_ptr<VXDatabaseTrace> cachedObject_;
};
