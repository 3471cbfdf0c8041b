#include "platform/foundation/reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/foundation/run_loop.h"

namespace platform {
namespace {

constexpr std::uint32_t kLinkLocal = 0xA9FE0000;  // 169.254.0.0

// /proc/net/route writes addresses as the raw (network order) word in hex.
std::uint32_t fromProcHex(const std::string& hex) {
  std::uint32_t raw = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
  return ntohl(raw);
}

int prefixLength(std::uint32_t mask) {
  return __builtin_popcount(mask);
}

}  // namespace

bool NetworkSnapshot::isMobileInterface(const std::string& name) {
  for (const char* prefix : {"wwan", "rmnet", "ppp", "wwp", "ccmni"})
    if (name.rfind(prefix, 0) == 0)
      return true;
  return false;
}

NetworkSnapshot NetworkSnapshot::read() {
  NetworkSnapshot s;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      std::string name = a->ifa_name ? a->ifa_name : "";
      auto it = std::find_if(s.interfaces.begin(), s.interfaces.end(),
                             [&](const Interface& i) { return i.name == name; });
      if (it == s.interfaces.end()) {
        s.interfaces.push_back({name, false, false, {}});
        it = s.interfaces.end() - 1;
      }
      it->up = it->up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
      it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK);
      if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
        it->addresses.push_back(
            ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr));
    }
    freeifaddrs(list);
  }
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // header
  while (std::getline(routes, line)) {
    std::istringstream in(line);
    std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
    if (!(in >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask))
      continue;
    try {
      if (!(std::stoul(flags, nullptr, 16) & 0x1))
        continue;  // RTF_UP
      s.routes.push_back({iface, fromProcHex(dest), fromProcHex(mask), fromProcHex(gateway)});
    } catch (...) {
      continue;
    }
  }
  std::ifstream v6("/proc/net/ipv6_route");
  while (std::getline(v6, line)) {
    std::istringstream in(line);
    std::string dest, destLen, src, srcLen, next, metric, ref, use, flags, iface;
    if (!(in >> dest >> destLen >> src >> srcLen >> next >> metric >> ref >> use >> flags >> iface))
      continue;
    if (dest == std::string(32, '0') && destLen == "00" && iface != "lo")
      s.hasIPv6DefaultRoute = true;
  }
  return s;
}

std::uint32_t NetworkSnapshot::flagsForAddress(std::uint32_t address) const {
  auto interfaceNamed = [&](const std::string& name) -> const Interface* {
    for (const auto& i : interfaces)
      if (i.name == name)
        return &i;
    return nullptr;
  };
  // Loopback and the machine's own addresses.
  if ((address >> 24) == 127)
    return kReachabilityReachable | kReachabilityIsLocalAddress | kReachabilityIsDirect;
  for (const auto& i : interfaces)
    for (std::uint32_t a : i.addresses)
      if (a == address && address != 0 && i.up)
        return kReachabilityReachable | kReachabilityIsLocalAddress | kReachabilityIsDirect;

  if (address == kLinkLocal) {
    // The local link: any running, non-mobile interface with an on-link route.
    for (const auto& r : routes) {
      const Interface* i = interfaceNamed(r.interface);
      if (r.gateway == 0 && r.mask != 0 && i && i->up && !i->loopback &&
          !isMobileInterface(i->name))
        return kReachabilityReachable | kReachabilityIsDirect;
    }
    return 0;
  }

  const Route* best = nullptr;
  for (const auto& r : routes) {
    const Interface* i = interfaceNamed(r.interface);
    if (i && !i->up)
      continue;
    bool covers = address == 0 ? r.mask == 0 : (address & r.mask) == (r.destination & r.mask);
    if (covers && (!best || prefixLength(r.mask) > prefixLength(best->mask)))
      best = &r;
  }
  if (!best)
    return address == 0 && hasIPv6DefaultRoute ? std::uint32_t{kReachabilityReachable} : 0u;
  std::uint32_t flags = kReachabilityReachable;
  if (best->gateway == 0 && best->mask != 0)
    flags |= kReachabilityIsDirect;
  if (isMobileInterface(best->interface))
    flags |= kReachabilityIsWWAN;
  return flags;
}

// Scheduled watchers and the change monitor shared by all of them.
struct NetworkReachability::Watch {
  std::mutex mutex;
  Callback callback;
  bool scheduled = false;
  std::optional<std::uint32_t> lastFlags;
  std::weak_ptr<NetworkReachability> owner;
};

namespace {

struct Registry {
  std::mutex mutex;
  NetworkReachability::FlagsProvider provider;
  std::vector<std::weak_ptr<NetworkReachability>> watchers;
  bool monitorStarted = false;
};

Registry& registry() {
  static auto* r = new Registry();  // outlives the monitor thread
  return *r;
}

// Listens for link, address and route changes from the kernel.
void startMonitor() {
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0)
    return;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups =
      RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
    close(fd);
    return;
  }
  std::thread([fd] {
    char buffer[8192];
    while (true) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      // Let a burst of messages settle before reading the state once.
      pollfd p{fd, POLLIN, 0};
      while (poll(&p, 1, 50) > 0) {
        if (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
          break;
      }
      NetworkReachability::notifyNetworkChanged();
    }
    close(fd);
  }).detach();
}

