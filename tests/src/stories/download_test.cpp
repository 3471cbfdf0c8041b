/*
 * Runs the S3 download manager against the fixture's server and checks the files, the requests
 * sent and the calls a delegate receives. A DownloadRequest names the remote key and two local
 * paths; download() queues it and returns, and the delegate hears of start, size, progress and the
 * end while the main run loop runs. RecordingDelegate turns those calls into lines, so that a test
 * can wait for an end and compare the order. The requests of a test share one delegate, which is
 * why a line carries the remote name.
 */
#include "platform/foundation/file_manager.h"
#include "src/stories/download/download_manager.h"
#include "tests/src/stories/story_fixture.h"

namespace kv::test {
namespace {

// Every delegate call as a line; progress as "progress <fraction>".
class RecordingDelegate : public DownloadDelegate {
 public:
  void downloadDidStart(const std::shared_ptr<DownloadRequest>& r) override { add("start", r); }
  void downloadDidReceiveDownloadSize(const std::shared_ptr<DownloadRequest>& r) override {
    add("size", r);
  }
  // Fractions go into a list of their own. How many arrive depends on how the body is split up,
  // and among the events they would upset the exact comparisons.
  void downloadDidProgress(const std::shared_ptr<DownloadRequest>& r, float p) override {
    progress.push_back(p);
    lastProgressFrom = r->remoteFileName;
  }
  void downloadDidFinish(const std::shared_ptr<DownloadRequest>& r) override { add("finish", r); }
  void downloadDidFail(const std::shared_ptr<DownloadRequest>& r) override { add("fail", r); }
  void downloadDidCancel(const std::shared_ptr<DownloadRequest>& r) override { add("cancel", r); }

  // Looks through the whole history for an end under the request's remote name. A second request
  // with the same name would count as ended from the start, so the requests of one test need
  // different names.
  bool ended(const std::shared_ptr<DownloadRequest>& r) const {
    for (const auto& e : events)
      if (e == "finish " + r->remoteFileName || e == "fail " + r->remoteFileName ||
          e == "cancel " + r->remoteFileName)
        return true;
    return false;
  }

  std::vector<std::string> events;
  std::vector<float> progress;
  std::string lastProgressFrom;

 private:
  void add(const std::string& what, const std::shared_ptr<DownloadRequest>& r) {
    events.push_back(what + " " + r->remoteFileName);
  }
};

class DownloadTest : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    folder = audioFolder() / "dl";
    std::filesystem::create_directories(folder);
    manager = makeManager(kTestSecret);
  }

  // The secret is a parameter because some tests need a manager the server refuses
  // ("wrong-secret") or one that has no secret to sign with ("").
  std::shared_ptr<S3DownloadManager> makeManager(const std::string& secret) {
    auto m = std::make_shared<S3DownloadManager>(kTestBucket, kTestKeyId, secret);
    m->baseAddress = server.baseUrl();
    m->region = kTestRegion;
    return m;
  }

  // The local name is the key plus ".mp3", so "k.mp3" is stored as "k.mp3.mp3"; tests take the
  // path from the request and do not build it again. A key with a slash would name a subfolder,
  // and the first test sets flat paths of its own for that case.
  std::shared_ptr<DownloadRequest> request(const std::string& key) {
    auto r = std::make_shared<DownloadRequest>();
    r->remoteFileName = key;
    r->localFileName = (folder / (key + ".mp3")).string();
    r->temporaryDownloadFileName = r->localFileName + ".download";
    r->setDelegate(delegate);
    return r;
  }

  // A failed ASSERT leaves this helper but not the test that called it. The extra idle run lets
  // late callbacks in, so that events.back() really is the last one.
  void runUntilEnded(const std::shared_ptr<DownloadRequest>& r) {
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->ended(r); }, 20));
    platform::RunLoop::main().runUntilIdle();
  }

  // The bytes run 0, 131, 11, 142 and so on, and repeat after 251. As 512 and 16384 are not
  // multiples of 251, a lost, doubled or misplaced chunk of such a size changes the content.
  static std::shared_ptr<const std::string> body(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<char>((i * 131) % 251);
    return std::make_shared<const std::string>(std::move(bytes));
  }

  std::filesystem::path folder;
  std::shared_ptr<S3DownloadManager> manager;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(DownloadTest, StreamsTheBodyToTheFileWithProgress) {
  auto audio = body(200000);
  serveAudio("abc/story_en.mp3", audio);
  auto r = request("abc/story_en.mp3");
  r->localFileName = (folder / "story_en.mp3").string();
  r->temporaryDownloadFileName = r->localFileName + ".download";
  manager->download(r);
  EXPECT_TRUE(delegate->events.empty());  // the start comes on the main queue
  runUntilEnded(r);
  ASSERT_EQ(delegate->events.front(), "start abc/story_en.mp3");
  EXPECT_EQ(delegate->events.back(), "finish abc/story_en.mp3");
  EXPECT_EQ(r->httpStatus, 200);
  EXPECT_EQ(r->responseContentLength, audio->size());
  // Compared inside EXPECT_TRUE, so that a mismatch does not print 200000 bytes.
  EXPECT_TRUE(readAll(r->localFileName) == *audio);
  EXPECT_FALSE(std::filesystem::exists(r->temporaryDownloadFileName));
  ASSERT_FALSE(delegate->progress.empty());
  EXPECT_FLOAT_EQ(delegate->progress.back(), 1.0f);
  auto sent = server.requestsTo(objectPath("abc/story_en.mp3"));
  ASSERT_EQ(sent.size(), 1u);
  // The header may hold a signature made with the secret, but not the secret itself.
  EXPECT_EQ(sent[0].header("Authorization").find(kTestSecret), std::string::npos);
}

