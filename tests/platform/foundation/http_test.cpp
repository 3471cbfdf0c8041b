/*
 * Runs real loads against server doubles on the loopback interface and compares both sides: the
 * result or error the caller gets, and the request the double recorded. A shared fixture gives
 * each of its tests a fresh server and puts the process-wide cookie store, trust list and main run
 * loop back in order afterwards. Blocking loads hand their result straight back, while
 * asynchronous ones report through the main queue, so those tests have to pump the main run loop
 * until a callback has set a flag. Two tables of rules, for permitted URLs and for redirects, are
 * checked without a server, and the last test exercises the double itself.
 */
#include "platform/foundation/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_connection.h"
#include "tests/support/scoped_env.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using kv::test::Reply;
using kv::test::ServerDouble;

// The argument is the size after inflating, not the size sent. The packed zlib data goes out under
// a deflate header, so a client sees how big the body is only while inflating it.
Reply deflateBomb(size_t inflatedSize) {
  return Reply::bytes(kv::test::zlibBomb(inflatedSize), "application/json")
      .header("Content-Encoding", "deflate");
}

// Time-outs and waits that only end a test gone wrong: each case ends by itself (an
// answer, a closed connection, a cancel) long before them, however loaded the machine.
constexpr double kGenerous = 60.0;
// What a server holds back to outlast any such time-out (cut short when it stops).
constexpr double kHeld = 3600.0;

// Joins the path to the double's own address and sets the idle time-out. The path has to give a
// URL that parses, because the parse result is dereferenced directly.
URLRequest requestFor(const ServerDouble& server,
                      std::string_view path,
                      double timeout = kGenerous) {
  URLRequest r(*URL::parse(server.url(path)));
  r.timeoutInterval = timeout;
  return r;
}

// Cookies, the accept policy and the trusted test certificates are shared by the whole process, so
// each test has to leave them as the next one expects. Cookies are cleared on both sides because
// tests that do not use this fixture may load URLs in between.
class HTTPTest : public ::testing::Test {
 protected:
  void SetUp() override { HTTPCookieStorage::shared().removeAllCookies(); }
  // Emptying the trust list makes a double's certificate untrusted again, which the time-out and
  // certificate tests rely on. Draining the main run loop last lets callbacks still queued by this
  // test run now, instead of inside a later test.
  void TearDown() override {
    http_detail::setTrustedCertificatesForTesting({});
    HTTPCookieStorage::shared().removeAllCookies();
    HTTPCookieStorage::shared().setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Always);
    RunLoop::main().runUntilIdle();
  }
  // GoogleTest builds a new fixture object for each test, so the request and connection counts
  // start at zero and routes never leak from one test to another.
  ServerDouble server_;
};

// An HTTP status, even 404 or 500, means the server answered, so the result holds a response.
// Errors are kept for loads that got no usable answer.
TEST_F(HTTPTest, StatusCodesHeadersAndBodiesAreAnswersNotErrors) {
  server_.get("/ok", Reply::json(R"({"a":1})").header("X-Id", "7"));
  server_.get("/missing", Reply::text("nope", 404));
  server_.get("/broken", Reply::withStatus(500));
  server_.get("/empty", Reply::withStatus(204));

  auto ok = sendSynchronousRequest(requestFor(server_, "/ok"));
  // The text streamed after an assertion is evaluated only if the assertion fails, so error() is
  // not called here on a successful result.
  ASSERT_TRUE(ok) << ok.error().localizedDescription();
  EXPECT_EQ(ok->response.statusCode, 200);
  EXPECT_EQ(ok->bodyString(), R"({"a":1})");
  // The server sent the field as X-Id; looking it up as x-id shows that the case of a header name
  // does not matter.
  EXPECT_EQ(ok->response.valueForHTTPHeaderField("x-id"), "7");
  EXPECT_EQ(ok->response.mimeType(), "application/json");
  // The body {"a":1} is seven bytes long, so this is the length announced by the server and not a
  // default.
  EXPECT_EQ(ok->response.expectedContentLength(), 7);
  EXPECT_EQ(ok->response.url.absoluteString(), server_.url("/ok"));

  // The 500 and 204 answers have no body and must give an empty string, not an error.
  struct Case {
    const char* path;
    int status;
    const char* body;
  } cases[] = {{"/missing", 404, "nope"}, {"/broken", 500, ""}, {"/empty", 204, ""}};
  for (const auto& c : cases) {
    auto r = sendSynchronousRequest(requestFor(server_, c.path));
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->response.statusCode, c.status) << c.path;
    EXPECT_EQ(r->bodyString(), c.body) << c.path;
  }
}

