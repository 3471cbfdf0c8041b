/*
 * Drives the user module's account calls (login, registration, carrier login and profile upload)
 * from end to end: a request goes through the real network engine to the loopback server, and its
 * answer comes back through the module and the database to the caller's blocks. Tests script the
 * server's reply, start a call and then run the main loop until a block has reported. Expected
 * codes are the module's own error codes; the HTTP status is read separately from the error's user
 * info. A check that something was not sent needs barrier() first, since a request might otherwise
 * still be queued.
 */
#include <gtest/gtest.h>

#include "tests/src/user/user_module_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

// What one account call reported, and how.
struct Report {
  bool succeeded = false;
  std::optional<platform::Error> error;
  bool onMainThread = false;
  bool beforeReturn = false;  // reported while the call was still running
  VXUserModule::UserPtr user;
  // Only the carrier login reports this, through the second argument of its success block; run()
  // leaves it false.
  bool registeredNewUser = false;

  // A fresh report is not done, so this serves as the wait condition. A report that is used again
  // must be reset first, or the wait ends at once on the old result.
  bool done() const { return succeeded || error; }
  // Gives the HTTP status inside the error, or -1 if there is no error, no dictionary in it or no
  // error response in that dictionary. A refusal made before anything was sent therefore reads as
  // -1.
  std::int64_t status() const {
    if (!error || !error->userInfo.isDictionary())
      return -1;
    auto response = error->userInfo["userObject"].asObjectOf<VXNErrorResponse>();
    return response ? response->httpStatusCode : -1;
  }
};

class UserAccountsTest : public UserModuleTest {
 protected:
  // Runs call with report's blocks, then the main loop until one of them ran.
  using Call = std::function<void(VXUserModule::UserBlock, VXUserModule::ErrorBlock)>;
  // Works for calls whose success block takes just a user. The flag returned turns true only after
  // the call came back, so a block that still sees false ran inside the call. The blocks write to
  // these locals by reference, which is why run() has to wait for one of them before it returns.
  Report run(const Call& call) {
    Report report;
    bool returned = false;
    call(
        [&](const VXUserModule::UserPtr& user) {
          report.succeeded = true;
          report.user = user;
          report.onMainThread = platform::isMainThread();
          report.beforeReturn = !returned;
        },
        [&](const platform::Error& error) {
          report.error = error;
          report.onMainThread = platform::isMainThread();
          report.beforeReturn = !returned;
        });
    returned = true;
    EXPECT_TRUE(waitFor([&] { return report.done(); }));
    return report;
  }
};

