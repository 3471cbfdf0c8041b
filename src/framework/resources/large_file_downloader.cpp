/*
 * Streams one URL into a temporary file and renames it over the target once the body is complete.
 * startDownloading() creates the connection, then blocks: on the main thread it runs the main run
 * loop, elsewhere it drains a private WaitQueue on which the connection's callbacks run. Those
 * callbacks open, fill and close the file, and finished_ ends the wait. mutex_ covers connection_,
 * response_ and waitQueue_, which cancel() and the getters may touch from other threads; the
 * descriptor and temporary path have no lock and belong to the downloading thread.
 */
#include "src/framework/resources/large_file_downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <thread>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/write_all.h"

namespace fs = std::filesystem;
using platform::Error;

// Runs the connection's callbacks on the thread that waits in startDownloading().
class LargeFileDownloader::WaitQueue final : public platform::DispatchQueue {
 public:
  // The constructing thread becomes the owner, so the queue must be built on the thread that later
  // calls runUntil().
  WaitQueue() : DispatchQueue("LargeFileDownloader"), owner_(std::this_thread::get_id()) {}

  void async(Work work) override { enqueue(std::move(work)); }
  // On the owner thread the work runs inline, because waiting there would block the one thread
  // that drains the queue.
  void sync(Work work) override {
    if (isCurrent()) {
      work();
      return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    // A closed queue runs nothing: waiting for it would never end.
    if (!enqueue([&] {
          work();
          // Notifying under the lock keeps the waiter from returning and destroying doneCv while
          // notify_all() still uses it.
          std::lock_guard lock(doneMutex);
          done = true;
          doneCv.notify_all();
        }))
      return;
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
  }
  bool isCurrent() const override { return std::this_thread::get_id() == owner_; }
  bool isSerial() const override { return true; }

  // Makes runUntil() test its condition again without any work. The flag stays set until it is
  // consumed, so a wake sent before the wait begins is not lost.
  void wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }

  // Drops what is still queued and all that comes later. The connection's callbacks
  // hold the connection, which holds this queue: kept, they would keep both.
  void close() {
    // Declared outside the locked scope so that the dropped work is destroyed after mutex_ is
    // released; destructors of captured objects may then reach this queue without a deadlock.
    std::deque<Work> dropped;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      dropped.swap(items_);
    }
  }

  // False when the queue is closed: nobody waits any more, and `work` is released
  // on return.
  bool enqueue(Work work) {
    std::lock_guard lock(mutex_);
    if (closed_)
      return false;
    items_.push_back(std::move(work));
    cv_.notify_all();
    return true;
  }

  // The condition is tested before each item, so work still queued when it turns true is not run
  // here. Each item runs without the lock and may therefore enqueue more.
  void runUntil(const std::function<bool()>& done) {
    while (!done()) {
      Work work;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !items_.empty() || woken_; });
        woken_ = false;
        if (items_.empty())
          continue;
        work = std::move(items_.front());
        items_.pop_front();
      }
      work();
    }
  }

 private:
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Work> items_;
  bool woken_ = false;
  bool closed_ = false;
};

LargeFileDownloader::LargeFileDownloader(platform::URL url, std::string fileName)
    : url_(std::move(url)), fileName_(std::move(fileName)) {}

// The handlers hold a bare this, so the connection is cancelled before the members go away.
LargeFileDownloader::~LargeFileDownloader() {
  std::shared_ptr<platform::URLConnection> connection;
  {
    std::lock_guard lock(mutex_);
    connection = connection_;
  }
  if (connection)
    connection->cancel();
  discardTemporaryFile();
}

