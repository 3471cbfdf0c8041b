/*
 * Runs LargeFileDownloader against a server double and judges a download by three things: the
 * order of the delegate calls, the bytes at the target path, and what else is left in the
 * temporary folder. A test registers a reply, starts the blocking download with a Recorder as
 * delegate, and reads the Recorder after the download has returned. The failure cases place an old
 * file at the target first, because a failed download must leave that file as it was and drop
 * whatever it had received so far.
 */
#include "src/framework/resources/large_file_downloader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/url.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kv::test::Reply;

// Delegate that notes what it is told. The mutex guards the two vectors while a download runs on a
// worker thread; the tests read the fields without it, once startDownloading() has returned.
struct Recorder : LargeFileDownloaderDelegate {
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<float> progress;
  std::optional<platform::Error> error;
  // Must be filled before the download starts, since it is read when the request is handed over.
  std::string extraHeader;

  void add(std::string e) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
  }
  void largeFileDownloader(LargeFileDownloader&, platform::URLRequest& request) override {
    // The request comes in by reference, so a header set here goes out with the download; the
    // known-length test reads it back from the server.
    if (!extraHeader.empty())
      request.setValue(extraHeader, "X-Signature");
    add("willUseRequest");
  }
  void downloadingWillStart(LargeFileDownloader&) override { add("willStart"); }
  void downloadProgressFor(LargeFileDownloader&, float p) override {
    std::lock_guard lock(mutex);
    progress.push_back(p);
  }
  void downloadingDidEnd(LargeFileDownloader&) override { add("didEnd"); }
  void downloadingFor(LargeFileDownloader&, const platform::Error& e) override {
    // Stored before "failed" is added, so a log that shows "failed" has its error in place.
    error = e;
    add("failed");
  }
};

std::string body(size_t size) {
  std::string text(size, '\0');
  // The i / 1000 term breaks the 26-byte cycle of i * 7. Index 1000 gives (7000 + 1) % 26 = 7, an
  // 'h', where the plain cycle would give 'g'. Losing or repeating a 64 KiB chunk moves the later
  // letters by 21 or 22 places, so the comparison with the file notices it.
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
  return text;
}

std::string readAll(const fs::path& path) {
  // A missing file reads as an empty string, which differs from the non-empty contents the tests
  // expect.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LargeFileDownloaderTest : public testing::Test {
 protected:
  // Runs the download on a worker thread, as its users do.
  std::shared_ptr<LargeFileDownloader> download(const std::string& path,
                                                const fs::path& target,
                                                std::shared_ptr<Recorder> recorder) {
    auto downloader = std::make_shared<LargeFileDownloader>(
        *platform::URL::parse(server_.url(path)), target.string());
    // Has to come before the worker starts, or the first callbacks would have no receiver.
    downloader->setDelegate(recorder);
    std::thread worker([&] { downloader->startDownloading(); });
    // startDownloading() returns only when the download is over, so after this join the recorder
    // is complete and no other thread is writing to it.
    worker.join();
    return downloader;
  }
  // Nothing but the target itself may be left in the folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    // Looks at one level only and lists folders as well as files. The iteration order is
    // unspecified, hence the sort before comparing.
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  kv::test::ServerDouble server_;
  kv::test::TempDir dir_;
};

TEST_F(LargeFileDownloaderTest, ChunkedBodyStreamsIntoTheFileWithoutProgress) {
  // 48 full chunks of 64 KiB and a last one of 17 bytes, so a short final chunk is covered too.
  const std::string data = body(3 * 1024 * 1024 + 17);
  server_.get("/big", Reply::bytes(data).inChunks(64 * 1024));
  auto recorder = std::make_shared<Recorder>();
  // The folder "sub" does not exist yet; the downloader has to create it.
  auto downloader = download("/big", dir_ / "sub" / "big.bin", recorder);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"willStart", "willUseRequest", "didEnd"}));
  // A chunked answer announces no total length, so there is nothing to work out a fraction from.
  EXPECT_TRUE(recorder->progress.empty());
  EXPECT_EQ(readAll(dir_ / "sub" / "big.bin"), data);
  EXPECT_EQ(downloader->responseStatusCode(), 200);
  EXPECT_EQ(std::vector<std::string>{"sub"}, leftovers());
  EXPECT_EQ(fs::directory_iterator(dir_ / "sub")->path().filename(), "big.bin");
}

