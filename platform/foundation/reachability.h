#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"

namespace platform {

class RunLoop;

// Reachability flags with the phone's bit values.
enum ReachabilityFlags : std::uint32_t {
  kReachabilityTransientConnection = 1u << 0,
  kReachabilityReachable = 1u << 1,
  kReachabilityConnectionRequired = 1u << 2,
  kReachabilityConnectionOnTraffic = 1u << 3,
  kReachabilityInterventionRequired = 1u << 4,
  kReachabilityConnectionOnDemand = 1u << 5,
  kReachabilityIsLocalAddress = 1u << 16,
  kReachabilityIsDirect = 1u << 17,
  kReachabilityIsWWAN = 1u << 18,
};

// What the machine's network looks like: interfaces and IPv4 routes.
// Addresses are IPv4 in host byte order.
struct NetworkSnapshot {
  struct Interface {
    std::string name;
    bool up = false;
    bool loopback = false;
    std::vector<std::uint32_t> addresses;
  };
  struct Route {
    std::string interface;
    std::uint32_t destination = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;  // 0: the destination is on the link
  };
  std::vector<Interface> interfaces;
  std::vector<Route> routes;
  bool hasIPv6DefaultRoute = false;

  // The current state from the kernel (/proc/net/route, interface list).
  static NetworkSnapshot read();
  // Flags for reaching an IPv4 address: the best route's interface decides
  // (loopback or own address: local and direct; no gateway: direct; a mobile
  // data interface such as wwan0 or rmnet0: WWAN). 0.0.0.0 asks for the
  // default route; 169.254.0.0 for a usable local (non-mobile) link.
  std::uint32_t flagsForAddress(std::uint32_t address) const;
  // Mobile data interface names (wwan*, rmnet*, ppp*, wwp*, ccmni*).
  static bool isMobileInterface(const std::string& name);
};

// Watches whether a host name or an address can be reached (the phone's
// network reachability reference). Flags are computed from the interfaces and
// routes, after a name lookup for host names. A scheduled watcher calls its
// callback on the run loop whenever its flags change.
class NetworkReachability : public Object {
 public:
  struct Target {
    std::string hostName;               // empty for an address target
    std::optional<std::uint32_t> ipv4;  // host byte order
  };
  using Callback = std::function<void(NetworkReachability&, std::uint32_t flags)>;
  // Test hook: answers flags instead of the system (nullopt: "cannot be read").
  using FlagsProvider = std::function<std::optional<std::uint32_t>(const Target&)>;

  // nullptr for an empty name.
  static std::shared_ptr<NetworkReachability> createWithName(std::string hostName);
  // Dotted IPv4 text ("0.0.0.0" is the default route); nullptr when malformed.
  static std::shared_ptr<NetworkReachability> createWithAddress(const std::string& ipv4);
  static std::shared_ptr<NetworkReachability> createWithAddress(std::uint32_t ipv4HostOrder);

  ~NetworkReachability() override;

  const Target& target() const { return target_; }
  // Current flags; nullopt when they cannot be read. A host name is never looked up
  // on the main thread: there the answer is the last lookup's (0 before the first)
  // while a new lookup runs on a worker, and a scheduled watcher's callback hears
  // what it changed.
  std::optional<std::uint32_t> flags() const;

  bool setCallback(Callback callback);
  // Starts watching; the callback runs on the loop (the main run loop).
  bool scheduleWithRunLoop(RunLoop& loop);
  void unscheduleFromRunLoop();
  bool isScheduled() const;

  static void setFlagsProviderForTesting(FlagsProvider provider);
  // Re-reads the flags of every scheduled watcher now and posts the callbacks
  // of those that changed (called on network events; tests call it after
  // changing the provider).
  static void notifyNetworkChanged();

  explicit NetworkReachability(Target target);

 private:
  struct Watch;
  static std::optional<std::uint32_t> evaluate(const Target& target);
  std::optional<std::uint32_t> lookedUp(std::optional<std::uint32_t> flags) const;
  void lookUpInBackground() const;
  void deliverIfChanged(std::optional<std::uint32_t> now);
  Target target_;
  std::shared_ptr<Watch> watch_;
};

}  // namespace platform
