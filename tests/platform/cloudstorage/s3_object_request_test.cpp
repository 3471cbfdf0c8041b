#include "platform/cloudstorage/s3_object_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using kv::test::Reply;
using kv::test::ServerDouble;
namespace fs = std::filesystem;

const S3Credentials kKeys{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};

struct Recorder : S3RequestDelegate, S3ProgressDelegate {
  std::vector<std::string> events;
  std::vector<std::uint64_t> progress;
  bool mainThreadOnly = true;
  void requestDidReceiveResponseHeaders(S3ObjectRequest&) override { note("headers"); }
  void requestFinished(S3ObjectRequest&) override { note("finished"); }
  void requestFailed(S3ObjectRequest&) override { note("failed"); }
  void requestDidReceiveBytes(S3ObjectRequest&, std::uint64_t total) override {
    mainThreadOnly = mainThreadOnly && isMainThread();
    progress.push_back(total);
  }
  void note(const char* what) {
    mainThreadOnly = mainThreadOnly && isMainThread();
    events.push_back(what);
  }
  bool ended() const {
    return !events.empty() && (events.back() == "finished" || events.back() == "failed");
  }
};

std::string body(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>('a' + i % 23);
  return text;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class S3ObjectRequestTest : public ::testing::Test {
 protected:
  std::shared_ptr<S3ObjectRequest> makeRequest(const std::string& key = "story/audio 1.mp3") {
    S3Configuration config;
    config.baseAddress = server.baseUrl();
    config.credentials = kKeys;
    auto request = S3ObjectRequest::requestWithBucket("bucket", key, config);
    request->setDelegate(recorder);
    request->setDownloadProgressDelegate(recorder);
    request->setDownloadDestinationPath((dir / "final.mp3").string());
    request->setTemporaryFileDownloadPath((dir / "tmp" / "final.part").string());
    request->setUserInfo(Value::dictionary({{"downloadRequest", Value("story")}}));
    return request;
  }
  // Runs the request on a worker while the main loop delivers its callbacks.
  void run(const std::shared_ptr<S3ObjectRequest>& request) {
    std::thread worker([request] { request->startSynchronous(); });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return recorder->ended(); }, 30));
    worker.join();
    RunLoop::main().runUntilIdle();
  }
  bool leftNothing() const {
    return !fs::exists(dir / "final.mp3") && !fs::exists(dir / "tmp" / "final.part");
  }

  ServerDouble server;
  kv::test::TempDir dir;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(S3ObjectRequestTest, DownloadsASignedObjectWithProgress) {
  const std::string content = body(3 << 20);
  server.get("/bucket/story/audio 1.mp3", Reply::bytes(content));
  auto request = makeRequest();
  run(request);

  ASSERT_EQ(recorder->events, (std::vector<std::string>{"headers", "finished"}));
  EXPECT_TRUE(recorder->mainThreadOnly);
  EXPECT_EQ(request->responseStatusCode(), 200);
  EXPECT_FALSE(request->error());
  EXPECT_EQ(request->contentLength(), content.size());
  EXPECT_EQ(request->totalBytesRead(), content.size());
  EXPECT_EQ(request->userInfo()["downloadRequest"].asString(), "story");
  EXPECT_EQ(readFile(dir / "final.mp3"), content);
  EXPECT_FALSE(fs::exists(dir / "tmp" / "final.part"));
  ASSERT_FALSE(recorder->progress.empty());
  EXPECT_TRUE(std::is_sorted(recorder->progress.begin(), recorder->progress.end()));
  EXPECT_EQ(recorder->progress.back(), content.size());

  auto sent = server.lastRequest();
  EXPECT_EQ(sent.target, "/bucket/story/audio%201.mp3");
  EXPECT_EQ(sent.header("x-amz-content-sha256"), kS3EmptyPayloadHash);
  // The server's own check of the signature over what arrived.
  S3SigningInput input;
  input.path = "/bucket/story/audio 1.mp3";
  input.payloadHash = sent.header("x-amz-content-sha256");
  input.amzDate = sent.header("x-amz-date");
  input.headers = {{"host", sent.header("Host")},
                   {"x-amz-content-sha256", input.payloadHash},
                   {"x-amz-date", input.amzDate}};
  EXPECT_EQ(sent.header("Authorization"), s3AuthorizationHeader(input, kKeys));
  EXPECT_EQ(sent.header("Authorization").find(kKeys.secretAccessKey), std::string::npos);
}