TEST_F(UserAccountsTest, LoginPicksThePathByLoginTypeAndCredentials) {
  server.post(api("/auth/login"), Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
  server.post(api("/auth/loginFb"), Reply::json(R"({"userId": 8, "accessToken": "tok-8"})"));
  struct Case {
    const char* name;
    std::uint64_t loginType;
    const char* email;
    const char* password;
    const char* facebookToken;
    const char* path;   // nullptr: nothing is sent
    std::int64_t code;  // -1: success
  };
  // Code 0 means that no usable credentials were given at all, as with an e-mail address without a
  // password. Code 6 means that there are credentials but the login type cannot use them. The
  // e-mail type accepts either a password or a Facebook token, while the Facebook type accepts
  // only the token.
  const Case cases[] = {
      {"e-mail", VXLoginTypeEmail, "a@example.com", "pw-123456", "", "/auth/login", -1},
      {"e-mail type, token only", VXLoginTypeEmail, "a@example.com", "", "fb-1", "/auth/loginFb",
       -1},
      {"Facebook", VXLoginTypeFacebook, "", "", "fb-1", "/auth/loginFb", -1},
      {"Facebook type, password only", VXLoginTypeFacebook, "a@example.com", "pw-123456", "",
       nullptr, 6},
      {"undefined type", VXLoginTypeUndefined, "a@example.com", "", "fb-1", nullptr, 6},
      {"Google+", VXLoginTypeGooglePlus, "a@example.com", "pw-123456", "", nullptr, 6},
      {"carrier type", VXLoginTypeRudovo, "a@example.com", "pw-123456", "", nullptr, 6},
      {"no password", VXLoginTypeEmail, "a@example.com", "", "", nullptr, 0},
      {"nothing", VXLoginTypeEmail, "", "", "", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the recorded requests but not the scripted replies, so each row counts its own
    // logins.
    server.clearRequests();
    auto report = run([&](auto ok, auto fail) {
      module->loginUser(formUser(c.loginType, c.email, c.password, c.facebookToken), ok, fail);
    });
    // Needed for the rows that expect no request: the barrier is queued last, so once it has
    // answered, a login sent by mistake would be on record.
    barrier();
    // Both paths are added up, so a login that also went to the other path is caught.
    const auto logins = server.requestsTo(api("/auth/login")).size() +
                        server.requestsTo(api("/auth/loginFb")).size();
    if (c.path) {
      ASSERT_EQ(server.requestsTo(api(c.path)).size(), 1u);
      EXPECT_EQ(logins, 1u);
    } else {
      EXPECT_EQ(logins, 0u);
    }
    EXPECT_TRUE(report.onMainThread);
    // Refusals made without the server also arrive after the call returned, so callers see one
    // order of events for every outcome in this table.
    EXPECT_FALSE(report.beforeReturn);
    if (c.code < 0) {
      ASSERT_TRUE(report.succeeded);
      EXPECT_EQ(report.user, module->currentUser());
      EXPECT_TRUE(module->isCurrentUserLoggedIn());
      // The next row has to start without a current user.
      module->logout();
    } else {
      ASSERT_TRUE(report.error);
      EXPECT_EQ(report.error->domain, VXUserModuleErrorDomain);
      EXPECT_EQ(report.error->code, c.code);
      // Nothing was sent, so there is no server answer to attach.
      EXPECT_TRUE(report.error->userInfo.isNull());
    }
  }
  // The password travels in the e-mail login's body, nowhere else.
  module->loginUser(formUser(VXLoginTypeEmail, "a@example.com", "pw-only-in-login"), nullptr,
                    nullptr);
  // The login was given no blocks, so the barrier is the only way to learn that it has finished.
  barrier();
  for (const auto& request : server.requests()) {
    const bool login = request.path == api("/auth/login");
    // The comparison works both ways: the password must be in the login's body and must be missing
    // from the body of each other request.
    EXPECT_EQ(request.body.find("pw-only-in-login") != std::string::npos, login) << request.path;
    EXPECT_EQ(request.target.find("pw-only-in-login"), std::string::npos);
  }
}

TEST_F(UserAccountsTest, LoginFailuresCarryTheServersAnswer) {
  struct Case {
    const char* path;
    int status;
    std::uint64_t loginType;
    std::int64_t code;
  };
  // A 402 and a 500 get separate codes on each path: 1 and 2 for e-mail, 3 and 4 for Facebook.
  const Case cases[] = {
      {"/auth/login", 402, VXLoginTypeEmail, 1},
      {"/auth/login", 500, VXLoginTypeEmail, 2},
      {"/auth/loginFb", 402, VXLoginTypeFacebook, 3},
      {"/auth/loginFb", 500, VXLoginTypeFacebook, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.status));
    server.on("POST", api(c.path), Reply::withStatus(c.status));
    auto user = c.loginType == VXLoginTypeEmail
                    ? formUser(c.loginType, "a@example.com", "pw-123456")
                    : formUser(c.loginType, "", "", "fb-token");
    auto report = run([&](auto ok, auto fail) { module->loginUser(user, ok, fail); });
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->code, c.code);
    EXPECT_EQ(report.status(), c.status);
    EXPECT_TRUE(report.onMainThread);
    EXPECT_FALSE(module->currentUser());
    // A refused token is dropped from the caller's user.
    if (c.loginType == VXLoginTypeFacebook) {
      // Only the 402, code 3, clears the token. A 500 says nothing about the token, so it is kept
      // and can be tried again. The module changes the caller's own object, which is why the test
      // holds on to it.
      EXPECT_EQ(user->facebookAccessToken().empty(), c.code == 3);
    }
  }
}

