/*
 * Queues file downloads and turns the events of the underlying transfers into notifications and
 * delegate calls. A subclass supplies the operation for a request; download() fills in the paths,
 * wires the transfer back to the manager, queues the start announcement and then the operation.
 * Transfer callbacks find their request through the transfer's userInfo. The request's ended flag
 * is shared by all paths, so that once an end is reported, later callbacks are ignored.
 */
#include "src/stories/download/download_manager.h"

#include <filesystem>
#include <mutex>

#include "platform/foundation/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/stories/catalogue/vx_story_run_catalogue.h"

namespace {

std::mutex& indicatorMutex() {
  static std::mutex m;
  return m;
}
// Number of transfers running across all managers in the process; read and changed only with
// indicatorMutex held.
int& indicatorCount() {
  static int count = 0;
  return count;
}

// Callers post while holding the mutex, so the show and hide blocks are queued in the same order
// as the count changed.
void applyIndicator(bool visible) {
  platform::RunLoop::main().post([visible] {
    if (auto app = platform::Application::sharedApplication())
      app->setNetworkActivityIndicatorVisible(visible);
  });
}

}  // namespace

// Operation.

DownloadOperation::DownloadOperation(std::shared_ptr<DownloadRequest> request)
    : request_(std::move(request)) {}

// Runs on the queue's thread and blocks it until the transfer ends, which is how the queue's limit
// bounds the number of running transfers. The early return comes before the indicator is shown, so
// the count stays paired.
void DownloadOperation::main() {
  if (!httpRequest_ || isCancelled())
    return;
  DownloadManager::showNetworkActivityIndicator();
  httpRequest_->startSynchronous();
  DownloadManager::hideNetworkActivityIndicator();
}

// The operation is cancelled first, so that main() finds it cancelled if it has not begun; then a
// transfer already running is stopped with its delegates cleared.
void DownloadOperation::cancel() {
  platform::Operation::cancel();
  if (httpRequest_)
    httpRequest_->clearDelegatesAndCancel();
}

// Manager.

DownloadManager::DownloadManager() : queue_(std::make_shared<platform::OperationQueue>()) {
  queue_->setName("DownloadManager");
  // Matches the initial value of maxConcurrent_; setMaxConcurrentDownloadCount changes both
  // together.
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
  // Only the step from 0 to 1 shows the indicator and only the step from 1 to 0 hides it. With two
  // overlapping transfers the count goes 0, 1, 2, 1, 0, and the indicator changes twice.
  if (indicatorCount()++ == 0)
    applyIndicator(true);
}

void DownloadManager::hideNetworkActivityIndicator() {
  std::lock_guard lock(indicatorMutex());
  // A hide without a matching show leaves the count at 0 instead of making it negative.
  if (indicatorCount() > 0 && --indicatorCount() == 0)
    applyIndicator(false);
}

std::string DownloadManager::localPathFor(const std::string& remoteName) {
  namespace fs = std::filesystem;
  fs::path folder = downloadFolder.empty() ? fs::temp_directory_path() : fs::path(downloadFolder);
  // Normalising first brings hidden climbs to the front: "a/../../x.mp3" becomes "../x.mp3" and is
  // cut to "x.mp3", while "a/../b.mp3" is simply "b.mp3".
  fs::path relative = fs::path(remoteName).lexically_normal();
  if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
    relative = fs::path(remoteName).filename();
  fs::path path = folder / relative;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return path.string();
}

// The base class knows no storage, so its download() stops after filling in the file names,
// without a start or a failure report.
std::shared_ptr<DownloadOperation> DownloadManager::downloadOperationForRequest(
    const std::shared_ptr<DownloadRequest>&) {
  return nullptr;
}

void DownloadManager::download(const std::shared_ptr<DownloadRequest>& request) {
  if (!request)
    return;
  if (request->localFileName.empty())
    request->localFileName = localPathFor(request->remoteFileName);
  // "story.mp3" is received as "story.mp3.download" beside its final name, unless the caller chose
  // a path.
  if (request->temporaryDownloadFileName.empty())
    request->temporaryDownloadFileName = request->localFileName + ".download";
  auto operation = downloadOperationForRequest(request);
  if (!operation)
    return;
  auto transfer = operation->httpRequest();
  // There is no transfer when the operation has a configuration error; the block posted below
  // reports that case.
  if (transfer) {
    auto self = sharedAs<DownloadManager>();
    transfer->setDelegate(std::static_pointer_cast<platform::S3RequestDelegate>(self));
    transfer->setDownloadProgressDelegate(
        std::static_pointer_cast<platform::S3ProgressDelegate>(self));
    transfer->setDownloadDestinationPath(request->localFileName);
    transfer->setTemporaryFileDownloadPath(request->temporaryDownloadFileName);
    transfer->setTimeOutSeconds(static_cast<double>(request->timeoutSeconds));
    transfer->setNumberOfTimesToRetryOnTimeout(static_cast<int>(request->timeoutRetries));
    // The link requestOf follows back from a transfer. The request holds its transfer only weakly,
    // so the two do not keep each other alive.
    transfer->setUserInfo(platform::Value::dictionary({{"downloadRequest", request}}));
    request->setHttpRequest(transfer);
  }
  // The start is queued for the main thread before the transfer can report anything.
  std::weak_ptr<DownloadRequest> weak = request;
  std::weak_ptr<DownloadManager> weakSelf = sharedAs<DownloadManager>();
  auto configurationError = operation->configurationError();
  // The request is held weakly, so a caller that lets go of it before this block runs hears
  // nothing.
  platform::RunLoop::main().post([weak, weakSelf, configurationError] {
    auto r = weak.lock();
    // A download cancelled before its start was announced stays quiet.
    if (!r || r->hasEnded())
      return;
    platform::NotificationCenter::defaultCenter().post(kDownloadDidStartNotification, r);
    if (auto d = r->delegate())
      d->downloadDidStart(r);
    // Ended is checked again because an observer or the delegate may have cancelled the request
    // during the start announcement.
    if (configurationError && !r->hasEnded()) {
      r->error = configurationError;
      if (auto self = weakSelf.lock())
        self->reportFailure(r);
    }
  });
  if (!operation->configurationError())
    queue_->addOperation(operation);
}

