/*
 * Takes the Facebook login through its steps: the scripted social login, the profile from the
 * Graph API, the check whether the user exists, and then either a registration or a login with the
 * token. Replies on the server double decide which way an attempt goes and where it breaks off.
 * The completion block reports attempts that end without a login. Success leaves it silent and
 * shows in the strategy or in a form, which is why run() watches all three.
 */
#include <gtest/gtest.h>

#include "platform/facebook/facebook.h"
#include "tests/src/user/login/login_fixture.h"

namespace kv::test {
namespace {

using Answer = ScriptedSocialLogin::Answer;

// The Graph API and the app's server on the server double.
class FacebookLoginTest : public LoginControllerTest {
 protected:
  void SetUp() override {
    LoginControllerTest::SetUp();
    // Points the Graph base address at the server double, so the profile request arrives there as
    // /graph/me.
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value(server.url("/graph")), platform::facebook::kGraphBaseURLSettingKey);
    // Called for its effect and not for the view: it puts the controller into mode 0.
    controller->loginView();
    // One scripted answer is enough even when the login is started twice, as in the rows below
    // that expect two social logins.
    social->answers = {Answer{VXSLoginStatusGranted, VXSAccount{"fb-token-1"}}};
    server.get("/graph/me", Reply::json(R"({"id": "1001", "email": "f@example.com",
        "first_name": "Fia", "last_name": "Berg", "gender": "male", "birthday": "03/15/1990"})"));
  }

