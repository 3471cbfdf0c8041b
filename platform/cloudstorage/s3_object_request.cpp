/*
 * Downloads one object with a signed GET on the calling thread, streaming it to a temporary file
 * that takes the destination name only when complete. The start call loops over attempts; each
 * opens the file, starts a transfer and sleeps until the network thread reports its end, while the
 * event handlers write the data. Results and progress are posted to the main run loop, where the
 * delegate is looked up at the moment of the call. Request state and attempt state have a mutex
 * each, never held together, and transfers are cancelled with neither held.
 */
#include "platform/cloudstorage/s3_object_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/foundation/clock.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/foundation/write_all.h"

namespace platform {
namespace {

// The code is passed in because later calls can overwrite errno; callers that clean up first save
// it beforehand.
Error fileError(const std::string& what, const std::string& path, int code) {
  return Error(url_error::kDomain, url_error::kCannotWriteToFile,
               what + " " + path + ": " + std::strerror(code));
}

// Makes a rename in the folder of path durable.
void syncParentFolder(const std::string& path) {
  // A bare name such as "a.bin" has an empty parent, so the current folder is synced instead.
  std::string folder = std::filesystem::path(path).parent_path().string();
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the file already has its final name, so a failure here is not reported.
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

constexpr std::uint64_t kWritebackStep = 4u << 20;

// One attempt's events, shared with the network thread.
struct AttemptState {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::optional<Error> error;    // from the transfer
  // Takes precedence over error, because the cancel that follows a refusal can end the transfer
  // with an error that hides the cause.
  std::optional<Error> refusal;  // ours: write failure, another origin
  // Null until runAttempt has stored it, which can be after the first events arrive.
  std::shared_ptr<http_detail::Transfer> transfer;
  HTTPURLResponse response;
  std::uint64_t bytes = 0;
  std::uint64_t flushedUpTo = 0;  // network thread only

  // Ends the transfer with our own error (network thread).
  void refuse(Error e) {
    // Copied out so that cancel runs without the lock: onComplete takes the same mutex.
    std::shared_ptr<http_detail::Transfer> t;
    {
      std::lock_guard lock(mutex);
      // The first refusal is kept, as it names the original cause.
      if (refusal)
        return;
      refusal = std::move(e);
      t = transfer;
    }
    // If the transfer is not stored yet, runAttempt sees the refusal right after storing it and
    // cancels there.
    if (t)
      t->cancel();
  }
};

}  // namespace

std::shared_ptr<S3ObjectRequest> S3ObjectRequest::requestWithBucket(std::string bucket,
                                                                    std::string key,
                                                                    S3Configuration configuration) {
  // The constructor is private, so make_shared cannot be used. The object must live in a
  // shared_ptr because callbacks call shared_from_this.
  return std::shared_ptr<S3ObjectRequest>(
      new S3ObjectRequest(std::move(bucket), std::move(key), std::move(configuration)));
}

S3ObjectRequest::S3ObjectRequest(std::string bucket, std::string key, S3Configuration configuration)
    : bucket_(std::move(bucket)), key_(std::move(key)), configuration_(std::move(configuration)) {}

S3ObjectRequest::~S3ObjectRequest() {
  std::shared_ptr<http_detail::Transfer> t;
  {
    std::lock_guard lock(mutex_);
    t = std::move(transfer_);
  }
  if (t)
    t->cancel();
}

void S3ObjectRequest::setDelegate(std::weak_ptr<S3RequestDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}
void S3ObjectRequest::setDownloadProgressDelegate(std::weak_ptr<S3ProgressDelegate> delegate) {
  std::lock_guard lock(mutex_);
  progressDelegate_ = std::move(delegate);
}
// The paths, the timeout and the retry count are read by the worker without a lock, so set them
// before startSynchronous.
void S3ObjectRequest::setDownloadDestinationPath(std::string path) {
  destinationPath_ = std::move(path);
}
void S3ObjectRequest::setTemporaryFileDownloadPath(std::string path) {
  temporaryPath_ = std::move(path);
}
void S3ObjectRequest::setTimeOutSeconds(double seconds) {
  timeoutSeconds_ = seconds;
}
void S3ObjectRequest::setNumberOfTimesToRetryOnTimeout(int retries) {
  // Retries come on top of the first attempt: 6 allows up to 7 attempts, and a negative count
  // becomes 0.
  retries_ = retries < 0 ? 0 : retries;
}
void S3ObjectRequest::setUserInfo(Value userInfo) {
  std::lock_guard lock(mutex_);
  userInfo_ = std::move(userInfo);
}
Value S3ObjectRequest::userInfo() const {
  std::lock_guard lock(mutex_);
  return userInfo_;
}
int S3ObjectRequest::responseStatusCode() const {
  std::lock_guard lock(mutex_);
  return status_;
}
std::optional<Error> S3ObjectRequest::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}
std::uint64_t S3ObjectRequest::contentLength() const {
  std::lock_guard lock(mutex_);
  return contentLength_;
}

URLRequest S3ObjectRequest::signedRequest(std::int64_t unixMilliseconds) const {
  std::string base = configuration_.baseAddress;
  // The path brings its own leading slash, so a base ending in "/" would otherwise give "//".
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  // Kept decoded for signing, since s3CanonicalRequest encodes it with the same function as the
  // URL below. Encoding it here would sign a doubly encoded path.
  std::string path = "/" + bucket_ + "/" + key_;
  auto url = URL::parse(base + s3UriEncode(path, true));
  URLRequest request(url ? *url : URL());
  // A base address that does not parse yields an unsigned request with an empty URL.
  if (!url)
    return request;
  std::string host = url->host();
  if (url->port() && ((url->scheme() == "http" && *url->port() != 80) ||
                      (url->scheme() == "https" && *url->port() != 443)))
    host = url->host() + ":" + std::to_string(*url->port());

  S3SigningInput input;
  input.method = "GET";
  input.path = path;
  input.payloadHash = kS3EmptyPayloadHash;
  input.amzDate = s3AmzDate(unixMilliseconds);
  input.region = configuration_.region;
  input.headers = {
      {"host", host}, {"x-amz-content-sha256", input.payloadHash}, {"x-amz-date", input.amzDate}};
  request.setValue(input.amzDate, "x-amz-date");
  request.setValue(input.payloadHash, "x-amz-content-sha256");
  request.setValue(s3AuthorizationHeader(input, configuration_.credentials), "Authorization");
  return request;
}

void S3ObjectRequest::startSynchronous() {
  {
    std::lock_guard lock(mutex_);
    // A request runs once; a second start returns without a callback.
    if (started_ || cancelled_)
      return;
    started_ = true;
  }
  // With retries_ at 6, attempts 0 to 5 may be repeated and attempt 6 must report its result.
  for (int attempt = 0;; ++attempt) {
    if (runAttempt(attempt < retries_))
      return;
    logInfo("cloudstorage: download of " + key_ + " timed out; starting again");
  }
}

// Returns true once a final callback is posted. False means a timeout with retries left: the
// temporary file is gone and no failure was reported.
bool S3ObjectRequest::runAttempt(bool mayRetry) {
  // The default lies beside the destination, so the rename stays within one filesystem. A custom
  // path must do so too, because rename cannot cross filesystems.
  std::string temporary = temporaryPath_.empty() ? destinationPath_ + ".download" : temporaryPath_;
  if (destinationPath_.empty()) {
    fail(Error(url_error::kDomain, url_error::kCannotWriteToFile, "no destination path"));
    return true;
  }
  std::error_code ignored;
  // An error is ignored here because the open below then fails and reports it.
  std::filesystem::create_directories(std::filesystem::path(temporary).parent_path(), ignored);
  // Truncation drops leftovers of an earlier run: each attempt downloads from the first byte.
  int fd = ::open(temporary.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    fail(fileError("cannot create", temporary, errno));
    return true;
  }
  totalBytesRead_ = 0;

  // Signed anew for each attempt, so a retry carries a current date.
  URLRequest request = signedRequest(Clock::current().nowMillis());
  request.timeoutInterval = timeoutSeconds_;
  request.totalTimeoutInterval = std::numeric_limits<double>::max();
  request.maximumResponseLength = std::numeric_limits<std::uint64_t>::max();
  request.httpShouldHandleCookies = false;
  request.cachePolicy = URLRequestCachePolicy::ReloadIgnoringLocalCacheData;
  const std::string origin = request.url.origin();

  auto self = shared_from_this();
  auto state = std::make_shared<AttemptState>();
  http_detail::TransferEvents events;
  events.onResponse = [self, state, origin](const HTTPURLResponse& response) {
    {
      std::lock_guard lock(state->mutex);
      state->response = response;
    }
    // The signature is for our host only: an answer from elsewhere is refused.
    if (response.url.origin() != origin) {
      state->refuse(
          Error(url_error::kDomain, url_error::kBadServerResponse, "redirected to another host"));
      return;
    }
    {
      std::lock_guard lock(self->mutex_);
      self->status_ = response.statusCode;
      // Zero stands for an unknown length as well as for an empty body.
      auto length = response.expectedContentLength();
      self->contentLength_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    }
    self->deliver(Callback::Headers);
  };
  // Bodies of any status are written to the temporary file; the status is judged after the end.
  events.onData = [self, state, fd, temporary](const std::uint8_t* bytes, size_t length) {
    {
      std::lock_guard lock(state->mutex);
      if (state->refusal)
        return;
      state->bytes += length;
    }
    if (!writeAll(fd, bytes, length)) {
      state->refuse(fileError("cannot write", temporary, errno));
      return;
    }
    // Starts writing back what arrived so far, so the final fsync has little left to wait for.
    std::uint64_t written = self->totalBytesRead_ += length;
    if (written - state->flushedUpTo >= kWritebackStep) {
      ::sync_file_range(fd, static_cast<off_t>(state->flushedUpTo),
                        static_cast<off_t>(written - state->flushedUpTo), SYNC_FILE_RANGE_WRITE);
      state->flushedUpTo = written;
    }
    self->postProgress();
  };
  events.onComplete = [state](std::optional<Error> error) {
    std::lock_guard lock(state->mutex);
    state->error = std::move(error);
    state->done = true;
    state->changed.notify_all();
  };

  auto transfer = http_detail::startTransfer(request, std::move(events));
  // Until the transfer is stored, cancel() and refuse() can only leave their flag. Storing the
  // pointer and reading the flag under one lock means that one side or the other always cancels.
  bool cancelNow = false;
  {
    std::lock_guard lock(mutex_);
    transfer_ = transfer;
    cancelNow = cancelled_;
  }
  {
    std::lock_guard lock(state->mutex);
    state->transfer = transfer;
    cancelNow = cancelNow || state->refusal.has_value();
  }
  if (cancelNow && transfer)
    transfer->cancel();
  {
    std::unique_lock lock(state->mutex);
    // Waits for the end even after a cancel, because onData writes to fd, which must stay open
    // until then.
    state->changed.wait(lock, [&] { return state->done; });
  }
  {
    std::lock_guard lock(mutex_);
    transfer_.reset();
  }

  bool cancelled;
  {
    std::lock_guard lock(mutex_);
    cancelled = cancelled_;
  }
  std::optional<Error> error = state->refusal ? state->refusal : state->error;
  // Overrides every other outcome, even a complete body, and so also prevents a retry.
  if (cancelled)
    error = Error(url_error::kDomain, url_error::kCancelled, "cancelled");
  const HTTPURLResponse& response = state->response;
  if (!error && response.statusCode == 200) {
    auto expected = response.expectedContentLength();
    // A negative length means none was announced and any size is accepted. With 1000 announced and
    // 700 received, the attempt fails without a retry.
    if (expected >= 0 && static_cast<std::uint64_t>(expected) != state->bytes)
      error = Error(url_error::kDomain, url_error::kNetworkConnectionLost,
                    "body of " + std::to_string(state->bytes) + " bytes, announced " +
                        std::to_string(expected));
  }
  if (error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    if (mayRetry && error->domain == url_error::kDomain && error->code == url_error::kTimedOut)
      return false;
    fail(*error);
    return true;
  }
  if (response.statusCode != 200) {
    // Only a complete 200 body reaches the destination.
    ::close(fd);
    ::unlink(temporary.c_str());
    deliver(Callback::Finished);
    return true;
  }
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  bool synced = ::fsync(fd) == 0;
  // Saved because close and unlink can change errno.
  int syncErrno = errno;
  ::close(fd);
  if (!synced) {
    ::unlink(temporary.c_str());
    fail(fileError("cannot sync", temporary, syncErrno));
    return true;
  }
  std::filesystem::create_directories(std::filesystem::path(destinationPath_).parent_path(),
                                      ignored);
  // Replaces an existing destination in one step; on failure the old file stays as it was.
  if (::rename(temporary.c_str(), destinationPath_.c_str()) != 0) {
    int renameErrno = errno;
    ::unlink(temporary.c_str());
    fail(fileError("cannot move into place", destinationPath_, renameErrno));
    return true;
  }
  syncParentFolder(destinationPath_);
  deliver(Callback::Finished);
  return true;
}

void S3ObjectRequest::fail(Error error) {
  {
    std::lock_guard lock(mutex_);
    // Stored before the callback is posted, so the delegate finds it through error().
    error_ = std::move(error);
  }
  deliver(Callback::Failed);
}

void S3ObjectRequest::deliver(Callback callback) {
  auto self = shared_from_this();
  // The block owns the request until it has run. Checking delegatesCleared_ inside it also
  // silences callbacks posted earlier.
  RunLoop::main().post([self, callback] {
    std::shared_ptr<S3RequestDelegate> delegate;
    {
      std::lock_guard lock(self->mutex_);
      if (self->delegatesCleared_)
        return;
      delegate = self->delegate_.lock();
    }
    // The lock is released by now, so the delegate can call getters that take mutex_.
    if (!delegate)
      return;
    switch (callback) {
      case Callback::Headers:
        delegate->requestDidReceiveResponseHeaders(*self);
        break;
      case Callback::Finished:
        delegate->requestFinished(*self);
        break;
      case Callback::Failed:
        delegate->requestFailed(*self);
        break;
    }
  });
}

void S3ObjectRequest::postProgress() {
  // One block at a time is queued; it reads the total when it runs, so later chunks are included.
  if (progressPending_.exchange(true))
    return;
  auto self = shared_from_this();
  RunLoop::main().post([self] {
    // Cleared before the total is read: bytes arriving afterwards post a new report instead of
    // being missed.
    self->progressPending_ = false;
    std::shared_ptr<S3ProgressDelegate> delegate;
    {
      std::lock_guard lock(self->mutex_);
      if (self->delegatesCleared_)
        return;
      delegate = self->progressDelegate_.lock();
    }
    if (delegate)
      delegate->requestDidReceiveBytes(*self, self->totalBytesRead_.load());
  });
}

void S3ObjectRequest::cancel() {
  std::shared_ptr<http_detail::Transfer> t;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    t = transfer_;
  }
  if (t)
    t->cancel();
}

void S3ObjectRequest::clearDelegatesAndCancel() {
  {
    std::lock_guard lock(mutex_);
    // Set before the cancel, so that the failure it causes is not delivered.
    delegatesCleared_ = true;
  }
  cancel();
}

}  // namespace platform