// Neither marks requests as ended nor calls downloadDidCancel here, unlike
// DownloadRequest::cancelDownload.
void DownloadManager::cancelAllRequests() {
  queue_->cancelAllOperations();
}

std::shared_ptr<DownloadRequest> DownloadManager::requestOf(
    const platform::S3ObjectRequest& transfer) {
  return transfer.userInfo()["downloadRequest"].asObjectOf<DownloadRequest>();
}

void DownloadManager::requestDidReceiveResponseHeaders(platform::S3ObjectRequest& transfer) {
  auto request = requestOf(transfer);
  if (!request || request->hasEnded())
    return;
  platform::NotificationCenter::defaultCenter().post(kDownloadDidStartNotification, request);
  if (auto d = request->delegate())
    d->downloadDidReceiveDownloadSize(request);
}

void DownloadManager::requestDidReceiveBytes(platform::S3ObjectRequest& transfer,
                                             std::uint64_t total) {
  auto request = requestOf(transfer);
  if (!request || request->hasEnded())
    return;
  // Exactly the maximum still passes. Beyond it the transfer is silenced and cancelled first, so
  // the failure reported here is the only one.
  if (total > request->maximumFileSize) {
    // A body that never ends must not fill the disk.
    transfer.clearDelegatesAndCancel();
    request->error = platform::Error(kVXStoryRunErrorDomain, 5,
                                     "The story audio is larger than any story can be.");
    reportFailure(request);
    return;
  }
  // A transfer started again after a time-out counts from zero again.
  request->lastTotalBytesRead = total;
  auto d = request->delegate();
  if (!d)
    return;
  const std::uint64_t length = transfer.contentLength();
  // 512 of 2048 bytes gives 0.25; the zero test avoids a division by an unknown length.
  const float fraction =
      length == 0 ? 0.0f : static_cast<float>(total) / static_cast<float>(length);
  d->downloadDidProgress(request, fraction);
}

void DownloadManager::requestFinished(platform::S3ObjectRequest& transfer) {
  auto request = requestOf(transfer);
  if (!request || request->hasEnded())
    return;
  // Marked before anyone is told, so a cancelDownload() called from an observer or the delegate
  // does nothing.
  request->markEnded();
  request->httpStatus = transfer.responseStatusCode();
  request->responseContentLength = transfer.contentLength();
  // A completed transfer is a success only with status 200; otherwise it is reported as failed,
  // with the status in httpStatus.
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

void DownloadManager::requestFailed(platform::S3ObjectRequest& transfer) {
  auto request = requestOf(transfer);
  if (!request || request->hasEnded())
    return;
  request->httpStatus = transfer.responseStatusCode();
  request->error = transfer.error();
  reportFailure(request);
}

// Does not check whether the request has ended: callers do that and set request->error first, so
// that observers and the delegate can read it.
void DownloadManager::reportFailure(const std::shared_ptr<DownloadRequest>& request) {
  request->markEnded();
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

// The configuration is built anew for each download, so a change of baseAddress or region applies
// to downloads queued afterwards.
std::shared_ptr<DownloadOperation> S3DownloadManager::downloadOperationForRequest(
    const std::shared_ptr<DownloadRequest>& request) {
  platform::S3Configuration configuration;
  configuration.baseAddress = baseAddress;
  configuration.region = region;
  configuration.credentials = {accessKey_, secretAccessKey_};
  return std::make_shared<S3DownloadOperation>(request, bucket_, request->remoteFileName,
                                               std::move(configuration));
}

S3DownloadOperation::S3DownloadOperation(std::shared_ptr<DownloadRequest> request,
                                         std::string bucket,
                                         std::string key,
                                         platform::S3Configuration configuration)
    : DownloadOperation(std::move(request)), bucket_(std::move(bucket)), key_(std::move(key)) {
  // One empty half of the key pair is enough to stop here, which leaves httpRequest_ null and
  // nothing to send.
  if (configuration.credentials.accessKeyId.empty() ||
      configuration.credentials.secretAccessKey.empty()) {
    configurationError_ = platform::Error(
        kVXStoryRunErrorDomain, 6, "Story audio cannot be downloaded: no storage access key is set.");
    return;
  }
  // Uses the members, because the bucket and key parameters were moved from in the initialiser
  // list.
  httpRequest_ = platform::S3ObjectRequest::requestWithBucket(bucket_, key_, std::move(configuration));
}
