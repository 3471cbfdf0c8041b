/*
 * Turns interface and route data into reachability flags and tells scheduled watchers when their
 * flags change. A network event enters at notifyNetworkChanged(), which recomputes flags per
 * watcher; deliverIfChanged() compares them with the last known ones and posts the callback to the
 * main run loop. Host names evaluated on the main thread take a detour through a worker, whose
 * result joins the same delivery path. Per-watcher state sits behind the Watch mutex and
 * process-wide state behind the Registry mutex, and neither is held while flags are evaluated or a
 * callback runs.
 */
#include "platform/foundation/reachability.h"

#include <arpa/inet.h>

#include <algorithm>
#include <mutex>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/worker_pool.h"

namespace platform {

namespace reachability_detail {

// The system back end (reachability_linux.cpp): the flags of a target now, and
// a watch on the network that calls NetworkReachability::notifyNetworkChanged().
std::optional<std::uint32_t> systemFlags(const NetworkReachability::Target& target);
// Called with the registry mutex held, so it must not call notifyNetworkChanged() on the calling
// thread: that locks the same mutex.
void startMonitor();

}  // namespace reachability_detail

namespace {

constexpr std::uint32_t kLinkLocal = 0xA9FE0000;  // 169.254.0.0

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
  // 0 is the query for the default route, so it must not match an interface that lists 0 as its
  // address.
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
  // A default route without a gateway, as on point-to-point links, is not direct: its destinations
  // lie beyond the link.
  if (best->gateway == 0 && best->mask != 0)
    flags |= kReachabilityIsDirect;
  if (isMobileInterface(best->interface))
    flags |= kReachabilityIsWWAN;
  return flags;
}

// Scheduled watchers and the change monitor shared by all of them.
struct NetworkReachability::Watch {
  // Guards callback, scheduled, lastFlags, lookedUp and lookingUp; owner is set by the factories
  // before the object is handed out.
  std::mutex mutex;
  Callback callback;
  bool scheduled = false;
  // The baseline for change detection. nullopt (unreadable) differs from 0, so going from one to
  // the other counts as a change although the callback receives 0 both times.
  std::optional<std::uint32_t> lastFlags;
  // Weak, because the owner holds this Watch: a strong pointer would form a cycle and keep both
  // alive.
  std::weak_ptr<NetworkReachability> owner;
  // Host names: flags from the last lookup, and whether one runs now.
  std::optional<std::uint32_t> lookedUp;
  bool lookingUp = false;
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

}  // namespace

// Leaves owner empty. The factories fill it in afterwards, since a weak pointer to the object
// needs the shared pointer to exist first; without it neither the registry nor a finished lookup
// can find the watcher.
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

// Copies the provider and calls it after unlocking, so a slow lookup doesn't block the registry
// and a provider may use it.
std::optional<std::uint32_t> NetworkReachability::evaluate(const Target& target) {
  FlagsProvider provider;
  {
    std::lock_guard lock(registry().mutex);
    provider = registry().provider;
  }
  return provider ? provider(target) : reachability_detail::systemFlags(target);
}

std::optional<std::uint32_t> NetworkReachability::flags() const {
  if (target_.hostName.empty() || !isMainThread())
    return lookedUp(evaluate(target_));
  // A name lookup may take long: the main thread gets the last answer (none yet: not
  // reachable) while a new lookup runs on a worker and reports changes to the callback.
  lookUpInBackground();
  std::lock_guard lock(watch_->mutex);
  return watch_->lookedUp.value_or(0u);
}

// Remembers the answer for host names, so that a later call on the main thread has something to
// return, and passes it through unchanged.
std::optional<std::uint32_t> NetworkReachability::lookedUp(
    std::optional<std::uint32_t> flags) const {
  if (!target_.hostName.empty()) {
    std::lock_guard lock(watch_->mutex);
    watch_->lookedUp = flags;
  }
  return flags;
}

// Runs at most one lookup per watcher: a call made while one is running returns at once.
void NetworkReachability::lookUpInBackground() const {
  {
    std::lock_guard lock(watch_->mutex);
    if (watch_->lookingUp)
      return;
    watch_->lookingUp = true;
  }
  // The job owns the Watch and a copy of the target, not the NetworkReachability, which may
  // therefore be destroyed during the lookup.
  WorkerPool::shared().submit([watch = watch_, target = target_] {
    std::optional<std::uint32_t> flags;
    {
      WorkerPool::BlockingScope blocking;  // the lookup waits on the network
      flags = evaluate(target);
    }
    std::shared_ptr<NetworkReachability> self;
    {
      std::lock_guard lock(watch->mutex);
      watch->lookingUp = false;
      watch->lookedUp = flags;
      self = watch->owner.lock();
    }
    // Must come after the unlock, as deliverIfChanged() takes the same mutex.
    if (self)
      self->deliverIfChanged(flags);
  });
}

void NetworkReachability::deliverIfChanged(std::optional<std::uint32_t> now) {
  {
    // Comparing and updating under one lock means two threads that bring the same new flags post
    // one callback.
    std::lock_guard lock(watch_->mutex);
    if (!watch_->scheduled || now == watch_->lastFlags)
      return;
    watch_->lastFlags = now;
  }
  std::weak_ptr<NetworkReachability> weak =
      std::static_pointer_cast<NetworkReachability>(shared_from_this());
  std::uint32_t value = now.value_or(0);
  RunLoop::main().post([weak, value] {
    auto self = weak.lock();
    if (!self)
      return;
    // The watcher may have been unscheduled between post and run, hence the second check. The
    // callback is copied and run unlocked so that it can call setCallback() or
    // unscheduleFromRunLoop() without deadlock.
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

bool NetworkReachability::setCallback(Callback callback) {
  std::lock_guard lock(watch_->mutex);
  watch_->callback = std::move(callback);
  return true;
}

bool NetworkReachability::scheduleWithRunLoop(RunLoop&) {
  // On the main thread a host name starts from the last answer; its lookup reports later.
  const bool inBackground = !target_.hostName.empty() && isMainThread();
  // Read before locking, because flags() locks the same mutex for host names.
  std::optional<std::uint32_t> initial;
  if (!inBackground)
    initial = flags();
  {
    std::lock_guard lock(watch_->mutex);
    if (watch_->scheduled)
      return true;
    watch_->scheduled = true;
    // The starting flags are a baseline and are not reported. A new host name scheduled on the
    // main thread starts at 0, so a lookup that finds it reachable does trigger the callback.
    watch_->lastFlags = inBackground ? watch_->lookedUp.value_or(0u) : initial;
  }
  // Has to follow scheduled = true: deliverIfChanged() drops results for unscheduled watchers.
  if (inBackground)
    lookUpInBackground();
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::erase_if(reg.watchers, [](const auto& w) { return w.expired(); });
  reg.watchers.push_back(watch_->owner);
  if (!reg.monitorStarted) {
    reg.monitorStarted = true;
    reachability_detail::startMonitor();
  }
  return true;
}

// The registry entry stays; notifyNetworkChanged() passes over it, and callbacks already posted
// see the cleared flag and do nothing.
void NetworkReachability::unscheduleFromRunLoop() {
  std::lock_guard lock(watch_->mutex);
  watch_->scheduled = false;
}

bool NetworkReachability::isScheduled() const {
  std::lock_guard lock(watch_->mutex);
  return watch_->scheduled;
}

// An empty provider brings back the system's answers.
void NetworkReachability::setFlagsProviderForTesting(FlagsProvider provider) {
  std::lock_guard lock(registry().mutex);
  registry().provider = std::move(provider);
}

void NetworkReachability::notifyNetworkChanged() {
  // Strong references keep the watchers alive during the loop below, which runs unlocked because
  // flags() reaches evaluate(), and that locks the registry.
  std::vector<std::shared_ptr<NetworkReachability>> live;
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    for (const auto& w : reg.watchers)
      if (auto r = w.lock())
        live.push_back(std::move(r));
  }
  for (const auto& r : live) {
    if (r->isScheduled())
      r->deliverIfChanged(r->flags());
  }
}

}  // namespace platform