TEST_F(DownloadTest, RefusedAnswersFailAndLeaveNoFile) {
  auto audio = body(1000);
  serveAudio("k.mp3", audio);
  server.get(objectPath("missing.mp3"), Reply::text("<Error><Code>NoSuchKey</Code></Error>", 404));
  // A manager with the wrong secret is refused with 403, and a key the server does not have with
  // 404.
  struct Case {
    std::shared_ptr<S3DownloadManager> manager;
    std::string key;
    std::int64_t status;
  } cases[] = {{makeManager("wrong-secret"), "k.mp3", 403}, {manager, "missing.mp3", 404}};
  for (auto& c : cases) {
    auto r = request(c.key);
    c.manager->download(r);
    runUntilEnded(r);
    EXPECT_EQ(delegate->events.back(), "fail " + c.key);
    EXPECT_EQ(r->httpStatus, c.status);
    // For a refusal the status says enough and error stays unset, unlike with a missing secret or
    // a broken connection.
    EXPECT_FALSE(r->error);
    // The server's error text must not end up on disk as if it were audio.
    EXPECT_FALSE(std::filesystem::exists(r->localFileName));
    EXPECT_FALSE(std::filesystem::exists(r->temporaryDownloadFileName));
  }
}

TEST_F(DownloadTest, WithoutASecretNothingIsSent) {
  auto r = request("k.mp3");
  auto unconfigured = makeManager("");
  unconfigured->download(r);
  runUntilEnded(r);
  EXPECT_EQ(delegate->events.back(), "fail k.mp3");
  ASSERT_TRUE(r->error);
  EXPECT_EQ(r->error->domain, "com.kestravon.storyrunning");
  EXPECT_NE(r->error->localizedDescription().find("access key"), std::string::npos);
  // Not a single request on the whole server: the failure comes before anything is sent.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DownloadTest, OneAtATimeInQueueOrder) {
  auto audio = body(50000);
  // The delay keeps the first transfer open, so that a second one running beside it would show.
  serveAudio("first.mp3", audio, [](Reply& reply) { reply.delay(0.2); });
  serveAudio("second.mp3", audio);
  auto first = request("first.mp3");
  auto second = request("second.mp3");
  manager->download(first);
  manager->download(second);
  platform::RunLoop::main().runUntilIdle();
  // Both are announced at once although the second waits for the first.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start first.mp3", "start second.mp3"}));
  runUntilEnded(second);
  auto sent = server.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].path, objectPath("first.mp3"));
  EXPECT_EQ(sent[1].path, objectPath("second.mp3"));
  auto finishFirst =
      std::find(delegate->events.begin(), delegate->events.end(), "finish first.mp3");
  auto sizeSecond = std::find(delegate->events.begin(), delegate->events.end(), "size second.mp3");
  // The size line belongs to the second transfer's answer, so the first must have finished before
  // it appears.
  EXPECT_LT(finishFirst, sizeSecond);
}

TEST_F(DownloadTest, ChunkedBodyWithoutLengthIsTakenWhole) {
  auto audio = body(3000);
  serveAudio("chunked.mp3", audio, [](Reply& reply) { reply.inChunks(512); });
  auto r = request("chunked.mp3");
  manager->download(r);
  runUntilEnded(r);
  EXPECT_EQ(delegate->events.back(), "finish chunked.mp3");
  // Without a length from the server the total reads 0, and the progress calls that come report 0
  // because no fraction can be worked out.
  EXPECT_EQ(r->responseContentLength, 0u);
  EXPECT_TRUE(readAll(r->localFileName) == *audio);
  for (float p : delegate->progress)
    EXPECT_EQ(p, 0.0f);
}

