#include "platform/foundation/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(NotificationCenter, DeliversInRegistrationOrderWithPayload) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto t1 = center.addObserver("a", nullptr, [&](const Notification& n) {
    calls.push_back("1:" + n.userInfo["userObject"].stringValue());
  });
  auto t2 = center.addObserver("a", nullptr, [&](const Notification&) { calls.push_back("2"); });
  auto any = center.addObserver("", nullptr, [&](const Notification& n) {
    calls.push_back("any:" + n.name);
  });
  center.post("a", nullptr, Value::dictionary({{"userObject", 7}}));
  center.post("b");
  EXPECT_EQ(calls, (std::vector<std::string>{"1:7", "2", "any:a", "any:b"}));
}

TEST(NotificationCenter, SenderFilter) {
  NotificationCenter center;
  int fromA = 0, fromAny = 0;
  int a = 0, b = 0;
  auto t1 = center.addObserver("n", &a, [&](const Notification&) { ++fromA; });
  auto t2 = center.addObserver("n", nullptr, [&](const Notification&) { ++fromAny; });
  center.post("n", static_cast<const void*>(&a));
  center.post("n", static_cast<const void*>(&b));
  EXPECT_EQ(fromA, 1);
  EXPECT_EQ(fromAny, 2);
}

TEST(NotificationCenter, TokenRemovesOnDestruction) {
  NotificationCenter center;
  int count = 0;
  {
    auto token = center.addObserver("n", nullptr, [&](const Notification&) { ++count; });
    center.post("n");
  }
  center.post("n");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ObserverRemovingItselfAndOthersDuringAPost) {
  NotificationCenter center;
  std::vector<int> calls;
  ObserverToken first, second, third;
  first = center.addObserver("n", nullptr, [&](const Notification&) {
    calls.push_back(1);
    first.reset();   // itself
    third.reset();   // a later one: must not be called in this post
  });
  second = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back(2); });
  third = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back(3); });
  center.post("n");
  center.post("n");
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST(NotificationCenter, OwnerRemoval) {
  NotificationCenter center;
  int owner = 0, count = 0;
  center.addObserver(&owner, "a", nullptr, [&](const Notification&) { ++count; });
  center.addObserver(&owner, "b", nullptr, [&](const Notification&) { ++count; });
  center.removeObserver(&owner, "a");
  center.post("a");
  center.post("b");
  EXPECT_EQ(count, 1);
  center.removeObserver(&owner);
  center.post("b");
  EXPECT_EQ(count, 1);
}

TEST(NotificationCenter, ConcurrentPostsAndRegistrations) {
  NotificationCenter center;
  std::atomic<int> received{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        auto token = center.addObserver("x", nullptr, [&](const Notification&) { ++received; });
        center.post("x");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_GE(received.load(), 2000);
  EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
}  // namespace platform
