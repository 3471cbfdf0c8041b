#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url_request.h"

class DownloadTransfer;

// What the transfer reports, on the main thread.
class DownloadTransferDelegate {
 public:
  virtual ~DownloadTransferDelegate() = default;
  virtual void transferDidReceiveResponseHeaders(const std::shared_ptr<DownloadTransfer>&) = 0;
  virtual void transferDidReceiveBytes(const std::shared_ptr<DownloadTransfer>&) = 0;
  virtual void transferDidFinish(const std::shared_ptr<DownloadTransfer>&) = 0;
  virtual void transferDidFail(const std::shared_ptr<DownloadTransfer>&) = 0;
};

// One HTTP GET streamed to a temporary file and moved to its destination when the server
// answered 200 with the whole body. A time-out or a dropped connection is taken up again
// with a Range request (or from the start when the server ignores the range), up to the
// retry count. Other answers leave no file behind. Runs synchronously on the calling
// (queue) thread; callbacks go to the main thread.
class DownloadTransfer : public platform::Object {
 public:
  // Builds the request of one attempt (signed anew each time).
  using RequestBuilder = std::function<platform::Result<platform::URLRequest>()>;

  explicit DownloadTransfer(RequestBuilder builder);
  std::string className() const override { return "DownloadTransfer"; }

  // Configured on the main thread before the transfer is queued.
  std::string destinationPath;
  std::string temporaryPath;
  double timeoutSeconds = 20;
  std::int64_t timeoutRetries = 6;
  std::uint64_t maximumLength = 256ull << 20;
  platform::Value userInfo;
  void setDelegate(const std::shared_ptr<DownloadTransferDelegate>& delegate);
  void clearDelegatesAndCancel();

  // Runs the transfer to its end; returns at once when it was cancelled before.
  void startSynchronous();
  void cancel();
  bool isCancelled() const { return cancelled_; }
  // The transfer has reported its end (or was cancelled).
  bool hasEnded() const { return ended_; }

  // Readable on the main thread once the matching callback came.
  int responseStatusCode() const;
  std::optional<platform::Error> error() const;
  std::uint64_t totalBytesRead() const;
  // Length of the whole file as the server announced it; 0 when it did not.
  std::uint64_t contentLength() const;

 private:
  enum class Outcome { Finished, Failed, Retry, Cancelled };
  Outcome runAttempt(std::uint64_t resumeFrom);
  void deliver(std::function<void(DownloadTransferDelegate&, const std::shared_ptr<DownloadTransfer>&)> call,
               bool final);

  RequestBuilder builder_;
  std::weak_ptr<DownloadTransferDelegate> delegate_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> delegateCleared_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> progressPending_{false};

  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::shared_ptr<void> running_;  // the transfer of the current attempt
  int status_ = 0;
  std::optional<platform::Error> error_;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t contentLength_ = 0;
};
