#include "platform/facebook/facebook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/window_focus.h"
#include "platform/oauth/browser_login.h"
#include "platform/secrets/secret_store.h"
#include "tests/support/oauth_server_double.h"
#include "tests/support/server_double.h"
#include "tests/support/virtual_time_pump.h"

namespace platform::facebook {
namespace {

using kv::test::RecordedRequest;
using kv::test::Reply;
using kv::test::ServerDouble;

class FacebookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::setDefaultAppID("12345");
    Settings::setDefaultUrlSchemeSuffix("pro");
    // gtest builds a new fixture for each test, so the store starts empty and a token cached by
    // one test cannot open the session of the next.
    TokenCache::setSecretStoreForTesting(secrets_);
    Session::setActiveSession(nullptr);
    // Both addresses lead to the same double, so login pages, token exchanges and Graph calls are
    // all recorded in one place.
    UserDefaults::standardUserDefaults()->setObject(server_.baseUrl(), kDialogBaseURLSettingKey);
    UserDefaults::standardUserDefaults()->setObject(server_.baseUrl(), kGraphBaseURLSettingKey);
    // The browser: the login page answers at once, as a user who agrees would, and its
    // redirect comes back as a URL the app is opened with.
    Application::sharedApplication()->registerURLHandler("http", [this](const std::string& url) {
      auto back = kv::test::redirectLocationOf(url);
      // Recorded before the session sees it, and recorded as an empty string when the page gave no
      // redirect, so the list has one entry for each page opened.
      redirects.push_back(back.value_or(""));
      // The session is looked up when the page is opened, not when the handler is registered,
      // because tests put new sessions in place later on.
      if (auto session = Session::activeSession(); back && session)
        session->handleOpenURL(*URL::parse(*back));
      return true;
    });
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture, so it has to go before the fixture does.
    Application::sharedApplication()->unregisterURLHandler("http");
    Session::setActiveSession(nullptr);
    TokenCache::setSecretStoreForTesting(nullptr);
    UserDefaults::standardUserDefaults()->removeObjectForKey(kDialogBaseURLSettingKey);
    UserDefaults::standardUserDefaults()->removeObjectForKey(kGraphBaseURLSettingKey);
  }

  // Opens the active session for reading and waits for its first change.
  std::pair<SessionState, std::optional<Error>> openForReading(std::vector<std::string> permissions,
                                                               bool allowLoginUI = true) {
    // The session keeps its handler for later changes: it must not point into this frame.
    auto heard = std::make_shared<std::optional<std::pair<SessionState, std::optional<Error>>>>();
    Session::openActiveSessionWithReadPermissions(
        std::move(permissions), allowLoginUI,
        [heard](const std::shared_ptr<Session>&, SessionState state,
                const std::optional<Error>& e) {
          // Only the first change is kept. Closing the session later may call this handler again,
          // and that must not alter the result.
          if (!*heard)
            heard->emplace(state, e);
        });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return heard->has_value(); }));
    // If nothing was heard in time the expectation above has already failed; Created without an
    // error is a fallback that no test here expects, so it cannot pass for a real outcome.
    return heard->value_or(std::make_pair(SessionState::Created, std::nullopt));
  }

  std::shared_ptr<secrets::SecretStore> secrets_ = secrets::makeMemorySecretStore();
  // Declared before facebook_, whose constructor takes it: members are built in this order and
  // destroyed in the reverse one.
  ServerDouble server_;
  // Facebook's login dialog and its token exchange at the Graph API.
  kv::test::OAuthServerDouble facebook_{
      server_,
      {.authorizePath = "/dialog/oauth",
       .tokenPath = "/oauth/access_token",
       .clientId = "12345",
       .registeredRedirect = "fb12345pro://authorize",
       .tokenMethod = "GET",
       .extraRedirectFields = {{"granted_scopes", "email,public_profile"}}}};
  std::vector<std::string> redirects;  // what the browser was sent back with
  // Counts the login pages the double has served since the test began. It stays at 0 when a cached
  // token opens the session.
  size_t loginPages() const { return facebook_.authorizations().size(); }
};