TEST_F(LargeFileDownloaderTest, KnownLengthReportsProgressAndReplacesTheOldFile) {
  const std::string data = body(2 * 1024 * 1024);
  server_.get("/file", Reply::bytes(data));
  // The temporary stream is closed at the end of this statement, so the old file is complete on
  // disk before the download begins.
  std::ofstream(dir_ / "file.bin") << "old contents that are longer than nothing";
  auto recorder = std::make_shared<Recorder>();
  recorder->extraHeader = "signed";
  auto downloader = download("/file", dir_ / "file.bin", recorder);
  ASSERT_FALSE(recorder->progress.empty());
  EXPECT_FLOAT_EQ(recorder->progress.back(), 1.0f);
  // Equal neighbours pass; a value that falls back does not.
  EXPECT_TRUE(std::is_sorted(recorder->progress.begin(), recorder->progress.end()));
  EXPECT_EQ(downloader->expectedContentLength(), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(readAll(dir_ / "file.bin"), data);
  EXPECT_EQ(server_.lastRequest().header("X-Signature"), "signed");
  EXPECT_EQ(leftovers(), std::vector<std::string>{"file.bin"});
}

TEST_F(LargeFileDownloaderTest, StatusOutside2xxFailsWithoutTouchingTheTarget) {
  // 300 is the first status above the accepted range; the test after this one covers the inside
  // edge.
  for (int status : {404, 500, 300}) {
    server_.get("/status", Reply::text("error page", status));
    std::ofstream(dir_ / "keep.bin") << "keep";
    auto recorder = std::make_shared<Recorder>();
    auto downloader = download("/status", dir_ / "keep.bin", recorder);
    // Stops the test here when no error came, because the next lines dereference it.
    ASSERT_TRUE(recorder->error) << status;
    EXPECT_EQ(recorder->error->code, -1);
    EXPECT_EQ(recorder->error->domain,
              "LargeFileDownloader encountered response code other than 200 <= x < 300: " +
                  std::to_string(status));
    EXPECT_EQ(recorder->error->userInfo["statusCode"].integerValue(), status);
    EXPECT_EQ(recorder->events.back(), "failed");
    EXPECT_EQ(readAll(dir_ / "keep.bin"), "keep");
    EXPECT_EQ(downloader->responseStatusCode(), status);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"keep.bin"});
  }
}

TEST_F(LargeFileDownloaderTest, EdgesOf2xxAreAccepted) {
  // 204 has no body, yet the target file must still be created. 299 is the last status that counts
  // as success.
  for (int status : {204, 299}) {
    server_.get("/ok", Reply::withStatus(status));
    auto recorder = std::make_shared<Recorder>();
    download("/ok", dir_ / ("s" + std::to_string(status)), recorder);
    EXPECT_EQ(recorder->events.back(), "didEnd") << status;
    EXPECT_TRUE(fs::exists(dir_ / ("s" + std::to_string(status))));
  }
}

TEST_F(LargeFileDownloaderTest, DroppedConnectionFailsAndLeavesNoPartialFile) {
  // The connection breaks once with part of the body delivered and once with the headers alone.
  // Both must end as failures, although the status was a good one.
  for (auto drop : {Reply::Drop::MidBody, Reply::Drop::AfterHeaders}) {
    server_.get("/cut", Reply::bytes(body(512 * 1024)).dropConnection(drop));
    std::ofstream(dir_ / "cut.bin") << "previous";
    auto recorder = std::make_shared<Recorder>();
    download("/cut", dir_ / "cut.bin", recorder);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->events.back(), "failed");
    // The old contents survive only if the received bytes are kept away from the target until the
    // transfer is complete.
    EXPECT_EQ(readAll(dir_ / "cut.bin"), "previous");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"cut.bin"});
  }
}

