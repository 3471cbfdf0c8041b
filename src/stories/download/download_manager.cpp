#include "src/stories/download/download_manager.h"

#include <filesystem>
#include <mutex>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/stories/catalogue/vx_story_run_catalogue.h"
#include "src/stories/download/s3_request_signing.h"

namespace {

std::mutex& indicatorMutex() {
  static std::mutex m;
  return m;
}
int& indicatorCount() {
  static int count = 0;
  return count;
}

void applyIndicator(bool visible) {
  platform::RunLoop::main().post([visible] {
    if (auto app = platform::Application::sharedApplication())
      app->setNetworkActivityIndicatorVisible(visible);
  });
}

}  // namespace

// Operation.

DownloadOperation::DownloadOperation(std::shared_ptr<DownloadRequest> request,
                                     std::shared_ptr<DownloadManager> delegate)
    : request_(std::move(request)), delegate_(delegate) {}

void DownloadOperation::main() {
  if (!httpRequest_ || httpRequest_->isCancelled() || isCancelled())
    return;
  DownloadManager::showNetworkActivityIndicator();
  httpRequest_->startSynchronous();
  DownloadManager::hideNetworkActivityIndicator();
}

void DownloadOperation::cancel() {
  platform::Operation::cancel();
  if (httpRequest_)
    httpRequest_->cancel();
}

// Manager.

DownloadManager::DownloadManager() : queue_(std::make_shared<platform::OperationQueue>()) {
  queue_->setName("DownloadManager");
  queue_->setMaxConcurrentOperationCount(1);
}

DownloadManager::~DownloadManager() {
  cancelAllRequests();
}

void DownloadManager::setMaxConcurrentDownloadCount(std::int64_t count) {
  maxConcurrent_ = count;
  queue_->setMaxConcurrentOperationCount(static_cast<int>(count));
}

void DownloadManager::showNetworkActivityIndicator() {
  std::lock_guard lock(indicatorMutex());
  if (indicatorCount()++ == 0)
    applyIndicator(true);
}

void DownloadManager::hideNetworkActivityIndicator() {
  std::lock_guard lock(indicatorMutex());
  if (indicatorCount() > 0 && --indicatorCount() == 0)
    applyIndicator(false);
}

std::string DownloadManager::localPathFor(const std::string& remoteName) {
  namespace fs = std::filesystem;
  fs::path folder = downloadFolder.empty() ? fs::temp_directory_path() : fs::path(downloadFolder);
  fs::path relative = fs::path(remoteName).lexically_normal();
  if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
    relative = fs::path(remoteName).filename();
  fs::path path = folder / relative;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return path.string();
}

std::shared_ptr<DownloadOperation> DownloadManager::downloadOperationForRequest(
    const std::shared_ptr<DownloadRequest>&) {
  return nullptr;
}

void DownloadManager::download(const std::shared_ptr<DownloadRequest>& request) {
  if (!request)
    return;
  if (request->localFileName.empty())
    request->localFileName = localPathFor(request->remoteFileName);
  if (request->temporaryDownloadFileName.empty())
    request->temporaryDownloadFileName = request->localFileName + ".download";
  auto operation = downloadOperationForRequest(request);
  if (!operation || !operation->httpRequest())
    return;
  auto transfer = operation->httpRequest();
  transfer->setDelegate(sharedAs<DownloadManager>());
  transfer->destinationPath = request->localFileName;
  transfer->temporaryPath = request->temporaryDownloadFileName;
  transfer->timeoutSeconds = static_cast<double>(request->timeoutSeconds);
  transfer->timeoutRetries = request->timeoutRetries;
  transfer->maximumLength = request->maximumFileSize;
  transfer->userInfo = platform::Value::dictionary({{"downloadRequest", request}});
  request->setHttpRequest(transfer);
  // The start is queued for the main thread before the transfer can report anything.
  std::weak_ptr<DownloadRequest> weak = request;
  platform::RunLoop::main().post([weak] {
    auto r = weak.lock();
    auto t = r ? r->httpRequest() : nullptr;
    // A download cancelled before its start was announced stays quiet.
    if (!r || (t && t->isCancelled()))
      return;
    platform::NotificationCenter::defaultCenter().post(kDownloadDidStartNotification, r);
    if (auto d = r->delegate())
      d->downloadDidStart(r);
  });
  queue_->addOperation(operation);
}

void DownloadManager::cancelAllRequests() {
  queue_->cancelAllOperations();
}