TEST_F(FacebookTest, LoginThroughTheBrowserOpensTheSessionAndCachesTheToken) {
  auto [state, error] = openForReading({"email"});
  EXPECT_EQ(state, SessionState::Open);
  EXPECT_FALSE(error);
  auto session = Session::activeSession();
  // The double numbers its tokens, so access-1 is the one from the first exchange; a second login
  // gives access-2.
  EXPECT_EQ(session->accessToken(), "access-1");
  // The permissions are taken from granted_scopes in the redirect and not from the request: only
  // email was asked for, yet public_profile is here too.
  EXPECT_EQ(session->permissions(), (std::vector<std::string>{"email", "public_profile"}));
  ASSERT_EQ(loginPages(), 1u);
  const auto page = facebook_.authorizations()[0].query;
  EXPECT_EQ(page.at("client_id"), "12345");
  EXPECT_EQ(page.at("redirect_uri"), "fb12345pro://authorize");
  EXPECT_EQ(page.at("scope"), "email");
  // Asks for two things in the redirect: the code to exchange, and the list of permissions the
  // user granted.
  EXPECT_EQ(page.at("response_type"), "code,granted_scopes");
  EXPECT_EQ(page.at("code_challenge_method"), "S256");
  // The code came back in the redirect and was exchanged with the page's verifier.
  ASSERT_EQ(facebook_.exchanges().size(), 1u);
  const auto exchange = facebook_.exchanges()[0];
  EXPECT_EQ(exchange.status, 200);
  // The page carries only the hash of the verifier, and the verifier itself goes with the
  // exchange. Hashing it again has to give the page's challenge, which ties both requests to one
  // login.
  EXPECT_EQ(kv::test::OAuthServerDouble::s256(exchange.fields.at("code_verifier")),
            page.at("code_challenge"));
  // Searching for "access" finds a field named access_token as well as the value access-1.
  EXPECT_EQ(redirects.at(0).find("access"), std::string::npos) << "no token in an address";
  // The token is in the secret store only.
  auto cached = TokenCache::defaultCache().fetchTokenInformation();
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->accessToken, "access-1");
  EXPECT_TRUE(cached->expirationDate.has_value());
  // The entry is filed under the app ID, so tokens of different apps do not meet.
  EXPECT_TRUE(secrets_->secretString("facebook.token", "12345")->has_value());
}

// The redirect of a login is taken once: the same code again finds no login out, and the
// Graph API is asked for its token once.
TEST_F(FacebookTest, ALoginAnswerIsTakenOnce) {
  auto [state, error] = openForReading({"email"});
  ASSERT_EQ(state, SessionState::Open);
  ASSERT_EQ(redirects.size(), 1u);
  // The URL is the very one that succeeded before, with the right scheme and state; it is refused
  // because that login is already over.
  EXPECT_FALSE(Session::activeSession()->handleOpenURL(*URL::parse(redirects[0])));
  // Gives an exchange started by mistake the time to reach the double before the requests are
  // counted.
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(facebook_.exchanges().size(), 1u);
  EXPECT_EQ(Session::activeSession()->accessToken(), "access-1");
}

// Runs several logins one after another in a single fixture, so the order of the rows matters: an
// arrange step may change the server for the rows after it.
TEST_F(FacebookTest, TheLoginAnswerDecidesTheOutcome) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    SessionState state;
    ErrorCategory category;  // Invalid: no error
  };
  const Case cases[] = {
      {"code", [] {}, SessionState::Open, ErrorCategory::Invalid},
      {"cancelled", [this] { facebook_.setAuthorizationError("access_denied"); },
       SessionState::ClosedLoginFailed, ErrorCategory::UserCancelled},
      {"token refused",
       [this] {
         // From here on the token address answers 400, so the row that needs a working exchange
         // has to come earlier.
         server_.get(
             "/oauth/access_token",
             Reply::json(R"({"error":{"message":"Invalid verification code format."}})", 400));
       },
       SessionState::ClosedLoginFailed, ErrorCategory::FacebookOther},
      // Last: it replaces the login page for good.
      {"no code",
       [this] {
         // The redirect gives back the right state but neither a code nor an error, so it belongs
         // to this login and still brings nothing to exchange.
         server_.on("GET", "/dialog/oauth", [](const RecordedRequest& r) {
           return Reply::redirect(r.queryValue("redirect_uri") + "?state=" + r.queryValue("state"));
         });
       },
       SessionState::ClosedLoginFailed, ErrorCategory::FacebookOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes back the "access_denied" that the cancelled row leaves behind.
    facebook_.setAuthorizationError("");
    c.arrange();
    auto [state, error] = openForReading({"email"});
    EXPECT_EQ(state, c.state);
    if (c.category == ErrorCategory::Invalid) {
      EXPECT_FALSE(error);
    } else {
      // Has to be an ASSERT, since the next lines dereference the error.
      ASSERT_TRUE(error);
      EXPECT_EQ(ErrorUtility::errorCategoryForError(*error), c.category);
      // A login page whose answer gives no token is told, not opened again by itself.
      if (c.category == ErrorCategory::FacebookOther) {
        // FacebookOther is also the category of a generic failure, so the text is compared too: it
        // asks the user to try later.
        EXPECT_EQ(ErrorUtility::userMessageForError(*error),
                  "Facebook did not complete the login. Please try again later.");
      }
    }
    // Also clears the cached token. Otherwise the next row could open from the cache and never
    // reach the login page it is meant to test.
    Session::activeSession()->closeAndClearTokenInformation();
    RunLoop::main().runUntilIdle();
  }
}