// The route matches on the path alone and takes every method, so the query in the first request
// does not keep it from being found.
TEST_F(HTTPTest, SendsMethodHeadersAndBodyAsGiven) {
  server_.on("*", "/echo", Reply::withStatus(201));
  URLRequest put = requestFor(server_, "/echo?x=1&y=a%20b");
  put.httpMethod = "PUT";
  put.setValue("application/json", "Content-Type");
  put.setValue("abc", "X-App-Key");
  // Adding a field twice must not replace the first value: the two are sent as one field joined by
  // a comma without a space, which the server sees as one,two.
  put.addValue("one", "X-Multi");
  put.addValue("two", "X-Multi");
  put.setHTTPBody(R"({"k":"v"})");
  auto r = sendSynchronousRequest(put);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->response.statusCode, 201);
  auto got = server_.lastRequest();
  EXPECT_EQ(got.method, "PUT");
  EXPECT_EQ(got.path, "/echo");
  EXPECT_EQ(got.queryValue("y"), "a b");
  EXPECT_EQ(got.header("Content-Type"), "application/json");
  EXPECT_EQ(got.header("X-App-Key"), "abc");
  EXPECT_EQ(got.header("X-Multi"), "one,two");
  EXPECT_EQ(got.body, R"({"k":"v"})");
  // An Expect field would ask the server for an interim answer before the body is sent, costing a
  // round trip or a wait, so the client must not add one by itself.
  EXPECT_FALSE(got.hasHeader("Expect"));

  // A POST without a body still has to announce a length of 0, so that the server knows nothing
  // follows. No content type may be made up for it either.
  URLRequest emptyPost = requestFor(server_, "/echo");
  emptyPost.httpMethod = "POST";
  ASSERT_TRUE(sendSynchronousRequest(emptyPost));
  EXPECT_EQ(server_.lastRequest().header("Content-Length"), "0");
  EXPECT_FALSE(server_.lastRequest().hasHeader("Content-Type"));

  URLRequest get = requestFor(server_, "/echo");
  ASSERT_TRUE(sendSynchronousRequest(get));
  got = server_.lastRequest();
  EXPECT_EQ(got.method, "GET");
  EXPECT_FALSE(got.hasHeader("Content-Type"));
  // The client does not offer compression by itself, though it does inflate a deflated answer when
  // a server sends one.
  EXPECT_FALSE(got.hasHeader("Accept-Encoding"));
  EXPECT_FALSE(got.hasHeader("Content-Encoding"));
}

// The two directions work differently. The client inflates the answer by itself, but a request
// body has to be packed by the caller, who also sets the header; the client sends those bytes
// untouched.
TEST_F(HTTPTest, CompressedBodiesAreInflatedBothWays) {
  std::string json(2000, 'x');
  server_.post("/up", Reply::deflated(R"({"answer":")" + json + R"("})"));
  URLRequest post = requestFor(server_, "/up");
  post.httpMethod = "POST";
  post.setValue("deflate", "Content-Encoding");
  std::string packed = kv::test::zlibCompress(json);
  post.httpBody.assign(packed.begin(), packed.end());
  auto r = sendSynchronousRequest(post);
  ASSERT_TRUE(r) << r.error().localizedDescription();
  EXPECT_EQ(r->bodyString(), R"({"answer":")" + json + R"("})");
  auto got = server_.lastRequest();
  // The double inflates the body before recording it, so this flag is what proves that the
  // compressed form went over the wire.
  EXPECT_TRUE(got.bodyWasCompressed);
  EXPECT_EQ(got.body, json);
}

// The first chain is POST /old, then GET /middle, then GET /new, which is three recorded requests.
// It mixes a relative target with an absolute one, and /middle and /new have GET routes only, so a
// POST carried along would not reach them.
TEST_F(HTTPTest, FollowsRedirectsAndReportsTheFinalURL) {
  server_.post("/old", Reply::redirect("/middle"));
  server_.get("/middle", Reply::redirect(server_.url("/new"), 301));
  server_.get("/new", Reply::text("here"));
  server_.on("*", "/keep", Reply::redirect("/kept", 307));
  server_.on("*", "/kept", Reply::text("kept"));

  URLRequest post = requestFor(server_, "/old");
  post.httpMethod = "POST";
  post.setHTTPBody("a=1");
  auto r = sendSynchronousRequest(post);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->bodyString(), "here");
  EXPECT_EQ(r->response.url.absoluteString(), server_.url("/new"));
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].method, "GET");  // 302 after POST becomes GET
  EXPECT_EQ(seen[1].body, "");

  // Clearing the record separates the 307 case from the chain before it; the routes stay in place.
  server_.clearRequests();
  URLRequest keep = requestFor(server_, "/keep");
  keep.httpMethod = "POST";
  keep.setHTTPBody("b=2");
  ASSERT_TRUE(sendSynchronousRequest(keep));
  EXPECT_EQ(server_.lastRequest().method, "POST");  // 307 keeps method and body
  EXPECT_EQ(server_.lastRequest().body, "b=2");

  // A route that points at itself never ends, so the client must stop after some number of hops
  // and report that instead of the last redirect.
  server_.get("/loop", Reply::redirect("/loop"));
  auto loop = sendSynchronousRequest(requestFor(server_, "/loop"));
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().code, url_error::kHTTPTooManyRedirects);
}

