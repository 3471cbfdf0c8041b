#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"

namespace platform {
class URLConnection;
}

class LargeFileDownloader;

// Every method is optional.
class LargeFileDownloaderDelegate {
 public:
  virtual ~LargeFileDownloaderDelegate() = default;
  // Before the connection is made; may add headers or change the request.
  virtual void largeFileDownloader(LargeFileDownloader& downloader, platform::URLRequest& request) {
  }
  virtual void downloadingWillStart(LargeFileDownloader& downloader) {}
  // Bytes so far divided by the expected length, after each chunk when the length is known.
  virtual void downloadProgressFor(LargeFileDownloader& downloader, float progress) {}
  // The file is complete at fileName().
  virtual void downloadingDidEnd(LargeFileDownloader& downloader) {}
  virtual void downloadingFor(LargeFileDownloader& downloader, const platform::Error& error) {}
};

// Downloads one URL chunk by chunk into a file. startDownloading() blocks its
// caller until the download has ended and delivers every delegate call on the
// calling thread (on the main thread it runs the main run loop meanwhile).
// Data goes to a temporary file beside the target, which replaces the target
// only when the whole body arrived with a 2xx status; on any failure or
// cancel the temporary file is removed and an existing target stays as it was.
// One downloader serves one download.
class LargeFileDownloader : public platform::Object {
 public:
  static constexpr const char* kStatusCodeKey = "statusCode";

  LargeFileDownloader(platform::URL url, std::string fileName);
  ~LargeFileDownloader() override;

  void startDownloading();
  // From any thread: ends the download without a delegate call and makes
  // startDownloading() return.
  void cancel();

  // Header fields of the response; null before one.
  platform::Value responseHTTPHeaders() const;
  // 0 before a response.
  std::int32_t responseStatusCode() const;
  std::optional<platform::HTTPURLResponse> response() const;

  const platform::URL& url() const { return url_; }
  const std::string& fileName() const { return fileName_; }
  std::int64_t expectedContentLength() const { return expectedContentLength_; }
  std::int64_t downloadedBytes() const { return downloadedBytes_; }
  bool isFinished() const { return finished_.load(); }

  std::shared_ptr<LargeFileDownloaderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LargeFileDownloaderDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const platform::Value& context() const { return context_; }
  void setContext(platform::Value context) { context_ = std::move(context); }

 private:
  class WaitQueue;

  void didReceiveResponse(const platform::HTTPURLResponse& response);
  void didReceiveData(const platform::Data& data);
  void didFinishLoading();
  void didFail(const platform::Error& error);
  // Stops the transfer, removes the temporary file and tells the delegate.
  void fail(const platform::Error& error);
  void discardTemporaryFile();
  void wake();

  platform::URL url_;
  std::string fileName_;
  platform::Value context_;
  std::int64_t expectedContentLength_ = -1;
  std::int64_t downloadedBytes_ = 0;
  std::weak_ptr<LargeFileDownloaderDelegate> delegate_;
  std::atomic<bool> finished_{false};

  mutable std::mutex mutex_;  // connection, response, wait queue
  std::shared_ptr<platform::URLConnection> connection_;
  std::optional<platform::HTTPURLResponse> response_;
  std::shared_ptr<WaitQueue> waitQueue_;

  // Used on the downloading thread only.
  int fd_ = -1;
  std::int64_t written_ = 0;
  std::string temporaryPath_;
};
