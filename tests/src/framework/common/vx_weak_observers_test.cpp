/*
 * Checks observers tied to an owner they don't keep alive. Each handler is registered under a
 * notification's name and gets the living owner as its argument; once the owner is gone, or the
 * observers are cleared or destroyed, posts no longer reach it.
 */
#include "src/framework/common/vx_weak_observers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/framework/common/vx_notification_helpers.h"

namespace {

struct Listener {
  std::vector<std::string> heard;
};

TEST(WeakObserversTest, ReachTheOwnerByNameWhileItLives) {
  auto owner = std::make_shared<Listener>();
  VXWeakObservers<Listener> observers(owner);
  // The handler gets the owner passed in and doesn't capture it; a captured shared pointer would
  // keep the owner alive.
  observers.on("WeakObserversPing", [](Listener& l, const platform::Notification& n) {
    l.heard.push_back("ping " + notifications::userObject(n).asString());
  });
  observers.on("WeakObserversPong", [](Listener& l, auto&) { l.heard.push_back("pong"); });
  EXPECT_EQ(observers.size(), 2u);

  notifications::postNotificationName("WeakObserversPing", platform::Value("1"));
  notifications::postNotificationName("WeakObserversOther");
  notifications::postNotificationName("WeakObserversPong");
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"ping 1", "pong"}));

  // Gone owner: the observers stay quiet.
  std::weak_ptr<Listener> weak = owner;
  owner.reset();
  // Shows that the observers hold no strong reference; only then does the next post test a missing
  // owner.
  ASSERT_TRUE(weak.expired());
  notifications::postNotificationName("WeakObserversPing", platform::Value("2"));
}

TEST(WeakObserversTest, ClearedOrGoneTheyHearNothing) {
  auto owner = std::make_shared<Listener>();
  {
    // These observers end with the block, so "scoped" must be absent from what is heard below.
    VXWeakObservers<Listener> observers(owner);
    observers.on("WeakObserversPing", [](Listener& l, auto&) { l.heard.push_back("scoped"); });
  }
  VXWeakObservers<Listener> kept(owner);
  kept.on("WeakObserversPing", [](Listener& l, auto&) { l.heard.push_back("kept"); });
  notifications::postNotificationName("WeakObserversPing");
  kept.clear();
  EXPECT_EQ(kept.size(), 0u);
  notifications::postNotificationName("WeakObserversPing");
  EXPECT_EQ(owner->heard, (std::vector<std::string>{"kept"}));
}

}  // namespace
