/*
 * Checks what the client puts on the wire and how it reacts to what comes back: signing, device
 * headers, compression, retries, status failures, automatic login, cookies and callback queues.
 * The signing tests call the static functions directly under a virtual clock. The others send
 * requests through the fixture's engine, wait for their outcomes and then read the requests
 * recorded by the server double. Where one request's failure should affect another, the queue is
 * suspended until both are in it.
 */
#include "src/network/client/vx_server_operation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/notification_center.h"
#include "tests/src/network/client/client_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

// The server's side of the signature: recompute the token from what was sent.
bool signatureValid(const RecordedRequest& r) {
  // Built from the headers as they arrived plus the shared secret. With key k and secret s, the
  // hashed text is --k--s--, then the date, then two dashes.
  const std::string token = platform::sha1Hex("--" + r.header("X-App-Key") + "--" + kTestSecret +
                                              "--" + r.header("X-Date") + "--");
  // The date is checked separately because two sides that both hashed an empty date would still
  // agree on the token.
  return !r.header("X-Date").empty() && r.header("X-Auth-Token") == token;
}

// SHA-1 gives 160 bits, so 40 hex digits. Case matters because tokens are compared as text.
bool isLowerHex40(const std::string& text) {
  if (text.size() != 40)
    return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  return true;
}

TEST(ServerOperationSigning, TokenFollowsKeySecretAndSecond) {
  // The signed date has whole seconds. 909.0 and 909.9 fall into the same second and must share a
  // token, while 910.0 starts the next one and must not.
  platform::ScopedVirtualClock clock(1416765909.0);
  platform::URLRequest first, second, later;
  VXServerOperation::authorizeURLRequest(first, std::string("k"), std::string("1"), "s");
  clock->setWallTime(1416765909.9);
  VXServerOperation::authorizeURLRequest(second, std::string("k"), std::string("1"), "s");
  clock->setWallTime(1416765910.0);
  VXServerOperation::authorizeURLRequest(later, std::string("k"), std::string("1"), "s");

  const auto token = *first.valueForHTTPHeaderField("X-Auth-Token");
  EXPECT_TRUE(isLowerHex40(token));
  EXPECT_EQ(token, *second.valueForHTTPHeaderField("X-Auth-Token"));
  EXPECT_NE(token, *later.valueForHTTPHeaderField("X-Auth-Token"));
  // Recomputes the token from the formula, so it is not merely stable but the one a server would
  // arrive at.
  EXPECT_EQ(token, platform::sha1Hex("--k--s--" + *first.valueForHTTPHeaderField("X-Date") + "--"));
  EXPECT_EQ("k", *first.valueForHTTPHeaderField("X-App-Key"));
  EXPECT_EQ("1", *first.valueForHTTPHeaderField("X-App-Version"));

  // Without key and version the defaults stand in.
  platform::URLRequest bare;
  VXServerOperation::authorizeURLRequest(bare, std::nullopt, std::nullopt, "s");
  EXPECT_EQ(VXServerOperation::kDefaultAppKey, *bare.valueForHTTPHeaderField("X-App-Key"));
  EXPECT_EQ("2.9", *bare.valueForHTTPHeaderField("X-App-Version"));
}

TEST(ServerOperationSigning, DateIsEnglishDotsAndSeconds) {
  const std::string text = VXServerOperation::signatureDateString(platform::Date(1416765909.0));
  // Four digits for the year, two for each of the five other parts and five separators make 19
  // characters.
  ASSERT_EQ(19u, text.size());
  EXPECT_EQ('.', text[4]);
  EXPECT_EQ('.', text[7]);
  EXPECT_EQ(' ', text[10]);
  EXPECT_EQ(':', text[13]);
  // The moment lies in late November 2014, so the year is the same in every time zone, while the
  // day and hour could differ.
  EXPECT_EQ("2014", text.substr(0, 4));
}