// Each row makes the load fail at a different stage: connecting, the TLS handshake, waiting for
// the answer, or reading the body. Callers tell these apart by code, so a row that merely failed
// with another code would be a regression.
TEST_F(HTTPTest, TransportFailuresAreErrorsWithURLCodes) {
  server_.get("/slow", Reply::text("late").delay(kHeld));
  server_.get("/dropped", Reply::text("never").dropConnection());
  server_.get("/half", Reply::text(std::string(1000, 'h')).dropConnection(Reply::Drop::MidBody));
  // A 401 with a challenge counts as authentication that was given up and becomes an error. The
  // same status without the challenge, below, is an ordinary answer.
  server_.get("/auth", Reply::withStatus(401).header("WWW-Authenticate", "Basic realm=\"x\""));
  server_.get("/plain401", Reply::withStatus(401));

  int closedPort = 0;
  {
    // The inner scope destroys this double at once, which leaves a port number that was just valid
    // but no longer has a listener, so connecting to it is refused.
    ServerDouble gone;
    closedPort = gone.port();
  }
  // No test certificate has been added to the trust list here, so the handshake reaches the
  // certificate check and fails there.
  ServerDouble untrusted(ServerDouble::Scheme::Https);
  struct Case {
    std::string url;
    std::int64_t code;
    // Only the held answer waits for the time-out; every other case fails by itself.
    double timeout = kGenerous;
  } cases[] = {
      {server_.url("/slow"), url_error::kTimedOut, 0.3},
      {server_.url("/dropped"), url_error::kNetworkConnectionLost},
      {server_.url("/half"), url_error::kNetworkConnectionLost},
      {server_.url("/auth"), url_error::kUserCancelledAuthentication},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/", url_error::kCannotConnectToHost},
      {"ftp://127.0.0.1/file", url_error::kUnsupportedURL},
      // TLS is verified: a peer that does not speak it (or is not trusted) fails.
      {"https://127.0.0.1:" + std::to_string(server_.port()) + "/ok",
       url_error::kSecureConnectionFailed},
      {untrusted.url("/ok"), url_error::kServerCertificateUntrusted},
  };
  for (const auto& c : cases) {
    URLRequest r(*URL::parse(c.url));
    r.timeoutInterval = c.timeout;
    auto result = sendSynchronousRequest(r);
    ASSERT_FALSE(result) << c.url;
    EXPECT_EQ(result.error().domain, url_error::kDomain);
    EXPECT_EQ(result.error().code, c.code)
        << c.url << ": " << result.error().localizedDescription();
  }
  // The server would answer this path with 401, so getting the cache error instead shows that the
  // policy ended the load without turning to the network.
  URLRequest cacheOnly = requestFor(server_, "/plain401");
  cacheOnly.cachePolicy = URLRequestCachePolicy::ReturnCacheDataDontLoad;
  EXPECT_EQ(sendSynchronousRequest(cacheOnly).error().code, url_error::kResourceUnavailable);
  auto plain = sendSynchronousRequest(requestFor(server_, "/plain401"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->response.statusCode, 401);
}

// Of the three cookies set, the one with Max-Age=0 expires at once, which leaves two in the store.
TEST_F(HTTPTest, CookiesAreStoredAndSentBack) {
  server_.get("/login", Reply::text("hi")
                            .setCookie("session=abc; Path=/; HttpOnly")
                            .setCookie("pref=dark; Path=/settings")
                            .setCookie("gone=1; Max-Age=0"));
  server_.get("/settings/page", Reply::text("page"));
  server_.get("/other", Reply::text("other"));

  ASSERT_TRUE(sendSynchronousRequest(requestFor(server_, "/login")));
  auto stored = HTTPCookieStorage::shared().cookies();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].domain, "127.0.0.1");
  EXPECT_TRUE(stored[0].httpOnly);

  ASSERT_TRUE(sendSynchronousRequest(requestFor(server_, "/settings/page")));
  // The path /settings covers /settings/page, so both cookies go out, and the one with the longer
  // path comes first. For /other only the cookie with path / matches.
  EXPECT_EQ(server_.lastRequest().header("Cookie"), "pref=dark; session=abc");
  ASSERT_TRUE(sendSynchronousRequest(requestFor(server_, "/other")));
  EXPECT_EQ(server_.lastRequest().header("Cookie"), "session=abc");

  // Switching cookies off for one request leaves the store alone: the session cookie is still
  // there but is not sent.
  URLRequest noCookies = requestFor(server_, "/other");
  noCookies.httpShouldHandleCookies = false;
  ASSERT_TRUE(sendSynchronousRequest(noCookies));
  EXPECT_FALSE(server_.lastRequest().hasHeader("Cookie"));

  // The store has to be emptied before the policy changes. Otherwise the cookies from the first
  // login would still be there and the final check could not show that new ones are turned away.
  HTTPCookieStorage::shared().removeAllCookies();
  HTTPCookieStorage::shared().setCookieAcceptPolicy(HTTPCookieAcceptPolicy::Never);
  ASSERT_TRUE(sendSynchronousRequest(requestFor(server_, "/login")));
  EXPECT_TRUE(HTTPCookieStorage::shared().cookies().empty());
}

// A login whose caller goes on as soon as the answer's headers are in (and cancels the rest):
// the session cookie is kept already and goes with the next request.
TEST_F(HTTPTest, CookiesAreKeptWhenTheResponseIsReported) {
  // The body is 400 bytes in pieces of 10, half a second apart, so it takes about 20 seconds. The
  // cancel therefore lands while the load is still running, and the cookie cannot have been stored
  // by its completion.
  server_.get("/login", Reply::text(std::string(400, 'x'))
                            .setCookie("portal=abc; Path=/")
                            .inChunks(10, 0.5));
  server_.get("/page", Reply::text("page"));
  std::atomic<bool> answered{false};
  URLConnection::Handlers handlers;
  // Cancelling inside the callback means the load never finishes. The flag is set after the
  // cancel, so the next request starts only once the first has been cancelled.
  handlers.onResponse = [&](URLConnection& c, const HTTPURLResponse&) {
    c.cancel();
    answered = true;
  };
  auto connection = URLConnection::create(requestFor(server_, "/login"), handlers);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered.load(); }, kGenerous));
  ASSERT_TRUE(sendSynchronousRequest(requestFor(server_, "/page")));
  EXPECT_EQ(server_.lastRequest().header("Cookie"), "portal=abc");
}