TEST_F(S3ObjectRequestTest, OnlyACompleteOkBodyReachesTheDestination) {
  struct Case {
    const char* what;
    std::vector<Reply> replies;
    int retries;
    double timeout;
    std::vector<std::string> events;
    int status;
    std::optional<std::int64_t> errorCode;
    size_t requests;
  };
  const std::string content = body(200000);
  const Case cases[] = {
      {"refused signature",
       {Reply::text("<Error>SignatureDoesNotMatch</Error>", 403)},
       0,
       20,
       {"headers", "finished"},
       403,
       std::nullopt,
       1},
      // The full length is announced, half the body comes: a short body fails.
      {"drop mid-body",
       {Reply::bytes(content).dropConnection(Reply::Drop::MidBody)},
       6,
       20,
       {"headers", "failed"},
       200,
       url_error::kNetworkConnectionLost,
       1},
      {"stall, then a retry",
       {Reply::bytes(content).delay(2.5), Reply::bytes(content)},
       1,
       0.4,
       {"headers", "finished"},
       200,
       std::nullopt,
       2},
      {"stall beyond the retries",
       {Reply::bytes(content).delay(2.5)},
       0,
       0.4,
       {"failed"},
       0,
       url_error::kTimedOut,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.clearRoutes();
    server.clearRequests();
    server.onSequence("GET", "/bucket/k", c.replies);
    recorder = std::make_shared<Recorder>();
    auto request = makeRequest("k");
    request->setNumberOfTimesToRetryOnTimeout(c.retries);
    request->setTimeOutSeconds(c.timeout);
    run(request);
    EXPECT_EQ(recorder->events, c.events);
    EXPECT_EQ(request->responseStatusCode(), c.status);
    if (c.errorCode) {
      ASSERT_TRUE(request->error());
      EXPECT_EQ(request->error()->code, *c.errorCode);
    } else {
      EXPECT_FALSE(request->error());
    }
    EXPECT_EQ(server.requestCount(), c.requests);
    if (c.events.back() == "finished" && c.status == 200) {
      EXPECT_EQ(readFile(dir / "final.mp3"), content);
      fs::remove(dir / "final.mp3");
    }
    EXPECT_TRUE(leftNothing());
  }
}

TEST_F(S3ObjectRequestTest, CancelFailsAndClearingCancelsSilently) {
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "clear and cancel" : "cancel");
    server.clearRequests();
    server.get("/bucket/slow", Reply::bytes(body(1000)).delay(2.5));
    recorder = std::make_shared<Recorder>();
    auto request = makeRequest("slow");
    std::thread worker([request] { request->startSynchronous(); });
    ASSERT_TRUE(server.waitForRequests(1, 10));
    clear ? request->clearDelegatesAndCancel() : request->cancel();
    worker.join();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->events,
              clear ? std::vector<std::string>{} : std::vector<std::string>{"failed"});
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code, url_error::kCancelled);
    EXPECT_TRUE(leftNothing());
  }
}

TEST_F(S3ObjectRequestTest, CancelledBeforeStartDoesNothing) {
  auto request = makeRequest("k");
  request->cancel();
  request->startSynchronous();
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(S3ObjectRequestTest, TheSignatureNeverFollowsARedirectToAnotherHost) {
  ServerDouble elsewhere;
  elsewhere.get("/bucket/k", Reply::bytes(body(100)));
  server.get("/bucket/k", Reply::redirect(elsewhere.url("/bucket/k")));
  auto request = makeRequest("k");
  run(request);
  EXPECT_EQ(recorder->events, std::vector<std::string>{"failed"});
  for (const auto& sent : elsewhere.requests())
    EXPECT_FALSE(sent.hasHeader("Authorization"));
  EXPECT_TRUE(leftNothing());
}

}  // namespace
}  // namespace platform
