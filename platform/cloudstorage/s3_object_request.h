#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloudstorage/s3_signature.h"
#include "platform/foundation/error.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"

namespace platform {

class S3ObjectRequest;
namespace http_detail {
class Transfer;
}

// Where the storage service is and how to sign for it. The key pair comes from
// configuration; tests point baseAddress at a server double on 127.0.0.1.
struct S3Configuration {
  std::string baseAddress = "https://s3.amazonaws.com";
  std::string region = "us-east-1";
  S3Credentials credentials;
};

// Request callbacks; all run on the main queue. Each has an empty default.
class S3RequestDelegate {
 public:
  virtual ~S3RequestDelegate() = default;
  virtual void requestDidReceiveResponseHeaders(S3ObjectRequest&) {}
  // The transfer ended with an HTTP answer; only status 200 leaves the body at
  // the destination path.
  virtual void requestFinished(S3ObjectRequest&) {}
  // Transport error, time-outs beyond the retries, a short body, a write
  // failure or cancel().
  virtual void requestFailed(S3ObjectRequest&) {}
};

// Download progress; at most one report per main-queue turn.
class S3ProgressDelegate {
 public:
  virtual ~S3ProgressDelegate() = default;
  virtual void requestDidReceiveBytes(S3ObjectRequest&, std::uint64_t totalBytesRead) {}
};

// A signed GET of one object (path style: <base>/<bucket>/<key>), streamed to
// the temporary path and, when complete with status 200, fsynced and renamed
// to the destination path. Any other body is deleted. Configure, then start
// synchronously on a worker thread; cancel from any thread.
class S3ObjectRequest : public std::enable_shared_from_this<S3ObjectRequest> {
 public:
  static constexpr double kDefaultTimeoutSeconds = 20;
  static constexpr int kDefaultTimeoutRetries = 6;

  static std::shared_ptr<S3ObjectRequest> requestWithBucket(std::string bucket,
                                                            std::string key,
                                                            S3Configuration configuration);
  ~S3ObjectRequest();

  void setDelegate(std::weak_ptr<S3RequestDelegate> delegate);
  void setDownloadProgressDelegate(std::weak_ptr<S3ProgressDelegate> delegate);
  void setDownloadDestinationPath(std::string path);
  void setTemporaryFileDownloadPath(std::string path);
  void setTimeOutSeconds(double seconds);
  void setNumberOfTimesToRetryOnTimeout(int retries);
  void setUserInfo(Value userInfo);

  // Runs the transfer to its end on the calling thread (not the main thread).
  // A request cancelled before it starts does nothing.
  void startSynchronous();
  // Ends the transfer; requestFailed follows with kCancelled.
  void cancel();
  // Ends the transfer; no callback follows, also none already posted.
  void clearDelegatesAndCancel();

  const std::string& bucket() const { return bucket_; }
  const std::string& key() const { return key_; }
  const std::string& downloadDestinationPath() const { return destinationPath_; }
  const std::string& temporaryFileDownloadPath() const { return temporaryPath_; }
  Value userInfo() const;
  int responseStatusCode() const;
  std::optional<Error> error() const;
  std::uint64_t totalBytesRead() const { return totalBytesRead_.load(); }
  // "Content-Length" of the response, 0 when unknown.
  std::uint64_t contentLength() const;
  // The request as sent (for tests: the signed headers).
  URLRequest signedRequest(std::int64_t unixMilliseconds) const;

 private:
  S3ObjectRequest(std::string bucket, std::string key, S3Configuration configuration);
  enum class Callback { Headers, Finished, Failed };
  // False when the attempt timed out and may be started again.
  bool runAttempt(bool mayRetry);
  void fail(Error error);
  void deliver(Callback callback);
  void postProgress();

  const std::string bucket_;
  const std::string key_;
  const S3Configuration configuration_;
  std::string destinationPath_;
  std::string temporaryPath_;
  double timeoutSeconds_ = kDefaultTimeoutSeconds;
  int retries_ = kDefaultTimeoutRetries;

  mutable std::mutex mutex_;
  Value userInfo_;
  std::weak_ptr<S3RequestDelegate> delegate_;
  std::weak_ptr<S3ProgressDelegate> progressDelegate_;
  bool delegatesCleared_ = false;
  bool cancelled_ = false;
  bool started_ = false;
  int status_ = 0;
  std::uint64_t contentLength_ = 0;
  std::optional<Error> error_;
  std::shared_ptr<http_detail::Transfer> transfer_;
  std::atomic<std::uint64_t> totalBytesRead_{0};
  std::atomic<bool> progressPending_{false};
};

}  // namespace platform