TEST_F(UserAccountsTest, LoginOfAStoredServerUserKeepsItsProfileAndRenewsLoginData) {
  auto stored = VXDatabaseUser::createObject();
  // Matches the userId in the reply that logIn() scripts; this id ties the answer to the stored
  // user.
  stored->setGlobalId(7);
  stored->setFirstName("Old");
  stored->setWeightInKg(81.5f);
  stored->setWeightUnit(2);
  stored->setFacebookAccessToken("fb-old");
  stored->setKestravonAccessToken("tok-old");
  ASSERT_TRUE(stored->save());

  auto user = logIn("new-pw-123");
  ASSERT_TRUE(user);
  // The stored user is reused, not duplicated. The form's first name, "Anna", does not replace
  // "Old" either, since a login renews only login data.
  EXPECT_EQ(user->objectId(), stored->objectId());
  EXPECT_EQ(user->firstName(), "Old");
  EXPECT_EQ(user->weightInKg(), 81.5f);
  EXPECT_EQ(user->weightUnit(), 2u);
  EXPECT_EQ(user->email(), "anna@example.com");
  EXPECT_EQ(user->password(), "new-pw-123");
  EXPECT_EQ(user->kestravonAccessToken(), "tok-7");
  // Not given by the login: kept.
  EXPECT_EQ(user->facebookAccessToken(), "fb-old");
  EXPECT_EQ(user->loginType(), VXLoginTypeEmail);
}

TEST_F(UserAccountsTest, AnAnswerWithoutAnAccountMakesNobodyCurrent) {
  // The reply is a success with a token but without a userId. It is reported with code 2, the same
  // as a 500 on the e-mail path.
  server.post(api("/auth/login"), Reply::json(R"({"accessToken": "tok"})"));
  auto report = run([&](auto ok, auto fail) {
    module->loginUser(formUser(VXLoginTypeEmail, "a@example.com", "pw-123456"), ok, fail);
  });
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->code, 2);
  EXPECT_FALSE(module->currentUser());
  // The form's user must not be left behind in the database without an account.
  auto all = VXDatabaseUser::findAll();
  ASSERT_TRUE(all.ok());
  EXPECT_TRUE(all->empty());
}

TEST_F(UserAccountsTest, RegistrationCodesByStatus) {
  struct Case {
    int status;
    std::int64_t code;
  };
  // Scripting the same path again replaces its reply, so each round, and the success after the
  // loop, gets its own answer.
  for (const Case& c : {Case{460, 8}, Case{461, 9}, Case{500, 10}}) {
    SCOPED_TRACE(c.status);
    server.on("POST", api("/auth/register"), Reply::withStatus(c.status));
    auto report = run([&](auto ok, auto fail) {
      module->registerUser(formUser(VXLoginTypeEmail, "new@example.com", "pw-123456"), ok, fail);
    });
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->code, c.code);
    EXPECT_EQ(report.status(), c.status);
    EXPECT_TRUE(report.onMainThread);
    EXPECT_FALSE(module->currentUser());
  }

  server.on("POST", api("/auth/register"),
            Reply::json(R"({"userId": 12, "accessToken": "tok-12"})"));
  auto report = run([&](auto ok, auto fail) {
    module->registerUser(formUser(VXLoginTypeEmail, "new@example.com", "pw-123456"), ok, fail);
  });
  ASSERT_TRUE(report.succeeded);
  EXPECT_EQ(report.user->globalId(), 12u);
  EXPECT_EQ(report.user->kestravonAccessToken(), "tok-12");
  // The reply holds only the id and the token, so the name must come from the form.
  EXPECT_EQ(report.user->firstName(), "Anna");
  EXPECT_EQ(server.requestsTo(api("/auth/register")).back().json()["userData"]["lastName"], "Berg");
}

