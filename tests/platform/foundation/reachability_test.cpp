/*
 * Tests how network state becomes reachability flags and how changes in those flags reach a
 * watcher's callback. The first test computes flags from hand-built snapshots, and the second asks
 * the real machine about loopback. The last two install a flags provider in place of the real
 * lookup, then schedule a watcher and turn the main run loop to deliver answers. That provider is
 * global to the process and captures test locals by reference, so both tests end by removing it.
 */
#include "platform/foundation/reachability.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <future>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "tests/support/watchdog.h"

namespace platform {
namespace {

std::uint32_t ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return ntohl(a.s_addr);
}

constexpr std::uint32_t kLocal =
    kReachabilityReachable | kReachabilityIsLocalAddress | kReachabilityIsDirect;

NetworkSnapshot homeWithModem() {
  NetworkSnapshot s;
  s.interfaces = {{"lo", true, true, {ip("127.0.0.1")}},
                  {"eth0", true, false, {ip("192.168.1.10")}},
                  {"wwan0", true, false, {ip("10.64.0.5")}}};
  s.routes = {{"eth0", 0, 0, ip("192.168.1.1")},
              {"eth0", ip("192.168.1.0"), ip("255.255.255.0"), 0},
              {"wwan0", ip("10.64.0.0"), ip("255.192.0.0"), ip("10.64.0.1")}};
  return s;
}

TEST(ReachabilityTest, FlagsFollowRoutesAndInterfaces) {
  NetworkSnapshot home = homeWithModem();
  NetworkSnapshot mobileOnly;
  mobileOnly.interfaces = {{"rmnet0", true, false, {ip("100.70.1.2")}}};
  mobileOnly.routes = {{"rmnet0", 0, 0, ip("100.70.1.1")}};
  NetworkSnapshot cableOut = homeWithModem();
  // Takes down eth0 and wwan0 but leaves loopback up. The routes stay in the table, which shows
  // that a route through an interface that is down does not count.
  cableOut.interfaces[1].up = false;
  cableOut.interfaces[2].up = false;
  NetworkSnapshot v6only;
  v6only.hasIPv6DefaultRoute = true;

  struct Case {
    const char* name;
    const NetworkSnapshot* net;
    std::uint32_t address;
    std::uint32_t flags;
  } cases[] = {
      {"internet via the router", &home, 0, kReachabilityReachable},
      {"neighbour on the LAN", &home, ip("192.168.1.20"),
       kReachabilityReachable | kReachabilityIsDirect},
      {"own address", &home, ip("192.168.1.10"), kLocal},
      {"loopback", &home, ip("127.0.0.1"), kLocal},
      {"through the modem", &home, ip("10.70.0.9"), kReachabilityReachable | kReachabilityIsWWAN},
      {"local link", &home, ip("169.254.0.0"), kReachabilityReachable | kReachabilityIsDirect},
      {"internet on mobile data", &mobileOnly, 0, kReachabilityReachable | kReachabilityIsWWAN},
      {"no local link on mobile data", &mobileOnly, ip("169.254.0.0"), 0},
      {"interfaces down", &cableOut, 0, 0},
      {"IPv6 only", &v6only, 0, kReachabilityReachable},
      {"nothing at all", nullptr, 0, 0},
  };
  NetworkSnapshot empty;
  for (const auto& c : cases)
    EXPECT_EQ((c.net ? *c.net : empty).flagsForAddress(c.address), c.flags) << c.name;
  // Both names begin with "w", so the first letter alone cannot decide whether an interface is
  // mobile.
  EXPECT_TRUE(NetworkSnapshot::isMobileInterface("wwp0s20"));
  EXPECT_FALSE(NetworkSnapshot::isMobileInterface("wlan0"));
}

TEST(ReachabilityTest, TargetsAndTheRealLoopback) {
  EXPECT_FALSE(NetworkReachability::createWithName(""));
  // 300 does not fit in one part of an IPv4 address, so no object is created.
  EXPECT_FALSE(NetworkReachability::createWithAddress("300.1.1.1"));
  auto internet = NetworkReachability::createWithAddress("0.0.0.0");
  ASSERT_TRUE(internet);
  EXPECT_EQ(internet->target().ipv4, 0u);

  auto loop = NetworkReachability::createWithAddress("127.0.0.1");
  EXPECT_EQ(loop->flags(), kLocal);
  // Off the main thread a host name is looked up at once.
  auto localhost = NetworkReachability::createWithName("localhost");
  // The lambda uses localhost by reference, which holds because get() waits for the worker before
  // going on.
  auto flags = std::async(std::launch::async, [&] { return localhost->flags(); }).get();
  ASSERT_TRUE(flags);
  EXPECT_TRUE(*flags & kReachabilityReachable);
}

// Scheduling a host-name watcher on the main thread does not wait for the name lookup: the
// lookup runs on a worker and its answer reaches the callback on the run loop.
TEST(ReachabilityTest, HostNamesAreLookedUpOffTheMainThread) {
  // Keeps the lookup blocked until the test fulfils the promise, so "no answer yet" is a fixed
  // state and not a matter of timing.
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> lookedUpOnMain{false};
  constexpr std::uint32_t kAnswer = kReachabilityReachable | kReachabilityIsWWAN;
  NetworkReachability::setFlagsProviderForTesting(
      [&](const NetworkReachability::Target&) -> std::optional<std::uint32_t> {
        if (isMainThread())
          lookedUpOnMain = true;
        released.wait();  // a slow name server
        return kAnswer;
      });
  auto watcher = NetworkReachability::createWithName("api.kestravon.invalid");
  std::vector<std::uint32_t> heard;
  watcher->setCallback([&](NetworkReachability&, std::uint32_t flags) { heard.push_back(flags); });
  {
    // The promise is fulfilled only after this scope. If scheduling or flags() waited for the
    // lookup, the main thread would never reach the release. Until the answer arrives, flags()
    // gives 0.
    kv::test::Watchdog watchdog("scheduling a host-name watcher on the main thread");
    ASSERT_TRUE(watcher->scheduleWithRunLoop(RunLoop::main()));
    EXPECT_EQ(watcher->flags(), 0u) << "no answer yet";
  }
  release.set_value();
  // Turning the run loop is what delivers the callback, so heard can be a plain vector used on
  // this one thread.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !heard.empty(); }, 30));
  EXPECT_EQ(heard, std::vector<std::uint32_t>{kAnswer});
  EXPECT_FALSE(lookedUpOnMain);
  watcher->unscheduleFromRunLoop();
  NetworkReachability::setFlagsProviderForTesting(nullptr);
}

TEST(ReachabilityTest, ScheduledWatchersHearChangesOnTheRunLoop) {
  // Atomic because the provider that reads these values may be called from another thread while
  // the test changes them.
  std::atomic<std::uint32_t> current{kReachabilityReachable};
  std::atomic<bool> unreadable{false};
  NetworkReachability::setFlagsProviderForTesting(
      [&](const NetworkReachability::Target&) -> std::optional<std::uint32_t> {
        if (unreadable)
          return std::nullopt;
        return current.load();
      });
  auto watcher = NetworkReachability::createWithAddress("0.0.0.0");
  std::vector<std::uint32_t> heard;
  watcher->setCallback([&](NetworkReachability& r, std::uint32_t flags) {
    EXPECT_EQ(&r, watcher.get());
    EXPECT_TRUE(isMainThread());
    heard.push_back(flags);
  });
  ASSERT_TRUE(watcher->scheduleWithRunLoop(RunLoop::main()));

  NetworkReachability::notifyNetworkChanged();  // nothing changed
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(heard.empty());

  // The new flags are set before the notification, since the notification carries no value and the
  // provider is asked again.
  current = kReachabilityReachable | kReachabilityIsWWAN | kReachabilityConnectionRequired;
  NetworkReachability::notifyNetworkChanged();
  EXPECT_TRUE(heard.empty());  // delivered by the run loop, not inline
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{current.load()}));

  unreadable = true;  // unreadable flags reach the callback as 0
  NetworkReachability::notifyNetworkChanged();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(heard.back(), 0u);

  watcher->unscheduleFromRunLoop();
  // Makes the flags readable again, so they differ from the 0 last reported. A watcher that was
  // still scheduled would hear this, and the count would exceed 2.
  unreadable = false;
  NetworkReachability::notifyNetworkChanged();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(heard.size(), 2u);

  // A watcher released while a change is on its way is not called.
  auto shortLived = NetworkReachability::createWithAddress("0.0.0.0");
  bool called = false;
  shortLived->setCallback([&](NetworkReachability&, std::uint32_t) { called = true; });
  shortLived->scheduleWithRunLoop(RunLoop::main());
  // Differs from the flags in force when this watcher was scheduled, so there is a real change to
  // deliver. The watcher is released before the run loop turns, and the pending delivery must then
  // be dropped.
  current = 0;
  NetworkReachability::notifyNetworkChanged();
  shortLived.reset();
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(called);
  NetworkReachability::setFlagsProviderForTesting(nullptr);
}

}  // namespace
}  // namespace platform
