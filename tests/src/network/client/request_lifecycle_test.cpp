/*
 * Sends requests through an engine to a local HTTP double and checks how each one ends: answered
 * exactly once, silenced by a cancel, or failed because its engine or signing secret is gone.
 * Callbacks fill an Outcome, which waitFor awaits by running the main loop. Tests that count
 * callbacks or requests then call barrier(), which sends one more request, so a late duplicate has
 * time to show up first. That request also appears in the server's record, and the counts taken
 * afterwards allow for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/client/requests/vx_server_request_sessions.h"
#include "tests/src/network/client/client_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

// Status 0 means that no HTTP answer came. The description is compared separately, so the match
// does not depend on what the error's equality operator covers. A null response or a missing error
// gives false.
bool isEngineGone(const std::shared_ptr<VXNErrorResponse>& response) {
  const auto expected = VXServerOperation::engineGoneError();
  return response && response->httpStatusCode == 0 && response->error &&
         *response->error == expected &&
         response->error->localizedDescription() == expected.localizedDescription();
}

// Waits in real time, without running the main loop, until the engine has no request
// left: the last one has then handed its callback task to the main queue.
bool waitUntilAnswered(VXNetworkEngine& engine) {
  // A steady clock keeps the limit right even if the wall clock is set while the test waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (engine.operationCount() == 0)
      return true;
    // Sleeping instead of running the main loop leaves the callback pending there, which is the
    // moment the cancel test below needs.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(ClientTest, AccessTokenIsOneEscapedQueryValue) {
  auto user = emailUser(true);
  // Each special character here would change the query if sent raw: '+' can be read as a space,
  // '&' starts another item, '=' splits name from value and '#' starts the fragment. Unescaped,
  // admin=1 would arrive as an item of its own.
  user.kestravonAccessToken = "a+b&admin=1#frag ü";
  engine->setUser(user);
  server.get(at("/q"), Reply::json("{}"));
  // The checks below pick requests by order of arrival, so the one without a query has to be sent
  // first.
  auto plain = send(std::make_shared<TestRequest>("/q"));
  auto withQuery = send(std::make_shared<TestRequest>("/q?page=2"));
  ASSERT_TRUE(waitFor({plain, withQuery}));
  const auto requests = server.requestsTo(at("/q"));
  ASSERT_EQ(2u, requests.size());
  // The space becomes %20 rather than '+', and ü becomes its two UTF-8 bytes, C3 and BC.
  EXPECT_EQ(at("/q?access_token=a%2Bb%26admin%3D1%23frag%20%C3%BC"), requests[0].target);
  using Items = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ((Items{{"access_token", "a+b&admin=1#frag ü"}}), requests[0].queryItems());
  // An existing query stays in front and the token is joined to it as a second item.
  EXPECT_EQ((Items{{"page", "2"}, {"access_token", "a+b&admin=1#frag ü"}}),
            requests[1].queryItems());
}

TEST_F(ClientTest, NoSigningSecretSendsNothing) {
  for (const std::optional<std::string>& secret : {std::optional<std::string>(), {""}}) {
    server.clearRequests();
    engine->setAppSecret(secret);
    server.get(at("/x"), Reply::json("{}"));
    // With the queue held, both requests are in it before the first one fails, so the second is
    // surely a waiting one.
    engine->suspendNetworkRequests();
    auto first = send(std::make_shared<TestRequest>("/x"));
    auto waiting = send(std::make_shared<TestRequest>("/x"));
    engine->resumeNetworkRequests();
    ASSERT_TRUE(waitFor({first, waiting}));
    for (const auto& outcome : {first, waiting}) {
      ASSERT_EQ(1, outcome->errors);
      EXPECT_EQ(0, outcome->error->httpStatusCode);
      ASSERT_TRUE(outcome->error->error);
      EXPECT_EQ(VXNetworkErrorDomain, outcome->error->error->domain);
      EXPECT_NE(std::string::npos,
                outcome->error->error->localizedDescription().find("signing secret"));
    }
    // The count starts from zero in each round, so this shows that the failure is found before
    // anything is sent.
    EXPECT_EQ(0u, server.requestCount());
  }
}

TEST_F(ClientTest, RequestsOfAGoneEngineAreAnswered) {
  server.get(at("/x"), Reply::json("{}"));
  auto expectEngineGone = [](const std::shared_ptr<Outcome>& outcome) {
    // A failed ASSERT leaves only this lambda, not the test that calls it.
    ASSERT_EQ(1, outcome->errors);
    EXPECT_EQ(0, outcome->successes);
    EXPECT_TRUE(isEngineGone(outcome->error));
  };

  // Waiting on the queue of an engine that is released.
  auto gone = std::make_shared<VXNetworkEngine>();
  // Domain and secret are those of a working engine, so the missing engine is the only reason left
  // for the requests to fail.
  gone->setServerDomain(engine->serverDomain());
  gone->setAppSecret(std::string(kTestSecret));
  // Without the suspension the request could start, and reach the server, before the engine is
  // released.
  gone->suspendNetworkRequests();
  auto waiting = std::make_shared<Outcome>();
  auto request = std::make_shared<TestRequest>("/x");
  // The block holds the outcome by value, so the outcome lives as long as the callback can still
  // run.
  request->setErrorBlock([waiting](const std::shared_ptr<VXNErrorResponse>& r) {
    waiting->error = r;
    ++waiting->errors;
  });
  gone->addOperation(request);
  // This drops the test's only reference while the request is still queued; the local variable
  // keeps the request itself alive.
  gone.reset();
  ASSERT_TRUE(waitFor({waiting}));
  expectEngineGone(waiting);

  // Started after its engine was released.
  auto late = std::make_shared<Outcome>();
  auto orphan = std::make_shared<TestRequest>("/x");
  orphan->setErrorBlock([late](const std::shared_ptr<VXNErrorResponse>& r) {
    late->error = r;
    ++late->errors;
  });
  {
    // The engine is set by hand and the request is never queued, so the engine dies at the end of
    // this block and start() finds none.
    auto shortLived = std::make_shared<VXNetworkEngine>();
    orphan->setEngine(shortLived);
  }
  orphan->start();
  ASSERT_TRUE(waitFor({late}));
  expectEngineGone(late);

  // Gives a second callback for either request the time to arrive before the totals are read.
  barrier();
  EXPECT_EQ(1, waiting->total());
  EXPECT_EQ(1, late->total());
  EXPECT_EQ(1u, server.requestCount());  // the barrier
}

TEST_F(ClientTest, SyncWhoseEngineIsGoneEndsWithItsErrorCallback) {
  // Since the first page says that more items are available, the sync wants a second page. The
  // engine disappears between the two: page one is counted, the next page cannot be requested, and
  // the sync ends with one error and no finish call.
  server.post(at("/runsessions/v3/sync"),
              Reply::json(R"({"moreItemsAvailable":true,"syncedUntil":1400000000000})"));
  auto local = std::make_shared<VXNetworkEngine>();
  local->setServerDomain(engine->serverDomain());
  local->setAppSecret(std::string(kTestSecret));
  local->setUser(emailUser(true));
  std::atomic<int> pages{0}, finished{0}, errors{0};
  std::shared_ptr<VXNErrorResponse> error;
  local->syncSessionsWithLastUpdatedTimestamp(
      0, 0, nullptr, 10,
      [&](const std::shared_ptr<VXNSyncV3SessionSuccessResponse>&) {
        ++pages;
        // The reference is dropped from inside a callback of the engine's own sync, so the release
        // happens while that sync is still under way.
        local.reset();  // gone before the next page is asked for
      },
      [&] { ++finished; },
      [&](const std::shared_ptr<VXNErrorResponse>& e) {
        error = e;
        ++errors;
      },
      nullptr);
  // Only the error ends this wait; a sync that stopped silently or reported a finish would run
  // into the limit and fail here.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return errors > 0; }, 60.0));
  barrier();
  EXPECT_EQ(1, pages.load());
  EXPECT_EQ(0, finished.load());
  EXPECT_EQ(1, errors.load());
  EXPECT_TRUE(isEngineGone(error));
}

// An answer already on its way to the callback queue is silenced by a cancel.
TEST_F(ClientTest, CancelAfterTheAnswerStillSilencesTheRequest) {
  // A 200 would call the success block, a 500 the error block, and a 402 the error block and the
  // authentication block. The last two cases repeat the first two with a cancel by kind.
  struct Case {
    int status;
    bool byKind;
  } cases[] = {{200, false}, {500, false}, {402, false}, {200, true}, {500, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.byKind ? " by kind" : ""));
    std::atomic<int> authFailures{0};
    // Set anew in each round because the counter it refers to lives only for that round.
    engine->setUserAuthenticationFailedBlock([&] { ++authFailures; });
    server.get(at("/answer"), Reply::json("{}", c.status));
    auto outcome = send(std::make_shared<TestRequest>("/answer"));
    // The order matters: running the main loop before the cancel would deliver the callback, and
    // there would be nothing left to silence.
    ASSERT_TRUE(waitUntilAnswered(*engine));
    if (c.byKind)
      engine->cancelAllRequestsOfKind<TestRequest>();
    else
      engine->cancelAllRequests();
    // Runs the callback tasks that were queued before the cancel; one that ignored the cancel
    // would be counted here.
    platform::RunLoop::main().runUntilIdle();
    barrier();
    EXPECT_EQ(0, outcome->total());
    EXPECT_EQ(0, authFailures.load());
  }
}

// How long the server holds the answer of a HeldRequest back (cut short when the
// server stops), and the request's own time-outs: far past any wait in the tests.
constexpr double kHold = 3600.0;
// A generous limit for what ends within moments once its cause happened.
constexpr double kPrompt = 60.0;

// A request whose send nothing but a cancel ends early.
class HeldRequest : public TestRequest {
 public:
  HeldRequest() : TestRequest("/held") {}
  std::optional<platform::URLRequest> getURLRequestWithString(const std::string& url) override {
    auto request = TestRequest::getURLRequestWithString(url);
    // Building the request can fail, and an empty result is passed on unchanged.
    if (request) {
      // Both limits are raised, so a time-out can't be what ends the send and be mistaken for the
      // effect of the cancel.
      request->timeoutInterval = kHold;
      request->totalTimeoutInterval = kHold;
    }
    return request;
  }
};

// A cancel ends the send that waits for its answer: the request finishes at once,
// without a callback and without another try, and the next request runs.
TEST_F(ClientTest, CancelEndsASendWaitingForItsAnswer) {
  server.get(at("/held"), Reply::json("{}").delay(kHold));
  server.get(at("/next"), Reply::json("{}"));
  for (const bool byKind : {true, false}) {
    SCOPED_TRACE(byKind ? "cancelled by kind" : "all cancelled");
    // The wait for one request below counts from here, so the record of the previous round has to
    // go first.
    server.clearRequests();
    auto held = std::make_shared<HeldRequest>();
    auto heldOutcome = send(held);
    // Queued behind the held request; a cancel by kind leaves it queued.
    std::shared_ptr<Outcome> next;
    // Cancelling everything would take this request along, so in that round it is sent after the
    // cancel instead.
    if (byKind)
      next = send(std::make_shared<TestRequest>("/next"));
    // The cancel must hit a send already under way. Without this wait it might remove a request
    // that was still queued, which is a different path.
    ASSERT_TRUE(server.waitForRequests(1, kPrompt));
    ASSERT_EQ(at("/held"), server.requests().front().path);
    EXPECT_EQ(0, next ? next->total() : 0);

    if (byKind) {
      engine->cancelAllRequestsOfKind<HeldRequest>();
    } else {
      engine->cancelAllRequests();
      next = send(std::make_shared<TestRequest>("/next"));
    }
    // If the cancel did not end the send, this would give up after 60 seconds, long before the
    // held answer is due at 3600.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return held->isFinished() && next->total() > 0; }, kPrompt));
    EXPECT_TRUE(held->isCancelled());
    EXPECT_EQ(1, next->successes.load());
    barrier();
    EXPECT_EQ(0, heldOutcome->total());
    // A second arrival here would mean that the cancelled send was taken for a failed connection
    // and tried again.
    EXPECT_EQ(1u, server.requestsTo(at("/held")).size());
  }
}

TEST_F(ClientTest, AuthenticationChallenges) {
  struct Case {
    const char* name;
    bool token;
    std::int64_t status;     // of the error result
    std::int64_t errorCode;  // of its error
    std::vector<std::string> paths;
    int authFailures;
  };
  const Case cases[] = {
      // With a token the stored login is rejected at once.
      {"token", true, 402, 402, {at("/guarded")}, 1},
      // Without one each challenge leads to a login try, until the tries are used up.
      {"no token",
       false,
       0,
       platform::url_error::kUserCancelledAuthentication,
       {at("/guarded"), at("/auth/login"), at("/auth/login")},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    std::atomic<int> authFailures{0};
    engine->setUserAuthenticationFailedBlock([&] { ++authFailures; });
    engine->setUser(emailUser(c.token));
    // The header is what makes this a challenge. server_operation_test.cpp covers a 401 without
    // it, which is reported as a plain status 401.
    const Reply challenge =
        Reply::withStatus(401).header("WWW-Authenticate", "Basic realm=\"kestravon\"");
    server.get(at("/guarded"), challenge);
    server.post(at("/auth/login"), challenge);
    server.get(at("/next"), Reply::json("{}"));
    // Both requests are queued before the first is challenged, so its failure has a waiting
    // request to answer.
    engine->suspendNetworkRequests();
    auto guarded = send(std::make_shared<TestRequest>("/guarded"));
    auto next = send(std::make_shared<TestRequest>("/next"));
    engine->resumeNetworkRequests();
    ASSERT_TRUE(waitFor({guarded, next}));
    barrier();
    ASSERT_EQ(1, guarded->errors);
    // The reported status is not the server's 401: with a token it becomes 402, and without one it
    // is 0 because the login tries ended in a cancelled authentication.
    EXPECT_EQ(c.status, guarded->error->httpStatusCode);
    ASSERT_TRUE(guarded->error->error);
    EXPECT_EQ(c.errorCode, guarded->error->error->code);
    // The waiting request was answered, never sent.
    EXPECT_EQ(1, next->errors);
    std::vector<std::string> paths;
    for (const auto& r : server.requests())
      paths.push_back(r.path);
    // barrier() was the last to send, so its request is the last entry. What remains must match
    // the expected paths exactly, which also rules out /next.
    paths.pop_back();  // the barrier
    EXPECT_EQ(c.paths, paths);
    EXPECT_EQ(c.authFailures, authFailures.load());
  }
}

TEST_F(ClientTest, RawAnswerOnlyWhenAskedFor) {
  const std::string body = R"({"n":1})";
  server.get(at("/raw"), Reply::json(body));
  // This body is not JSON, yet the request still succeeds; only its dictionary stays null.
  server.get(at("/page"), Reply::text("<html>"));
  for (bool include : {false, true}) {
    engine->setIncludeJsonDataInResponse(include);
    auto json = send(std::make_shared<TestRequest>("/raw"));
    auto html = send(std::make_shared<TestRequest>("/page"));
    ASSERT_TRUE(waitFor({json, html}));
    ASSERT_EQ(1, json->successes);
    ASSERT_EQ(1, html->successes);
    EXPECT_EQ(1, json->success->responseDictionary["n"].intValue());
    EXPECT_TRUE(html->success->responseDictionary.isNull());
    if (include) {
      // The raw bytes are compared with the body as served, so a version parsed and written out
      // again would not pass unless it were identical.
      EXPECT_EQ(platform::Data(body.begin(), body.end()), json->success->jsonData);
      EXPECT_EQ(platform::Data({'<', 'h', 't', 'm', 'l', '>'}), html->success->jsonData);
    } else {
      EXPECT_FALSE(json->success->jsonData);
      EXPECT_FALSE(html->success->jsonData);
    }
  }
}

// Counts how often the engine turns the body into text and leaves the text itself unchanged.
class CountingRequest : public TestRequest {
 public:
  using TestRequest::TestRequest;
  platform::Result<std::string> serializedBody(const Value& body) override {
    ++serialisations;
    return TestRequest::serializedBody(body);
  }
  // Atomic because the engine may serialise on another thread than the one that reads the count.
  std::atomic<int> serialisations{0};
};

TEST_F(ClientTest, EachTrySerialisesItsBodyOnce) {
  // The first answer breaks off in the middle of its body, which makes the engine try again, and
  // the second one is complete. Two tries must give two serialisations; a higher count would mean
  // that a try builds its body more than once, for instance for the log.
  const Reply dropped = Reply::json(R"({"x":1})").dropConnection(Reply::Drop::MidBody);
  server.onSequence("POST", at("/body"), {dropped, Reply::json("{}")});
  // The JSON is 608 bytes long, 600 plus eight for the key and punctuation, which puts it above
  // the 512-byte mark for deflating.
  auto request = std::make_shared<CountingRequest>(
      "/body", "POST", platform::Dictionary{{"k", std::string(600, 'x')}});
  auto outcome = send(request);
  ASSERT_TRUE(waitFor({outcome}));
  EXPECT_EQ(1, outcome->successes);
  EXPECT_EQ(2u, server.requestsTo(at("/body")).size());
  EXPECT_EQ(2, request->serialisations.load());
}

// Collects each line the shared logging service writes while the object lives, at full level, then
// restores the former level. The service is shared and the observer is replaced, so two captures
// must not overlap.
class LogCapture {
 public:
  // The level is read through service_, so service_ has to stay declared before level_.
  LogCapture() : service_(VXLoggingService::sharedService()), level_(service_->loggingLevel()) {
    service_->setLoggingLevel(kVXLogLevelAll);
    service_->setObserverForTesting([this](std::uint64_t, const std::string& line) {
      // Log lines can come from the engine's threads while the test reads them.
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogCapture() {
    // The observer refers to this object, so it is removed before the members it writes to are
    // destroyed.
    service_->setObserverForTesting(nullptr);
    service_->setLoggingLevel(level_);
  }
  std::vector<std::string> lines() const {
    // Returns a copy made under the lock, so the caller can go through it while more lines arrive.
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::shared_ptr<VXLoggingService> service_;
  std::uint64_t level_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(ClientTest, LoggingSwitchLogsRequestsAndAnswersWithoutSecrets) {
  engine->setUser(emailUser(false));
  server.post(at("/auth/login"), Reply::json(R"({"accessToken":"server-issued-tok"})"));
  server.get(at("/me"), Reply::json(R"({"firstName":"Ada"})"));
  for (bool logging : {false, true}) {
    SCOPED_TRACE(logging);
    LogCapture capture;
    engine->setLoggingEnabled(logging);
    auto login = send(std::make_shared<TestRequest>(
        "/auth/login", "POST",
        platform::Dictionary{{"email", "runner@example.com"}, {"password", "pw-for-tests"}}));
    auto me = send(std::make_shared<TestRequest>("/me?access_token=tok123"));
    auto refused = send(std::make_shared<TestRequest>("/missing"));
    ASSERT_TRUE(waitFor({login, me, refused}));
    const auto lines = capture.lines();
    // Counts the lines that contain the text, not its occurrences; a line that holds it twice adds
    // one.
    auto count = [&](const std::string& text) {
      int n = 0;
      for (const auto& line : lines)
        n += line.find(text) != std::string::npos;
      return n;
    };
    if (!logging) {
      // The service accepts every level in this round too, so the silence comes from the engine's
      // switch alone.
      EXPECT_EQ(0, count("Server "));
      continue;
    }
    EXPECT_EQ(1, count("Server request: POST " + server.url(at("/auth/login"))));
    // The e-mail address shows that the login body is logged, so the password missing below was
    // taken out of it rather than lost with the whole body.
    EXPECT_EQ(1, count("runner@example.com"));
    EXPECT_EQ(1, count("Server answer: 200 to POST"));
    EXPECT_EQ(1, count("Server request: GET " + server.url(at("/me"))));
    EXPECT_EQ(1, count("\"firstName\":\"Ada\""));
    EXPECT_EQ(1, count("Server answer: 404 to GET"));
    // These cover four places a secret could leak from: the request body, the answer body, the
    // query and the signing.
    for (const char* secret : {"pw-for-tests", "server-issued-tok", "tok123", kTestSecret})
      EXPECT_EQ(0, count(secret)) << secret;
  }
}

TEST_F(ClientTest, UserIsTheEnginesOwnCopy) {
  auto mine = emailUser(true);
  engine->setUser(mine);
  // Changing the original after setUser and the snapshot after user() must both leave the engine's
  // copy as it was.
  mine.kestravonAccessToken = "changed by the caller";
  auto handedOut = engine->user();
  ASSERT_TRUE(handedOut);
  handedOut->kestravonAccessToken = "changed through a snapshot";
  EXPECT_EQ("tok123", engine->user()->kestravonAccessToken.value_or(""));

  // Readers, writers and running requests at once (the thread checker's case).
  server.get(at("/u"), Reply::json("{}"));
  // These requests need the user for their query, so they read it while the two threads below
  // replace and copy it.
  std::vector<std::shared_ptr<Outcome>> outcomes;
  for (int i = 0; i < 5; ++i)
    outcomes.push_back(send(std::make_shared<TestRequest>("/u")));
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      engine->updateUser(
          [i](VXNetworkUser& user) { user.globalId = static_cast<std::uint64_t>(i); });
      engine->setUser(emailUser(true));
    }
  });
  std::thread reader([&] {
    for (int i = 0; i < 200; ++i) {
      auto user = engine->user();
      if (user)
        user->firstname = "local";
    }
  });
  // Both threads are joined before the next ASSERT, because a failed one returns from the test and
  // destroying a joinable std::thread ends the process.
  writer.join();
  reader.join();
  ASSERT_TRUE(waitFor(outcomes));
  // The reader wrote a first name up to 200 times, but only into its snapshots, so the engine's
  // user still has none.
  EXPECT_FALSE(engine->user()->firstname);
}

}  // namespace
}  // namespace kv::test