TEST_F(UserAccountsTest, RegistrationRefusals) {
  // No credentials: reported before the call returns.
  auto report = run([&](auto ok, auto fail) {
    module->registerUser(formUser(VXLoginTypeEmail, "new@example.com", ""), ok, fail);
  });
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->code, 7);
  EXPECT_TRUE(report.beforeReturn);

  // The credentials are complete here, and it is the login type that is refused. Unlike missing
  // credentials, this is reported after the call returned.
  for (std::uint64_t type : {VXLoginTypeUndefined, VXLoginTypeGooglePlus}) {
    report = run([&](auto ok, auto fail) {
      module->registerUser(formUser(type, "new@example.com", "pw-123456"), ok, fail);
    });
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->code, 11);
    EXPECT_FALSE(report.beforeReturn);
    EXPECT_TRUE(report.onMainThread);
  }
  barrier();
  EXPECT_TRUE(server.requestsTo(api("/auth/register")).empty());
}

TEST_F(UserAccountsTest, CarrierLogin) {
  auto carrierUser = [] {
    // E-mail and password are empty, so the carrier id and the refresh token are the only
    // credentials.
    auto user = formUser(VXLoginTypeRudovo, "", "");
    user->setRudovoId("carrier-1");
    user->setRudovoRefreshToken("refresh-1");
    return user;
  };
  struct Case {
    int status;
    std::int64_t code;
  };
  // A 403 gives code 8, which registration reports for a 460; a 500 gives the carrier login's own
  // code 5.
  for (const Case& c : {Case{403, 8}, Case{500, 5}}) {
    // The wildcard leaves the last part of the path open, so this test does not check what is sent
    // there.
    server.on("POST", api("/auth/v2/login/*"), Reply::withStatus(c.status));
    Report report;
    // The success block takes a second argument, so run() does not fit and the report is filled by
    // hand, without thread or order.
    module->loginUserV2(
        carrierUser(), [&](auto, bool) { report.succeeded = true; },
        [&](const platform::Error& e) { report.error = e; });
    ASSERT_TRUE(waitFor([&] { return report.done(); }));
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->code, c.code);
    EXPECT_EQ(report.status(), c.status);
  }

  server.on("POST", api("/auth/v2/login/*"),
            Reply::json(R"({"me": {"id": 9, "firstName": "Kenji", "registered": true},
                            "accessToken": "tok-9"})"));
  Report report;
  module->loginUserV2(
      carrierUser(),
      [&](const VXUserModule::UserPtr& user, bool registered) {
        report.succeeded = true;
        report.user = user;
        report.registeredNewUser = registered;
      },
      [&](const platform::Error& e) { report.error = e; });
  ASSERT_TRUE(waitFor([&] { return report.done(); }));
  ASSERT_TRUE(report.succeeded);
  // Taken from "registered" inside the reply's "me" object.
  EXPECT_TRUE(report.registeredNewUser);
  EXPECT_EQ(report.user->globalId(), 9u);
  EXPECT_EQ(report.user->firstName(), "Kenji");
  EXPECT_EQ(report.user->kestravonAccessToken(), "tok-9");
  // The reply has no refresh token; the value is carried over from the user passed in.
  EXPECT_EQ(report.user->rudovoRefreshToken(), "refresh-1");

  // The carrier pair alone is no login for the other types.
  auto wrongType = carrierUser();
  wrongType->setLoginType(VXLoginTypeEmail);
  // Without the reset, the success from above would end the wait before this call has reported.
  report = {};
  module->loginUserV2(
      wrongType, [&](auto, bool) { report.succeeded = true; },
      [&](const platform::Error& e) { report.error = e; });
  ASSERT_TRUE(waitFor([&] { return report.done(); }));
  EXPECT_EQ(report.error->code, 6);
  // A missing user counts as missing credentials and gives code 0, where the wrong type above gave
  // 6.
  report = {};
  module->loginUserV2(
      nullptr, [&](auto, bool) { report.succeeded = true; },
      [&](const platform::Error& e) { report.error = e; });
  ASSERT_TRUE(waitFor([&] { return report.done(); }));
  EXPECT_EQ(report.error->code, 0);
}