TEST_F(FacebookTest, AnAnswerForAnotherLoginOrAppIsNotTaken) {
  // This session is made but never opened. An answer in the app's own scheme therefore has no
  // login to belong to, however well formed it is.
  auto session = std::make_shared<Session>(std::vector<std::string>{"email"});
  Session::setActiveSession(session);
  EXPECT_FALSE(session->handleOpenURL(*URL::parse("fb12345pro://authorize#access_token=X&state=1")))
      << "no login is out";
  // Here the scheme belongs to app ID 999, not to 12345.
  EXPECT_FALSE(session->handleOpenURL(*URL::parse("fb999pro://authorize#access_token=X&state=1")));
  EXPECT_FALSE(session->isOpen());
}

TEST_F(FacebookTest, ACachedTokenRestoresTheSessionUntilItExpires) {
  ScopedVirtualClock clock(1'700'000'000.0);
  // The clock counts seconds and the token milliseconds. 1'700'000'000 s is 1'700'000'000'000 ms,
  // so adding 60'000 makes the token run out 60 s after the clock's start.
  AccessTokenData token{
      "CACHED", std::int64_t(1'700'000'000'000 + 60'000), std::nullopt, {"email"}};
  ASSERT_TRUE(TokenCache::defaultCache().cacheTokenInformation(token));

  // With allowLoginUI false the cache is the only way to open, which the count of 0 login pages
  // confirms.
  auto [state, error] = openForReading({"email"}, false);
  EXPECT_EQ(state, SessionState::Open);
  EXPECT_EQ(Session::activeSession()->accessToken(), "CACHED");
  EXPECT_EQ(loginPages(), 0u);

  // 61 s is one second past the token's 60.
  clock.advance(61);
  EXPECT_FALSE(TokenCache::defaultCache().fetchTokenInformation()) << "expired";
  // With neither a token nor permission to show a page, opening still reports an outcome to the
  // handler and does not leave the caller waiting.
  auto [later, laterError] = openForReading({"email"}, false);
  EXPECT_EQ(later, SessionState::ClosedLoginFailed);
  EXPECT_EQ(loginPages(), 0u);
}

TEST_F(FacebookTest, CloseAndClearForgetsTheToken) {
  openForReading({"email"});
  Session::activeSession()->closeAndClearTokenInformation();
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(Session::activeSession()->isOpen());
  // A closed session gives an empty string for its token, so callers need no check for a missing
  // value.
  EXPECT_EQ(Session::activeSession()->accessToken(), "");
  EXPECT_FALSE(TokenCache::defaultCache().fetchTokenInformation());
}

TEST_F(FacebookTest, PublishPermissionsAskAgainWithTheAudience) {
  openForReading({"email"});
  // The second login grants publish_actions alone, which lets the test see whether the earlier
  // permissions survive.
  facebook_.setExtraRedirectFields({{"granted_scopes", "publish_actions"}});
  // Two layers: the outer one is filled when the callback has run, the inner one holds its error.
  // A plain optional could not tell "not called yet" from "called without an error".
  std::optional<std::optional<Error>> heard;
  Session::activeSession()->requestNewPublishPermissions(
      {"publish_actions"}, DefaultAudience::Friends,
      [&](const std::shared_ptr<Session>&, const std::optional<Error>& e) { heard = e; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return heard.has_value(); }));
  EXPECT_FALSE(*heard);
  ASSERT_EQ(loginPages(), 2u);
  // Index 0 is the page from openForReading; index 1 is the one that asks again.
  const auto page = facebook_.authorizations()[1].query;
  EXPECT_EQ(page.at("default_audience"), "friends");
  EXPECT_EQ(page.at("auth_type"), "rerequest");
  auto session = Session::activeSession();
  // The session stays open through the second login and reports an extended token, not a new
  // opening.
  EXPECT_EQ(session->state(), SessionState::OpenTokenExtended);
  EXPECT_EQ(session->accessToken(), "access-2");
  // The new grant comes first and the earlier ones are kept behind it, though the redirect named
  // only publish_actions.
  EXPECT_EQ(session->permissions(),
            (std::vector<std::string>{"publish_actions", "email", "public_profile"}));
}

// A login page that goes unanswered ends the login after the time limit, or once the user came
// back to the app without finishing; the user is told, the kit does not log in again by itself,
// and the page's late answer is refused.
TEST_F(FacebookTest, ALoginInTheBrowserThatGoesUnansweredEnds) {
  struct Case {
    const char* what;
    std::function<void(ScopedVirtualClock&)> wait;
    const char* reason;
  };
  const Case cases[] = {
      {"time limit",
       [](ScopedVirtualClock& clock) {
         // One second past the limit, so the result does not hang on how the exact boundary is
         // treated.
         kv::test::pumpVirtualTime(clock, oauth::kBrowserLoginTimeLimit + 1);
       },
       kLoginTimedOutReason},
      {"came back",
       [](ScopedVirtualClock& clock) {
         // The user is in the app for 20 s, away for 30 s, and then back for just over the grace
         // period. The three waits together have to stay below kBrowserLoginTimeLimit, or the
         // login would end with the time-out reason instead.
         kv::test::pumpVirtualTime(clock, 20);
         NotificationCenter::defaultCenter().post(kApplicationWindowDidLoseFocusNotification);
         kv::test::pumpVirtualTime(clock, 30);
         NotificationCenter::defaultCenter().post(kApplicationWindowDidGainFocusNotification);
         kv::test::pumpVirtualTime(clock, oauth::kBrowserLoginReturnGrace + 1);
       },
       kLoginAbandonedReason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to be in place before the login starts, so that the login's limits are measured on
    // virtual time.
    ScopedVirtualClock clock;
    // The browser shows the page, and the user never finishes it.
    std::vector<std::string> pages;
    // Takes the place of the fixture's browser: it accepts the page but sends no redirect back. It
    // refers to pages, which lives for one round; the next round registers its own handler and
    // TearDown removes the last.
    Application::sharedApplication()->registerURLHandler("http", [&](const std::string& url) {
      pages.push_back(url);
      return true;
    });
    // Collects every change, unlike openForReading, so that a second report after the failure
    // would show.
    std::vector<std::pair<SessionState, std::optional<Error>>> heard;
    Session::openActiveSessionWithReadPermissions(
        {"email"}, true,
        [&heard](const std::shared_ptr<Session>&, SessionState state,
                 const std::optional<Error>& e) { heard.emplace_back(state, e); });
    // The page opens without any virtual time passing, so the whole wait below counts towards the
    // limits.
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(pages.size(), 1u);
    c.wait(clock);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, SessionState::ClosedLoginFailed);
    ASSERT_TRUE(heard[0].second);
    // Refers into heard, so it holds only as long as nothing is appended there.
    const Error& error = *heard[0].second;
    EXPECT_EQ(error.userInfo[kErrorLoginFailedReasonKey].asString(), c.reason);
    EXPECT_EQ(ErrorUtility::errorCategoryForError(error), ErrorCategory::FacebookOther)
        << "not a reason to open the login page again";
    EXPECT_TRUE(ErrorUtility::shouldNotifyUserForError(error));

    // The user finishes the page after all: its answer belongs to no login now.
    auto back = kv::test::redirectLocationOf(pages[0]);
    ASSERT_TRUE(back);
    EXPECT_FALSE(Session::activeSession()->handleOpenURL(*URL::parse(*back)));
    // An exchange set off by the late answer would reach the double now, before the checks that
    // there was none.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(facebook_.exchanges().empty());
    EXPECT_EQ(heard.size(), 1u);
    // The session keeps its handler, which refers to heard. Let go of the session while heard
    // still exists.
    Session::setActiveSession(nullptr);
  }
}

TEST(FacebookPermissionsTest, ReadAndPublishPermissionsAreTold) {
  EXPECT_TRUE(areAllPermissionsReadPermissions({"email", "user_birthday", "public_profile"}));
  // One publish permission is enough to make the whole list fail.
  EXPECT_FALSE(areAllPermissionsReadPermissions({"email", "publish_actions"}));
  // manage_pages does not begin with "publish" and is still not a read permission.
  EXPECT_FALSE(isReadPermission("manage_pages"));
}

// Adds a blocking Graph call to the login fixture. A test that needs a token calls openForReading
// first; the others send their requests with no session open.
class GraphTest : public FacebookTest {
 protected:
  struct Answer {
    // A flag of its own, because an answer may come with an empty result and no error.
    bool done = false;
    Value result;
    std::optional<Error> error;
  };
  // Starts the request and pumps the main loop until its callback has run, which is why the
  // callback may write to a local by reference. The path has no leading slash: "me" reaches the
  // server as /me.
  Answer graph(const std::string& path, Value parameters = {}, const std::string& method = "GET") {
    Answer answer;
    RequestConnection::startWithGraphPath(
        path, parameters, method,
        [&](const std::shared_ptr<RequestConnection>&, const Value& result,
            const std::optional<Error>& error) {
          answer.done = true;
          answer.result = result;
          answer.error = error;
        });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer.done; }));
    return answer;
  }
};

