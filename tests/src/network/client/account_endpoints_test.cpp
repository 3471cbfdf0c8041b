/*
 * Drives the login, registration, profile, logout, avatar and app-event calls of the network
 * engine against an in-process server double, and checks both what goes over the wire and what the
 * engine keeps afterwards. A test registers a route, starts an engine call with callbacks that
 * write to an Outcome, and runs the main loop until that Outcome has reported. It then reads the
 * recorded requests or the engine's stored user. Routes have to exist before the call starts, and
 * follow-up requests such as a profile reload are seen reliably only after barrier(). Device
 * language and region are pinned, so the expected bodies do not depend on the machine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"
#include "src/framework/helpers/helper.h"
#include "src/network/client/requests/vx_server_request_auth.h"
#include "src/network/client/requests/vx_server_request_user.h"
#include "tests/src/network/client/endpoint_test_support.h"

namespace kv::test {
namespace {

// Pins the device to German as spoken in Austria, which is where "de-AT" and "AT" in the expected
// bodies come from. The locale member is built before SetUp and destroyed after TearDown, so it
// covers the whole test.
class AccountEndpointsTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // Answers the language lookup with de-AT ahead of en and gives an empty value for other keys.
    // The reader is not tied to this object's lifetime, so TearDown has to take it out again.
    platform::Locale::setUserDefaultsReader([](std::string_view key) -> platform::Value {
      if (key == "AppleLanguages")
        return platform::Array{platform::Value("de-AT"), platform::Value("en")};
      return {};
    });
  }
  void TearDown() override {
    // Without this reset, later tests in the same process would still see the Austrian language
    // list.
    platform::Locale::setUserDefaultsReader(nullptr);
    ClientTest::TearDown();
  }

  // Runs one call against a route that answers reply; returns what came back.
  std::shared_ptr<Outcome> call(const std::string& method,
                                const std::string& path,
                                Reply reply,
                                const std::function<void(const std::shared_ptr<Outcome>&)>& run) {
    // The route goes in before run starts the request, so the answer is ready however quickly the
    // request is sent. The path is given relative to kBase.
    server.on(method, std::string(kBase) + path, std::move(reply));
    auto outcome = std::make_shared<Outcome>();
    run(outcome);
    // ASSERT_TRUE cannot be used here because it returns void and this method returns a value.
    // After a timeout the caller therefore gets an Outcome with both counts at 0 and null results,
    // so check the counts before dereferencing error or success.
    EXPECT_TRUE(waitFor({outcome}));
    return outcome;
  }

  // Supplies the region: the profile update below expects "AT" although the profile itself says
  // "US".
  platform::ScopedCurrentLocale locale_{"de_AT"};
};

// One row of the request table: the call to make and the request the server should have recorded
// for it.
struct BodyCase {
  const char* name;
  const char* method;
  // Relative to kBase. It serves both as the route to register and as the path expected in the
  // recorded request.
  const char* path;
  std::function<void(VXNetworkEngine&, const std::shared_ptr<Outcome>&)> run;
  const char* body;  // JSON, "" for no body
  // Whether the X-Device-Token header must be present. Rows that leave it out assert that the
  // header is absent.
  bool deviceToken = false;
};

// Runs the table row by row. The lambdas capture user and profile by reference, which works
// because both live in this function until the loop has finished.
TEST_F(AccountEndpointsTest, PathsMethodsAndBodies) {
  using E = VXNetworkEngine;
  // Holds e-mail and Facebook credentials together, so the two login rows also show that each call
  // sends just its own kind.
  VXNetworkUser user;
  user.email = "runner@example.com";
  user.password = "pw-for-tests";
  user.facebookAccessToken = "fb-token";

  VXNetworkUser profile;
  // Becomes the last path component of the update, giving /users/42.
  profile.globalId = 42;
  profile.firstname = "Ana";
  // Sent as metres in a string with two decimals: 180.0 becomes "1.80". The weight stays in
  // kilograms, so 72.25 becomes "72.25".
  profile.heightInCm = 180.0f;
  profile.weightInKg = 72.25f;
  profile.weightUnit = 1;
  profile.temperatureUnit = 2;
  profile.liquidUnit = 3;
  // False is sent as gender "F". In the same way usesMetricSystem false becomes unit "1", a
  // string, while weightUnit and the other unit fields travel as numbers.
  profile.genderIsMale = false;
  profile.usesMetricSystem = false;
  profile.activityLevel = 3;
  profile.countryCode = "US";  // the device's country is sent, not this one

  // The profile row leaves birthday unset and expects "0" for it, whereas registration drops an
  // unset birthday from its body. The unset last name does not appear in the update either.
  const std::vector<BodyCase> cases = {
      {"e-mail login", "POST", "/auth/login",
       [&](E& e, auto o) {
         e.loginUser(user, successInto<VXNLoginSuccessResponse>(o), errorInto(o));
       },
       R"({"email":"runner@example.com","password":"pw-for-tests",
           "additionalAttributes":["accessToken"]})"},
      {"facebook login", "POST", "/auth/loginFb",
       [&](E& e, auto o) {
         e.loginUserWithFacebookAccessToken(user, successInto<VXNLoginSuccessResponse>(o),
                                            errorInto(o));
       },
       R"({"accessToken":"fb-token","tokenType":"OAuth2.0","additionalAttributes":["accessToken"]})"},
      {"facebook login, plain form", "POST", "/auth/loginFb",
       [&](E& e, auto o) {
         // Queueing the request object directly gives the shorter body. The engine method in the
         // row above is what brings in additionalAttributes.
         e.queueRequest<VXNLoginSuccessResponse>(
             std::make_shared<VXServerRequestFacebookLogin>("fb-token"),
             successInto<VXNLoginSuccessResponse>(o), errorInto(o));
       },
       R"({"accessToken":"fb-token","tokenType":"OAuth2.0"})"},
      {"unlink carrier", "DELETE", "/auth/v2/login/rudovo",
       [&](E& e, auto o) {
         e.disconnectFromRudovoSuccess(successInto<VXNLoginV2SuccessResponse>(o), errorInto(o));
       },
       ""},
      {"e-mail exists", "POST", "/auth/checkUserExist",
       [&](E& e, auto o) {
         e.checkIfEmailExists("a@b.c", successInto<VXNCheckUserCredentialsSuccessResponse>(o),
                              errorInto(o));
       },
       R"({"email":"a@b.c"})"},
      {"facebook id exists", "POST", "/auth/checkUserExist",
       [&](E& e, auto o) {
         e.checkIfFacebookUserIdExists(
             "fb-7", successInto<VXNCheckUserCredentialsSuccessResponse>(o), errorInto(o));
       },
       R"({"fbUserId":"fb-7"})"},
      {"exists with both sends the e-mail only", "POST", "/auth/checkUserExist",
       [&](E& e, auto o) {
         // When both identifiers are given the e-mail wins and fbUserId is left out.
         e.queueRequest<VXNCheckUserCredentialsSuccessResponse>(
             std::make_shared<VXServerRequestCheckUserExist>("a@b.c", "fb-7"),
             successInto<VXNCheckUserCredentialsSuccessResponse>(o), errorInto(o));
       },
       R"({"email":"a@b.c"})"},
      {"password reset", "POST", "/auth/resetPassword",
       [&](E& e, auto o) {
         e.resetPasswordOfUserWithEmail("a@b.c", successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       R"({"email":"a@b.c"})"},
      {"logout", "POST", "/auth/logout",
       [&](E& e, auto o) { e.logoutWithSuccess(successInto<VXNSuccessResponse>(o), errorInto(o)); },
       ""},
      {"profile update", "POST", "/users/42",
       [&](E& e, auto o) {
         e.updateUser(profile, successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       R"({"firstName":"Ana","height":"1.80","weight":"72.25","activityLevel":3,
           "weightUnit":1,"temperatureUnit":2,"liquidUnit":3,"gender":"F","birthday":"0",
           "unit":"1","countryCode":"AT"})"},
      {"users/me", "GET", "/users/me",
       [&](E& e, auto o) {
         e.requestUsersMeWithSuccess(successInto<VXNUsersMeSuccessResponse>(o), errorInto(o));
       },
       "", true},
      {"users/me since a route sync", "POST", "/users/me",
       [&](E& e, auto o) {
         // With a sync date the call turns from GET into POST and sends the date as milliseconds
         // in a string, not as a JSON number.
         e.requestUsersMeWithLastRouteSyncCompletedAt(platform::Date::fromMillis(1400000000123),
                                                      successInto<VXNUsersMeSuccessResponse>(o),
                                                      errorInto(o));
       },
       R"({"routesUpdatedAt":"1400000000123"})", true},
      {"users/me with a parameter without date", "POST", "/users/me",
       [&](E& e, auto o) {
         // A parameter without a date still means POST, now with an empty object as the body.
         e.requestUsersMeWithParameter(VXNetworkRequestMeParameter(),
                                       successInto<VXNUsersMeSuccessResponse>(o), errorInto(o));
       },
       "{}", true},
      {"apps/me", "GET", "/apps/me",
       [&](E& e, auto o) {
         // The dictionary passed in must not reach the server: the row expects a GET without a
         // body.
         e.requestAppsMeWithParameter(platform::Dictionary{{"ignored", 1}},
                                      successInto<VXNAppsMeSuccessResponse>(o), errorInto(o));
       },
       "", true},
      {"MyFitnessPal connect", "POST", "/ext/mfp/connect",
       [&](E& e, auto o) {
         e.myFitnessPalConnectWithAuthorizationCode(
             "c0de", "v3rifier", successInto<VXNMyFitnessPalConnectResponse>(o), errorInto(o));
       },
       R"({"authorizationCode":"c0de","codeVerifier":"v3rifier"})"},
      {"MyFitnessPal disconnect", "POST", "/ext/mfp/disconnect",
       [&](E& e, auto o) {
         e.myFitnessPalDisconnectSuccess(successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous row's request so that the count of exactly one below refers to this row.
    server.clearRequests();
    auto outcome = call(c.method, c.path, Reply::json("{}"), [&](auto o) { c.run(*engine, o); });
    EXPECT_EQ(1, outcome->successes);
    const auto requests = server.requests();
    // Guards the requests[0] accesses below. It also rules out follow-up requests that have
    // arrived by this point.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(c.method, requests[0].method);
    EXPECT_EQ(std::string(kBase) + c.path, requests[0].path);
    // Both sides are brought to canonical form first, so the line breaks and key order of the
    // literals in the table do not matter.
    EXPECT_EQ(canonicalJson(c.body), canonicalJson(requests[0].body));
    // Compares in both directions: the four users/me and apps/me rows need the header, and the
    // others must not carry it.
    EXPECT_EQ(c.deviceToken, requests[0].hasHeader("X-Device-Token"));
    if (c.deviceToken) {
      EXPECT_EQ(VXHelper::uniqueIdentifier(), requests[0].header("X-Device-Token"));
    }
  }
}

// Covers a full registration, a minimal one and one that is refused before sending. In the full
// body the profile fields sit under userData, while the credentials stay at the top level.
TEST_F(AccountEndpointsTest, RegistrationBodies) {
  VXNetworkUser user;
  user.email = "new@example.com";
  user.password = "secret-pw";
  user.firstname = "Bo";
  user.lastname = "Lee";
  user.heightInCm = 180.0f;
  user.weightInKg = 80.5f;
  // Metric true is sent as unit "0", the reverse of what the boolean might suggest. The thin user
  // below keeps the default and gets "1".
  user.usesMetricSystem = true;
  user.weightUnit = 0;
  user.genderIsMale = true;
  // 12:34:56.789 is sent in whole seconds.
  user.birthday = platform::Date(500000096.789);
  // The birthday set above goes out in milliseconds as "500000096000". The fraction .789 is cut
  // off; rounding would have given 500000097000.
  user.activityLevel = 2;
  // Adds accessToken and tokenType to the body next to e-mail and password. The thin user has no
  // token, and both keys disappear.
  user.facebookAccessToken = "fb-token";
  auto outcome = call("POST", "/auth/register", Reply::json("{}"), [&](auto o) {
    engine->registerUser(user, successInto<VXNRegisterSuccessResponse>(o), errorInto(o));
  });
  EXPECT_EQ(1, outcome->successes);
  EXPECT_EQ(canonicalJson(R"({"accessToken":"fb-token","tokenType":"OAuth2.0",
      "email":"new@example.com","password":"secret-pw",
      "userData":{"firstName":"Bo","lastName":"Lee","gender":"M","unit":"0","weightUnit":0,
        "height":"1.80","weight":"80.50","birthday":"500000096000","activityLevel":2,
        "countryCode":"AT","locale":"de-AT"}})"),
            canonicalJson(server.lastRequest().body));

  // No password, no token, imperial, nothing optional.
  VXNetworkUser thin;
  thin.email = "thin@example.com";
  thin.password = "";
  thin.firstname = "C";
  thin.lastname = "D";
  // Gender and measuring system are left at their defaults and still appear, as "F" and "1".
  // Height, weight, birthday and activity level are left out entirely when unset.
  thin.weightUnit = 1;
  outcome = call("POST", "/auth/register", Reply::json("{}"), [&](auto o) {
    engine->registerUser(thin, successInto<VXNRegisterSuccessResponse>(o), errorInto(o));
  });
  EXPECT_EQ(canonicalJson(R"({"email":"thin@example.com",
      "userData":{"firstName":"C","lastName":"D","gender":"F","unit":"1","weightUnit":1,
        "countryCode":"AT","locale":"de-AT"}})"),
            canonicalJson(server.lastRequest().body));

  // Without a name nothing is sent.
  server.clearRequests();
  VXNetworkUser nameless;
  nameless.email = "x@y.z";
  // Does not go through call(), since that would register a route, and this call should never
  // reach one.
  auto refused = std::make_shared<Outcome>();
  engine->registerUser(nameless, successInto<VXNRegisterSuccessResponse>(refused),
                       errorInto(refused));
  ASSERT_TRUE(waitFor({refused}));
  ASSERT_EQ(1, refused->errors);
  // Status 0 marks an error raised on the client, without any HTTP answer behind it.
  EXPECT_EQ(0, refused->error->httpStatusCode);
  // The error callback alone does not prove that nothing was sent. Requests run in order, so once
  // the barrier has been answered a registration queued earlier would have been recorded too.
  barrier();
  EXPECT_EQ(1u, server.requestCount());  // the barrier only
}

// Checks the carrier login body field by field, since the time zone depends on the machine, and
// then two ways in which an incomplete user is turned down.
TEST_F(AccountEndpointsTest, CarrierLoginBodyAndRefusal) {
  // Comes back as clientId in the body. The clientSecret is the app secret that the fixture set on
  // the engine.
  engine->setAppUid(std::string("client-id-64"));
  VXNetworkUser user;
  user.rudovoId = "carrier-7";
  user.rudovoRefreshToken = "refresh-7";
  user.kestravonAccessToken = "tok-1";
  auto outcome = call("POST", "/auth/v2/login/rudovo", Reply::json("{}"), [&](auto o) {
    // The 99 is the id of the account to connect. It is sent in connectUser together with the
    // access token of the user passed in.
    engine->loginUserV2(user, 99, successInto<VXNLoginV2SuccessResponse>(o), errorInto(o));
  });
  EXPECT_EQ(1, outcome->successes);
  // No setUser call came before, so the login itself has put the carrier id into the engine's
  // user.
  EXPECT_EQ("carrier-7", engine->user()->rudovoId.value_or(""));
  const platform::Value body = server.lastRequest().json();
  EXPECT_EQ("carrier-7", body["username"].stringValue());
  EXPECT_EQ("refresh-7", body["password"].stringValue());
  EXPECT_EQ("password", body["grantType"].stringValue());
  EXPECT_EQ("client-id-64", body["clientId"].stringValue());
  EXPECT_EQ(kTestSecret, body["clientSecret"].stringValue());
  EXPECT_EQ(99, body["connectUser"]["id"].integerValue());
  // The id has to be a JSON number. Checking the value alone might not tell 99 from "99", and
  // agbAccepted gets the same kind of type check below.
  EXPECT_TRUE(body["connectUser"]["id"].isInteger());
  EXPECT_EQ("tok-1", body["connectUser"]["accessToken"].stringValue());
  EXPECT_EQ("de-AT", body["me"]["locale"].stringValue());
  EXPECT_EQ("AT", body["me"]["countryCode"].stringValue());
  EXPECT_TRUE(body["me"]["agbAccepted"].isBool());
  EXPECT_TRUE(body["me"]["agbAccepted"].boolValue());
  EXPECT_EQ(platform::TimeZone::system().name(), body["me"]["timeZone"].stringValue());

  // No connect user for id 0; a user without the refresh token is refused unsent.
  outcome = call("POST", "/auth/v2/login/rudovo", Reply::json("{}"), [&](auto o) {
    engine->loginUserV2(user, 0, successInto<VXNLoginV2SuccessResponse>(o), errorInto(o));
  });
  // The key must be missing altogether, not present with an id of 0. The user still has a token
  // here, so the id alone decides.
  EXPECT_FALSE(server.lastRequest().json().asDictionary().count("connectUser"));
  server.clearRequests();
  VXNetworkUser lacking;
  lacking.rudovoId = "carrier-8";
  auto refused = std::make_shared<Outcome>();
  engine->loginUserV2(lacking, 0, successInto<VXNLoginV2SuccessResponse>(refused),
                      errorInto(refused));
  ASSERT_TRUE(waitFor({refused}));
  EXPECT_EQ(1, refused->errors);
  // Queued by hand, the request fails instead of going to the bare base address.
  auto direct = send(std::make_shared<VXServerRequestLoginV2>(lacking, 0, "id", "secret"));
  ASSERT_TRUE(waitFor({direct}));
  EXPECT_EQ(1, direct->errors);
  // Covers both refusals, as the list was cleared before the first of them.
  EXPECT_EQ(0u, server.requestCount());
}

// A provider name becomes part of a URL path, so separators inside it must not change which
// endpoint is reached.
TEST_F(AccountEndpointsTest, ExternalNamesStayOnePathComponent) {
  // The wildcard lets the request be answered, which leaves the decision to the check on the
  // target below.
  server.on("DELETE", std::string(kBase) + "/auth/v2/login/*", Reply::json("{}"));
  // The space, both slashes and the question mark must be escaped, giving a%20b%2F..%2Fc%3Fx. The
  // two dots may stay as they are, because with escaped slashes they no longer form a path segment
  // of their own.
  auto outcome = send(std::make_shared<VXServerRequestDisconnectProvider>("a b/../c?x"));
  ASSERT_TRUE(waitFor({outcome}));
  const auto target = server.lastRequest().target;
  // Position 0 means the target starts with this text, so anything appended after the name does
  // not fail the test.
  EXPECT_EQ(0u, target.find(std::string(kBase) + "/auth/v2/login/a%20b%2F..%2Fc%3Fx")) << target;
}

// Follows a login past its callback: which fields of the answer end up in the stored user, and
// whether the profile is fetched again. An unreadable answer still counts as a success here.
TEST_F(AccountEndpointsTest, LoginHooksTakeOverWhatTheAnswerHolds) {
  struct Case {
    const char* name;
    const char* answer;
    bool facebookOnly;  // the plain Facebook login takes the id only
    // The id expected in the stored user afterwards. It also names the profile whose reload is
    // counted, so the empty answer, which keeps id 5, must lead to a request for /users/5.
    std::uint64_t id;
    const char* token;
    bool reloads;
  };
  const Case cases[] = {
      {"full answer", R"({"userId":77,"accessToken":"new-tok"})", false, 77, "new-tok", true},
      {"empty answer keeps the stored values", "{}", false, 5, "old-tok", true},
      {"unreadable answer keeps the stored values", "<html>", false, 5, "old-tok", true},
      {"plain Facebook login takes the id only", R"({"userId":77,"accessToken":"new-tok"})", true,
       77, "old-tok", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Routes are dropped along with requests so that the previous row's login answer cannot serve
    // this one.
    server.clearRoutes();
    server.clearRequests();
    auto user = emailUser(false);
    // Id 5, "old-tok" and "Old" are the values to survive when the answer holds nothing usable.
    // They differ from those in the answers, so a kept value and a replaced one cannot be
    // confused.
    user.globalId = 5;
    user.kestravonAccessToken = "old-tok";
    user.firstname = "Old";
    engine->setUser(user);
    const std::string path = c.facebookOnly ? "/auth/loginFb" : "/auth/login";
    server.post(std::string(kBase) + path, Reply::json(c.answer));
    // A wildcard, because the reload goes to id 77 or id 5 depending on the row.
    server.get(std::string(kBase) + "/users/*",
               Reply::json(R"({"userData":{"firstName":"Reloaded"}})"));
    auto outcome = std::make_shared<Outcome>();
    if (c.facebookOnly) {
      outcome = send(std::make_shared<VXServerRequestFacebookLogin>("fb"));
    } else {
      engine->queueRequest<VXNLoginSuccessResponse>(
          std::make_shared<VXServerRequestLogin>("runner@example.com", "pw"),
          successInto<VXNLoginSuccessResponse>(outcome), errorInto(outcome));
    }
    ASSERT_TRUE(waitFor({outcome}));
    EXPECT_EQ(1, outcome->successes);
    // The login reports success before its reload has finished. Waiting for a request queued
    // behind it ensures that the stored user read next already includes the reloaded profile.
    barrier();
    const auto snapshot = engine->user();
    EXPECT_EQ(c.id, snapshot->globalId);
    EXPECT_EQ(c.token, snapshot->kestravonAccessToken.value_or(""));
    const auto reloads = server.requestsTo(std::string(kBase) + "/users/" + std::to_string(c.id));
    // Checked for zero as well, so a reload after the plain Facebook login would fail the test.
    EXPECT_EQ(c.reloads ? 1u : 0u, reloads.size());
    if (c.reloads) {
      EXPECT_EQ("Reloaded", snapshot->firstname.value_or(""));
    }
  }
}

// The same follow-up for two more requests: the carrier login reloads the profile, registration
// does not.
TEST_F(AccountEndpointsTest, CarrierLoginAndRegistrationHooks) {
  VXNetworkUser user;
  user.rudovoId = "c";
  user.rudovoRefreshToken = "r";
  server.get(std::string(kBase) + "/users/*", Reply::json(R"({"userData":{"firstName":"Me"}})"));
  auto outcome =
      call("POST", "/auth/v2/login/rudovo",
           Reply::json(R"({"accessToken":"v2-tok","me":{"id":314}})"), [&](auto o) {
             engine->loginUserV2(user, 0, successInto<VXNLoginV2SuccessResponse>(o), errorInto(o));
           });
  // The check for the reload of /users/314 depends on this wait. The id was read from me.id, not
  // from a top-level userId as in the other logins.
  barrier();
  EXPECT_EQ(314u, engine->user()->globalId);
  EXPECT_EQ("v2-tok", engine->user()->kestravonAccessToken.value_or(""));
  EXPECT_EQ(1u, server.requestsTo(std::string(kBase) + "/users/314").size());

  VXNetworkUser fresh;
  fresh.email = "e@x.y";
  fresh.firstname = "F";
  fresh.lastname = "L";
  // Replaces the user left by the carrier login, so that id 808 and token "reg" can only come from
  // the registration answer.
  engine->setUser(fresh);
  server.clearRequests();
  outcome = call(
      "POST", "/auth/register", Reply::json(R"({"userId":808,"accessToken":"reg"})"), [&](auto o) {
        engine->registerUser(fresh, successInto<VXNRegisterSuccessResponse>(o), errorInto(o));
      });
  barrier();
  EXPECT_EQ(808u, engine->user()->globalId);
  EXPECT_EQ("reg", engine->user()->kestravonAccessToken.value_or(""));
  EXPECT_EQ(2u, server.requestCount());  // registration and barrier: nothing reloaded
}

// Loads a profile over a stored one and checks that fields missing from the answer keep their old
// values. The request succeeds in all rows, including the unreadable answer and the foreign
// profile.
TEST_F(AccountEndpointsTest, ProfileLoadCopiesOnlyWhatTheAnswerHolds) {
  struct Case {
    const char* name;
    // The id to load. The stored user is 42 throughout, so 43 stands for somebody else's profile,
    // which must not be copied over.
    std::int64_t id;
    const char* answer;
    const char* firstname;
    bool male;
    bool metric;
    std::uint64_t weightUnit;
  };
  const Case cases[] = {
      {"full answer", 42,
       R"({"userData":{"firstName":"New","gender":"F","unit":1,"weightUnit":2,"roles":[]}})", "New",
       false, false, 2},
      {"thin answer", 42, R"({"userData":{"lastName":"Only"}})", "Old", true, true, 1},
      {"empty answer", 42, "{}", "Old", true, true, 1},
      {"unreadable answer", 42, "<html>", "Old", true, true, 1},
      {"another user's profile", 43, R"({"userData":{"firstName":"Other"}})", "Old", true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto user = emailUser(true);
    user.globalId = 42;
    user.firstname = "Old";
    user.genderIsMale = true;
    user.usesMetricSystem = true;
    user.weightUnit = 1;
    // The full answer contains an empty roles list, and even that must leave "runner" in place.
    user.roles = std::vector<std::string>{"runner"};
    engine->setUser(user);
    const std::string path = "/users/" + std::to_string(c.id);
    auto outcome = call("GET", path, Reply::json(c.answer), [&](auto o) {
      engine->loadUserWithGlobalId(c.id, successInto<VXNLoadUserSuccessResponse>(o), errorInto(o));
    });
    ASSERT_EQ(1, outcome->successes);
    const auto stored = engine->user();
    EXPECT_EQ(c.firstname, stored->firstname.value_or(""));
    // In the full answer "F" turns true into false, and unit 1 does the same for metric. The thin
    // answer names neither, so both stay true.
    EXPECT_EQ(c.male, stored->genderIsMale);
    EXPECT_EQ(c.metric, stored->usesMetricSystem);
    EXPECT_EQ(c.weightUnit, stored->weightUnit);
    EXPECT_EQ(std::vector<std::string>{"runner"},
              stored->roles.value_or(std::vector<std::string>{}));
  }
}

// Checks that an HTTP error status reaches the error callback unchanged, and for which of these
// calls a nested error object comes with it.
TEST_F(AccountEndpointsTest, ErrorStatuses) {
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    int status;
    std::function<void(const std::shared_ptr<Outcome>&)> run;
    // True where the response must carry a nested error whose code repeats the HTTP status. The
    // login and avatar rows expect the status alone.
    bool errorObject;
  };
  engine->setUser(emailUser(true));
  const std::vector<Case> cases = {
      {"login 401", "POST", "/auth/login", 401,
       [&](auto o) {
         engine->queueRequest<VXNLoginSuccessResponse>(
             std::make_shared<VXServerRequestLogin>("a", "b"),
             successInto<VXNLoginSuccessResponse>(o), errorInto(o));
       },
       false},
      {"login 500", "POST", "/auth/login", 500,
       [&](auto o) {
         engine->queueRequest<VXNLoginSuccessResponse>(
             std::make_shared<VXServerRequestLogin>("a", "b"),
             successInto<VXNLoginSuccessResponse>(o), errorInto(o));
       },
       false},
      {"avatar 402", "POST", "/users/9/avatar", 402,
       [&](auto o) {
         engine->uploadUserAvatarImageAsData(
             platform::Data(10, 1), 9, successInto<VXNUploadUserAvatarImageSuccessResponse>(o),
             errorInto(o));
       },
       false},
      {"users/me 404", "GET", "/users/me", 404,
       [&](auto o) {
         engine->requestUsersMeWithSuccess(successInto<VXNUsersMeSuccessResponse>(o), errorInto(o));
       },
       true},
      {"MyFitnessPal 500", "POST", "/ext/mfp/connect", 500,
       [&](auto o) {
         engine->myFitnessPalConnectWithAuthorizationCode(
             "c", "v", successInto<VXNMyFitnessPalConnectResponse>(o), errorInto(o));
       },
       true},
      {"reset 401", "POST", "/auth/resetPassword", 401,
       [&](auto o) {
         engine->resetPasswordOfUserWithEmail("a@b.c", successInto<VXNSuccessResponse>(o),
                                              errorInto(o));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored for each row, as an earlier call may have altered the stored user. The token
    // matters for the avatar row: without one the upload would log in first, as the multipart test
    // shows.
    engine->setUser(emailUser(true));
    auto outcome = call(c.method, c.path, Reply::withStatus(c.status), c.run);
    // Has to come before the lines below, which dereference outcome->error.
    ASSERT_EQ(1, outcome->errors);
    EXPECT_EQ(0, outcome->successes);
    EXPECT_EQ(c.status, outcome->error->httpStatusCode);
    EXPECT_EQ(c.errorObject, outcome->error->error.has_value());
    if (c.errorObject) {
      EXPECT_EQ(c.status, outcome->error->error->code);
    }
  }
}

// Logout must use the token held when it was called, even if the user is gone by the time the
// request is sent.
TEST_F(AccountEndpointsTest, LogoutEndsTheSessionOfTheTokenHeldWhenAsked) {
  engine->setUser(emailUser(true));
  // Holds the queue so that the order is certain: logout is requested, the user is cleared, and
  // only then can the request run.
  engine->suspendNetworkRequests();
  auto outcome = call("POST", "/auth/logout", Reply::json("{}"), [&](auto o) {
    engine->logoutWithSuccess(successInto<VXNSuccessResponse>(o), errorInto(o));
    // The app forgets the user at once, before the request runs.
    engine->setUser(std::nullopt);
    engine->resumeNetworkRequests();
  });
  EXPECT_EQ(outcome->successes, 1);
  // The engine has no user any more at this point, so the token must have been taken when
  // logoutWithSuccess was called.
  EXPECT_EQ(server.lastRequest().queryValue("access_token"), "tok123");
  EXPECT_EQ(server.lastRequest().queryItems().size(), 1u);
}

// All three statuses end in the success callback, but the response object passed to it is null for
// 204 and 201. Callers cannot take a non-null result for granted.
TEST_F(AccountEndpointsTest, MyFitnessPalDisconnectHasAResultOnlyFor200) {
  for (int status : {200, 204, 201}) {
    SCOPED_TRACE(status);
    auto outcome = call("POST", "/ext/mfp/disconnect", Reply::json("{}", status), [&](auto o) {
      engine->myFitnessPalDisconnectSuccess(successInto<VXNSuccessResponse>(o), errorInto(o));
    });
    ASSERT_EQ(1, outcome->successes);
    EXPECT_EQ(status == 200, outcome->success != nullptr);
  }
}

// Calls with unusable input still report through the error callback, but no request goes out for
// them.
TEST_F(AccountEndpointsTest, RefusalsBeforeQueueing) {
  server.post(std::string(kBase) + "/users/3/avatar", Reply::json(R"({"avatarUrl":"u"})"));
  engine->setUser(emailUser(true));
  auto fits = std::make_shared<Outcome>();
  // One byte under the limit goes through, while the 2000000 bytes below are refused. The limit is
  // therefore decimal and exclusive, not 2 * 1024 * 1024.
  engine->uploadUserAvatarImageAsData(platform::Data(1999999, 7), 3,
                                      successInto<VXNUploadUserAvatarImageSuccessResponse>(fits),
                                      errorInto(fits));
  auto tooBig = std::make_shared<Outcome>();
  engine->uploadUserAvatarImageAsData(platform::Data(2000000, 7), 3,
                                      successInto<VXNUploadUserAvatarImageSuccessResponse>(tooBig),
                                      errorInto(tooBig));
  auto noEvent = std::make_shared<Outcome>();
  // The parameters are a valid empty dictionary, so the missing event name alone causes the
  // refusal. The next call reverses this, with a name but an empty value in place of a dictionary.
  engine->reportAppEvent(std::nullopt, platform::Dictionary(),
                         successInto<VXNSuccessResponse>(noEvent), errorInto(noEvent));
  auto noParameters = std::make_shared<Outcome>();
  engine->reportAppEvent(std::string("start"), platform::Value(),
                         successInto<VXNSuccessResponse>(noParameters), errorInto(noParameters));
  ASSERT_TRUE(waitFor({fits, tooBig, noEvent, noParameters}));
  EXPECT_EQ(1, fits->successes);
  ASSERT_EQ(1, tooBig->errors);
  EXPECT_EQ(0, tooBig->error->httpStatusCode);
  EXPECT_EQ(0, tooBig->error->error->code);
  EXPECT_EQ("User avatar images bigger than 2 MB are not allowed.",
            tooBig->error->error->localizedDescription());
  for (const auto& o : {noEvent, noParameters}) {
    ASSERT_EQ(1, o->errors);
    // Code 2 in the client's own error domain tells these refusals from the oversized image, which
    // has code 0.
    EXPECT_EQ(2, o->error->error->code);
    EXPECT_EQ(VXNetworkErrorDomain, o->error->error->domain);
  }
  // The one request is the upload that fits. The other three left no trace on the server.
  EXPECT_EQ(1u, server.requestCount());
  EXPECT_EQ("u", std::dynamic_pointer_cast<VXNUploadUserAvatarImageSuccessResponse>(fits->success)
                     ->avatarUrl.value_or(""));
}

TEST_F(AccountEndpointsTest, AppEventBody) {
  server.post(std::string(kBase) + "/appevents/report", Reply::json("{}"));
  // Taken before the call, so the date in the body can be bracketed between two clock readings
  // instead of being compared with a fixed value.
  const std::int64_t before = platform::Date::now().millis();
  auto outcome = std::make_shared<Outcome>();
  engine->reportAppEvent(std::string("app_start"), platform::Dictionary{{"screen", "home"}},
                         successInto<VXNSuccessResponse>(outcome), errorInto(outcome));
  ASSERT_TRUE(waitFor({outcome}));
  const auto request = server.lastRequest();
  const platform::Value body = request.json();
  EXPECT_EQ("app_start", body["action"].stringValue());
  EXPECT_EQ("home", body["parameters"]["screen"].stringValue());
  // The date is a string of milliseconds. std::stoll throws if it does not start with a number,
  // which also fails the test.
  const std::int64_t sent = std::stoll(body["date"].stringValue());
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, platform::Date::now().millis());
  // The same identifier travels twice, as udid in the body and as the device token header.
  EXPECT_EQ(VXHelper::uniqueIdentifier(), body["udid"].stringValue());
  EXPECT_EQ(VXHelper::uniqueIdentifier(), request.header("X-Device-Token"));
}

// Checks the multipart body byte by byte as built, then sends the same image through the engine.
TEST_F(AccountEndpointsTest, AvatarIsOneMultipartFieldWithABoundaryNotInTheImage) {
  // An image that holds the classic fixed boundary and a CR LF sequence, large
  // enough that a JSON body would be deflated.
  std::string text = "\xff\xd8--AaB03x\r\n--AaB03x--\r\nContent-Type: x\r\n";
  text += std::string(600, 'j');
  const platform::Data image(text.begin(), text.end());

  // The body as written.
  engine->setUser(emailUser(true));
  // Built and inspected without being queued, so the bytes can be compared before any transport is
  // involved.
  auto request = std::make_shared<VXServerRequestUploadUserAvatarImage>(image, 9);
  request->setEngine(engine);
  auto built = request->getNormalURLRequest();
  ASSERT_TRUE(built.has_value());
  const std::string type = built->valueForHTTPHeaderField("Content-Type").value_or("");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(0u, type.find(prefix)) << type;
  const std::string boundary = type.substr(prefix.size());
  // A boundary that also occurred in the image would end the part early and cut the picture short.
  EXPECT_EQ(std::string::npos, text.find(boundary));
  // A body over 600 bytes must still go out uncompressed and without a Content-Encoding header.
  EXPECT_FALSE(built->valueForHTTPHeaderField("Content-Encoding").has_value());
  EXPECT_FALSE(built->valueForHTTPHeaderField("Accept-Encoding").has_value());
  // The space before the first line break after name="avatar" is part of the expected bytes, so
  // trimming it in the builder would break this comparison.
  const std::string expected = "--" + boundary +
                               "\r\nContent-Disposition: form-data; name=\"avatar\" \r\n"
                               "Content-Type: image/jpeg\r\n\r\n" +
                               text + "\r\n--" + boundary + "--\r\n";
  // Compared inside EXPECT_TRUE, so a mismatch does not print the binary body to the log.
  EXPECT_TRUE(expected == std::string(built->httpBody.begin(), built->httpBody.end()));
  // A new boundary for every body.
  auto again = request->getNormalURLRequest();
  EXPECT_NE(type, again->valueForHTTPHeaderField("Content-Type").value_or(""));

  // The server parses it; a user without token logs in first.
  engine->setUser(emailUser(false));
  server.post(std::string(kBase) + "/auth/login", Reply::json(R"({"userId":9})"));
  // The login triggers a profile reload, here for id 9, so that request needs a route as well.
  server.get(std::string(kBase) + "/users/9", Reply::json("{}"));
  auto outcome = call(
      "POST", "/users/9/avatar", Reply::json(R"({"avatarUrl":"http://a/b.jpg"})"), [&](auto o) {
        engine->uploadUserAvatarImageAsData(
            image, 9, successInto<VXNUploadUserAvatarImageSuccessResponse>(o), errorInto(o));
      });
  ASSERT_EQ(1, outcome->successes);
  EXPECT_EQ("http://a/b.jpg",
            std::dynamic_pointer_cast<VXNUploadUserAvatarImageSuccessResponse>(outcome->success)
                ->avatarUrl.value_or(""));
  const auto requests = server.requests();
  // At least two, because the profile reload may or may not have been recorded by now. The login
  // and the upload still have to be the first two, in that order.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(std::string(kBase) + "/auth/login", requests[0].path);
  EXPECT_EQ(std::string(kBase) + "/users/9/avatar", requests[1].path);
}

}  // namespace
}  // namespace kv::test