TEST_F(UserAccountsTest, ProfileUploadIsRefusedForAnyoneButTheLoggedInUser) {
  auto edit = formUser(VXLoginTypeEmail, "a@example.com", "pw-123456");
  // The id alone is not enough: nobody is logged in yet, so the edit is refused.
  edit->setGlobalId(7);
  auto report = run([&](auto ok, auto fail) { module->updateCurrentUserWithUser(edit, ok, fail); });
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->code, 12);
  EXPECT_FALSE(report.beforeReturn);

  auto user = logIn();
  // The edit now names another account than the logged-in user 7. It must be refused before a
  // value is copied, so the first name stays "Anna".
  edit->setGlobalId(8);
  edit->setFirstName("Mallory");
  report = run([&](auto ok, auto fail) { module->updateCurrentUserWithUser(edit, ok, fail); });
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->code, 12);
  EXPECT_EQ(user->firstName(), "Anna");
  barrier();
  // The method is checked rather than the path alone, because only a POST to it is a profile
  // upload.
  for (const auto& request : server.requestsTo(api("/users/7")))
    EXPECT_NE(request.method, "POST");
}

TEST_F(UserAccountsTest, ProfileUploadSendsTheEditThenAnnouncesIt) {
  auto user = logIn();
  server.post(api("/users/7"), Reply::json("{}"));
  // Drops whatever the login announced, so that only the upload's notifications are counted.
  seen.clear();
  // The copy keeps the user's global id, without which the upload would be refused, and lets the
  // edit change values without touching the current user.
  auto edit = user->transientCopy();
  edit->setFirstName("Annika");
  edit->setWeightInKg(64.0f);
  // 99 is a count this test does not reach, so the check for 0 below also proves that the success
  // block ran.
  size_t seenAtSuccess = 99;
  auto report = run([&](auto ok, auto fail) {
    module->updateCurrentUserWithUser(
        edit,
        [&, ok](const VXUserModule::UserPtr& u) {
          seenAtSuccess = seen.size();
          ok(u);
        },
        fail);
  });
  ASSERT_TRUE(report.succeeded);
  // The edit was applied to the current user's own object, so pointers held elsewhere see the new
  // name.
  EXPECT_EQ(report.user, user);
  EXPECT_EQ(user->firstName(), "Annika");
  EXPECT_FALSE(user->profileUploadPending());
  const auto upload = server.requestsTo(api("/users/7")).back();
  EXPECT_EQ(upload.json()["firstName"], "Annika");
  // The profile travels without the password or the token.
  EXPECT_EQ(upload.body.find("secret-pw-1"), std::string::npos);
  EXPECT_EQ(upload.body.find("tok-7"), std::string::npos);
  // The change is announced after the success block, from the main queue.
  EXPECT_EQ(seenAtSuccess, 0u);
  platform::RunLoop::main().runUntilIdle();
  // Exactly one notification is expected; comparing the whole list also catches a repeated one.
  ASSERT_EQ(seenNames(), std::vector<std::string>{kNotifyVXUserModuleUserDataDidChange});
  EXPECT_EQ(seen[0].userObject.asObjectOf<VXDatabaseUser>(), user);
}

