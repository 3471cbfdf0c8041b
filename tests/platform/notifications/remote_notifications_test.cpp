/*
 * Drives push registration and payload delivery with a scripted driver in place of a push service,
 * or with no driver at all. Outcomes are queued on the main run loop, so the tests call in, check
 * that nothing has been heard yet where that matters, then drain the loop and look at what the
 * delegate recorded. A RemoteNotifications object tells its own delegate if it has one and
 * otherwise the shared application's delegate. The object has to be alive when the loop runs for
 * its outcome to be delivered.
 */
#include "platform/notifications/remote_notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/notifications/local_notification.h"

namespace platform {
namespace {

// Keeps what it is told in one list per kind, so a test can check both the content and how many
// times a callback came.
class RecordingPushDelegate : public RemoteNotificationDelegate {
 public:
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const Data& t) override { tokens.push_back(t); }
  void applicationDidFailToRegisterForRemoteNotificationsWithError(const Error& e) override { errors.push_back(e); }
  void applicationDidReceiveRemoteNotification(const Value& p) override { payloads.push_back(p); }
  std::vector<Data> tokens;
  std::vector<Error> errors;
  std::vector<Value> payloads;
};

TEST(RemoteNotificationsTest, WithoutAPushServiceRegistrationFailsOnTheNextTurn) {
  auto push = std::make_shared<RemoteNotifications>();
  auto delegate = std::make_shared<RecordingPushDelegate>();
  push->setDelegate(delegate);
  push->registerForRemoteNotifications();
  EXPECT_TRUE(delegate->errors.empty());  // not within the call
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].domain, RemoteNotifications::kErrorDomain);
  EXPECT_EQ(delegate->errors[0].code, RemoteNotifications::kErrorNotAvailable);
  EXPECT_FALSE(delegate->errors[0].localizedDescription().empty());
  // A failed registration leaves no trace in the state: not registered, and an empty mask of
  // types.
  EXPECT_FALSE(push->isRegisteredForRemoteNotifications());
  EXPECT_EQ(push->enabledRemoteNotificationTypes(), 0u);
}

TEST(RemoteNotificationsTest, DriverHandsOverTokenAndPayloads) {
  auto driver = std::make_shared<PushTestDriver>();
  // The driver needs its answer before registration is asked for; these four bytes must reach the
  // delegate unchanged.
  driver->setToken(Data{0xde, 0xad, 0xbe, 0xef});
  auto push = std::make_shared<RemoteNotifications>(driver);
  auto delegate = std::make_shared<RecordingPushDelegate>();
  push->setDelegate(delegate);
  push->registerForRemoteNotificationTypes(kUserNotificationTypeAlert);
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->tokens.size(), 1u);
  EXPECT_EQ(delegate->tokens[0], (Data{0xde, 0xad, 0xbe, 0xef}));
  EXPECT_TRUE(push->isRegisteredForRemoteNotifications());
  // The mask reports the types asked for, here the alert bit alone.
  EXPECT_EQ(push->enabledRemoteNotificationTypes(), unsigned{kUserNotificationTypeAlert});

  // Three payloads go in but one comes out: the string and the array are dropped because a payload
  // has to be a dictionary at its top level.
  driver->injectPayload(push, Value::dictionary({{"aps", Value::dictionary({{"alert", "hi"}})}}));
  driver->injectPayload(push, Value("not a dictionary"));
  driver->injectPayload(push, Value::array({1, 2}));
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->payloads.size(), 1u);
  EXPECT_EQ(delegate->payloads[0]["aps"]["alert"].asString(), "hi");

  // Unregistering takes effect within the call, without a turn of the run loop.
  push->unregisterForRemoteNotifications();
  EXPECT_FALSE(push->isRegisteredForRemoteNotifications());
}

TEST(RemoteNotificationsTest, DriverFailsRegistrationAndBuildsLaunchOptions) {
  auto driver = std::make_shared<PushTestDriver>();
  // The failure is set so that there would be an error to deliver; the empty list below then shows
  // that destroying the object held it back.
  driver->setFailure(Error("test", 7, "no"));
  auto push = std::make_shared<RemoteNotifications>(driver);
  auto delegate = std::make_shared<RecordingPushDelegate>();
  push->setDelegate(delegate);
  push->registerForRemoteNotifications();
  push.reset();  // nothing is delivered to a registration that went away
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(delegate->errors.empty());

  Value options = PushTestDriver::launchOptionsWithPayload(Value::dictionary({{"ll", "x"}}));
  EXPECT_EQ(options[kUIApplicationLaunchOptionsRemoteNotificationKey]["ll"].asString(), "x");
  // A payload that is not a dictionary gives empty launch options instead of an entry with a bad
  // value.
  EXPECT_EQ(PushTestDriver::launchOptionsWithPayload(Value(3)).count(), 0u);
}

// Without a delegate of its own, registration answers and payloads reach the application's
// delegate, on the main thread.
TEST(RemoteNotificationsTest, WithoutADelegateTheApplicationsDelegateHearsThem) {
  // Writes the three callbacks into one list of strings, so their order can be compared as well as
  // their content. A token is noted by its length: Data{1, 2, 3} becomes "token:3".
  struct AppDelegate : ApplicationDelegate {
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                    const Data& t) override {
      calls.push_back("token:" + std::to_string(t.size()));
    }
    void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&,
                                                                    const Error& e) override {
      calls.push_back("failed:" + std::to_string(e.code));
    }
    void applicationDidReceiveRemoteNotification(Application&, const Value& p) override {
      calls.push_back("payload:" + p["ll"].asString());
    }
    std::vector<std::string> calls;
  };
  auto app = Application::sharedApplication();
  auto appDelegate = std::make_shared<AppDelegate>();
  app->setDelegate(appDelegate);
  auto driver = std::make_shared<PushTestDriver>();
  auto push = std::make_shared<RemoteNotifications>(driver);
  driver->setToken(Data{1, 2, 3});
  push->registerForRemoteNotifications();
  // Injected before the loop has run, so the token answer is still queued; the expected list shows
  // that the payload comes after it.
  driver->injectPayload(push, Value::dictionary({{"ll", "x"}}));
  // A second object with no driver fails its registration, and that error reaches the same
  // application delegate, last in the order of the calls.
  auto withoutService = std::make_shared<RemoteNotifications>();
  withoutService->registerForRemoteNotifications();
  EXPECT_TRUE(appDelegate->calls.empty());  // not within the calls
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(appDelegate->calls,
            (std::vector<std::string>{"token:3", "payload:x",
                                      "failed:" + std::to_string(
                                                      RemoteNotifications::kErrorNotAvailable)}));

  // A delegate of its own takes them instead.
  auto own = std::make_shared<RecordingPushDelegate>();
  push->setDelegate(own);
  driver->injectPayload(push, Value::dictionary({{"ll", "y"}}));
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(own->payloads.size(), 1u);
  // Still the three calls from before: the new payload went to the object's own delegate and was
  // not passed to both.
  EXPECT_EQ(appDelegate->calls.size(), 3u);
  // The application is shared by the whole process, so the local delegate is taken off before the
  // test ends.
  app->setDelegate({});
}

}  // namespace
}  // namespace platform