  // An empty message can mean that the block never ran or that it ran without a text; calls tells
  // the two apart.
  struct Outcome {
    int calls = 0;
    std::optional<std::string> message;
  };
  // Runs one attempt until it reported, finished, showed the form or done() holds.
  Outcome run(std::function<bool()> done = {}) {
    Outcome o;
    controller->loginViaFacebookWithCompletionBlock([&o](const std::optional<std::string>& m) {
      ++o.calls;
      o.message = m;
    });
    // The result of the wait is not checked here. An attempt that ends in none of these ways comes
    // back with calls at 0, for the caller to judge. done is tested before it is called, because
    // calling an empty std::function throws.
    waitSettled([&] {
      return o.calls > 0 || !strategy->finished.empty() || !screens->forms.empty() ||
             (done && done());
    });
    // Lets late callbacks come in while o still exists, since the block refers to it. A second
    // call of the block would be counted this way.
    barrier();
    settle();
    return o;
  }
  // Builds an error in the form of the Graph API with status 400: graphError(190, 463) carries
  // code 190 and error_subcode 463. The message is the text the expired-token row expects to get
  // back.
  static Reply graphError(int code, int subcode) {
    return Reply::json(
        "{\"error\": {\"message\": \"Error validating access token\", \"type\": "
        "\"OAuthException\", \"code\": " +
            std::to_string(code) + ", \"error_subcode\": " + std::to_string(subcode) + "}}",
        400);
  }
};

TEST_F(FacebookLoginTest, FailuresOfEachStep) {
  struct Case {
    const char* name;
    std::vector<Answer> social;
    // An unset reply leaves the double as it is. me is put back after each row, but the other
    // three stay, so a row has to set each of them that its attempt reaches.
    std::optional<Reply> me, check, reg, tokenLogin;
    int calls;
    std::optional<std::string> message;
    // Counts the entries in strategy->unsuccessful. It is separate from the two failure lists
    // below, and a row may raise one without the other.
    size_t informed;  // strategy reports
    size_t registrationFailures, loginFailures;
    // Two social logins mean that the controller started over. socialAlerts counts the alerts left
    // to the social login to show.
    int socialLogins, socialAlerts;
  };
  const std::vector<Answer> granted{Answer{VXSLoginStatusGranted, VXSAccount{"fb-token-1"}}};
  // After the replies a row lists calls, message, informed, both failure counts, social logins and
  // social alerts. Take "token rejected twice": the user exists, loginFb answers 402, the social
  // login runs again for a new token, and the second 402 ends it. That gives two login failures,
  // two strategy reports and two social logins, but one call of the block. A cancelled or failed
  // social login counts as a registration failure and is not reported to the strategy.
  const Case cases[] = {
      {"cancelled",
       {Answer{VXSLoginStatusCancelled, std::nullopt}},
       {},
       {},
       {},
       {},
       1,
       std::nullopt,
       0,
       1,
       0,
       1,
       0},
      {"failed",
       {Answer{VXSLoginStatusFailed, std::nullopt}},
       {},
       {},
       {},
       {},
       1,
       std::nullopt,
       0,
       1,
       0,
       1,
       0},
      {"no token",
       {Answer{VXSLoginStatusGranted, VXSAccount{""}}},
       {},
       {},
       {},
       {},
       1,
       std::nullopt,
       1,
       0,
       0,
       1,
       1},
      {"session invalid 460",
       granted,
       graphError(190, 460),
       {},
       {},
       {},
       1,
       std::nullopt,
       1,
       0,
       0,
       1,
       1},
      // Another 190 starts the login again once; the second one ends it.
      {"expired token, bounded restart",
       granted,
       graphError(190, 463),
       {},
       {},
       {},
       1,
       "Error validating access token",
       1,
       0,
       0,
       2,
       0},
      {"other profile error",
       granted,
       Reply::withStatus(500),
       {},
       {},
       {},
       1,
       std::nullopt,
       1,
       0,
       0,
       1,
       0},
      // The server failing is told as such, not as a lost connection or a refused login.
      {"check failed",
       granted,
       {},
       Reply::withStatus(500),
       {},
       {},
       1,
       "The Kestravon server is not working properly right now. Please try again later.",
       1,
       0,
       0,
       1,
       0},
      {"registration refused",
       granted,
       {},
       Reply::json(R"({"exists": false})"),
       Reply::withStatus(460),
       {},
       1,
       "A user with this email address already exists.",
       1,
       1,
       0,
       1,
       0},
      // A rejected token is renewed once; the second rejection ends the login.
      {"token rejected twice",
       granted,
       {},
       Reply::json(R"({"exists": true})"),
       {},
       Reply::withStatus(402),
       1,
       "Login failed",
       2,
       0,
       2,
       2,
       0},
      {"token login failed",
       granted,
       {},
       Reply::json(R"({"exists": true})"),
       {},
       Reply::withStatus(500),
       1,
       "The Kestravon server is not working properly right now. Please try again later.",
       1,
       0,
       1,
       1,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller for each row, so that a user or a restart already used by the row before
    // cannot carry over.
    controller = VXLoginController::create();
    controller->setStrategy(strategy);
    controller->setNetworkEngine(engine);
    controller->loginView();
    // The strategy, the failure lists and the social counters outlive the controller, so they are
    // emptied by hand.
    strategy->unsuccessful.clear();
    registrationFailures.clear();
    loginFailures.clear();
    social->logins = social->alerts = 0;
    social->answers = c.social;
    if (c.me)
      server.get("/graph/me", *c.me);
    if (c.check)
      server.post(api("/auth/checkUserExist"), *c.check);
    if (c.reg)
      server.post(api("/auth/register"), *c.reg);
    if (c.tokenLogin)
      server.post(api("/auth/loginFb"), *c.tokenLogin);
    // run() also stops on a finished login or an open form, and the loop clears neither. A row
    // that produced one would cut short the wait of every row after it.
    auto o = run();
    EXPECT_EQ(o.calls, c.calls);
    // The table leaves this message open: some text must be there, but its wording is not fixed.
    if (c.name == std::string("other profile error"))
      EXPECT_TRUE(o.message && !o.message->empty());
    else
      EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(strategy->unsuccessful.size(), c.informed);
    EXPECT_EQ(registrationFailures.size(), c.registrationFailures);
    // The failed row also records a registration failure, but only the cancelled one is held to a
    // code.
    if (c.registrationFailures && c.name == std::string("cancelled")) {
      EXPECT_EQ(registrationFailures[0].code, 1000);
    }
    EXPECT_EQ(loginFailures.size(), c.loginFailures);
    EXPECT_EQ(social->logins, c.socialLogins);
    EXPECT_EQ(social->alerts, c.socialAlerts);
    EXPECT_FALSE(module->isCurrentUserLoggedIn());
    closeAlerts();
    // Puts a good profile back for the next row. Gender and birthday are left out, as the
    // remaining rows do not depend on them.
    server.get("/graph/me", Reply::json(R"({"id": "1001", "email": "f@example.com",
        "first_name": "Fia", "last_name": "Berg"})"));
  }
}

TEST_F(FacebookLoginTest, ANewUserIsRegisteredFromTheProfileAndAskedForTheRest) {
  // Requiring the height makes the login end in a form, since the Facebook profile does not supply
  // it. That form is what run() stops on.
  controller->setRequiredAdditionalInfo({kVXLoginAdditionalInfoHeight});
  server.post(api("/auth/checkUserExist"), Reply::json(R"({"exists": false})"));
  server.post(api("/auth/register"), Reply::json(R"({"userId": 8, "accessToken": "tok-8"})"));
  auto o = run();
  // The registration succeeded, so the block stays silent although the user still has a form to
  // fill in.
  EXPECT_EQ(o.calls, 0);
  // The id of the Graph profile is what the app server is asked about.
  EXPECT_EQ(server.requestsTo(api("/auth/checkUserExist")).back().json()["fbUserId"], "1001");
  auto sent = server.requestsTo(api("/auth/register")).back().json();
  EXPECT_EQ(sent["userData"]["firstName"], "Fia");
  auto user = module->currentUser();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->loginType(), VXLoginTypeFacebook);
  // Gender and birthday come from the profile in SetUp and are taken over without being asked for
  // again.
  EXPECT_TRUE(user->genderIsMale());
  ASSERT_TRUE(user->birthday());
  EXPECT_EQ(user->facebookAccessToken(), "fb-token-1");
  ASSERT_EQ(screens->forms.size(), 1u);
  EXPECT_EQ(screens->form()->mode, VXLoginRegisterModeAdditionalData);
  EXPECT_TRUE(screens->form()->showTerms);
  // Just the required height is asked for, not what the profile already gave.
  EXPECT_EQ(screens->form()->additionalInfo,
            std::vector<std::string>{kVXLoginAdditionalInfoHeight});
  EXPECT_EQ(tracker->events.back().category, "registration");
  EXPECT_EQ(tracker->events.back().action, "facebook");
  // The kit's session is not open: no picture is fetched.
  EXPECT_TRUE(server.requestsTo("/graph/1001/picture").empty());
}

TEST_F(FacebookLoginTest, AnExistingUserLogsInWithTheToken) {
  server.post(api("/auth/checkUserExist"), Reply::json(R"({"exists": true})"));
  server.post(api("/auth/loginFb"), Reply::json(R"({"userId": 8, "accessToken": "tok-8"})"));
  // The server holds the user's data back until the test lets it go.
  auto held = std::make_shared<Gate>();
  // The handler shares ownership of the gate, so it stays valid for as long as the handler can
  // run. The 60 seconds are an upper limit, so a test that fails before release() does not leave
  // the handler waiting for good.
  server.on("GET", api("/users/8"), [held](const RecordedRequest&) {
    held->waitFor(std::chrono::seconds(60));
    return Reply::json(R"({"userData": {}})");
  });
  int calls = 0;
  // run() is not used here because it would wait for the end, and this test looks at the state
  // between login and finish.
  controller->loginViaFacebookWithCompletionBlock([&](const auto&) { ++calls; });
  // The user counts as logged in once loginFb has answered, while the request for the user data is
  // still held.
  ASSERT_TRUE(waitSettled([&] { return module->isCurrentUserLoggedIn(); }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(tracker->events.back().action, "login.other_session");
  // The token login waits for the server's user data, then finishes.
  settle();
  EXPECT_TRUE(strategy->finished.empty());
  held->release();
  ASSERT_TRUE(waitSettled([&] { return !strategy->finished.empty(); }));
  // A further change notice must not finish the same login a second time, so the count stays at 1.
  postUserDataDidChange();
  EXPECT_EQ(strategy->finished.size(), 1u);
  EXPECT_EQ(calls, 0);
}

TEST_F(FacebookLoginTest, AProfileOfWrongTypesGivesEmptyTextsAndNoBirthday) {
  server.get("/graph/me", Reply::json(R"({"id": 1002, "email": 5, "first_name": null,
      "last_name": ["B"], "gender": "female", "birthday": "1990-03-15"})"));
  server.post(api("/auth/checkUserExist"), Reply::json(R"({"exists": false})"));
  // The first attempt never gets this far. The reply serves the loop below, whose profiles have an
  // e-mail and names, and ends those attempts with a refusal.
  server.post(api("/auth/register"), Reply::withStatus(461));
  auto o = run();
  // Without an e-mail and names the registration cannot go out.
  EXPECT_EQ(o.message, "Register User failed");
  auto checks = server.requestsTo(api("/auth/checkUserExist"));
  ASSERT_EQ(checks.size(), 1u);
  // A numeric id is still usable and is sent as the text "1002", whereas the number given as
  // e-mail becomes empty.
  EXPECT_EQ(checks[0].json()["fbUserId"], "1002");
  EXPECT_TRUE(server.requestsTo(api("/auth/register")).empty());
  auto user = controller->user();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->email(), "");
  EXPECT_EQ(user->firstName(), "");
  EXPECT_EQ(user->lastName(), "");
  EXPECT_FALSE(user->genderIsMale());
  // A birthday of another form leaves the default one.
  ASSERT_TRUE(user->birthday());
  // The allowance is 86400 * 2 = 172800 seconds, two days, so the dates are compared roughly and
  // not to the second.
  EXPECT_NEAR(user->birthday()->secondsSince1970,
              module->defaultUser()->birthday()->secondsSince1970, 86400 * 2);
  closeAlerts();

  // Each text breaks the month/day/year form in another way: there is no month 13, February has no
  // day 30, 2/3/90 is shortened, and the last one puts the year first with dashes.
  for (const char* bad : {"13/01/1990", "02/30/1990", "2/3/90", "1990-03-15"}) {
    SCOPED_TRACE(bad);
    server.get("/graph/me",
               Reply::jsonValue(platform::Value::dictionary({{"id", "1003"},
                                                             {"email", "g@example.com"},
                                                             {"first_name", "Gus"},
                                                             {"last_name", "Lind"},
                                                             {"birthday", bad}})));
    // A new controller, so the birthday checked below cannot be left over from the text before.
    controller = VXLoginController::create();
    controller->setStrategy(strategy);
    controller->setNetworkEngine(engine);
    run();
    // The log grows with each round, so back() picks this round's registration.
    auto registrations = server.requestsTo(api("/auth/register"));
    ASSERT_FALSE(registrations.empty());
    // The default birthday went out, not one read from the wrong text.
    EXPECT_NE(registrations.back().json()["userData"]["birthday"], "637459200000");
    ASSERT_TRUE(controller->user()->birthday());
    EXPECT_NEAR(controller->user()->birthday()->secondsSince1970,
                module->defaultUser()->birthday()->secondsSince1970, 86400 * 2);
    closeAlerts();
  }
}

TEST_F(FacebookLoginTest, WithoutTheSocialLoginFacebookIsNotAvailable) {
  // The controller already exists at this point, so the provider is looked up when the attempt
  // starts. Without one the attempt ends with a message before any request goes out.
  VXSocialLoginProvider::setSharedProvider(nullptr);
  auto o = run();
  EXPECT_EQ(o.message, "Facebook login is not available.");
  EXPECT_EQ(server.requestCount(), 1u);  // the barrier
}

}  // namespace
}  // namespace kv::test