// This helper reads file URLs as well as HTTP ones, unlike the request-based loaders, which refuse
// files. The space in the file name checks that a path survives the trip through a URL and back.
TEST_F(HTTPTest, ContentsOfURLReadsFilesAndServers) {
  kv::test::TempDir dir;
  std::string path = (dir / "a file.txt").string();
  FILE* f = fopen(path.c_str(), "w");
  fputs("local", f);
  fclose(f);
  auto local = dataWithContentsOfURL(URL::fileURL(path));
  ASSERT_TRUE(local);
  EXPECT_EQ(std::string(local->begin(), local->end()), "local");
  auto missing = dataWithContentsOfURL(URL::fileURL((dir / "none").string()));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, url_error::kFileDoesNotExist);

  // The explicit length of 3 is needed because the data starts with a zero byte, where a plain C
  // string would end. It also shows that bodies are treated as bytes, not text.
  server_.get("/data", Reply::bytes(std::string("\x00\x01\xff", 3)));
  auto remote = dataWithContentsOfURL(*URL::parse(server_.url("/data")));
  ASSERT_TRUE(remote);
  EXPECT_EQ(*remote, (Data{0x00, 0x01, 0xff}));
}

TEST(SecureTransportTest, OnlyHttpsOrLoopbackHttpIsAllowed) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://api.example.com/x", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.12.0.3/", true},
      {"http://localhost:9/", true},
      {"http://[::1]:80/", true},
      {"http://[::ffff:127.0.0.1]/", true},
      {"http://api.example.com/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://128.0.0.1/", false},
      {"http://10.0.0.1/", false},
      {"http://[::2]/", false},
      {"http://localhost.example.com/", false},
      {"file:///etc/passwd", false},
      {"ftp://127.0.0.1/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(secureTransportAllows(*URL::parse(c.url)), c.allowed) << c.url;
}

// With secure transport required, a file URL gives the transport security error and not the
// unsupported URL error it gives otherwise, so the security check has to come first.
TEST_F(HTTPTest, SecureTransportRefusesFilesAndKeepsLoopbackHttp) {
  kv::test::TempDir dir;
  std::string path = (dir / "secret.txt").string();
  FILE* f = fopen(path.c_str(), "w");
  fputs("local", f);
  fclose(f);
  URLRequest local(URL::fileURL(path));
  local.requiresSecureTransport = true;
  auto refused = sendSynchronousRequest(local);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, url_error::kAppTransportSecurityRequiresSecureConnection);

  server_.get("/ok", Reply::text("fine"));
  URLRequest loopback = requestFor(server_, "/ok");
  loopback.requiresSecureTransport = true;
  auto fine = sendSynchronousRequest(loopback);
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->bodyString(), "fine");
}

// A line break inside a field would end it early and let the rest be read as a header of its own.
// Such requests are refused as a whole; nothing is stripped or escaped.
TEST_F(HTTPTest, HeaderFieldsThatWouldSplitTheRequestAreRefused) {
  server_.on("*", "/h", Reply::text("sent"));
  // The rows put CR LF, a lone LF, a lone CR and a zero byte into the value, then spoil the name
  // and lastly the method. The zero byte needs a string with a given length, or it would cut the
  // value short.
  struct Case {
    std::string method;
    std::string name;
    std::string value;
  } cases[] = {
      {"GET", "X-Note", "a\r\nX-Injected: 1"},
      {"GET", "X-Note", "a\nX-Injected: 1"},
      {"GET", "X-Note", "a\rb"},
      {"GET", "X-Note", std::string("a\0b", 3)},
      {"GET", "X-Note\r\nX-Injected", "1"},
      {"GET", "X Note", "1"},
      {"GET", "", "1"},
      {"GET\r\nX-Injected: 1\r\nX", "X-Note", "1"},
  };
  for (const auto& c : cases) {
    URLRequest r = requestFor(server_, "/h");
    r.httpMethod = c.method;
    r.setValue(c.value, c.name);
    auto result = sendSynchronousRequest(r);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, url_error::kBadURL) << c.name;
  }
  // The checks run before anything is sent, so not even a harmless part of these requests reached
  // the server.
  EXPECT_EQ(server_.requestCount(), 0u);

  // Tabs and quotes are legal in a field value and must pass unchanged, which keeps the check from
  // growing too strict.
  URLRequest fine = requestFor(server_, "/h");
  fine.setValue("tabs\tand \"quotes\" stay", "X-Note");
  ASSERT_TRUE(sendSynchronousRequest(fine));
  EXPECT_EQ(server_.lastRequest().header("X-Note"), "tabs\tand \"quotes\" stay");
}

