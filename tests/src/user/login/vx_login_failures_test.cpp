// Every login, registration and password reset ends: with its result, with the cause of its
// failure told once, or with the user's cancel; a wait for the server ends at its deadline on
// the virtual clock, and a login the server answers after that is taken back.
#include <gtest/gtest.h>

#include "tests/src/user/login/login_fixture.h"

namespace kv::test {
namespace {

const std::string kCredentials = "Please double-check your login credentials";
const std::string kNoConnection =
    "No connection to the Kestravon server. Please check your internet connection and try again.";
const std::string kServerFailed =
    "The Kestravon server is not working properly right now. Please try again later.";
const std::string kNotSetUp =
    "This installation of the app is not set up to reach the Kestravon server.";
const std::string kNoAnswer =
    "The Kestravon server did not answer in time. Please try again later.";

// An address on the loopback where nothing listens.
std::string deadServerAddress() {
  ServerDouble gone;
  return gone.url(kUserBase);
}

class LoginFailuresTest : public LoginControllerTest {
 protected:
  // How a server (or its absence) fails; the login's answer is arranged before each case.
  struct Case {
    const char* name;
    std::function<void(ServerDouble&, VXNetworkEngine&)> arrange;
    std::string message;
  };
  static std::vector<Case> serverFailures() {
    return {
        {"connection refused",
         [](ServerDouble& server, VXNetworkEngine& engine) {
           engine.setServerDomain(deadServerAddress());
         },
         kNoConnection},
        {"HTTP 500",
         [](ServerDouble& server, VXNetworkEngine& engine) {
           server.post(api("/auth/login"), Reply::withStatus(500));
           server.post(api("/auth/register"), Reply::withStatus(500));
         },
         kServerFailed},
        {"garbage",
         [](ServerDouble& server, VXNetworkEngine& engine) {
           server.post(api("/auth/login"), Reply::text("<html>maintenance</html>"));
           server.post(api("/auth/register"), Reply::text("<html>maintenance</html>"));
         },
         kServerFailed},
        {"no app secret",
         [](ServerDouble& server, VXNetworkEngine& engine) { engine.setAppSecret(std::nullopt); },
         kNotSetUp},
    };
  }
  void resetServer() {
    engine->setServerDomain(server.url(kUserBase));
    engine->setAppSecret(std::string("test-signing-value-0123456789"));
    server.clearRoutes();
    // A failure that answers every waiting request alike (no connection, no secret) may still
    // be answering them: the next case's requests go out once a request went through again.
    for (int i = 0; i < 5 && !aRequestGoesThrough(); ++i) {
    }
    server.clearRoutes();
    server.clearRequests();
    loginFailures.clear();
    registrationFailures.clear();
    strategy->unsuccessful.clear();
    strategy->finished.clear();
  }
  bool aRequestGoesThrough() {
    server.get(api("/barrier"), Reply::json("{}"));
    std::optional<bool> through;
    engine->queueRequest<VXNSuccessResponse>(
        std::make_shared<BarrierRequest>(), [&](const auto&) { through = true; },
        [&](const auto&) { through = false; });
    EXPECT_TRUE(waitFor([&] { return through.has_value(); }));
    platform::RunLoop::main().runUntilIdle();
    return through.value_or(false);
  }
  // The screen's block: every message it was given.
  VXLoginController::MessageBlock recordInto(std::vector<std::optional<std::string>>& messages) {
    return [&messages](const std::optional<std::string>& m) { messages.push_back(m); };
  }
  static std::shared_ptr<VXDatabaseUser> newUser() {
    auto user = formUser(VXLoginTypeEmail, "nora@example.com", "long-secret-7");
    user->setBirthday(platform::Date(0));
    return user;
  }
};

TEST_F(LoginFailuresTest, EachFailedEmailLoginTellsItsCauseOnceAndLeavesNobodyLoggedIn) {
  controller->loginView();
  auto cases = serverFailures();
  cases.push_back({"wrong password",
                   [](ServerDouble& server, VXNetworkEngine& engine) {
                     server.post(api("/auth/login"), Reply::withStatus(401));
                   },
                   kCredentials});
  cases.push_back({"the user's data after the login fails",
                   [](ServerDouble& server, VXNetworkEngine& engine) {
                     server.post(api("/auth/login"),
                                 Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
                     server.get(api("/users/7"), Reply::withStatus(500));
                   },
                   kServerFailed});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetServer();
    c.arrange(server, *engine);
    std::vector<std::optional<std::string>> messages;
    controller->loginViaUsername("anna@example.com", "secret-pw-1", recordInto(messages));
    ASSERT_TRUE(waitSettled([&] { return !messages.empty(); }));
    barrier();
    settle();
    EXPECT_EQ(messages, (std::vector<std::optional<std::string>>{c.message}));
    EXPECT_FALSE(controller->isWaitingForServer());
    EXPECT_FALSE(module->isCurrentUserLoggedIn());
    EXPECT_TRUE(strategy->finished.empty());
    EXPECT_EQ(loginFailures.size(), 1u);
    EXPECT_EQ(strategy->unsuccessful, std::vector<std::uint64_t>{VXLoginTypeEmail});
  }
}

TEST_F(LoginFailuresTest, EachFailedRegistrationTellsItsCause) {
  controller->loginView();
  auto cases = serverFailures();
  cases.push_back({"e-mail registered already",
                   [](ServerDouble& server, VXNetworkEngine& engine) {
                     server.post(api("/auth/register"), Reply::withStatus(460));
                   },
                   "A user with this email address already exists."});
  cases.push_back({"refused",
                   [](ServerDouble& server, VXNetworkEngine& engine) {
                     server.post(api("/auth/register"), Reply::withStatus(461));
                   },
                   "Register User failed"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetServer();
    c.arrange(server, *engine);
    std::vector<std::optional<std::string>> messages;
    controller->registerWithUserInfo(newUser(), nullptr, recordInto(messages));
    ASSERT_TRUE(waitSettled([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<std::optional<std::string>>{c.message}));
    EXPECT_FALSE(controller->isWaitingForServer());
    EXPECT_FALSE(module->isCurrentUserLoggedIn());
    EXPECT_EQ(registrationFailures.size(), 1u);
    EXPECT_TRUE(shownAlerts().empty()) << "the form shows the message";
  }
}

// A password reset without an answer from the server says why instead of "(0)".
TEST_F(LoginFailuresTest, APasswordResetWithoutAnAnswerTellsItsCause) {
  engine->setServerDomain(deadServerAddress());
  std::vector<std::optional<std::string>> messages;
  controller->resetPasswordForEmail("anna@example.com", nullptr, recordInto(messages));
  ASSERT_TRUE(waitSettled([&] { return !messages.empty(); }));
  EXPECT_EQ(messages, (std::vector<std::optional<std::string>>{kNoConnection}));
}

// The server takes the login but never answers in time: the screen hears at the deadline, and
// the answer that comes later logs nobody in.
TEST_F(LoginFailuresTest, ALoginWithoutAnAnswerEndsAtItsDeadlineAndALateAnswerIsTakenBack) {
  controller->loginView();
  server.post(api("/auth/login"), Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
  server.get(api("/users/7"), Reply::json(R"({"userData": {"firstName": "Anna"}})"));
  engine->suspendNetworkRequests();
  std::vector<std::optional<std::string>> messages;
  controller->loginViaUsername("anna@example.com", "secret-pw-1", recordInto(messages));
  auto& loop = platform::RunLoop::main();
  clock.advance(VXLoginController::kStepDeadline - 1);
  loop.runUntilIdle();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(controller->isWaitingForServer());
  clock.advance(2);
  loop.runUntilIdle();
  EXPECT_EQ(messages, (std::vector<std::optional<std::string>>{kNoAnswer}));
  EXPECT_FALSE(controller->isWaitingForServer());
  EXPECT_EQ(loginFailures.size(), 1u);

  // The late answer logs the account in and out again; whether the user's data is asked for
  // before the logout cancels it depends on timing, so the logout is what is waited for.
  bool loggedOut = false;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXUserModuleUserLoggedOut, nullptr,
      [&](const platform::Notification&) { loggedOut = true; });
  engine->resumeNetworkRequests();
  ASSERT_TRUE(waitFor([&] { return loggedOut; }));
  barrier();
  settle();
  EXPECT_FALSE(module->isCurrentUserLoggedIn()) << "the late login is taken back";
  EXPECT_TRUE(strategy->finished.empty());
  EXPECT_EQ(messages.size(), 1u);
}

// The login went through, but the user's data does not come within the deadline: the login is
// taken back and told; the data arriving afterwards finishes nothing.
TEST_F(LoginFailuresTest, TheUsersDataAfterTheLoginHasItsOwnDeadline) {
  controller->loginView();
  server.post(api("/auth/login"), Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
  server.get(api("/users/7"), Reply::json(R"({"userData": {"firstName": "Anna"}})").delay(1.0));
  std::vector<std::optional<std::string>> messages;
  controller->loginViaUsername("anna@example.com", "secret-pw-1", recordInto(messages));
  ASSERT_TRUE(waitFor([&] { return module->isCurrentUserLoggedIn(); }));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(controller->isWaitingForServer());
  clock.advance(VXLoginController::kStepDeadline + 1);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(messages, (std::vector<std::optional<std::string>>{kNoAnswer}));
  EXPECT_FALSE(module->isCurrentUserLoggedIn());
  barrier();
  settle();
  EXPECT_TRUE(strategy->finished.empty());
  EXPECT_FALSE(module->isCurrentUserLoggedIn());
  EXPECT_EQ(messages.size(), 1u);
}

// The user cancels a Facebook login whose page is out: the session's wait ends, the screen's
// block is not called, and the account that still comes is not used.
TEST_F(LoginFailuresTest, ACancelledFacebookLoginEndsWithoutAMessage) {
  controller->loginView();
  social->answers = {{VXSLoginStatusGranted, VXSAccount("fb-token")}};
  std::vector<std::optional<std::string>> messages;
  controller->loginViaFacebookWithCompletionBlock(recordInto(messages));
  EXPECT_TRUE(controller->isWaitingForServer());
  controller->cancelRunningStep();
  EXPECT_FALSE(controller->isWaitingForServer());
  EXPECT_EQ(social->sessionsClosed, 1);
  settle();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(server.requests().empty()) << "nothing asked with the late account";
  EXPECT_FALSE(module->isCurrentUserLoggedIn());
}

}  // namespace
}  // namespace kv::test