TEST_F(GraphTest, ARequestCarriesTheSessionTokenAndGivesTheParsedAnswer) {
  // Without this login there would be no access-1 to send.
  openForReading({"email"});
  server_.get("/me", Reply::json(R"({"id":"42","picture":{"data":{"url":"http://x/p.jpg"}}})"));
  auto answer = graph("me", Value::dictionary({{"fields", "picture.type(large)"}}));
  ASSERT_FALSE(answer.error);
  EXPECT_EQ(answer.result["picture"]["data"]["url"].asString(), "http://x/p.jpg");
  auto sent = server_.requestsTo("/me").at(0);
  // The token travels in a header, and the parameters of a GET in the query.
  EXPECT_EQ(sent.header("Authorization"), "OAuth access-1");
  EXPECT_EQ(sent.queryValue("fields"), "picture.type(large)");
  EXPECT_EQ(sent.target.find("access-1"), std::string::npos)
      << "the token stays out of the address";
}

TEST_F(GraphTest, FailuresCarryTheBodyStatusAndCategory) {
  struct Case {
    const char* what;
    Reply reply;
    ErrorCategory category;
    bool notify;
  };
  // The first two rows share code 190 and differ only in error_subcode: both ask for the session
  // to be reopened, but 460 has to be told to the user and 463 does not. The last row fails in
  // spite of HTTP 200, because its body cannot be parsed.
  const Case cases[] = {
      {"190 expired", Reply::json(R"({"error":{"code":190,"error_subcode":463}})", 400),
       ErrorCategory::AuthenticationReopenSession, false},
      {"190/460 password changed",
       Reply::json(R"({"error":{"code":190,"error_subcode":460}})", 400),
       ErrorCategory::AuthenticationReopenSession, true},
      {"4 too many calls", Reply::json(R"({"error":{"code":4}})", 400), ErrorCategory::Throttling,
       false},
      {"10 permission", Reply::json(R"({"error":{"code":10}})", 403), ErrorCategory::Permissions,
       true},
      {"200 permission", Reply::json(R"({"error":{"code":200}})", 403), ErrorCategory::Permissions,
       true},
      {"HTTP 500", Reply::text("<html>down</html>", 500), ErrorCategory::Server, true},
      {"not JSON", Reply::text("<html>ok</html>", 200), ErrorCategory::FacebookOther, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.get("/me", c.reply);
    auto answer = graph("me");
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain, kErrorDomain);
    // Domain and code are the same for all rows, even the one with status 200. What tells the
    // failures apart is in userInfo.
    EXPECT_EQ(answer.error->code, kErrorHTTPError);
    EXPECT_EQ(answer.error->userInfo[kHTTPStatusCodeKey].integerValue(), c.reply.status);
    // This "code" is the HTTP status of the wrapped answer and not Facebook's own error code: in
    // the first row it is 400, while the 190 lies deeper, under "body".
    EXPECT_EQ(answer.error->userInfo[kParsedJSONResponseKey]["code"].integerValue(),
              c.reply.status);
    EXPECT_EQ(ErrorUtility::errorCategoryForError(*answer.error), c.category);
    EXPECT_EQ(ErrorUtility::shouldNotifyUserForError(*answer.error), c.notify);
    // In these rows a message exists exactly when the user is to be notified.
    EXPECT_EQ(!ErrorUtility::userMessageForError(*answer.error).empty(), c.notify);
  }
  // Checked apart from the table, since rows without a JSON error have no subcode to look up.
  server_.get("/me", Reply::json(R"({"error":{"code":190,"error_subcode":460}})", 400));
  auto answer = graph("me");
  EXPECT_EQ(answer.error->userInfo[kParsedJSONResponseKey]["body"]["error"]["error_subcode"]
                .integerValue(),
            460);
}

TEST_F(GraphTest, AnImageGoesAsAMultipartPart) {
  server_.post("/me/photos", Reply::json(R"({"id":"7"})"));
  // Holds a zero byte and a 0x0d 0x0a pair, the line break that multipart itself uses. Code that
  // treated the content as text could cut it short there.
  Data jpeg{0xff, 0xd8, 0x00, 0x0d, 0x0a, 0xff, 0xd9};
  auto answer =
      graph("me/photos", Value::dictionary({{"message", "Ran 10 km"}, {"source", jpeg}}), "POST");
  ASSERT_FALSE(answer.error);
  auto sent = server_.requestsTo("/me/photos").at(0);
  std::string type = sent.header("Content-Type");
  // rfind with position 0 looks at the start only, so this is a "begins with" check that leaves
  // the boundary open.
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u);
  ASSERT_EQ(sent.formFields.size(), 2u);
  EXPECT_EQ(sent.formFields[0].name, "message");
  EXPECT_EQ(sent.formFields[0].content, "Ran 10 km");
  EXPECT_EQ(sent.formFields[1].name, "source");
  // The parameter's name doubles as the file name, and the content type stays generic whatever the
  // bytes are.
  EXPECT_EQ(sent.formFields[1].filename, "source");
  EXPECT_EQ(sent.formFields[1].contentType, "application/octet-stream");
  EXPECT_EQ(sent.formFields[1].content, std::string(jpeg.begin(), jpeg.end()));
}

// The path is refused before anything is sent, yet the error still arrives through the usual
// callback, so graph() does not wait in vain.
TEST_F(GraphTest, APathCannotLeaveTheGraph) {
  auto answer = graph("../admin");
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->code, kErrorInvalidOperation);
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST(WebDialogsTest, TheDialogEndsAtItsRedirectWithOrWithoutAQuery) {
  std::optional<URL> shown;
  // Takes the place of the view that would show the dialog. It refers to shown, so it is removed
  // at the end of the test.
  WebDialogs::setPresenter([&](const URL& page) { shown = page; });
  struct Case {
    const char* what;
    std::string redirect;
    bool withURL;
  };
  // to%5B0%5D is to[0] in encoded form. Both rows end as DialogCompleted, so only the presence of
  // a URL tells the caller whether the request was sent or the dialog just closed.
  const Case cases[] = {
      {"sent", "fbconnect://success?request=99&to%5B0%5D=1001", true},
      {"closed", "fbconnect://success", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::pair<WebDialogResult, std::optional<URL>>> heard;
    WebDialogs::presentRequestsDialogModally(
        "Join me", "Invite", Value::dictionary({{"to", "1001"}}),
        [&](WebDialogResult r, const std::optional<URL>& url, const std::optional<Error>&) {
          heard.emplace(r, url);
        });
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->path(), "/dialog/apprequests");
    EXPECT_EQ(shown->queryValue("message"), "Join me");
    EXPECT_EQ(shown->queryValue("to"), "1001");
    // A page that is not the final redirect is not taken and leaves the dialog open, so the next
    // line still finds it waiting.
    EXPECT_FALSE(WebDialogs::answerDialogRedirect(*URL::parse("https://m.facebook.com/next")));
    EXPECT_TRUE(WebDialogs::answerDialogRedirect(*URL::parse(c.redirect)));
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->first, WebDialogResult::DialogCompleted);
    EXPECT_EQ(heard->second.has_value(), c.withURL);
  }
  WebDialogs::setPresenter(nullptr);
}

