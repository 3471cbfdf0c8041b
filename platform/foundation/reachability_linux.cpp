/*
 * Supplies the Linux side of reachability: it reads interfaces and routes into a NetworkSnapshot,
 * answers flags for a target from a fresh snapshot, and watches the kernel for changes. The
 * monitor thread uses netlink messages purely as a signal; their contents are not parsed. After a
 * burst it calls notifyNetworkChanged(), from which systemFlags() reads the state again unless a
 * provider is set.
 */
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
#include <sstream>
#include <thread>

namespace platform {
namespace {

// /proc/net/route writes addresses as the raw (network order) word in hex.
std::uint32_t fromProcHex(const std::string& hex) {
  std::uint32_t raw = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
  return ntohl(raw);
}

}  // namespace

NetworkSnapshot NetworkSnapshot::read() {
  NetworkSnapshot s;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    // getifaddrs returns one entry per address, so an interface can occur several times; entries
    // with the same name are merged into one Interface.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      std::string name = a->ifa_name ? a->ifa_name : "";
      auto it = std::find_if(s.interfaces.begin(), s.interfaces.end(),
                             [&](const Interface& i) { return i.name == name; });
      if (it == s.interfaces.end()) {
        s.interfaces.push_back({name, false, false, {}});
        // push_back may move the elements, so the iterator is taken anew.
        it = s.interfaces.end() - 1;
      }
      // Up requires both flags: an enabled interface that isn't running has no working link.
      it->up = it->up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
      it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK);
      // ifa_addr can be null for an interface without an address.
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
      // The file lists the gateway before the mask, while Route wants the mask first.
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
    // 32 zero digits with length 00 is ::/0, the default route. Entries on lo don't lead off the
    // machine.
    if (dest == std::string(32, '0') && destLen == "00" && iface != "lo")
      s.hasIPv6DefaultRoute = true;
  }
  return s;
}

namespace reachability_detail {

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
  // The detached thread owns the socket and closes it when receiving ends.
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
      // Each message restarts the 50 ms wait: three changes 20 ms apart cause one notification,
      // about 50 ms after the last.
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
  // Naming one socket type keeps getaddrinfo from repeating each address for every type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  // A name that doesn't resolve counts as not reachable (0), not as unreadable (nullopt).
  if (getaddrinfo(target.hostName.c_str(), nullptr, &hints, &result) != 0 || !result)
    return 0u;
  std::optional<std::uint32_t> flags;
  bool ipv6 = false, ipv6Loopback = false;
  // The first IPv4 address decides, even when its flags are 0, since the optional is then set and
  // ends the loop. IPv6 results count just for names without an IPv4 address.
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

}  // namespace reachability_detail
}  // namespace platform