void LargeFileDownloader::startDownloading() {
  if (auto d = delegate())
    d->downloadingWillStart(*this);
  platform::URLRequest request(url_);
  if (auto d = delegate())
    d->largeFileDownloader(*this, request);

  const bool onMain = platform::isMainThread();
  platform::DispatchQueuePtr queue;
  {
    // cancel() sets finished_ before it takes this mutex. Either the test below sees the flag, or
    // cancel() finds connection_ already set; a cancel made from the delegate calls above is
    // caught too.
    std::lock_guard lock(mutex_);
    if (finished_.load())
      return;
    if (onMain) {
      queue = platform::DispatchQueue::main();
    } else {
      waitQueue_ = std::make_shared<WaitQueue>();
      queue = waitQueue_;
    }
    platform::URLConnection::Handlers handlers;
    handlers.onResponse = [this](platform::URLConnection&, const platform::HTTPURLResponse& r) {
      didReceiveResponse(r);
    };
    handlers.onData = [this](platform::URLConnection&, const platform::Data& data) {
      didReceiveData(data);
    };
    handlers.onFinish = [this](platform::URLConnection&) { didFinishLoading(); };
    handlers.onFailure = [this](platform::URLConnection&, const Error& error) { didFail(error); };
    connection_ = platform::URLConnection::create(std::move(request), std::move(handlers), queue);
  }

  auto done = [this] { return finished_.load(); };
  if (onMain) {
    // The loop waits again if the run loop returns while the download is still under way.
    while (!done())
      platform::RunLoop::main().runUntil(done, 3600.0);
  } else {
    std::static_pointer_cast<WaitQueue>(queue)->runUntil(done);
  }

  // Only a cancel leaves a temporary file behind here.
  discardTemporaryFile();
  // Once waitQueue_ is swapped out, a late wake() goes to the main run loop instead of the closed
  // queue.
  std::shared_ptr<WaitQueue> waitQueue;
  std::shared_ptr<platform::URLConnection> connection;
  {
    std::lock_guard lock(mutex_);
    connection = connection_;
    waitQueue.swap(waitQueue_);
  }
  // Cancelled outside our lock: the connection holds its own while it calls us.
  if (connection)
    connection->cancel();
  if (waitQueue)
    waitQueue->close();
}

// The flag is set first so that data and finish callbacks still under way return early; the wake
// comes last so that the waiting thread sees it.
void LargeFileDownloader::cancel() {
  finished_.store(true);
  std::shared_ptr<platform::URLConnection> connection;
  {
    std::lock_guard lock(mutex_);
    connection = connection_;
  }
  if (connection)
    connection->cancel();
  wake();
}

// Without a wait queue the waiter can only be the main run loop, and an empty work item makes it
// turn once and test its condition.
void LargeFileDownloader::wake() {
  std::shared_ptr<WaitQueue> waitQueue;
  {
    std::lock_guard lock(mutex_);
    waitQueue = waitQueue_;
  }
  if (waitQueue)
    waitQueue->wake();
  else
    platform::RunLoop::main().post([] {});
}

platform::Value LargeFileDownloader::responseHTTPHeaders() const {
  std::lock_guard lock(mutex_);
  return response_ ? response_->headers.dictionary() : platform::Value();
}

std::int32_t LargeFileDownloader::responseStatusCode() const {
  std::lock_guard lock(mutex_);
  return response_ ? response_->statusCode : 0;
}

std::optional<platform::HTTPURLResponse> LargeFileDownloader::response() const {
  std::lock_guard lock(mutex_);
  return response_;
}