TEST_F(ClientTest, SignedRequestWithDeviceHeadersReachesSuccess) {
  server.get("/webapps/services/users/me", Reply::json(R"({"ok":true})"));
  auto outcome = send(std::make_shared<TestRequest>("/users/me"));
  ASSERT_TRUE(waitFor({outcome}));
  ASSERT_EQ(1, outcome->successes);
  // No callback queue was given, so the callback is expected on the main thread.
  EXPECT_TRUE(outcome->onMainThread);
  EXPECT_TRUE(outcome->success->responseDictionary["ok"].boolValue());

  const auto r = server.lastRequest();
  EXPECT_TRUE(signatureValid(r));
  EXPECT_EQ(kTestKey, r.header("X-App-Key"));
  EXPECT_EQ("6.2", r.header("X-App-Version"));
  EXPECT_EQ("Apple", r.header("X-Device-Vendor"));
  EXPECT_FALSE(r.header("X-Device-Name").empty());
  EXPECT_FALSE(r.header("X-Locale").empty());
  // Values that were not set leave their header out altogether instead of sending it empty.
  EXPECT_FALSE(r.hasHeader("X-App-Feature-Set"));
  EXPECT_FALSE(r.hasHeader("X-Device-Token"));
  // A GET without a body names no body encoding.
  EXPECT_FALSE(r.hasHeader("Content-Type"));
  EXPECT_FALSE(r.hasHeader("Content-Encoding"));
  EXPECT_NE("deflate", r.header("Accept-Encoding"));
  // Nothing secret leaves the client but the token.
  EXPECT_EQ(std::string::npos, r.target.find(kTestSecret));
  // The secret goes into the hash only, so it must not appear in any header value, whatever the
  // header's name.
  for (const auto& [name, value] : r.headers.items)
    EXPECT_EQ(std::string::npos, value.find(kTestSecret)) << name;
}

TEST_F(ClientTest, FeatureSetAndScreenHeaders) {
  server.get("/webapps/services/x", Reply::json("{}"));
  auto device = platform::Device::currentDevice();
  // The device object is shared by the whole process, so its info is saved here and put back after
  // the loop.
  const auto saved = device->info();
  // Feature set 1 gives "pro", and both 2 and 7 give "lite". Only scale 2.0 doubles the 320x480
  // size; scale 3.0 reports the same pixels as 1.0.
  struct Case {
    std::uint64_t featureSet;
    double scale;
    const char* featureHeader;
    const char* pixels;
  } cases[] = {
      {1, 2.0, "pro", "640x960"}, {2, 3.0, "lite", "320x480"}, {7, 1.0, "lite", "320x480"}};
  for (const auto& c : cases) {
    auto info = saved;
    info.screenScale = c.scale;
    device->setInfo(info);
    engine->setAppFeatureSet(c.featureSet);
    auto outcome = send(std::make_shared<TestRequest>("/x"));
    ASSERT_TRUE(waitFor({outcome}));
    EXPECT_EQ(c.featureHeader, server.lastRequest().header("X-App-Feature-Set"));
    EXPECT_EQ(c.pixels, server.lastRequest().header("X-Screen-Pixels"));
  }
  device->setInfo(saved);
}

TEST_F(ClientTest, SameSecondSameTokenCheckedByServer) {
  // The clock stands still, so both requests carry the same second however long the run takes.
  platform::ScopedVirtualClock clock(1416765909.0);
  server.get("/webapps/services/a", Reply::json("{}"));
  auto first = send(std::make_shared<TestRequest>("/a"));
  auto second = send(std::make_shared<TestRequest>("/a"));
  ASSERT_TRUE(waitFor({first, second}));
  const auto requests = server.requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_TRUE(signatureValid(requests[0]));
  EXPECT_TRUE(signatureValid(requests[1]));
  EXPECT_EQ(requests[0].header("X-Auth-Token"), requests[1].header("X-Auth-Token"));
}

