#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {
class S3ObjectRequest;
}
class DownloadRequest;

// Receives a download's events, on the main thread. Every call is optional.
class DownloadDelegate {
 public:
  virtual ~DownloadDelegate() = default;
  virtual void downloadDidStart(const std::shared_ptr<DownloadRequest>&) {}
  virtual void downloadDidReceiveDownloadSize(const std::shared_ptr<DownloadRequest>&) {}
  // Fraction of the content length, 0 when the length is unknown.
  virtual void downloadDidProgress(const std::shared_ptr<DownloadRequest>&, float) {}
  virtual void downloadDidFinish(const std::shared_ptr<DownloadRequest>&) {}
  virtual void downloadDidFail(const std::shared_ptr<DownloadRequest>&) {}
  virtual void downloadDidCancel(const std::shared_ptr<DownloadRequest>&) {}
};

// One file to fetch, and the handle that cancels it. Main thread.
class DownloadRequest : public platform::Object {
 public:
  static constexpr std::uint64_t kDefaultMaximumFileSize = 256ull << 20;

  std::string className() const override { return "DownloadRequest"; }

  // For the storage variant: the object key.
  std::string remoteFileName;
  // Final path; derived by the manager when empty at queueing time.
  std::string localFileName;
  // Receives the body while the transfer runs.
  std::string temporaryDownloadFileName;
  // Seconds without progress before a transfer times out.
  std::int64_t timeoutSeconds = 20;
  // How often a timed-out transfer is started again.
  std::int64_t timeoutRetries = 6;
  // A body that grows beyond this fails.
  std::uint64_t maximumFileSize = kDefaultMaximumFileSize;
  std::optional<platform::Error> error;
  // Status of the response, set when the transfer ends.
  std::int64_t httpStatus = 0;
  // Length of the file as the response announced it; 0 when it did not.
  std::uint64_t responseContentLength = 0;
  platform::Value userInfo;
  std::uint64_t lastTotalBytesRead = 0;

  std::shared_ptr<DownloadDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DownloadDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<platform::S3ObjectRequest> httpRequest() const { return httpRequest_.lock(); }
  void setHttpRequest(const std::shared_ptr<platform::S3ObjectRequest>& r) { httpRequest_ = r; }
  // The download reported its end (finished, failed or cancelled).
  bool hasEnded() const { return ended_; }
  void markEnded() { ended_ = true; }

  // Stops the transfer without further callbacks and reports downloadDidCancel. A download
  // that has already ended reports nothing.
  void cancelDownload();

 private:
  std::weak_ptr<DownloadDelegate> delegate_;
  std::weak_ptr<platform::S3ObjectRequest> httpRequest_;
  bool ended_ = false;
};