// The response is stored before the status is judged, so a delegate told of the failure can still
// read the code and headers. A 206 goes on to open the file; a 304 fails with 304 under
// kStatusCodeKey.
void LargeFileDownloader::didReceiveResponse(const platform::HTTPURLResponse& response) {
  {
    std::lock_guard lock(mutex_);
    response_ = response;
  }
  const int status = response.statusCode;
  if (status < 200 || status >= 300) {
    // The fixed text takes 73 characters and an int at most 11, so 96 bytes hold it with the
    // terminator.
    char domain[96];
    std::snprintf(domain, sizeof domain,
                  "LargeFileDownloader encountered response code other than 200 <= x < 300: %d",
                  status);
    platform::Value userInfo;
    userInfo.set(kStatusCodeKey, status);
    fail(Error(domain, -1, {}, std::move(userInfo)));
    return;
  }
  expectedContentLength_ = response.expectedContentLength();
  // An error here is not reported by itself: if the folder is missing, mkostemp() fails below and
  // reports it.
  std::error_code ec;
  fs::path target(fileName_);
  fs::create_directories(target.parent_path(), ec);
  // For /a/b.zip this gives /a/.b.zip.part-XXXXXX. Sharing the target's folder lets the final
  // rename replace the target in one step; mkostemp() overwrites the X's, so pattern then holds
  // the real name.
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".part-XXXXXX")).string();
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    fail(platform::fileError(errno, fileName_, true));
    return;
  }
  fd_ = fd;
  temporaryPath_ = pattern;
}

void LargeFileDownloader::didReceiveData(const platform::Data& data) {
  if (fd_ < 0 || finished_.load())
    return;
  if (!platform::writeAll(fd_, data.data(), data.size())) {
    fail(platform::fileError(errno, fileName_, true));
    return;
  }
  written_ += static_cast<std::int64_t>(data.size());
  // Progress needs a known length: 250 of 1000 bytes report 0.25. written_ above counts in either
  // case.
  if (expectedContentLength_ > 0) {
    downloadedBytes_ += static_cast<std::int64_t>(data.size());
    if (auto d = delegate())
      d->downloadProgressFor(
          *this, static_cast<float>(downloadedBytes_) / static_cast<float>(expectedContentLength_));
  }
}

void LargeFileDownloader::didFinishLoading() {
  if (finished_.load())
    return;
  if (fd_ < 0) {
    fail(platform::url_error::make(platform::url_error::kBadServerResponse,
                                   "The download ended without a response.",
                                   url_.absoluteString()));
    return;
  }
  // With an announced plain length, fewer bytes mean a cut transfer.
  auto r = response();
  bool encoded = r && r->headers.contains("Content-Encoding");
  // Encoded bodies are exempt because their byte count may differ from the announced length.
  // Otherwise 990 of 1000 bytes fail, while an unknown length of -1 passes.
  if (!encoded && expectedContentLength_ > 0 && written_ < expectedContentLength_) {
    fail(platform::url_error::make(platform::url_error::kNetworkConnectionLost,
                                   "The network connection was lost.", url_.absoluteString()));
    return;
  }
  // The data is flushed before the rename so that the target name does not get contents still
  // missing from disk. fd_ is reset even when close() fails, so the descriptor is not closed
  // twice.
  int syncResult = ::fsync(fd_);
  int closeResult = ::close(fd_);
  fd_ = -1;
  if (syncResult != 0 || closeResult != 0 ||
      std::rename(temporaryPath_.c_str(), fileName_.c_str()) != 0) {
    fail(platform::fileError(errno, fileName_, true));
    return;
  }
  temporaryPath_.clear();
  finished_.store(true);
  if (auto d = delegate())
    d->downloadingDidEnd(*this);
}

void LargeFileDownloader::didFail(const Error& error) {
  if (finished_.load())
    return;
  fail(error);
}

// finished_ is set first so that callbacks caused by the cancel are ignored; the delegate is told
// last, when the temporary file is already gone.
void LargeFileDownloader::fail(const Error& error) {
  finished_.store(true);
  std::shared_ptr<platform::URLConnection> connection;
  {
    std::lock_guard lock(mutex_);
    connection = connection_;
  }
  if (connection)
    connection->cancel();
  discardTemporaryFile();
  if (auto d = delegate())
    d->downloadingFor(*this, error);
}

// Can be called repeatedly, since each field is reset once it is released. After a successful
// rename both are already reset and nothing is removed.
void LargeFileDownloader::discardTemporaryFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}
