#include "platform/foundation/notification_center.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/watchdog.h"

namespace platform {
namespace {

TEST(NotificationCenter, DeliversInRegistrationOrderWithPayload) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto t1 = center.addObserver("a", nullptr, [&](const Notification& n) {
    calls.push_back("1:" + n.userInfo["userObject"].stringValue());
  });
  auto t2 = center.addObserver("a", nullptr, [&](const Notification&) { calls.push_back("2"); });
  auto any = center.addObserver("", nullptr,
                                [&](const Notification& n) { calls.push_back("any:" + n.name); });
  center.post("a", nullptr, Value::dictionary({{"userObject", 7}}));
  center.post("b");
  EXPECT_EQ(calls, (std::vector<std::string>{"1:7", "2", "any:a", "any:b"}));
}

// Observers of one name and of every name interleave by when they were added, whatever the
// name; one added during a post waits for the next post.
TEST(NotificationCenter, NamedAndAnyNameObserversInterleaveInRegistrationOrder) {
  NotificationCenter center;
  std::vector<std::string> calls;
  std::vector<ObserverToken> tokens;
  ObserverToken late;
  auto observe = [&](const std::string& name, const std::string& label) {
    tokens.push_back(center.addObserver(name, nullptr, [&, label](const Notification& n) {
      calls.push_back(label + ":" + n.name);
      if (label == "a1" && !late.active())
        late = center.addObserver(
            "", nullptr, [&](const Notification& m) { calls.push_back("late:" + m.name); });
    }));
  };
  observe("", "any1");
  observe("a", "a1");
  observe("b", "b1");
  observe("", "any2");
  observe("a", "a2");
  center.post("a");
  center.post("b");
  center.post("a");
  EXPECT_EQ(calls, (std::vector<std::string>{"any1:a", "a1:a", "any2:a", "a2:a",  // no late yet
                                             "any1:b", "b1:b", "any2:b", "late:b", "any1:a", "a1:a",
                                             "any2:a", "a2:a", "late:a"}));
  tokens.erase(tokens.begin() + 1);  // a1 goes, a2 stays
  calls.clear();
  center.post("a");
  EXPECT_EQ(calls, (std::vector<std::string>{"any1:a", "any2:a", "a2:a", "late:a"}));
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

// Whether a post would reach someone, by name and sender, as post itself decides.
TEST(NotificationCenter, HasObserversAnswersAsAPostWouldDeliver) {
  NotificationCenter center;
  int a = 0, b = 0;
  EXPECT_FALSE(center.hasObservers("n", &a));
  {
    auto fromA = center.addObserver("n", &a, [](const Notification&) {});
    EXPECT_TRUE(center.hasObservers("n", &a));
    EXPECT_FALSE(center.hasObservers("n", &b));
    EXPECT_FALSE(center.hasObservers("other", &a));
    auto anyName = center.addObserver("", &b, [](const Notification&) {});
    EXPECT_TRUE(center.hasObservers("other", &b));
    EXPECT_FALSE(center.hasObservers("other", &a));
    auto anySender = center.addObserver("other", nullptr, [](const Notification&) {});
    EXPECT_TRUE(center.hasObservers("other", &a));
  }
  EXPECT_FALSE(center.hasObservers("n", &a));
  EXPECT_FALSE(center.hasObservers("other", &b));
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
    first.reset();  // itself
    third.reset();  // a later one: must not be called in this post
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

// Owner removals take only that owner's observers, by name and sender when given.
TEST(NotificationCenter, OwnerRemovalLeavesOtherOwnersAndSenders) {
  NotificationCenter center;
  int owner = 0, other = 0, s1 = 0, s2 = 0;
  std::vector<std::string> calls;
  auto observe = [&](const void* who, const char* name, const void* sender, std::string label) {
    center.addObserver(who, name, sender,
                       [&calls, label](const Notification&) { calls.push_back(label); });
  };
  observe(&owner, "a", &s1, "own a s1");
  observe(&owner, "a", &s2, "own a s2");
  observe(&owner, "", nullptr, "own any");
  observe(&other, "a", nullptr, "other a");
  center.removeObserver(&owner, "a", &s1);
  center.post("a", static_cast<const void*>(&s1));
  center.post("a", static_cast<const void*>(&s2));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"own any", "other a", "own a s2", "own any", "other a"}));
  center.removeObserver(&owner, "a");
  EXPECT_EQ(center.observerCount(), 2u);
  center.removeObserver(&owner);
  EXPECT_EQ(center.observerCount(), 1u);
  calls.clear();
  center.post("a", static_cast<const void*>(&s2));
  EXPECT_EQ(calls, (std::vector<std::string>{"other a"}));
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
  for (auto& t : threads)
    t.join();
  EXPECT_GE(received.load(), 2000);
  EXPECT_EQ(center.observerCount(), 0u);
}

// The ways an observer goes: its token reset or destroyed, or its owner's removal.
struct ObserverRemovalForm {
  const char* name;
  bool byOwner;
  std::function<void(NotificationCenter&, ObserverToken&, const void* owner)> remove;
};
const ObserverRemovalForm kTokenReset{
    "token reset", false,
    [](NotificationCenter&, ObserverToken& token, const void*) { token.reset(); }};
