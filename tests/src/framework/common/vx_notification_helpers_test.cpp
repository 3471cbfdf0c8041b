/*
 * Checks the helpers that post a notification with a single payload value, either on the calling
 * thread or on the main one, and that read the payload back. Most tests use a center of their own
 * and so can't disturb each other. The last one uses the helpers without a center and has to
 * remove its observers before its locals end.
 */
#include "src/framework/common/vx_notification_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace {

using platform::Notification;
using platform::NotificationCenter;
using platform::Value;

class Sender : public platform::Object {};

TEST(NotificationHelpersTest, PayloadTravelsUnderUserObjectAndNoPayloadMeansNoUserInfo) {
  NotificationCenter center;
  std::vector<Notification> received;
  auto token =
      center.addObserver("Ping", nullptr, [&](const Notification& n) { received.push_back(n); });
  auto sender = std::make_shared<Sender>();

  notifications::postNotificationName(center, "Ping", sender, Value("payload"));
  // A null payload and none at all must look the same to an observer: no userInfo, not a
  // dictionary holding a null.
  notifications::postNotificationName(center, "Ping", Value());
  notifications::postNotificationName(center, "Ping");

  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].object, sender);
  EXPECT_EQ(received[0].sender, sender.get());
  EXPECT_EQ(notifications::userObject(received[0]), Value("payload"));
  EXPECT_EQ(received[0].userInfo.count(), 1u);
  for (size_t i = 1; i < received.size(); ++i) {
    EXPECT_TRUE(received[i].userInfo.isNull());
    EXPECT_TRUE(notifications::userObject(received[i]).isNull());
  }
}

TEST(NotificationHelpersTest, UserObjectIsNullWhenOtherKeysAreSent) {
  Notification n{"x", nullptr, nullptr, Value::dictionary({{"other", 1}})};
  EXPECT_TRUE(notifications::userObject(n).isNull());
}

TEST(NotificationHelpersTest, MainThreadPostFromMainRunsInline) {
  NotificationCenter center;
  bool ran = false;
  auto token = center.addObserver("Inline", nullptr, [&](const Notification& n) {
    ran = platform::isMainThread() && notifications::userObject(n) == Value(7);
  });
  notifications::postNotificationNameOnMainThread(center, "Inline", Value(7));
  EXPECT_TRUE(ran);
  // Nothing was queued on the run loop, so the observer was called directly within the post.
  EXPECT_EQ(platform::RunLoop::main().pendingCount(), 0u);
}

TEST(NotificationHelpersTest, MainThreadPostFromBackgroundWaitsForTheObservers) {
  NotificationCenter center;
  std::atomic<bool> observedOnMain{false};
  std::atomic<bool> returned{false};
  std::atomic<bool> observedBeforeReturn{false};
  auto token = center.addObserver("Hop", nullptr, [&](const Notification&) {
    observedOnMain = platform::isMainThread();
    // The worker sets the flag only once its post has returned, so a false seen here means the
    // post is still waiting for this observer.
    observedBeforeReturn = !returned.load();
  });
  std::thread worker([&] {
    notifications::postNotificationNameOnMainThread(center, "Hop");
    returned = true;
  });
  // The worker is blocked until the main thread has run the observer, so the loop must run before
  // the join; joining first would wait forever.
  EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(observedOnMain);
  EXPECT_TRUE(observedBeforeReturn);
}

TEST(NotificationHelpersTest, RemoveObserverByNameLeavesOtherNames) {
  int a = 0;
  int b = 0;
  int owner = 0;
  notifications::addObserver(&owner, "A", [&](const Notification&) { ++a; });
  notifications::addObserver(&owner, "B", [&](const Notification&) { ++b; });
  Sender sender;
  notifications::addObserver(&owner, "A", &sender, [&](const Notification&) { ++a; });
  notifications::removeObserver(&owner, "A");
  notifications::postNotificationName("A");
  notifications::postNotificationName("B", Value(1));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // Without a name, all that this owner still has is removed. The observers hold references to
  // locals of this test, so none may remain after it.
  notifications::removeObserver(&owner);
  notifications::postNotificationName("B");
  EXPECT_EQ(b, 1);
}

}  // namespace