TEST(LikeControlTest, TheDialogIsAvailableOnlyWhenTheHookSaysSo) {
  // Without a hook the kit offers no like dialog.
  LikeControl::setDialogAvailableHook({});
  EXPECT_FALSE(LikeControl::dialogIsAvailable());

  bool available = true;
  int asked = 0;
  // Reads available by reference, so changing the variable changes the next answer without a new
  // hook.
  LikeControl::setDialogAvailableHook([&] {
    ++asked;
    return available;
  });
  EXPECT_TRUE(LikeControl::dialogIsAvailable());
  available = false;
  EXPECT_FALSE(LikeControl::dialogIsAvailable());
  EXPECT_EQ(asked, 2) << "asked each time, never cached";

  // A hook may replace itself while it answers (it is called outside the kit's lock).
  LikeControl::setDialogAvailableHook([] {
    // Setting a hook from inside a hook would lock up if the kit held its lock during the call.
    LikeControl::setDialogAvailableHook([] { return false; });
    return true;
  });
  // The first answer still comes from the hook that was replaced during the call, the second from
  // its successor.
  EXPECT_TRUE(LikeControl::dialogIsAvailable());
  EXPECT_FALSE(LikeControl::dialogIsAvailable());

  // Asked from worker threads while the hook changes.
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop)
      (void)LikeControl::dialogIsAvailable();
  });
  // Even numbers answer true and odd ones false. The last is 199, so false has to remain. i is
  // captured by value because each hook outlives its round of the loop.
  for (int i = 0; i < 200; ++i)
    LikeControl::setDialogAvailableHook([i] { return i % 2 == 0; });
  stop = true;
  // Join before the last check and before stop goes out of scope, since the reader uses it until
  // it ends.
  reader.join();
  EXPECT_FALSE(LikeControl::dialogIsAvailable()) << "the last hook answers for 199";
  LikeControl::setDialogAvailableHook({});
}