TEST_F(DownloadTest, BrokenAndEndlessBodiesFailWithoutAFile) {
  auto audio = body(40000);
  // The connection breaks partway through the body, so part of the data may already be on disk
  // when the failure comes.
  serveAudio("drop.mp3", audio, [](Reply& reply) { reply.dropConnection(Reply::Drop::MidBody); });
  auto dropped = request("drop.mp3");
  manager->download(dropped);
  runUntilEnded(dropped);
  EXPECT_EQ(delegate->events.back(), "fail drop.mp3");
  ASSERT_TRUE(dropped->error);
  EXPECT_FALSE(std::filesystem::exists(dropped->localFileName));
  EXPECT_FALSE(std::filesystem::exists(dropped->temporaryDownloadFileName));

  // Sent in chunks, the body has no announced length, so the limit has to be applied to the data
  // as it arrives. Three chunks make 24576 bytes and stay under 30000; the fourth makes 32768 and
  // passes it.
  server.get(objectPath("endless.mp3"), Reply::bytes(std::string(100000, 'x')).inChunks(8192));
  auto endless = request("endless.mp3");
  endless->maximumFileSize = 30000;
  manager->download(endless);
  runUntilEnded(endless);
  EXPECT_EQ(delegate->events.back(), "fail endless.mp3");
  ASSERT_TRUE(endless->error);
  EXPECT_EQ(endless->error->code, 5);
  // The condition stays false, so the loop runs for the full 0.3 seconds. A late second end would
  // show up as the last event.
  platform::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(delegate->events.back(), "fail endless.mp3");
}

TEST_F(DownloadTest, ATimeoutAfterDataStartsOverWithoutCancelling) {
  auto audio = body(40000);
  // Counts the requests, so that the first try gets the stalling reply and the next one a plain
  // reply.
  int calls = 0;
  serveAudio("stall.mp3", audio, [&calls](Reply& reply) {
    if (calls++ == 0)
      reply.inChunks(16384, 1.5);  // stalls after the first chunk
  });
  auto r = request("stall.mp3");
  // Shorter than the pause of 1.5 seconds between chunks, so the first try times out with 16384 of
  // the 40000 bytes sent.
  r->timeoutSeconds = 1;
  manager->download(r);
  runUntilEnded(r);
  // The byte count went back to zero: the transfer started over and still finished.
  EXPECT_EQ(delegate->events.back(), "finish stall.mp3");
  EXPECT_TRUE(readAll(r->localFileName) == *audio);
  // The count must be 40000, not 56384: what the first try read is not added in.
  EXPECT_EQ(r->lastTotalBytesRead, audio->size());
  EXPECT_EQ(server.requestsTo(objectPath("stall.mp3")).size(), 2u);
}

TEST_F(DownloadTest, ATimeoutBeforeDataIsRetried) {
  auto audio = body(1000);
  int calls = 0;
  serveAudio("slow.mp3", audio, [&calls](Reply& reply) {
    if (calls++ == 0)
      reply.delay(1.5);
  });
  auto r = request("slow.mp3");
  // The first answer is held back 1.5 seconds, so this runs out before any data has come, unlike
  // in the test above.
  r->timeoutSeconds = 1;
  manager->download(r);
  runUntilEnded(r);
  EXPECT_EQ(delegate->events.back(), "finish slow.mp3");
  EXPECT_EQ(server.requestsTo(objectPath("slow.mp3")).size(), 2u);
}

TEST_F(DownloadTest, CancelStopsQuietlyAndNothingAfterTheEnd) {
  auto audio = body(1000);
  serveAudio("slow.mp3", audio, [](Reply& reply) { reply.delay(0.3); });
  serveAudio("queued.mp3", audio);
  auto running = request("slow.mp3");
  auto queued = request("queued.mp3");
  manager->download(running);
  manager->download(queued);
  platform::RunLoop::main().runUntilIdle();
  // Makes sure the first request has reached the server, so that a transfer in progress is
  // cancelled and not one still to be sent.
  ASSERT_TRUE(server.waitForRequests(1));
  // The waiting one first: once the running one ends, the queue may start the next at once.
  queued->cancelDownload();
  running->cancelDownload();
  // No loop has run since the call, so cancelDownload() tells the delegate directly.
  EXPECT_EQ(delegate->events.back(), "cancel slow.mp3");
  // Neither transfer reports anything more, and the queued one never goes out.
  const auto events = delegate->events;
  // Twice the reply's delay of 0.3 seconds, so a late answer would have arrived by the end.
  platform::RunLoop::main().runUntil([] { return false; }, 0.6);
  EXPECT_EQ(delegate->events, events);
  EXPECT_EQ(server.requestsTo(objectPath("queued.mp3")).size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(running->localFileName));

  auto done = request("done.mp3");
  serveAudio("done.mp3", audio);
  manager->download(done);
  runUntilEnded(done);
  const size_t count = delegate->events.size();
  // Cancelling a request that has already finished must add no further line.
  done->cancelDownload();
  EXPECT_EQ(delegate->events.size(), count);
}

TEST_F(DownloadTest, LocalPathsStayInTheDownloadFolder) {
  manager->downloadFolder = folder.string();
  // A plain subfolder in the key is kept under the download folder.
  EXPECT_EQ(manager->localPathFor("a/b.mp3"), (folder / "a/b.mp3").string());
  // A key that climbs out with ".." or starts at the root is cut down to its last part, which is
  // then placed directly in the download folder.
  EXPECT_EQ(manager->localPathFor("../../etc/passwd"), (folder / "passwd").string());
  EXPECT_EQ(manager->localPathFor("/etc/passwd"), (folder / "passwd").string());
}

}  // namespace
}  // namespace kv::test