std::shared_ptr<DownloadRequest> DownloadManager::requestOf(
    const std::shared_ptr<DownloadTransfer>& t) {
  return t->userInfo["downloadRequest"].asObjectOf<DownloadRequest>();
}

void DownloadManager::transferDidReceiveResponseHeaders(
    const std::shared_ptr<DownloadTransfer>& t) {
  platform::NotificationCenter::defaultCenter().post(kDownloadDidStartNotification, t);
  auto request = requestOf(t);
  if (auto d = request ? request->delegate() : nullptr)
    d->downloadDidReceiveDownloadSize(request);
}

void DownloadManager::transferDidReceiveBytes(const std::shared_ptr<DownloadTransfer>& t) {
  auto request = requestOf(t);
  auto d = request ? request->delegate() : nullptr;
  if (!d)
    return;
  // A transfer taken up from the start counts again from zero.
  const std::uint64_t total = t->totalBytesRead();
  request->lastTotalBytesRead = total;
  const std::uint64_t length = t->contentLength();
  const float fraction =
      length == 0 ? 0.0f : static_cast<float>(total) / static_cast<float>(length);
  d->downloadDidProgress(request, fraction);
}

void DownloadManager::transferDidFinish(const std::shared_ptr<DownloadTransfer>& t) {
  auto request = requestOf(t);
  if (!request)
    return;
  request->httpStatus = t->responseStatusCode();
  request->responseContentLength = t->contentLength();
  const bool ok = request->httpStatus == 200;
  platform::NotificationCenter::defaultCenter().post(
      ok ? kDownloadDidFinishNotification : kDownloadDidFailNotification, request);
  if (auto d = request->delegate()) {
    if (ok)
      d->downloadDidFinish(request);
    else
      d->downloadDidFail(request);
  }
}

void DownloadManager::transferDidFail(const std::shared_ptr<DownloadTransfer>& t) {
  auto request = requestOf(t);
  if (!request)
    return;
  request->httpStatus = t->responseStatusCode();
  request->error = t->error();
  platform::NotificationCenter::defaultCenter().post(kDownloadDidFailNotification, request);
  if (auto d = request->delegate())
    d->downloadDidFail(request);
}

// Storage variant.

S3DownloadManager::S3DownloadManager(std::string bucket,
                                     std::string accessKey,
                                     std::string secretAccessKey)
    : bucket_(std::move(bucket)),
      accessKey_(std::move(accessKey)),
      secretAccessKey_(std::move(secretAccessKey)) {}

std::shared_ptr<DownloadOperation> S3DownloadManager::downloadOperationForRequest(
    const std::shared_ptr<DownloadRequest>& request) {
  return std::make_shared<S3DownloadOperation>(request, sharedAs<DownloadManager>(), bucketHost,
                                               bucket_, request->remoteFileName, accessKey_,
                                               secretAccessKey_);
}

S3DownloadOperation::S3DownloadOperation(std::shared_ptr<DownloadRequest> request,
                                         std::shared_ptr<DownloadManager> delegate,
                                         std::string bucketHost,
                                         std::string bucket,
                                         std::string key,
                                         std::string accessKey,
                                         std::string secretAccessKey)
    : DownloadOperation(std::move(request), std::move(delegate)),
      bucket_(std::move(bucket)),
      key_(std::move(key)) {
  while (!bucketHost.empty() && bucketHost.back() == '/')
    bucketHost.pop_back();
  httpRequest_ = std::make_shared<DownloadTransfer>(
      [host = std::move(bucketHost), bucket = bucket_, key = key_, keyId = std::move(accessKey),
       secret = std::move(secretAccessKey)]() -> platform::Result<platform::URLRequest> {
        if (keyId.empty() || secret.empty())
          return platform::Error(kVXStoryRunErrorDomain, 6,
                                 "Story audio cannot be downloaded: no storage access key is set.");
        auto url = platform::URL::parse(host + "/" + key);
        if (!url)
          return platform::Error(kVXStoryRunErrorDomain, 7,
                                 "Story audio cannot be downloaded: the storage address is not valid.");
        platform::URLRequest request(*url);
        request.requiresSecureTransport = true;
        const std::string date = S3RequestSignature::httpDate(platform::Clock::current().now());
        request.setValue(date, "Date");
        request.setValue(
            S3RequestSignature::authorizationHeader(keyId, secret, "GET", date, bucket, key),
            "Authorization");
        return request;
      });
}