std::optional<std::uint32_t> systemFlags(const NetworkReachability::Target& target) {
  NetworkSnapshot snapshot = NetworkSnapshot::read();
  if (target.ipv4)
    return snapshot.flagsForAddress(*target.ipv4);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(target.hostName.c_str(), nullptr, &hints, &result) != 0 || !result)
    return 0u;
  std::optional<std::uint32_t> flags;
  bool ipv6 = false, ipv6Loopback = false;
  for (addrinfo* a = result; a && !flags; a = a->ai_next) {
    if (a->ai_family == AF_INET)
      flags = snapshot.flagsForAddress(
          ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr));
    if (a->ai_family == AF_INET6) {
      ipv6 = true;
      ipv6Loopback = ipv6Loopback ||
                     IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
    }
  }
  freeaddrinfo(result);
  if (flags)
    return flags;
  if (ipv6Loopback)
    return kReachabilityReachable | kReachabilityIsLocalAddress | kReachabilityIsDirect;
  if (ipv6 && snapshot.hasIPv6DefaultRoute)
    return kReachabilityReachable;
  return 0u;
}

}  // namespace

NetworkReachability::NetworkReachability(Target target)
    : target_(std::move(target)), watch_(std::make_shared<Watch>()) {}

NetworkReachability::~NetworkReachability() = default;

std::shared_ptr<NetworkReachability> NetworkReachability::createWithName(std::string hostName) {
  if (hostName.empty())
    return nullptr;
  auto r = std::make_shared<NetworkReachability>(Target{std::move(hostName), std::nullopt});
  r->watch_->owner = r;
  return r;
}

std::shared_ptr<NetworkReachability> NetworkReachability::createWithAddress(
    const std::string& ipv4) {
  in_addr a{};
  if (inet_pton(AF_INET, ipv4.c_str(), &a) != 1)
    return nullptr;
  return createWithAddress(ntohl(a.s_addr));
}

std::shared_ptr<NetworkReachability> NetworkReachability::createWithAddress(std::uint32_t ipv4) {
  auto r = std::make_shared<NetworkReachability>(Target{{}, ipv4});
  r->watch_->owner = r;
  return r;
}

std::optional<std::uint32_t> NetworkReachability::flags() const {
  FlagsProvider provider;
  {
    std::lock_guard lock(registry().mutex);
    provider = registry().provider;
  }
  return provider ? provider(target_) : systemFlags(target_);
}

bool NetworkReachability::setCallback(Callback callback) {
  std::lock_guard lock(watch_->mutex);
  watch_->callback = std::move(callback);
  return true;
}

bool NetworkReachability::scheduleWithRunLoop(RunLoop&) {
  auto initial = flags();
  {
    std::lock_guard lock(watch_->mutex);
    if (watch_->scheduled)
      return true;
    watch_->scheduled = true;
    watch_->lastFlags = initial;
  }
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::erase_if(reg.watchers, [](const auto& w) { return w.expired(); });
  reg.watchers.push_back(watch_->owner);
  if (!reg.monitorStarted) {
    reg.monitorStarted = true;
    startMonitor();
  }
  return true;
}

void NetworkReachability::unscheduleFromRunLoop() {
  std::lock_guard lock(watch_->mutex);
  watch_->scheduled = false;
}

bool NetworkReachability::isScheduled() const {
  std::lock_guard lock(watch_->mutex);
  return watch_->scheduled;
}

void NetworkReachability::setFlagsProviderForTesting(FlagsProvider provider) {
  std::lock_guard lock(registry().mutex);
  registry().provider = std::move(provider);
}

void NetworkReachability::notifyNetworkChanged() {
  std::vector<std::shared_ptr<NetworkReachability>> live;
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (const auto& w : reg.watchers)
      if (auto r = w.lock())
        live.push_back(std::move(r));
  }
  for (const auto& r : live) {
    if (!r->isScheduled())
      continue;
    auto now = r->flags();
    {
      std::lock_guard lock(r->watch_->mutex);
      if (now == r->watch_->lastFlags)
        continue;
      r->watch_->lastFlags = now;
    }
    std::weak_ptr<NetworkReachability> weak = r;
    std::uint32_t value = now.value_or(0);
    RunLoop::main().post([weak, value] {
      auto self = weak.lock();
      if (!self)
        return;
      Callback callback;
      {
        std::lock_guard lock(self->watch_->mutex);
        if (!self->watch_->scheduled)
          return;
        callback = self->watch_->callback;
      }
      if (callback)
        callback(*self, value);
    });
  }
}

}  // namespace platform