// The limit applies to the body as the caller would receive it. With a limit of 1 MiB, /bomb is
// small on the wire but inflates to 16 MiB, while the other two routes send 2 MiB uncompressed,
// one of them in 32 pieces of 64 KiB.
TEST_F(HTTPTest, BodiesPastTheLimitFailBeforeAndAfterInflating) {
  constexpr std::uint64_t kLimit = 1 << 20;
  std::string big(2 * kLimit, 'z');
  server_.get("/bomb", deflateBomb(16 * kLimit));
  server_.get("/announced", Reply::bytes(big));
  server_.get("/streamed", Reply::bytes(big).inChunks(64 * 1024));
  server_.get("/at-limit", Reply::deflated(std::string(kLimit, 'a')));
  for (const char* path : {"/bomb", "/announced", "/streamed"}) {
    URLRequest r = requestFor(server_, path);
    r.maximumResponseLength = kLimit;
    auto result = sendSynchronousRequest(r);
    ASSERT_FALSE(result) << path << " gave " << result->data.size() << " bytes";
    EXPECT_EQ(result.error().code, url_error::kDataLengthExceedsMaximum) << path;
  }
  // Exactly 1 MiB after inflating still passes, so the limit is inclusive: a body fails from the
  // first byte beyond it.
  URLRequest atLimit = requestFor(server_, "/at-limit");
  atLimit.maximumResponseLength = kLimit;
  auto fits = sendSynchronousRequest(atLimit);
  ASSERT_TRUE(fits) << fits.error().localizedDescription();
  EXPECT_EQ(fits->data.size(), kLimit);

  // A small answer that inflates past the default limit (64 MB) fails too.
  server_.get("/large-bomb", deflateBomb(65 << 20));
  // This request sets no limit of its own. At 65 MiB the inflated body is only just over the
  // default, so raising that default means raising the size here too.
  auto defaultLimit = sendSynchronousRequest(requestFor(server_, "/large-bomb"));
  ASSERT_FALSE(defaultLimit);
  EXPECT_EQ(defaultLimit.error().code, url_error::kDataLengthExceedsMaximum);
}

TEST_F(HTTPTest, TotalDeadlineEndsAServerThatTrickles) {
  // One byte every 50 ms: never idle for long, done only after 100 s.
  server_.get("/trickle", Reply::text(std::string(2000, 't')).inChunks(1, 0.05));
  URLRequest r = requestFor(server_, "/trickle");
  // The ordinary time-out of 60 seconds starts afresh with each byte and would never fire here.
  // The total limit counts from the start of the load, whatever arrives in between.
  r.totalTimeoutInterval = 0.3;
  auto start = std::chrono::steady_clock::now();
  auto result = sendSynchronousRequest(r);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, url_error::kTimedOut);
  // The bound is loose on purpose: a busy machine may overshoot 0.3 seconds by a lot, but 60 is
  // still below the 100 the full body would take.
  EXPECT_LT(took.count(), kGenerous);
}

TEST_F(HTTPTest, SynchronousSendIsCancelledFromAnotherThread) {
  server_.get("/slow", Reply::text("late").delay(kHeld));
  URLLoadCancellation cancellation;
  // The thread waits until the server has seen the request, so the cancel hits a load that is
  // blocked waiting for its answer and not one that has yet to start.
  std::thread canceller([&] {
    if (server_.waitForRequests(1, kGenerous))
      cancellation.cancel();
  });
  auto start = std::chrono::steady_clock::now();
  // The request's time-out is as long as the server's delay, so a time-out cannot be what ends the
  // load early.
  auto result = sendSynchronousRequest(requestFor(server_, "/slow", kHeld), cancellation);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Joining has to come before the assertions: a failed ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the whole process.
  canceller.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, url_error::kCancelled);
  EXPECT_LT(took.count(), kGenerous);

  // A token cancelled beforehand sends nothing.
  auto again = sendSynchronousRequest(requestFor(server_, "/slow", kHeld), cancellation);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, url_error::kCancelled);
  // A cancelled token stays cancelled. The count is still the 1 from the first load, so the second
  // was stopped before it reached the server.
  EXPECT_EQ(server_.requestCount(), 1u);
}

// The same refusal is checked on three ways in: a direct blocking load, a redirect sent by a
// server, and an asynchronous connection. The redirect has its own code, since there the server's
// answer is at fault and not the caller's URL.
TEST_F(HTTPTest, URLLoadingRefusesFiles) {
  kv::test::TempDir dir;
  std::string path = (dir / "secret.txt").string();
  FILE* f = fopen(path.c_str(), "w");
  fputs("local", f);
  fclose(f);
  auto direct = sendSynchronousRequest(URLRequest(URL::fileURL(path)));
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().code, url_error::kUnsupportedURL);

  server_.get("/to-file", Reply::redirect(URL::fileURL(path).absoluteString()));
  auto redirected = sendSynchronousRequest(requestFor(server_, "/to-file"));
  ASSERT_FALSE(redirected);
  EXPECT_EQ(redirected.error().code, url_error::kBadServerResponse);

  // The handler holds its own share of this slot, so the slot lives as long as the handler does,
  // even if the test returns early.
  auto rec = std::make_shared<std::optional<Error>>();
  URLConnection::Handlers handlers;
  handlers.onFailure = [rec](URLConnection&, const Error& e) { *rec = e; };
  // The returned connection is not kept, yet the failure must still arrive. It comes through the
  // main run loop, which is why the next line pumps it.
  URLConnection::create(URLRequest(URL::fileURL(path)), handlers);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return rec->has_value(); }, kGenerous));
  EXPECT_EQ((*rec)->code, url_error::kUnsupportedURL);
}

