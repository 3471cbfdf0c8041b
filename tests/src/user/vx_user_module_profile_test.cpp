/*
 * Drives the user module against a scripted HTTP server and checks what a profile request sends,
 * stores and announces. A test signs in, scripts an answer for /users/me and calls requestMe(),
 * which blocks until a callback has fired; the assertions then read the stored user, the recorded
 * requests and the notifications collected in `seen`. The scripted answer has to be in place
 * before the request, and `seen` or a transformer log has to be cleared after the login so that
 * login traffic does not count. The last test needs no server: it converts dates under a forced
 * time zone.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/application.h"
#include "platform/foundation/time_zone.h"
#include "src/network/client/vx_server_operation.h"
#include "src/user/vx_user_module_helper.h"
#include "tests/src/user/user_module_fixture.h"
#include "tests/support/scoped_env.h"

namespace kv::test {
namespace {

using platform::Date;
using platform::Value;

class UserProfileTest : public UserModuleTest {
 protected:
  // Asks for the profile and waits for the answer; false when it failed.
  bool requestMe() {
    // `ok` is set in the success callback alone, while `done` is set by both, so a failed request
    // ends the wait at once instead of running into its limit.
    bool done = false, ok = false;
    module->requestMeWithCompletion(
        [&] {
          done = true;
          ok = true;
        },
        [&](const platform::Error&) { done = true; });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return ok;
  }
  // `userData` is pasted into the body as raw JSON, so it must be a complete JSON value such as
  // `{}`; a plain string would need its own quotes.
  void answerUsersMe(const std::string& userData) {
    server.post(api("/users/me"), Reply::json(R"({"userInfo": {"userData": )" + userData + "}}"));
  }
  size_t usersMeRequests() const { return server.requestsTo(api("/users/me")).size(); }
  void enterForeground() {
    platform::NotificationCenter::defaultCenter().post(
        platform::kUIApplicationWillEnterForegroundNotification);
    // Work that the notification puts on the main queue runs here, and the barrier then waits for
    // the server side, so a request counter read afterwards is final, even when the expected
    // number of new requests is zero.
    platform::RunLoop::main().runUntilIdle();
    barrier();
  }
};

TEST_F(UserProfileTest, ALoggedInUserAsksUsersMeEveryoneElseAppsMe) {
  // No user: nothing at all.
  EXPECT_FALSE(module->currentUser());
  module->requestMe();
  barrier();
  EXPECT_EQ(server.requestCount(), 1u);  // the barrier

  server.get(api("/apps/me"), Reply::json(R"({"notifications": []})"));
  module->loginAnonymously();
  // The login announces itself too; clearing here leaves just what the request posts.
  seen.clear();
  ASSERT_TRUE(requestMe());
  EXPECT_EQ(server.requestsTo(api("/apps/me")).size(), 1u);
  EXPECT_EQ(usersMeRequests(), 0u);
  ASSERT_EQ(seenNames(), std::vector<std::string>{kNotifyVXUserModuleMeResponseReceived});
  auto box = seen[0].userObject.asObjectOf<VXUserModuleMeBox>();
  ASSERT_TRUE(box);
  // The /apps/me answer carries no user, so the box is delivered with an empty one. Observers must
  // check `networkMe.user` before reading it.
  EXPECT_FALSE(box->networkMe.user);
  // Exact equality works because the test clock stands still between the answer and this line.
  EXPECT_EQ(module->lastTimeMeWasReceived(), Date::now());

  logIn();
  answerUsersMe(R"({"firstName": "Anja"})");
  seen.clear();
  ASSERT_TRUE(requestMe());
  EXPECT_EQ(usersMeRequests(), 1u);
  EXPECT_EQ(module->currentUser()->firstName(), "Anja");
  ASSERT_EQ(seenNames(), std::vector<std::string>{kNotifyVXUserModuleMeResponseReceived});
  box = seen[0].userObject.asObjectOf<VXUserModuleMeBox>();
  ASSERT_TRUE(box && box->networkMe.user);
  EXPECT_EQ(box->networkMe.user->firstname, "Anja");
}

TEST_F(UserProfileTest, AFailedUsersMeReportsTheClientsErrorAndKeepsTheLastTime) {
  logIn();
  server.post(api("/users/me"), Reply::withStatus(503));
  std::optional<platform::Error> error;
  module->requestMeWithCompletion(nullptr, [&](const platform::Error& e) { error = e; });
  ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
  // The error comes from the network client and is handed on as it is, not wrapped in the module's
  // own domain.
  EXPECT_NE(error->domain, VXUserModuleErrorDomain);
  // A failure leaves the time unset, so the next return to the foreground still counts as never
  // answered.
  EXPECT_FALSE(module->lastTimeMeWasReceived());
}

TEST_F(UserProfileTest, TheForegroundAsksAgainOnlyAfterMoreThanTwelveHours) {
  logIn();
  answerUsersMe("{}");
  // Never answered: the first return asks.
  enterForeground();
  EXPECT_EQ(usersMeRequests(), 1u);
  // Dereferencing is valid because the request above was answered; before a first answer the
  // optional is empty.
  const Date answered = *module->lastTimeMeWasReceived();

  // 43200 s is 12 * 3600, exactly twelve hours. The limit itself does not ask again; one second
  // more, 43201, does.
  clock->setWallTime(answered.timeIntervalSince1970() + 43200);
  enterForeground();
  EXPECT_EQ(usersMeRequests(), 1u);

  clock->setWallTime(answered.timeIntervalSince1970() + 43201);
  enterForeground();
  EXPECT_EQ(usersMeRequests(), 2u);
}

TEST_F(UserProfileTest, AThinAnswerKeepsTheStoredProfile) {
  auto user = logIn();
  user->setFirstName("Anna");
  user->setLastName("Berg");
  // 315532800 is 1 January 1980, 00:00 GMT (3652 days of 86400 s).
  user->setBirthday(Date(315532800));
  user->setGenderIsMale(false);
  user->setUsesMetricSystem(false);
  user->setWeightUnit(1);
  user->setTemperatureUnit(1);
  user->setLiquidUnit(1);
  user->setWeightInKg(70.0f);
  user->setImageURLString("https://img.example/a.png");
  user->setMyFitnessPalConnected(true);
  ASSERT_TRUE(user->save());

  // Two forms of "no value" must behave alike: keys that are absent and keys that are present with
  // null. If null were read as zero or an empty string, the profile saved above would be wiped.
  for (const char* thin : {R"({})", R"({"firstName": null, "gender": null, "unit": null,
                                      "weight": null, "birthday": null, "avatarUrl": null})"}) {
    SCOPED_TRACE(thin);
    answerUsersMe(thin);
    ASSERT_TRUE(requestMe());
    EXPECT_EQ(user->firstName(), "Anna");
    EXPECT_EQ(user->lastName(), "Berg");
    EXPECT_EQ(user->birthday(), Date(315532800));
    EXPECT_FALSE(user->genderIsMale());
    EXPECT_FALSE(user->usesMetricSystem());
    EXPECT_EQ(user->weightUnit(), 1u);
    EXPECT_EQ(user->temperatureUnit(), 1u);
    EXPECT_EQ(user->liquidUnit(), 1u);
    EXPECT_EQ(user->weightInKg(), 70.0f);
    EXPECT_EQ(user->imageURLString(), "https://img.example/a.png");
    EXPECT_TRUE(user->myFitnessPalConnected());
  }

  // A full answer is taken, except a body value the server flags as its default.
  answerUsersMe(R"({"firstName": "Anja", "gender": "M", "unit": 0, "weightUnit": 0,
                    "weight": 75, "isDefaultWeight": true, "height": 1.7})");
  ASSERT_TRUE(requestMe());
  EXPECT_EQ(user->firstName(), "Anja");
  EXPECT_TRUE(user->genderIsMale());
  EXPECT_TRUE(user->usesMetricSystem());
  EXPECT_EQ(user->weightUnit(), 0u);
  // The answer holds 75 but also `isDefaultWeight`, so the stored 70 stays. The height has no such
  // flag and is taken.
  EXPECT_EQ(user->weightInKg(), 70.0f);
  ASSERT_TRUE(user->heightInCm());
  // The server sends metres and the user stores centimetres: 1.7 becomes 170. The tolerant
  // comparison absorbs the rounding of 1.7, which has no exact binary form.
  EXPECT_FLOAT_EQ(*user->heightInCm(), 170.0f);
}

TEST_F(UserProfileTest, HostileAnswersChangeNothingTheyDoNotHoldAndCrashNothing) {
  auto user = logIn();
  user->setFirstName("Anna");
  ASSERT_TRUE(user->save());
  // The bodies go wrong at different depths: the wrapper, the user data, single fields, entries of
  // the device list, and finally an array where an object is expected.
  const char* answers[] = {
      R"({"userInfo": "no"})",
      R"({"userInfo": {"userData": 5}})",
      R"({"userInfo": {"userData": {"firstName": [], "lastName": {}, "gender": 7,
          "birthday": "soon", "weight": "heavy", "height": [1], "activityLevel": "x",
          "sportDevices": {"udid": "A"}}}})",
      R"({"userInfo": {"userData": {"sportDevices": [null, 5, {"udid": "", "family": "tarvo"},
          {"udid": "A1", "family": 0}, {"udid": "A2", "family": "tarvo", "version": "odd",
          "name": "Tarvo", "vendor": "Kestravon", "updatedAt": "later"}, {"udid": ["x"], "family": "brenlo"}]}}})",
      R"([1, 2, 3])",
  };
  for (const char* body : answers) {
    SCOPED_TRACE(body);
    server.post(api("/users/me"), Reply::json(body));
    bool done = false;
    // Success and failure both count as done, because the test requires an end to the request, not
    // a particular outcome.
    module->requestMeWithCompletion([&] { done = true; }, [&](auto) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(module->isCurrentUserLoggedIn());
  }
  EXPECT_EQ(user->firstName(), "Anna");
  // Of all those devices only the one with a udid and a family is kept.
  auto devices = user->sportDevices();
  // The others fail on an empty udid, a numeric family, a udid that is an array, or on not being
  // objects. A2 is kept although its version and date are unreadable, so those fields do not
  // decide.
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]->udid(), "A2");
}

// Records its calls and can remove itself from the module while it is called.
class RecordingTransformer : public VXUserTransformer {
 public:
  // `log_` is a reference, so the vector must outlive the transformer; the test declares the log
  // before the transformers.
  RecordingTransformer(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}
  void writeDatabaseObjectIntoNetworkObject(const VXDatabaseUser&, VXNetworkUser& n) override {
    log_.push_back(name_ + " toNetwork");
    // Each transformer overwrites the same field, so its final value tells which one ran last.
    n.localyticsAccountType = name_;
  }
  void writeNetworkObject(const VXNetworkUser&, VXDatabaseUser&) override {
    log_.push_back(name_ + " fromNetwork");
    if (removeSelfFrom)
      removeSelfFrom->removeUserTransformer(self.lock());
  }
  // This is a strong reference and keeps the module alive as long as it is set. The test therefore
  // resets it at the end.
  std::shared_ptr<VXUserModule> removeSelfFrom;
  std::weak_ptr<RecordingTransformer> self;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class DatedTransformer : public RecordingTransformer {
 public:
  using RecordingTransformer::RecordingTransformer;
  void writeAdditionalDataIntoRequestMeParameter(VXNetworkRequestMeParameter& p) override {
    p.data.set("routesUpdatedAt", Value(Date(1600000000)));
  }
};

TEST_F(UserProfileTest, TransformersRunInOrderAndMayRemoveThemselvesMidWalk) {
  std::vector<std::string> log;
  auto a = std::make_shared<RecordingTransformer>("a", log);
  auto b = std::make_shared<RecordingTransformer>("b", log);
  auto c = std::make_shared<DatedTransformer>("c", log);
  b->self = b;
  b->removeSelfFrom = module;
  module->registerUserTransformer(a);
  // A null transformer is dropped on registration; the logs below show three names and no crash.
  module->registerUserTransformer(nullptr);
  module->registerUserTransformer(b);
  module->registerUserTransformer(c);

  auto network = module->networkUserForDatabaseUser(VXDatabaseUser::createTransientObject());
  ASSERT_TRUE(network);
  EXPECT_EQ(network->localyticsAccountType, "c");
  EXPECT_EQ(log, (std::vector<std::string>{"a toNetwork", "b toNetwork", "c toNetwork"}));

  logIn();
  answerUsersMe("{}");
  log.clear();
  ASSERT_TRUE(requestMe());
  // b left during its own call; c was still called.
  EXPECT_EQ(log, (std::vector<std::string>{"a fromNetwork", "b fromNetwork", "c fromNetwork"}));
  // Dates travel as a string of milliseconds: 1600000000 s becomes "1600000000000". The key sits
  // at the top level of the request body.
  EXPECT_EQ(server.requestsTo(api("/users/me")).back().json()["routesUpdatedAt"], "1600000000000");
  log.clear();
  ASSERT_TRUE(requestMe());
  EXPECT_EQ(log, (std::vector<std::string>{"a fromNetwork", "c fromNetwork"}));
  b->removeSelfFrom.reset();
}

TEST_F(UserProfileTest, WithoutTransformersTheParameterIsEmptyAndStillSent) {
  logIn();
  answerUsersMe("{}");
  // With nothing registered the parameter is an empty dictionary, not null, so the request still
  // has a JSON object as its body.
  EXPECT_EQ(module->networkRequestMeParameter().data, Value(platform::Dictionary()));
  ASSERT_TRUE(requestMe());
  EXPECT_EQ(server.requestsTo(api("/users/me")).back().json(), Value(platform::Dictionary()));
}

TEST_F(UserProfileTest, ReloginDataAreAppliedAndAnnouncedFromTheMainQueue) {
  auto user = logIn();
  seen.clear();
  VXNetworkUser reloaded(Value::dictionary({{"firstName", "Anja"}}), Value());
  platform::NotificationCenter::defaultCenter().post(
      VXNUserDataChanged, nullptr,
      platform::Dictionary{{"user", std::make_shared<VXNUserBox>(reloaded)}});
  // The new data is stored while the post is still running, but the module's own notification
  // waits for the main queue. That is why `seen` is empty until the run loop has turned.
  EXPECT_EQ(user->firstName(), "Anja");
  EXPECT_TRUE(seen.empty());
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(seenNames(), std::vector<std::string>{kNotifyVXUserModuleUserDataDidChange});
  EXPECT_EQ(seen[0].userObject.asObjectOf<VXDatabaseUser>(), user);

  // Without a user under "user" nothing happens.
  seen.clear();
  platform::NotificationCenter::defaultCenter().post(VXNUserDataChanged, nullptr,
                                                     platform::Dictionary{{"user", 5}});
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(seen.empty());
}

TEST_F(UserProfileTest, DatesAreTimeZoneIndependentOneHourEastOfGmt) {
  // Midnight comes an hour earlier east of Greenwich, hence the 3600 s subtracted.
  const Date localMidnight(1583020800 - 3600);  // 1 March 2020, 00:00 at GMT+1
  const Date gmtMidnight(1583020800);           // 1 March 2020, 00:00 GMT
  {
    // POSIX zone names have the sign reversed: "Etc/GMT-1" lies one hour east of GMT.
    ScopedEnv zone("TZ", "Etc/GMT-1");
    // The system zone is cached, so changing TZ has no effect until the cache is dropped.
    platform::TimeZone::resetSystemTimeZone();
    EXPECT_EQ(VXUserModuleHelper::timeZoneIndependentDateFromDate(localMidnight), gmtMidnight);
    EXPECT_EQ(VXUserModuleHelper::dateFromTimeZoneIndependentDate(gmtMidnight), localMidnight);
    // Whole seconds only.
    EXPECT_EQ(VXUserModuleHelper::timeZoneIndependentDateFromDate(
                  Date(localMidnight.secondsSince1970 + 0.75)),
              gmtMidnight);
  }
  // This has to stand after the block, when `zone` is gone; resetting inside it would let the test
  // zone be cached again and leak into later tests.
  platform::TimeZone::resetSystemTimeZone();
}

}  // namespace
}  // namespace kv::test
