#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloudstorage/s3_object_request.h"
#include "platform/foundation/object.h"
#include "platform/foundation/operation_queue.h"
#include "src/stories/download/download_request.h"

inline constexpr const char* kDownloadDidStartNotification = "DownloadDidStartNotification";
inline constexpr const char* kDownloadDidFinishNotification = "DownloadDidFinishNotification";
inline constexpr const char* kDownloadDidFailNotification = "DownloadDidFailNotification";

class DownloadManager;

// Runs one transfer on the queue's thread.
class DownloadOperation : public platform::Operation {
 public:
  explicit DownloadOperation(std::shared_ptr<DownloadRequest> request);
  std::string className() const override { return "DownloadOperation"; }

  const std::shared_ptr<DownloadRequest>& request() const { return request_; }
  const std::shared_ptr<platform::S3ObjectRequest>& httpRequest() const { return httpRequest_; }
  // Why the transfer cannot be made at all (no key pair); reported as a failure.
  const std::optional<platform::Error>& configurationError() const { return configurationError_; }

  void main() override;
  void cancel() override;

 protected:
  std::shared_ptr<platform::S3ObjectRequest> httpRequest_;
  std::optional<platform::Error> configurationError_;

 private:
  std::shared_ptr<DownloadRequest> request_;
};

// A queue of downloads, one at a time, that reports each to its request's delegate. Main
// thread. The network activity indicator shows while a transfer runs.
class DownloadManager : public platform::Object,
                        public platform::S3RequestDelegate,
                        public platform::S3ProgressDelegate {
 public:
  DownloadManager();
  ~DownloadManager() override;
  std::string className() const override { return "DownloadManager"; }

  void download(const std::shared_ptr<DownloadRequest>& request);
  void cancelAllRequests();
  // downloadFolder (or the temporary folder) joined with the name; the name must stay inside.
  std::string localPathFor(const std::string& remoteName);
  virtual std::shared_ptr<DownloadOperation> downloadOperationForRequest(
      const std::shared_ptr<DownloadRequest>& request);

  std::int64_t maxConcurrentDownloadCount() const { return maxConcurrent_; }
  void setMaxConcurrentDownloadCount(std::int64_t count);
  std::string downloadFolder;

  // Transfer callbacks.
  void requestDidReceiveResponseHeaders(platform::S3ObjectRequest& transfer) override;
  void requestFinished(platform::S3ObjectRequest& transfer) override;
  void requestFailed(platform::S3ObjectRequest& transfer) override;
  void requestDidReceiveBytes(platform::S3ObjectRequest& transfer,
                              std::uint64_t totalBytesRead) override;

  // Shown and hidden in pairs by the running operations.
  static void showNetworkActivityIndicator();
  static void hideNetworkActivityIndicator();

 private:
  static std::shared_ptr<DownloadRequest> requestOf(const platform::S3ObjectRequest& transfer);
  void reportFailure(const std::shared_ptr<DownloadRequest>& request);

  std::shared_ptr<platform::OperationQueue> queue_;
  std::int64_t maxConcurrent_ = 1;
};

// Fetches objects of one bucket with signed GET requests.
class S3DownloadManager : public DownloadManager {
 public:
  S3DownloadManager(std::string bucket, std::string accessKey, std::string secretAccessKey);
  std::string className() const override { return "S3DownloadManager"; }
  std::shared_ptr<DownloadOperation> downloadOperationForRequest(
      const std::shared_ptr<DownloadRequest>& request) override;

  const std::string& bucket() const { return bucket_; }
  const std::string& accessKey() const { return accessKey_; }
  // Where the storage service is ("https://host") and the bucket's region.
  std::string baseAddress = "https://s3.amazonaws.com";
  std::string region = "us-east-1";

 private:
  std::string bucket_;
  std::string accessKey_;
  std::string secretAccessKey_;
};

// A signed GET of one object. Without a key pair it fails with a clear error.
class S3DownloadOperation : public DownloadOperation {
 public:
  S3DownloadOperation(std::shared_ptr<DownloadRequest> request,
                      std::string bucket,
                      std::string key,
                      platform::S3Configuration configuration);
  std::string className() const override { return "S3DownloadOperation"; }
  const std::string& bucket() const { return bucket_; }
  const std::string& key() const { return key_; }

 private:
  std::string bucket_;
  std::string key_;
};