// Asks the redirect rule directly, so hosts that do not exist can be used. Going from https to
// http is refused even with an empty body. From http, a body may go on to the same host and port,
// or to https, but not to another plain server; port 1 to port 2 already counts as another.
TEST(RedirectPolicyTest, NeverDowngradesNorCarriesABodyInTheClear) {
  // The secure flag matters in the rows that start at loopback over http: such a request may begin
  // in the clear, but may leave the machine only over https.
  auto request = [](const char* url, const char* body, bool secure = false) {
    URLRequest r(*URL::parse(url));
    r.httpMethod = "POST";
    r.setHTTPBody(body);
    r.requiresSecureTransport = secure;
    return r;
  };
  struct Case {
    URLRequest from;
    const char* to;
    bool refused;
  } cases[] = {
      {request("https://a.example/login", ""), "http://a.example/", true},
      {request("https://a.example/login", "pw=1"), "http://a.example/", true},
      {request("https://a.example/login", "pw=1"), "https://b.example/", false},
      {request("http://127.0.0.1:1/login", "pw=1"), "http://127.0.0.1:2/", true},
      {request("http://127.0.0.1:1/login", "pw=1"), "http://127.0.0.1:1/next", false},
      {request("http://127.0.0.1:1/login", ""), "http://127.0.0.1:2/", false},
      {request("http://127.0.0.1:1/x", "", true), "http://api.example/", true},
      {request("http://127.0.0.1:1/x", "", true), "https://api.example/", false},
      {request("http://a.example/x", ""), "https://a.example/", false},
  };
  for (const auto& c : cases) {
    auto refusal = http_detail::redirectRefusal(c.from, *URL::parse(c.to));
    EXPECT_EQ(refusal.has_value(), c.refused) << c.from.url.absoluteString() << " -> " << c.to;
    if (refusal) {
      EXPECT_EQ(refusal->code, url_error::kAppTransportSecurityRequiresSecureConnection);
    }
  }
}

// Both doubles share the loopback address and differ only in port, which is enough to make the
// second another server. 307 and 308 would repeat the POST with its password there, so the load
// fails and that server sees nothing.
TEST_F(HTTPTest, RedirectDoesNotCarryABodyToAnotherServerInTheClear) {
  ServerDouble other;
  other.on("*", "/take", Reply::text("taken"));
  server_.on("*", "/keep", Reply::redirect(other.url("/take"), 307));
  server_.on("*", "/permanent", Reply::redirect(other.url("/take"), 308));
  server_.on("*", "/found", Reply::redirect(other.url("/take"), 302));
  for (const char* path : {"/keep", "/permanent"}) {
    URLRequest post = requestFor(server_, path);
    post.httpMethod = "POST";
    post.setHTTPBody("password=secret");
    auto r = sendSynchronousRequest(post);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().code, url_error::kAppTransportSecurityRequiresSecureConnection);
  }
  EXPECT_EQ(other.requestCount(), 0u);

  // A 302 turns the POST into a GET without the body, which may go.
  URLRequest post = requestFor(server_, "/found");
  post.httpMethod = "POST";
  post.setHTTPBody("password=secret");
  auto r = sendSynchronousRequest(post);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->bodyString(), "taken");
  EXPECT_EQ(other.lastRequest().method, "GET");
  EXPECT_EQ(other.lastRequest().body, "");
}

TEST_F(HTTPTest, HttpsIsNeverRedirectedToHttp) {
  ServerDouble secure(ServerDouble::Scheme::Https);
  // Without this the handshake would fail first and the redirect rule would never be reached. The
  // fixture takes the certificate out again after the test.
  http_detail::setTrustedCertificatesForTesting(ServerDouble::certificatePEM());
  secure.get("/hello", Reply::text("over TLS"));
  secure.on("*", "/login", Reply::redirect(server_.url("/plain"), 307));
  secure.on("*", "/moved", Reply::redirect(server_.url("/plain"), 301));
  server_.on("*", "/plain", Reply::text("in the clear"));

  // A plain success first proves that the certificate is trusted, so the failures below come from
  // the redirect and not from TLS.
  auto hello = sendSynchronousRequest(URLRequest(*URL::parse(secure.url("/hello"))));
  ASSERT_TRUE(hello) << hello.error().localizedDescription();
  EXPECT_EQ(hello->bodyString(), "over TLS");
  for (const char* path : {"/login", "/moved"}) {
    URLRequest post(*URL::parse(secure.url(path)));
    post.httpMethod = "POST";
    post.setHTTPBody("password=secret");
    URLRequest get(*URL::parse(secure.url(path)));
    // The GET carries no body and is refused all the same, since moving from https to http is
    // enough by itself.
    for (const URLRequest& r : {post, get}) {
      auto result = sendSynchronousRequest(r);
      ASSERT_FALSE(result) << path << " " << r.httpMethod;
      EXPECT_EQ(result.error().code, url_error::kAppTransportSecurityRequiresSecureConnection);
    }
  }
  EXPECT_EQ(server_.requestCount(), 0u);
  // One greeting plus two paths with two methods each makes five requests. The refused redirects
  // must not cost the connection, or the count on the next line would rise.
  EXPECT_EQ(secure.requestCount(), 5u);
  EXPECT_EQ(secure.connectionCount(), 1u);  // TLS connections are kept and reused too
}

// A private CA (the double's own certificate) is trusted through SSL_CERT_FILE, as OpenSSL
// does: the bundle replaces the system's store and the server is still verified against it.
TEST_F(HTTPTest, SslCertFileNamesTheCertificatesTrustedInsteadOfTheSystems) {
  ServerDouble secure(ServerDouble::Scheme::Https);
  secure.get("/hello", Reply::text("over TLS"));
  kv::test::TempDir dir;
  const std::string bundle = (dir.path() / "private-ca.pem").string();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a load reads it.
  std::ofstream(bundle) << ServerDouble::certificatePEM();
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: unset
    std::int64_t code;                // 0: the load succeeds
  };
  // The order matters. The successful load comes second, and the one after it must fail again, so
  // a connection opened under the earlier trust settings must not serve a request made under
  // different ones.
  const std::vector<Case> cases = {
      {"unset: the system's store", std::nullopt, url_error::kServerCertificateUntrusted},
      {"the private CA", bundle, 0},
      {"the system's bundle, without it", std::string("/etc/ssl/certs/ca-certificates.crt"),
       url_error::kServerCertificateUntrusted},
      {"a missing file", (dir.path() / "missing.pem").string(), url_error::kSecureConnectionFailed},
      {"empty: the system's store", std::string(), url_error::kServerCertificateUntrusted},
  };
  for (const auto& c : cases) {
    // The variable changes on each pass within one process, and the outcomes differ accordingly,
    // so it has to be consulted for each load and not just once at start-up. A null pointer stands
    // for unset, which is distinct from the empty string.
    kv::test::ScopedEnv env("SSL_CERT_FILE", c.file ? c.file->c_str() : nullptr);
    auto result = sendSynchronousRequest(URLRequest(*URL::parse(secure.url("/hello"))));
    if (c.code == 0) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().localizedDescription();
      EXPECT_EQ(result->bodyString(), "over TLS") << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().code, c.code)
          << c.name << ": " << result.error().localizedDescription();
    }
  }
  // The failed rows ended in the handshake, before a request could be sent, so only the private CA
  // row was recorded.
  EXPECT_EQ(secure.requestCount(), 1u);
}

