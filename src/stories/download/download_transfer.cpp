/*
 * Streams one HTTP body into a temporary file and renames it into place once it is whole, retrying
 * time-outs and lost connections. startSynchronous loops over runAttempt, which starts the
 * transfer, blocks the calling thread on done_ until onComplete fires, and turns the result into
 * an Outcome. The transfer callbacks write the file and update the status, byte counts and error
 * under mutex_; deliver posts reports to the main run loop. Cancelling works through the atomic
 * cancelled_ flag plus the running_ handle, so it can come from another thread at any stage.
 */
#include "src/stories/download/download_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/foundation/http_client.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/write_all.h"
#include "src/stories/catalogue/vx_story_run_catalogue.h"

namespace {

// Just these two codes lead to another attempt; other errors, such as a failed name lookup, end
// the transfer at once.
bool isRetryable(const platform::Error& error) {
  return error.domain == platform::url_error::kDomain &&
         (error.code == platform::url_error::kTimedOut ||
          error.code == platform::url_error::kNetworkConnectionLost);
}

platform::Error transferError(std::int64_t code, std::string description) {
  return platform::Error(kVXStoryRunErrorDomain, code, std::move(description));
}

// "bytes 100-199/200": the first byte and the whole length; nullopt when it does not parse.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parseContentRange(const std::string& v) {
  unsigned long long first = 0, last = 0, total = 0;
  if (std::sscanf(v.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) != 3)
    return std::nullopt;
  return std::make_pair(static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(total));
}

}  // namespace

DownloadTransfer::DownloadTransfer(RequestBuilder builder) : builder_(std::move(builder)) {}

void DownloadTransfer::setDelegate(const std::shared_ptr<DownloadTransferDelegate>& delegate) {
  delegate_ = delegate;
}

void DownloadTransfer::clearDelegatesAndCancel() {
  // Set before cancelling, so that reports already queued on the main loop find the flag when they
  // run and are dropped.
  delegateCleared_ = true;
  cancel();
}

void DownloadTransfer::cancel() {
  // The flag goes up before running_ is read, while runAttempt publishes running_ before it reads
  // the flag. Whichever side comes second sees the other, so a cancel during start-up is not lost.
  cancelled_ = true;
  std::shared_ptr<void> running;
  {
    std::lock_guard lock(mutex_);
    // Copied out so that the transfer is cancelled without holding mutex_, which onComplete also
    // takes; the copy keeps the transfer alive meanwhile.
    running = running_;
  }
  if (running)
    std::static_pointer_cast<platform::http_detail::Transfer>(running)->cancel();
}

int DownloadTransfer::responseStatusCode() const {
  std::lock_guard lock(mutex_);
  return status_;
}
std::optional<platform::Error> DownloadTransfer::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}
std::uint64_t DownloadTransfer::totalBytesRead() const {
  std::lock_guard lock(mutex_);
  return bytesRead_;
}
std::uint64_t DownloadTransfer::contentLength() const {
  std::lock_guard lock(mutex_);
  return contentLength_;
}

void DownloadTransfer::deliver(
    std::function<void(DownloadTransferDelegate&, const std::shared_ptr<DownloadTransfer>&)> call,
    bool final) {
  // The posted closure owns the transfer, so it outlives the queue's last reference until the
  // report has run.
  auto self = sharedAs<DownloadTransfer>();
  platform::RunLoop::main().post([self, call = std::move(call), final] {
    // Set ahead of the delegate call, so hasEnded() is already true inside transferDidFinish and
    // transferDidFail.
    if (final)
      self->ended_ = true;
    if (self->delegateCleared_)
      return;
    if (auto delegate = self->delegate_.lock())
      call(*delegate, self);
  });
}