// A file-size limit stops the writes part-way through a chunk, as a full disk would.
TEST_F(LargeFileDownloaderTest, WriteThatStopsPartWayFailsAndKeepsTheOldFile) {
  server_.get("/full", Reply::bytes(body(512 * 1024)).inChunks(48 * 1024));
  std::ofstream(dir_ / "full.bin") << "previous";
  auto recorder = std::make_shared<Recorder>();
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the downloader can report.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Two chunks of 48 KiB make 96 KiB and fit; of the third, only 4 KiB do. Only the soft limit is
  // lowered, so it can be raised again afterwards.
  limited.rlim_cur = 100 * 1024;  // not a multiple of the chunk size
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  download("/full", dir_ / "full.bin", recorder);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler belong to the whole process, so both are put back before the checks and
  // before any other test writes files.
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->domain, platform::kCocoaErrorDomain);
  EXPECT_EQ(recorder->events.back(), "failed");
  // The write error and the end of the transfer must not be reported as two failures.
  EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "failed"), 1);
  EXPECT_EQ(readAll(dir_ / "full.bin"), "previous");
  EXPECT_EQ(leftovers(), std::vector<std::string>{"full.bin"});
}

TEST_F(LargeFileDownloaderTest, TargetThatCannotBeCreatedIsAFailure) {
  // A regular file stands where the target's parent folder would have to be, so the folder cannot
  // be created.
  std::ofstream(dir_ / "plain") << "a file, not a folder";
  server_.get("/x", Reply::bytes(body(1000)));
  auto recorder = std::make_shared<Recorder>();
  download("/x", dir_ / "plain" / "x.bin", recorder);
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->domain, platform::kCocoaErrorDomain);
  EXPECT_EQ(recorder->events.back(), "failed");
}

TEST_F(LargeFileDownloaderTest, CancelFromAnotherThreadEndsTheWait) {
  // 400 separate chunks keep the body arriving while the test cancels.
  server_.get("/slow", Reply::bytes(body(400 * 1024)).inChunks(1024, 0.01));
  auto recorder = std::make_shared<Recorder>();
  auto downloader = std::make_shared<LargeFileDownloader>(
      *platform::URL::parse(server_.url("/slow")), (dir_ / "slow.bin").string());
  downloader->setDelegate(recorder);
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    downloader->startDownloading();
    returned = true;
  });
  // Once the server has seen the request, both opening callbacks have happened, which makes the
  // expected event list certain.
  ASSERT_TRUE(server_.waitForRequests(1));
  downloader->cancel();
  // If cancel() did not end the wait inside startDownloading(), this join would hang.
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_TRUE(downloader->isFinished());
  // A cancelled download reports neither "didEnd" nor "failed".
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"willStart", "willUseRequest"}));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(LargeFileDownloaderTest, RunsTheMainRunLoopWhenCalledOnTheMainThread) {
  const std::string data = body(300 * 1024);
  server_.get("/main", Reply::bytes(data).inChunks(32 * 1024));
  auto recorder = std::make_shared<Recorder>();
  LargeFileDownloader downloader(*platform::URL::parse(server_.url("/main")),
                                 (dir_ / "main.bin").string());
  downloader.setDelegate(recorder);
  // Called directly on the test's own thread, with no worker. The call has to keep the run loop
  // turning while it waits, or nothing served by that loop could get through.
  downloader.startDownloading();
  EXPECT_EQ(recorder->events.back(), "didEnd");
  EXPECT_EQ(readAll(dir_ / "main.bin"), data);
  EXPECT_FALSE(downloader.responseHTTPHeaders().isNull());
}

}  // namespace