// GET, POST, GET and then an asynchronous GET all travel over one connection. A body in between
// must not spoil it, and blocking and asynchronous loads have to draw on the same kept
// connections.
TEST_F(HTTPTest, ConnectionsAreKeptAliveAndReused) {
  server_.on("*", "/again", Reply::json("{}"));
  for (int i = 0; i < 3; ++i) {
    URLRequest r = requestFor(server_, "/again");
    if (i == 1) {
      r.httpMethod = "POST";
      r.setHTTPBody("x=1");
    }
    ASSERT_TRUE(sendSynchronousRequest(r));
  }
  std::atomic<int> done{0};
  URLConnection::sendAsynchronousRequest(requestFor(server_, "/again"), DispatchQueue::main(),
                                         [&](Result<URLLoadResult> r) {
                                           EXPECT_TRUE(r);
                                           ++done;
                                         });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done == 1; }, kGenerous));
  EXPECT_EQ(server_.requestCount(), 4u);
  EXPECT_EQ(server_.connectionCount(), 1u);
}

// Writes down the callbacks in order so that a test can compare the whole sequence at once. The
// done flag is set last in both end callbacks, so whoever waits for it finds the events and the
// error already complete.
struct Recorder : URLConnectionDelegate {
  std::vector<std::string> events;
  std::string body;
  int status = 0;
  std::optional<Error> error;
  std::atomic<bool> done{false};
  std::function<void(URLConnection&)> onFirstData;

  void connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse& r) override {
    EXPECT_TRUE(isMainThread());
    events.push_back("response");
    status = r.statusCode;
  }
  void connectionDidReceiveData(URLConnection& c, const Data& d) override {
    // Neighbouring data callbacks are noted as one, because how the body is cut up depends on
    // timing. Looking at the last event relies on the response having been recorded before the
    // first data.
    if (events.back() != "data")
      events.push_back("data");
    body.append(d.begin(), d.end());
    // Taking the function out before calling it makes it run once, even though more data callbacks
    // may follow.
    if (onFirstData)
      std::exchange(onFirstData, nullptr)(c);
  }
  void connectionDidFinishLoading(URLConnection&) override {
    events.push_back("finish");
    done = true;
  }
  void connectionDidFailWithError(URLConnection&, const Error& e) override {
    events.push_back("fail");
    error = e;
    done = true;
  }
};

// The 36 characters go out in eight pieces, seven of 5 and one of 1, yet they leave a single data
// entry between response and finish. The body check makes sure no piece is lost or swapped.
TEST_F(HTTPTest, AsyncConnectionReportsInOrderOnTheMainQueue) {
  std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
  server_.get("/chunks", Reply::text(text).inChunks(5, 0.01));
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::create(requestFor(server_, "/chunks"), rec);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return rec->done.load(); }, kGenerous));
  EXPECT_EQ(rec->events, (std::vector<std::string>{"response", "data", "finish"}));
  EXPECT_EQ(rec->body, text);
  EXPECT_EQ(rec->status, 200);
  EXPECT_TRUE(connection->isFinished());

  // A load that times out before the headers reports the failure alone, with no response event
  // before it. Its connection object is not kept here either.
  auto failing = std::make_shared<Recorder>();
  server_.get("/slow-none", Reply::text("x").delay(kHeld));
  URLConnection::create(requestFor(server_, "/slow-none", 0.2), failing);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return failing->done.load(); }, kGenerous));
  EXPECT_EQ(failing->events, (std::vector<std::string>{"fail"}));
  EXPECT_EQ(failing->error->code, url_error::kTimedOut);
}

TEST_F(HTTPTest, CancelMidTransferStopsEveryCallback) {
  // Slow enough that the cancel always comes long before the end.
  server_.get("/stream", Reply::text(std::string(400, 's')).inChunks(10, 0.5));
  auto rec = std::make_shared<Recorder>();
  std::atomic<bool> cancelled{false};
  rec->onFirstData = [&](URLConnection& c) {
    c.cancel();
    cancelled = true;
  };
  auto connection = URLConnection::create(requestFor(server_, "/stream"), rec);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return cancelled.load(); }, kGenerous));
  // Give the worker time to notice; nothing may arrive afterwards.
  RunLoop::main().runUntil([] { return false; }, 0.2);
  // No finish and no fail: after a cancel the delegate hears nothing more, so a caller must not
  // wait for a closing callback.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"response", "data"}));
  EXPECT_LT(rec->body.size(), 400u);
  EXPECT_FALSE(connection->isFinished());

  // Cancelling from another thread before anything arrived.
  server_.get("/late", Reply::text("late").delay(0.3));
  auto quiet = std::make_shared<Recorder>();
  auto second = URLConnection::create(requestFor(server_, "/late"), quiet);
  // The main run loop is not pumped between creating and cancelling, so no callback can slip
  // through first. The thread has its own copy of the handle and is joined at once.
  std::thread([second] { second->cancel(); }).join();
  // Waiting 0.4 seconds covers the server's delay of 0.3, so an answer that was not suppressed
  // would have had time to show up.
  RunLoop::main().runUntil([] { return false; }, 0.4);
  EXPECT_TRUE(quiet->events.empty());
}