TEST_F(ClientTest, BodiesAboveFiveHundredTwelveBytesAreDeflated) {
  server.post("/webapps/services/body", Reply::json("{}"));
  // 512 and 513 sit on either side of the limit: a body of exactly 512 bytes still goes out plain.
  // The 2000-byte body is well above it and stays plain because the switch is off.
  struct Case {
    size_t jsonSize;
    bool deflateSwitch;
    bool compressed;
  } cases[] = {{512, true, false}, {513, true, true}, {2000, false, false}};
  for (const auto& c : cases) {
    // {"k":"xxx"} is the text plus eight characters.
    const std::string text(c.jsonSize - 8, 'x');
    engine->setDeflateCompressionEnabled(c.deflateSwitch);
    auto outcome =
        send(std::make_shared<TestRequest>("/body", "POST", platform::Dictionary{{"k", text}}));
    ASSERT_TRUE(waitFor({outcome}));
    const auto r = server.lastRequest();
    // The double records the body after inflating it, so the size matches the JSON even when fewer
    // bytes travelled.
    EXPECT_EQ(c.jsonSize, r.body.size());
    EXPECT_EQ(text, r.json()["k"].stringValue());
    EXPECT_EQ(c.compressed, r.bodyWasCompressed) << c.jsonSize;
    EXPECT_EQ(c.compressed ? "deflate" : "", r.header("Content-Encoding"));
    // This header follows the switch alone: the 512-byte body goes out plain, yet the request
    // still accepts a deflated answer.
    EXPECT_EQ(c.deflateSwitch ? "deflate" : "", r.header("Accept-Encoding"));
    EXPECT_EQ("application/json", r.header("Content-Type"));
  }
}

TEST_F(ClientTest, DeflatedAnswersAreInflatedAndBrokenOnesAreErrors) {
  server.get("/webapps/services/good", Reply::deflated(R"({"n":7})"));
  // The header promises deflate but the bytes are no such stream, so decoding fails after a
  // complete answer.
  server.get(
      "/webapps/services/bad",
      Reply::bytes("not a zlib stream", "application/json").header("Content-Encoding", "deflate"));
  auto good = send(std::make_shared<TestRequest>("/good"));
  auto bad = send(std::make_shared<TestRequest>("/bad"));
  // Sent behind the broken one to show that a decoding failure leaves the rest of the queue
  // running.
  auto after = send(std::make_shared<TestRequest>("/good"));
  ASSERT_TRUE(waitFor({good, bad, after}));
  ASSERT_EQ(1, good->successes);
  EXPECT_EQ(7, good->success->responseDictionary["n"].intValue());
  ASSERT_EQ(1, bad->errors);
  // The status is 0 although the server did answer, because the answer could not be read.
  EXPECT_EQ(0, bad->error->httpStatusCode);
  ASSERT_TRUE(bad->error->error);
  EXPECT_EQ(platform::url_error::kCannotDecodeContentData, bad->error->error->code);
  // Unlike a dropped connection, a broken body is not tried again.
  EXPECT_EQ(1u, server.requestsTo("/webapps/services/bad").size());
  EXPECT_EQ(1, after->successes);
}

TEST_F(ClientTest, ConnectionFailuresAreRetriedUpToThreeTries) {
  const Reply dropped = Reply::json(R"({"long":"answer"})").dropConnection(Reply::Drop::MidBody);
  // Two dropped answers use up the first two tries and the third succeeds, so the caller sees one
  // success and none of the failures before it.
  server.onSequence("GET", "/webapps/services/flaky",
                    {dropped, dropped, Reply::json(R"({"third":true})")});
  auto outcome = send(std::make_shared<TestRequest>("/flaky"));
  ASSERT_TRUE(waitFor({outcome}));
  EXPECT_EQ(1, outcome->successes);
  EXPECT_EQ(0, outcome->errors);
  EXPECT_EQ(3u, server.requestsTo("/webapps/services/flaky").size());
}

