#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/operation_queue.h"
#include "src/stories/download/download_request.h"
#include "src/stories/download/download_transfer.h"

inline constexpr const char* kDownloadDidStartNotification = "DownloadDidStartNotification";
inline constexpr const char* kDownloadDidFinishNotification = "DownloadDidFinishNotification";
inline constexpr const char* kDownloadDidFailNotification = "DownloadDidFailNotification";

class DownloadManager;

// Runs one transfer on the queue's thread.
class DownloadOperation : public platform::Operation {
 public:
  DownloadOperation(std::shared_ptr<DownloadRequest> request,
                    std::shared_ptr<DownloadManager> delegate);
  std::string className() const override { return "DownloadOperation"; }

  const std::shared_ptr<DownloadRequest>& request() const { return request_; }
  const std::shared_ptr<DownloadTransfer>& httpRequest() const { return httpRequest_; }

  void main() override;
  void cancel() override;

 protected:
  std::shared_ptr<DownloadTransfer> httpRequest_;

 private:
  std::shared_ptr<DownloadRequest> request_;
  std::weak_ptr<DownloadManager> delegate_;
};

// A queue of downloads, one at a time, that reports each to its request's delegate. Main
// thread. The network activity indicator shows while a transfer runs.
class DownloadManager : public platform::Object, public DownloadTransferDelegate {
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
  void transferDidReceiveResponseHeaders(const std::shared_ptr<DownloadTransfer>&) override;
  void transferDidReceiveBytes(const std::shared_ptr<DownloadTransfer>&) override;
  void transferDidFinish(const std::shared_ptr<DownloadTransfer>&) override;
  void transferDidFail(const std::shared_ptr<DownloadTransfer>&) override;

  // Shown and hidden in pairs by the running operations.
  static void showNetworkActivityIndicator();
  static void hideNetworkActivityIndicator();

 private:
  static std::shared_ptr<DownloadRequest> requestOf(const std::shared_ptr<DownloadTransfer>& t);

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
  // Address of the bucket ("https://host"); objects are at "<host>/<key>".
  std::string bucketHost;

 private:
  std::string bucket_;
  std::string accessKey_;
  std::string secretAccessKey_;
};

// A signed GET of one object. Without a key pair it fails with a clear error.
class S3DownloadOperation : public DownloadOperation {
 public:
  S3DownloadOperation(std::shared_ptr<DownloadRequest> request,
                      std::shared_ptr<DownloadManager> delegate,
                      std::string bucketHost,
                      std::string bucket,
                      std::string key,
                      std::string accessKey,
                      std::string secretAccessKey);
  std::string className() const override { return "S3DownloadOperation"; }
  const std::string& bucket() const { return bucket_; }
  const std::string& key() const { return key_; }

 private:
  std::string bucket_;
  std::string key_;
};