TEST_F(UserAccountsTest, AFailedProfileUploadStaysPendingAndGoesOutBeforeTheNextUsersMe) {
  auto user = logIn();
  server.post(api("/users/7"), Reply::withStatus(500));
  auto edit = user->transientCopy();
  edit->setFirstName("Annika");
  auto report = run([&](auto ok, auto fail) { module->updateCurrentUserWithUser(edit, ok, fail); });
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->code, 12);
  // Code 12 also stands for an edit refused without sending. Here the underlying error shows that
  // the upload itself failed.
  ASSERT_TRUE(report.error->underlying);
  // Kept locally, and pending across a restart.
  restart();
  // The restart made a new module, so the user has to be fetched again; the old pointer belongs to
  // the stopped one.
  user = module->currentUser();
  EXPECT_EQ(user->firstName(), "Annika");
  EXPECT_TRUE(user->profileUploadPending());

  // The re-send fails again: the server's older profile does not overwrite the edit.
  server.post(api("/users/me"),
              Reply::json(R"({"userInfo": {"userData": {"firstName": "Anna"}}})"));
  // The path /users/7 still answers 500 here. Either block ends the wait, since the test looks at
  // the state left behind and not at which block ran.
  bool done = false;
  module->requestMeWithCompletion([&] { done = true; }, [&](auto) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(user->firstName(), "Annika");
  EXPECT_TRUE(user->profileUploadPending());

  // It goes through: sent before users/me, whose answer then applies.
  server.clearRequests();
  server.post(api("/users/7"), Reply::json("{}"));
  done = false;
  module->requestMeWithCompletion([&] { done = true; }, [&](auto) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  std::vector<std::string> paths;
  for (const auto& r : server.requests())
    paths.push_back(r.path);
  // The whole list is compared because the order matters: users/me asked first would return the
  // profile from before the edit.
  EXPECT_EQ(paths, (std::vector<std::string>{api("/users/7"), api("/users/me")}));
  EXPECT_EQ(server.requestsTo(api("/users/7")).back().json()["firstName"], "Annika");
  EXPECT_FALSE(user->profileUploadPending());
  // The scripted users/me reply still says "Anna". Its return shows that the server's profile is
  // applied again once no upload is pending.
  EXPECT_EQ(user->firstName(), "Anna");
}

// Two edits on their way: the first upload's success must not take the pending mark of the
// second, whose upload fails; the next users/me then keeps the second edit.
TEST_F(UserAccountsTest, AnEarlierUploadsSuccessLeavesALaterFailedEditPending) {
  auto user = logIn();
  // The replies are handed out in order and requests run one at a time, so the first edit succeeds
  // and the second gets the 500.
  server.onSequence("POST", api("/users/7"), {Reply::json("{}"), Reply::withStatus(500)});
  auto first = user->transientCopy();
  first->setFirstName("Annika");
  // Copied before either call, so this edit repeats the first one's name and adds its own last
  // name.
  auto second = user->transientCopy();
  second->setFirstName("Annika");
  second->setLastName("Lund");
  Report firstReport, secondReport;
  // Both calls are made before the loop runs, so the second edit is already waiting when the first
  // answer arrives. Using run() would finish the first upload before the second began.
  module->updateCurrentUserWithUser(
      first, [&](const VXUserModule::UserPtr&) { firstReport.succeeded = true; },
      [&](const platform::Error& e) { firstReport.error = e; });
  module->updateCurrentUserWithUser(
      second, [&](const VXUserModule::UserPtr&) { secondReport.succeeded = true; },
      [&](const platform::Error& e) { secondReport.error = e; });
  ASSERT_TRUE(waitFor([&] { return firstReport.done() && secondReport.done(); }));
  EXPECT_TRUE(firstReport.succeeded);
  ASSERT_TRUE(secondReport.error);
  // The mark must belong to the latest edit: if the first success cleared it, nothing would
  // protect "Lund" from the server's profile.
  EXPECT_TRUE(user->profileUploadPending());

  // Pending across a restart, so the server's older profile does not overwrite the edit.
  restart();
  user = module->currentUser();
  EXPECT_TRUE(user->profileUploadPending());
  // The server knows only the first edit, so it answers "Annika" with the old last name "Berg".
  server.post(
      api("/users/me"),
      Reply::json(R"({"userInfo": {"userData": {"firstName": "Annika", "lastName": "Berg"}}})"));
  bool done = false;
  module->requestMeWithCompletion([&] { done = true; }, [&](auto) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  // "Lund" survives although users/me answered "Berg", because the answer is not applied while an
  // edit is pending.
  EXPECT_EQ(user->lastName(), "Lund");
  EXPECT_TRUE(user->profileUploadPending());
  EXPECT_EQ(server.requestsTo(api("/users/7")).back().json()["lastName"], "Lund");
}

}  // namespace
}  // namespace kv::test
