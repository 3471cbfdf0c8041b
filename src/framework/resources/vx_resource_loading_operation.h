#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/cache.h"
#include "platform/foundation/error.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

inline constexpr const char* kVXResourceLoadingErrorDomain = "com.kestravon.resource_loading";
enum VXResourceLoadingErrorCode : std::int64_t {
  // A URL read returned no bytes and no error.
  VXResourceLoadingErrorNoData = 0,
};
// An error in the resource-loading domain without user info. An HTTP answer
// outside 2xx uses its status code as the code.
platform::Error resourceLoadingErrorWithCode(std::int64_t code);

// The memory cache the cache operations read: thread-safe, any value.
using VXResourceCache = platform::Cache<std::string, platform::Value>;

// One way to get a resource. When the operation ends, canceledBlock or
// completionBlockIfNotCanceled runs (on the thread that ran it), then
// finishedBlock; the blocks are dropped after they ran.
class VXResourceLoadingOperation : public platform::Operation {
 public:
  using Block = std::function<void()>;

  VXResourceLoadingOperation();

  // Whether this source has the resource; asked before the operation is queued.
  virtual bool isResourceAvailable() { return true; }

  void setCompletionBlockIfNotCanceled(Block block);
  void setCanceledBlock(Block block);
  void setFinishedBlock(Block block);
  // Drops the blocks without running them: for an operation that will never run,
  // whose blocks would otherwise keep what they captured (its loader) alive.
  void dropBlocks();

 private:
  void runEndBlocks();

  std::mutex blocksMutex_;
  Block completionBlockIfNotCanceled_;
  Block canceledBlock_;
  Block finishedBlock_;
};

// Starts asynchronous work in main() and ends only when finish() is called
// (from any thread).
class VXConcurrentResourceLoadingOperation : public VXResourceLoadingOperation {
 public:
  bool isAsynchronous() const override { return true; }
  bool isConcurrent() const { return true; }
  void finish() { Operation::finish(); }
};

// Reads a URL's whole contents synchronously.
class VXURLLoadingOperation : public VXResourceLoadingOperation {
 public:
  explicit VXURLLoadingOperation(platform::URL url);

  const platform::URL& url() const { return url_; }
  void setUrl(platform::URL url) { url_ = std::move(url); }
  std::optional<platform::Error> error() const;
  void setError(std::optional<platform::Error> error);
  std::optional<platform::Data> loadedData() const;
  void setLoadedData(std::optional<platform::Data> data);

 protected:
  void main() override;

 private:
  platform::URL url_;
  mutable std::mutex mutex_;
  std::optional<platform::Error> error_;
  std::optional<platform::Data> loadedData_;
};

// Available when the URL is a file URL of a non-empty file; the check reads
// the file into loadedData. main() does nothing (subclasses decode the file).
class VXFileURLLoadingOperation : public VXURLLoadingOperation {
 public:
  using VXURLLoadingOperation::VXURLLoadingOperation;
  bool isResourceAvailable() override;

 protected:
  void main() override {}
};

// Available when the cache holds an object under the key; reads it into cachedObject.
class VXCacheLoadingOperation : public VXResourceLoadingOperation {
 public:
  VXCacheLoadingOperation(std::shared_ptr<VXResourceCache> cache, std::string key);

  bool isResourceAvailable() override;
  platform::Value cachedObject() const;
  void setCachedObject(platform::Value object);
  const std::shared_ptr<VXResourceCache>& cache() const { return cache_; }
  const std::string& key() const { return key_; }

 protected:
  void main() override;

 private:
  std::shared_ptr<VXResourceCache> cache_;
  std::string key_;
  mutable std::mutex mutex_;
  platform::Value cachedObject_;
};

// Waits for the timeout in steps of 0.1 s (single precision), whole steps only;
// cancelling does not shorten the wait.
class VXTimeoutOperation : public VXResourceLoadingOperation {
 public:
  explicit VXTimeoutOperation(double timeout) : timeout_(timeout) {}
  double timeout() const { return timeout_; }
  void setTimeout(double timeout) { timeout_ = timeout; }
  static int stepsForTimeout(double timeout);

  // Tests: replaces the real sleep of one step; nullptr restores it.
  static void setSleepForTesting(std::function<void(double seconds)> sleep);

 protected:
  void main() override;

 private:
  double timeout_;
};