TEST_F(ClientTest, ThreeFailedTriesAnswerEveryWaitingRequest) {
  // This reply stands for each request to the path, so no try can succeed.
  server.get("/webapps/services/down",
             Reply::json(R"({"x":1})").dropConnection(Reply::Drop::MidBody));
  server.get("/webapps/services/other", Reply::json("{}"));
  // Held back so that the second request is already waiting when the tries of the first run out.
  engine->suspendNetworkRequests();
  auto failing = send(std::make_shared<TestRequest>("/down"));
  auto waiting = send(std::make_shared<TestRequest>("/other"));
  engine->resumeNetworkRequests();
  ASSERT_TRUE(waitFor({failing, waiting}));
  EXPECT_EQ(1, failing->errors);
  EXPECT_EQ(0, failing->error->httpStatusCode);
  EXPECT_EQ(platform::url_error::kDomain, failing->error->error->domain);
  // The limit counts tries in all, not repeats after the first.
  EXPECT_EQ(3u, server.requestsTo("/webapps/services/down").size());
  // The waiting request never went out but was answered.
  EXPECT_EQ(1, waiting->errors);
  EXPECT_EQ(0u, server.requestsTo("/webapps/services/other").size());
  // Lets a possible second callback arrive, so the totals below show that each request was
  // answered once.
  barrier();
  EXPECT_EQ(1, failing->total());
  EXPECT_EQ(1, waiting->total());
}

TEST_F(ClientTest, AccessTokenJoinsTheQueryOnEveryTry) {
  engine->setUser(emailUser(true));
  const Reply dropped = Reply::json(R"({"x":1})").dropConnection(Reply::Drop::MidBody);
  // The drop applies to the first try of the first request, so three requests arrive: two for the
  // plain path and one with its own query.
  server.onSequence("GET", "/webapps/services/q", {dropped, Reply::json("{}")});
  auto plain = send(std::make_shared<TestRequest>("/q"));
  auto withQuery = send(std::make_shared<TestRequest>("/q?page=2"));
  ASSERT_TRUE(waitFor({plain, withQuery}));
  const auto requests = server.requestsTo("/webapps/services/q");
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ("/webapps/services/q?access_token=tok123", requests[0].target);
  // The second try must look like the first. A token added to the already extended address would
  // appear twice here.
  EXPECT_EQ("/webapps/services/q?access_token=tok123", requests[1].target);
  EXPECT_EQ("/webapps/services/q?page=2&access_token=tok123", requests[2].target);
}

TEST_F(ClientTest, StatusFailures) {
  // Only 402 counts as a failed login: it calls the authentication block and answers the waiting
  // request unsent. After 403, 500 or a 401 without a challenge header, the next request runs as
  // usual.
  struct Case {
    int status;
    bool authFailed;
    bool othersRun;
  } cases[] = {{402, true, false}, {403, false, true}, {500, false, true}, {401, false, true}};
  for (const auto& c : cases) {
    server.clearRequests();
    std::atomic<int> authFailures{0};
    engine->setUserAuthenticationFailedBlock([&] { ++authFailures; });
    server.get("/webapps/services/status", Reply::withStatus(c.status));
    server.get("/webapps/services/next", Reply::json("{}"));
    engine->suspendNetworkRequests();
    auto failing = send(std::make_shared<TestRequest>("/status"));
    auto next = send(std::make_shared<TestRequest>("/next"));
    engine->resumeNetworkRequests();
    ASSERT_TRUE(waitFor({failing, next}));
    ASSERT_EQ(1, failing->errors) << c.status;
    EXPECT_EQ(c.status, failing->error->httpStatusCode);
    EXPECT_EQ(VXNetworkErrorDomain, failing->error->error->domain);
    EXPECT_EQ(c.status, failing->error->error->code);
    // An HTTP status is a real answer, so it is not tried again.
    EXPECT_EQ(1u, server.requestsTo("/webapps/services/status").size());
    EXPECT_EQ(c.othersRun, next->successes == 1) << c.status;
    EXPECT_EQ(c.othersRun ? 1u : 0u, server.requestsTo("/webapps/services/next").size());
    // The authentication block can run apart from the error callback, so its count is read only
    // after the barrier.
    barrier();
    EXPECT_EQ(c.authFailed ? 1 : 0, authFailures.load()) << c.status;
  }
}