TEST_F(HTTPTest, AsynchronousRequestDeliversTheWholeAnswer) {
  server_.get("/whole", Reply::json("[1,2]"));
  // The optional tells whether the callback has run, and the result inside it tells whether the
  // load worked, hence the two levels of dereferencing below.
  std::optional<Result<URLLoadResult>> got;
  URLConnection::sendAsynchronousRequest(
      requestFor(server_, "/whole"), DispatchQueue::main(),
      [&](Result<URLLoadResult> r) { got.emplace(std::move(r)); });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return got.has_value(); }, kGenerous));
  ASSERT_TRUE(*got);
  EXPECT_EQ((*got)->bodyString(), "[1,2]");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The other tests trust what the double reports, so its routing, recording and decoding are
// checked here on their own.
TEST(ServerDoubleTest, RoutesSequencesFallbackAndRecords) {
  kv::test::ServerDouble server;
  // Answers are used up in order, one for each request.
  server.onSequence("GET", "/retry", {Reply::withStatus(503), Reply::text("ok")});
  // The wildcard also covers deeper paths such as /files/a/b. The more exact route wins because it
  // was added later, so swapping these two lines would change the answer.
  server.get("/files/*", Reply::text("any file"));
  server.get("/files/special", Reply::text("newest route wins"));
  server.setFallback(
      [](const kv::test::RecordedRequest& r) { return Reply::text("fallback " + r.method, 418); });

  // Dereferences the result without a check, so it suits only paths for which the double is sure
  // to answer.
  auto status = [&](std::string_view path) {
    return sendSynchronousRequest(requestFor(server, path))->response.statusCode;
  };
  EXPECT_EQ(status("/retry"), 503);
  EXPECT_EQ(status("/retry"), 200);
  EXPECT_EQ(status("/retry"), 200);  // the last answer repeats
  EXPECT_EQ(sendSynchronousRequest(requestFor(server, "/files/a/b"))->bodyString(), "any file");
  EXPECT_EQ(sendSynchronousRequest(requestFor(server, "/files/special"))->bodyString(),
            "newest route wins");
  EXPECT_EQ(status("/elsewhere"), 418);

  URLRequest r = requestFor(server, "/q?name=J%C3%BCrgen&flag&sum=1%2B1");
  r.setValue("a=1; b=two", "Cookie");
  ASSERT_TRUE(sendSynchronousRequest(r));
  // Three requests to /retry, two below /files, one to /elsewhere and this one make seven. Indexes
  // count from zero, so the last is 6.
  ASSERT_TRUE(server.waitForRequests(7));
  auto got = server.lastRequest();
  EXPECT_EQ(got.index, 6u);
  // The target is kept exactly as sent, while queryValue decodes it: %C3%BC is the UTF-8 form of
  // ü, and %2B becomes a plus sign and not a space.
  EXPECT_EQ(got.target, "/q?name=J%C3%BCrgen&flag&sum=1%2B1");
  EXPECT_EQ(got.queryValue("name"), "Jürgen");
  EXPECT_EQ(got.queryValue("sum"), "1+1");
  EXPECT_TRUE(got.hasQueryItem("flag"));
  EXPECT_EQ(got.cookie("b"), "two");
  EXPECT_EQ(server.requestsTo("/retry").size(), 3u);
  // Clearing drops the recorded requests but not the routes, which is why /retry can still be used
  // further down.
  server.clearRequests();
  EXPECT_EQ(server.requestCount(), 0u);
  server.post("/json",
              Reply::jsonValue(Value::dictionary({{"id", 7}, {"tags", Value::array({"a"})}})));
  URLRequest post = requestFor(server, "/json");
  post.httpMethod = "POST";
  post.setHTTPBody(R"({"email":"a@b.c","n":2})");
  auto answer = sendSynchronousRequest(post);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->bodyString(), R"({"id":7,"tags":["a"]})");
  EXPECT_EQ(server.lastRequest().json()["email"].asString(), "a@b.c");
  EXPECT_EQ(server.lastRequest().json()["n"].intValue(), 2);
  ASSERT_TRUE(sendSynchronousRequest(requestFor(server, "/retry")));
  // A request without a body gives a null value when read as JSON, so tests can ask without
  // checking for a body first.
  EXPECT_TRUE(server.lastRequest().json().isNull());
  EXPECT_EQ(kv::test::zlibInflate(kv::test::zlibCompress("round trip")), "round trip");
  // The bomb inflates to zero bytes of exactly the length asked for, which is what the size limit
  // tests count on.
  EXPECT_EQ(kv::test::zlibInflate(kv::test::zlibBomb(100000)), std::string(100000, '\0'));
  EXPECT_THROW(kv::test::zlibInflate("not zlib"), std::runtime_error);
}

}  // namespace
}  // namespace platform