const ObserverRemovalForm kTokenDestroyed{
    "token destroyed", false, [](NotificationCenter&, ObserverToken& token, const void*) {
      ObserverToken moved = std::move(token);
    }};
const ObserverRemovalForm kOwnerRemoval{
    "owner removal", true, [](NotificationCenter& center, ObserverToken&, const void* owner) {
      center.removeObserver(owner);
    }};

// Removing an observer on one thread waits for its call running on another, so what the
// callback uses may be freed as soon as the removal returns.
TEST(NotificationCenter, RemovalWaitsForACallRunningOnAnotherThread) {
  for (const auto& c : {kTokenReset, kTokenDestroyed, kOwnerRemoval}) {
    SCOPED_TRACE(c.name);
    NotificationCenter center;
    auto owned = std::make_unique<std::vector<int>>(64, 7);
    const std::vector<int>* used = owned.get();  // what the observer's owner frees after removal
    std::mutex mutex;
    std::condition_variable cv;
    bool freed = false;
    bool calledAfterFree = false;
    int seen = 0;
    std::promise<void> entered;
    auto callback = [&](const Notification&) {
      entered.set_value();
      std::unique_lock lock(mutex);
      // Gives a removal that does not wait the time to return and free.
      cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return freed; });
      calledAfterFree = freed;
      seen = (*used)[32];
    };
    int owner = 0;
    ObserverToken token;
    if (c.byOwner)
      center.addObserver(&owner, "tick", nullptr, callback);
    else
      token = center.addObserver("tick", nullptr, callback);
    std::thread poster([&] { center.post("tick"); });
    entered.get_future().wait();
    c.remove(center, token, &owner);
    {
      std::lock_guard lock(mutex);
      owned.reset();
      freed = true;
    }
    cv.notify_all();
    poster.join();
    EXPECT_FALSE(calledAfterFree);
    EXPECT_EQ(seen, 7);
  }
}

// Whether the thread of this process is asleep (blocked in the kernel, as in a wait).
bool threadIsAsleep(long tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::stringstream text;
  text << stat.rdbuf();
  std::string line = text.str();
  auto end = line.rfind(')');  // the state follows the parenthesised thread name
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// A callback that removes its own observer waits for the same observer's call on another
// thread, and goes on once that call ends, also when it is not the last one running.
TEST(NotificationCenter, ACallbackRemovingItselfGoesOnOnceItsCallOnAnotherThreadEnds) {
  for (const auto& c : {kTokenReset, kOwnerRemoval}) {
    SCOPED_TRACE(c.name);
    kv::test::Watchdog watchdog(
        std::string("a self-removal beside a call on another thread (") + c.name + ")", 60);
    NotificationCenter center;
    std::promise<void> otherEntered;
    std::shared_future<void> otherInside = otherEntered.get_future().share();
    std::atomic<long> removerThread{0};
    std::atomic<bool> otherEndedFirst{false};
    std::atomic<bool> removed{false};
    ObserverToken token;
    int owner = 0;
    auto callback = [&](const Notification& n) {
      if (n.userInfo["role"].stringValue() == "remover") {
        otherInside.wait();
        removerThread = static_cast<long>(::syscall(SYS_gettid));
        c.remove(center, token, &owner);
        removed = true;
        return;
      }
      otherEntered.set_value();
      // Ends only once the remover waits for this call, so the removal sees two calls running.
      while (removerThread.load() == 0 || !threadIsAsleep(removerThread.load()))
        std::this_thread::yield();
      otherEndedFirst = !removed.load();
    };
    if (c.byOwner)
      center.addObserver(&owner, "tick", nullptr, callback);
    else
      token = center.addObserver("tick", nullptr, callback);
    std::thread other([&] {
      center.post("tick", nullptr, Value::dictionary({{"role", "other"}}));
    });
    std::thread remover([&] {
      center.post("tick", nullptr, Value::dictionary({{"role", "remover"}}));
    });
    remover.join();
    other.join();
    EXPECT_TRUE(removed);
    EXPECT_TRUE(otherEndedFirst) << "the removal returned while the other call still ran";
    EXPECT_EQ(center.observerCount(), 0u);
    int late = 0;
    auto counter = center.addObserver("tick", nullptr, [&](const Notification&) { ++late; });
    center.post("tick", nullptr, Value::dictionary({{"role", "other"}}));
    EXPECT_EQ(late, 1) << "only the new observer is called";
  }
}

// A callback may remove itself, and an observer whose call it interrupted on the same thread,
// without waiting for either.
TEST(NotificationCenter, RemovalFromInsideCallbacksOnTheSameThreadDoesNotWait) {
  NotificationCenter center;
  std::vector<std::string> calls;
  ObserverToken outer, inner;
  outer = center.addObserver("outer", nullptr, [&](const Notification&) {
    calls.push_back("outer");
    center.post("inner");
    calls.push_back("outer after inner");
  });
  inner = center.addObserver("inner", nullptr, [&](const Notification&) {
    calls.push_back("inner");
    outer.reset();  // interrupted below us on this thread
    inner.reset();  // ourselves
  });
  kv::test::Watchdog watchdog("removal from inside callbacks");
  std::thread worker([&] { center.post("outer"); });
  worker.join();
  center.post("outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "outer after inner"}));
  EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
}  // namespace platform