TEST_F(ClientTest, AutomaticLoginComesFirstAndReloadsTheUser) {
  // This user has an e-mail address and password but no token, so a request that asks for a login
  // first makes the engine send one.
  engine->setUser(emailUser(false));
  // The id in this answer drives the rest: 42 becomes the path /users/42 of the reload and then
  // the globalId of the engine's user.
  server.post("/webapps/services/auth/login", Reply::json(R"({"userId":42})"));
  server.get("/webapps/services/sync", Reply::json(R"({"synced":true})"));
  server.get("/webapps/services/users/42", Reply::json(R"({"firstName":"Ada"})"));
  std::atomic<int> changed{0};
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      VXNUserDataChanged, nullptr, [&](const platform::Notification&) { ++changed; });
  std::shared_ptr<VXNLoadUserSuccessResponse> reloaded;
  engine->setUserDataLoadedAfterReloginBlock(
      [&](const std::shared_ptr<VXNLoadUserSuccessResponse>& r) { reloaded = r; });

  // The last argument asks for the login. The engine sends the login, then this request, then the
  // reload of the user.
  auto outcome = send(std::make_shared<TestRequest>("/sync", "GET", Value(), true));
  ASSERT_TRUE(waitFor({outcome}));
  // The outcome covers only the request itself; the reload comes after it and needs a wait of its
  // own.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return reloaded != nullptr; }, 60.0));
  EXPECT_EQ(1, outcome->successes);

  const auto requests = server.requests();
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ("/webapps/services/auth/login", requests[0].path);
  EXPECT_EQ("POST", requests[0].method);
  EXPECT_EQ("runner@example.com", requests[0].json()["email"].stringValue());
  EXPECT_EQ("pw-for-tests", requests[0].json()["password"].stringValue());
  EXPECT_TRUE(signatureValid(requests[0]));
  EXPECT_EQ("/webapps/services/sync", requests[1].path);
  EXPECT_EQ("/webapps/services/users/42", requests[2].path);
  EXPECT_EQ(42u, engine->user()->globalId);
  EXPECT_EQ(42u, reloaded->user.globalId);
  // Login and reload together must announce the changed user once, not once each.
  EXPECT_EQ(1, changed.load());
}

TEST_F(ClientTest, RejectedAutomaticLoginReportsAuthenticationFailure) {
  engine->setUser(emailUser(false));
  std::atomic<int> authFailures{0};
  std::vector<std::string> order;
  engine->setUserAuthenticationFailedBlock([&] {
    ++authFailures;
    order.push_back("authFailed");
  });
  server.post("/webapps/services/auth/login", Reply::withStatus(402));
  server.get("/webapps/services/sync", Reply::json("{}"));
  engine->suspendNetworkRequests();
  // Only this request asks for a login, but the one behind it gets the same 402, because a
  // rejected login answers the whole queue.
  auto outcome = send(std::make_shared<TestRequest>("/sync", "GET", Value(), true));
  auto waiting = send(std::make_shared<TestRequest>("/sync"));
  engine->resumeNetworkRequests();
  ASSERT_TRUE(waitFor({outcome, waiting}));
  // The block may run after the error callbacks, so it is awaited separately.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return authFailures > 0; }, 60.0));
  ASSERT_EQ(1, outcome->errors);
  EXPECT_EQ(402, outcome->error->httpStatusCode);
  EXPECT_EQ(1, waiting->errors);
  EXPECT_EQ(402, waiting->error->httpStatusCode);
  // Only the login went out.
  EXPECT_EQ(1u, server.requestCount());
  barrier();
  // Two requests failed but the login was rejected once, so the block runs once.
  EXPECT_EQ(1, authFailures.load());
}