DownloadTransfer::Outcome DownloadTransfer::runAttempt(std::uint64_t resumeFrom) {
  auto built = builder_();
  if (!built) {
    std::lock_guard lock(mutex_);
    error_ = built.error();
    return Outcome::Failed;
  }
  platform::URLRequest request = std::move(*built);
  // With 150 bytes on disk this asks for "bytes=150-", the rest of the file from offset 150.
  if (resumeFrom > 0)
    request.setValue("bytes=" + std::to_string(resumeFrom) + "-", "Range");
  request.timeoutInterval = timeoutSeconds;
  request.totalTimeoutInterval = 3600;
  request.maximumResponseLength = maximumLength;
  request.httpShouldHandleCookies = false;

  int fd = -1;
  // True only while the body belongs in the file; otherwise onData drops what arrives.
  bool accepting = false;
  std::optional<platform::Error> localError;
  std::optional<platform::Error> completion;
  bool completed = false;
  std::shared_ptr<platform::http_detail::Transfer> transfer;

  platform::http_detail::TransferEvents events;
  events.onResponse = [&](const platform::HTTPURLResponse& response) {
    std::lock_guard lock(mutex_);
    status_ = response.statusCode;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // A resumed transfer continues the file when the answer carries the asked-for range
    // (206, or 200 from servers that still label it); a plain 200 starts the file over.
    auto range = resumeFrom > 0 ? response.valueForHTTPHeaderField("Content-Range") : std::nullopt;
    if (range && (response.statusCode == 206 || response.statusCode == 200)) {
      auto parsed = parseContentRange(*range);
      if (parsed && parsed->first == resumeFrom) {
        status_ = 200;  // the file as a whole arrives as asked for
        bytesRead_ = resumeFrom;
        // The total of the whole file, not of this answer: "bytes 100-199/200" stores 200, to
        // match bytesRead_, which starts at 100.
        contentLength_ = parsed->second;
        flags |= O_APPEND;
        accepting = true;
      } else {
        localError = transferError(3, "The server resumed the story audio at the wrong place.");
      }
    } else if (response.statusCode == 200) {
      bytesRead_ = 0;
      auto length = response.expectedContentLength();
      // Zero means unannounced and switches off both the "larger than announced" check and the
      // early-end check.
      contentLength_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
      flags |= O_TRUNC;
      accepting = true;
    }
    if (accepting) {
      fd = ::open(temporaryPath.c_str(), flags, 0644);
      if (fd < 0) {
        accepting = false;
        localError = transferError(4, "The story audio cannot be written.");
      }
    }
    if (!localError)
      deliver([](DownloadTransferDelegate& d, const auto& t) {
        d.transferDidReceiveResponseHeaders(t);
      }, false);
  };
  events.onData = [&](const std::uint8_t* bytes, size_t length) {
    if (!accepting || localError)
      return;
    std::unique_lock lock(mutex_);
    if (!platform::writeAll(fd, bytes, length)) {
      localError = transferError(4, "The story audio cannot be written.");
    } else {
      // Counted after the write succeeded, so bytesRead_ matches the file's length and can serve
      // as the next resume offset.
      bytesRead_ += length;
      if (bytesRead_ > maximumLength || (contentLength_ > 0 && bytesRead_ > contentLength_))
        localError = transferError(5, "The story audio is larger than announced.");
    }
    // Released before cancelling, since a completion arriving from cancel() would need the same
    // mutex.
    lock.unlock();
    if (localError) {
      if (transfer)
        transfer->cancel();
      return;
    }
    // One progress report waits on the main queue at a time.
    if (!progressPending_.exchange(true)) {
      auto self = sharedAs<DownloadTransfer>();
      platform::RunLoop::main().post([self] {
        // Cleared before the delegate is called, so bytes that arrive during the call can queue a
        // further report.
        self->progressPending_ = false;
        if (self->delegateCleared_ || self->ended_)
          return;
        if (auto delegate = self->delegate_.lock())
          delegate->transferDidReceiveBytes(self);
      });
    }
  };
  events.onComplete = [&](std::optional<platform::Error> error) {
    std::lock_guard lock(mutex_);
    completion = std::move(error);
    completed = true;
    done_.notify_all();
  };

  {
    std::lock_guard lock(mutex_);
    // An error left by the previous attempt must not remain visible when this one succeeds.
    error_.reset();
  }
  auto started = platform::http_detail::startTransfer(request, std::move(events));
  {
    std::unique_lock lock(mutex_);
    transfer = started;
    running_ = started;
  }
  if (cancelled_)
    started->cancel();
  {
    std::unique_lock lock(mutex_);
    // The callbacks hold references to this function's locals, so it must not return before
    // completion is signalled.
    done_.wait(lock, [&] { return completed; });
    running_.reset();
  }
  if (fd >= 0)
    ::close(fd);

  if (cancelled_)
    return Outcome::Cancelled;
  std::lock_guard lock(mutex_);
  // Checked before completion: a local error cancels the transfer, and the resulting completion
  // error would hide the real reason.
  if (localError) {
    error_ = localError;
    return Outcome::Failed;
  }
  if (completion) {
    error_ = completion;
    return isRetryable(*completion) ? Outcome::Retry : Outcome::Failed;
  }
  if (!accepting)
    return Outcome::Finished;  // an answer other than 200: no file is kept
  // With 200 bytes announced and 150 received, this counts as a lost connection and the next
  // attempt resumes at 150.
  if (contentLength_ > 0 && bytesRead_ != contentLength_) {
    error_ = platform::url_error::make(platform::url_error::kNetworkConnectionLost,
                                       "The story audio ended early.");
    return Outcome::Retry;
  }
  std::error_code ec;
  // Comes after the close and the length check, so a body known to be short does not reach
  // destinationPath.
  std::filesystem::rename(temporaryPath, destinationPath, ec);
  if (ec) {
    error_ = transferError(4, "The story audio cannot be written.");
    return Outcome::Failed;
  }
  return Outcome::Finished;
}

void DownloadTransfer::startSynchronous() {
  std::int64_t retriesLeft = timeoutRetries;
  std::uint64_t resumeFrom = 0;
  while (!cancelled_) {
    Outcome outcome = runAttempt(resumeFrom);
    // The counter drops only for a Retry outcome. Six retries allow seven attempts; after that
    // Retry falls through to the failure report.
    if (outcome == Outcome::Retry && retriesLeft-- > 0) {
      std::lock_guard lock(mutex_);
      // If an attempt dies before its response, status_ and bytesRead_ still hold the earlier
      // values, so the same offset is asked for again. Without a 200 nothing usable is on disk and
      // the file starts over.
      resumeFrom = status_ == 200 ? bytesRead_ : 0;
      continue;
    }
    if (outcome == Outcome::Cancelled)
      break;
    std::error_code ec;
    // An answer such as 404 also counts as Finished and reaches transferDidFinish, so the delegate
    // has to look at the status code. A partial file from an earlier attempt goes here.
    if (outcome != Outcome::Finished || responseStatusCode() != 200)
      std::filesystem::remove(temporaryPath, ec);
    if (outcome == Outcome::Finished)
      deliver([](DownloadTransferDelegate& d, const auto& t) { d.transferDidFinish(t); }, true);
    else
      deliver([](DownloadTransferDelegate& d, const auto& t) { d.transferDidFail(t); }, true);
    return;
  }
  // Reached by cancellation alone, before or during an attempt; no delegate call is made.
  ended_ = true;
}
