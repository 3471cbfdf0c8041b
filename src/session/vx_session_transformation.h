#pragma once

#include <cstdint>
#include <memory>

class VXDatabaseSession;
struct VXNetworkSession;

// An index range of samples: first index and count.
struct VXSessionTraceRange {
  std::uint64_t location = 0;
  std::uint64_t length = 0;
};

// What a partial upload (live tracking) carries.
struct VXSessionTransformationOptions {
  bool includeTraces = false;
  VXSessionTraceRange locationRange;
  VXSessionTraceRange heartRateRange;
  VXSessionTraceRange speedRange;
  VXSessionTraceRange elevationRange;
};

// A module that owns part of a stored session writes that part into upload objects and back.
// The optional calls do nothing by default.
class VXSessionTransformationProtocol {
 public:
  virtual ~VXSessionTransformationProtocol() = default;
  virtual void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                   VXNetworkSession& network) = 0;
  virtual void writeNetworkObject(const VXNetworkSession& network,
                                  const std::shared_ptr<VXDatabaseSession>& database) = 0;
  // A partial upload object with trace ranges.
  virtual void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                   VXNetworkSession& network,
                                   const VXSessionTransformationOptions& options) {}
  // A stored session updated from the server.
  virtual void writeAdditionalInfoFromNetworkObject(
      const VXNetworkSession& network,
      const std::shared_ptr<VXDatabaseSession>& database) {}
};