TEST_F(ClientTest, LoginThatCannotBeBuiltFailsAtOnce) {
  VXNetworkUser user;
  // The user has this login type and nothing else, so there is nothing to build a login request
  // from.
  user.loginType = VXNetworkUser::kLoginTypeFacebook;
  engine->setUser(user);
  server.get("/webapps/services/sync", Reply::json("{}"));
  engine->suspendNetworkRequests();
  auto outcome = send(std::make_shared<TestRequest>("/sync", "GET", Value(), true));
  auto waiting = send(std::make_shared<TestRequest>("/sync"));
  engine->resumeNetworkRequests();
  ASSERT_TRUE(waitFor({outcome, waiting}));
  ASSERT_EQ(1, outcome->errors);
  EXPECT_EQ(0, outcome->error->httpStatusCode);
  // The failure arises in the client, which is why the status is 0 and the code is not an HTTP
  // status.
  EXPECT_EQ(-1, outcome->error->error->code);
  EXPECT_NE(std::string::npos, outcome->error->error->localizedDescription().find(
                                   "Couldn't create NSMutableURLRequest"));
  EXPECT_EQ(1, waiting->errors);
  // Neither the login nor the two requests went out, so the engine does not go on without the
  // login.
  EXPECT_EQ(0u, server.requestCount());
}

TEST_F(ClientTest, CookiesAreStoredAndSentBack) {
  for (bool engineKeepsCookies : {false, true}) {
    // Cookies live in one of two stores depending on the switch, so both are emptied to keep one
    // round from feeding the next.
    platform::HTTPCookieStorage::shared().removeAllCookies();
    VXServerOperation::clearSharedCookies();
    server.clearRequests();
    engine->setHandleCookies(engineKeepsCookies);
    server.onSequence("GET", "/webapps/services/c",
                      {Reply::json("{}").setCookie("sid=one; Path=/"),
                       Reply::json("{}").setCookie("sid=two; Path=/"), Reply::json("{}")});
    // Each request is awaited before the next is sent, so the cookie from its answer is stored in
    // time.
    for (int i = 0; i < 3; ++i) {
      auto outcome = send(std::make_shared<TestRequest>("/c"));
      ASSERT_TRUE(waitFor({outcome}));
    }
    const auto requests = server.requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("", requests[0].cookie("sid"));
    EXPECT_EQ("one", requests[1].cookie("sid"));
    EXPECT_EQ("two", requests[2].cookie("sid"));
    // The second cookie has the same name and path as the first, so it replaces it. The third
    // request carries "two" alone, not both.
    EXPECT_EQ(1u, requests[2].cookies().size());
    if (engineKeepsCookies) {
      // The engine's own store must agree with what was sent: one entry, holding the newer value.
      const auto list = VXServerOperation::sharedCookies();
      ASSERT_EQ(1u, list.size());
      EXPECT_EQ("two", list.back().value);
    }
  }
}

TEST_F(ClientTest, CallbacksRunOnTheRequestedQueue) {
  server.get("/webapps/services/q", Reply::json("{}"));
  auto queue = platform::DispatchQueue::createSerial("callbacks");
  std::atomic<bool> onQueue{false};
  std::atomic<bool> called{false};
  auto request = std::make_shared<TestRequest>("/q");
  request->setSuccessBlock([&](const std::shared_ptr<VXNSuccessResponse>&) {
    // Set before called, so onQueue already holds its final value once the wait below sees called.
    onQueue = queue->isCurrent();
    called = true;
  });
  // Added to the engine directly, because this overload takes the callback queue.
  engine->addOperation(request, queue);
  // The main loop runs only to wait; a callback delivered on it would leave onQueue false.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return called.load(); }, 60.0));
  EXPECT_TRUE(onQueue);
}

}  // namespace
}  // namespace kv::test