TEST(InstallPublishingTest, AnInstallIsLoggedLocallyOncePerApp) {
  Settings::publishInstall("777");
  Settings::publishInstall("777");
  std::ifstream log(std::filesystem::path(appHome()) / "Library" / "Facebook" / "installs.log");
  std::string line;
  int lines = 0;
  // Adds 1 for each line that names app 777, so entries of other apps do not count.
  while (std::getline(log, line))
    lines += line.find("install 777") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST(LikeActionControllerTest, DisabledInCompatibilityModeUnlessTheThreadOverridesIt) {
  // With the dialog available, the compatibility mode alone decides the answers that follow.
  LikeControl::setDialogAvailableHook([] { return true; });
  Settings::setPlatformCompatibilityEnabled(true);
  EXPECT_TRUE(LikeActionController::isDisabledByKit());

  // The override holds on its own thread only.
  Settings::beginIsPlatformCompatibilityEnabledOverride();
  EXPECT_FALSE(Settings::isPlatformCompatibilityEnabled());
  bool otherThreadSees = false;
  // Joined at once, so the plain bool is written before it is read and needs no lock.
  std::thread([&] { otherThreadSees = Settings::isPlatformCompatibilityEnabled(); }).join();
  EXPECT_TRUE(otherThreadSees);
  EXPECT_FALSE(LikeActionController::isDisabledByKit());
  // Ends the override begun above; after it this thread sees the process-wide setting again, which
  // was true all along.
  Settings::endIsPlatformCompatibilityEnabledOverride();
  EXPECT_TRUE(Settings::isPlatformCompatibilityEnabled());

  // A wrapper sees the kit's own query and decides.
  int wrapped = 0;
  // The wrapper gets the kit's query as a callable and may run it under its own conditions: here
  // with the override on, for the length of that one call.
  LikeActionController::setDisabledQueryWrapper([&](const LikeActionController::Query& original) {
    ++wrapped;
    Settings::beginIsPlatformCompatibilityEnabledOverride();
    bool disabled = original();
    Settings::endIsPlatformCompatibilityEnabledOverride();
    return disabled;
  });
  // Compatibility mode is still on, so the kit's own query would say disabled. The wrapper's
  // override turns that around.
  EXPECT_FALSE(LikeActionController::isDisabled());
  EXPECT_EQ(wrapped, 1);
  LikeControl::setDialogAvailableHook({});
  EXPECT_TRUE(LikeActionController::isDisabled()) << "no dialog: disabled whatever the mode";

  // The wrapper refers to the local wrapped, so it must not outlive the test. The mode is put back
  // as well, for it holds for the whole process.
  LikeActionController::setDisabledQueryWrapper({});
  Settings::setPlatformCompatibilityEnabled(false);
}

}  // namespace
}  // namespace platform::facebook
