/*
 * Hands out the analytics clients in use and builds the field maps sent as web hits. Services
 * keeps one slot per client in a shared registry: a getter fills an empty slot with the local back
 * end, a setter replaces its content, and reset empties them all.
 */
#include "platform/analytics/analytics_clients.h"

#include <mutex>

#include "platform/analytics/analytics_local.h"

namespace platform::analytics {
namespace {

struct Registry {
  // Guards the slots below. It is not recursive, so client constructors and destructors run under
  // it must not call Services.
  std::mutex mutex;
  std::shared_ptr<SessionClient> session;
  std::shared_ptr<WebAnalytics> web;
  std::shared_ptr<UsageEventClient> usage;
  std::shared_ptr<AttributionClient> attribution;
  std::shared_ptr<ConversionPing> conversion;
};

Registry& registry() {
  static Registry r;
  return r;
}

// T is the interface the slot holds, Local the class built when it is empty. Testing and filling
// under one lock gives concurrent first callers the same client.
template <typename T, typename Local>
std::shared_ptr<T> getOrCreate(std::shared_ptr<T>& slot) {
  std::lock_guard lock(registry().mutex);
  if (!slot) slot = std::make_shared<Local>();
  return slot;
}

template <typename T>
void put(std::shared_ptr<T>& slot, std::shared_ptr<T> value) {
  std::lock_guard lock(registry().mutex);
  // Storing null empties the slot, so the next getter creates a local client.
  slot = std::move(value);
}

}  // namespace

// Index 3 gives "&cd3".
std::string customDimensionField(int index) { return "&cd" + std::to_string(index); }

Hit createScreenView() { return {{kGAIHitType, "screenview"}}; }

Hit createEvent(const std::string& category,
                const std::string& action,
                const std::optional<std::string>& label,
                const std::optional<std::int64_t>& value) {
  Hit hit{{kGAIHitType, "event"}, {"&ec", category}, {"&ea", action}};
  // Presence decides, not content: an empty label or a value of 0 is still written, as "&ev" = "0"
  // for the latter.
  if (label) hit["&el"] = *label;
  if (value) hit["&ev"] = std::to_string(*value);
  return hit;
}

std::shared_ptr<SessionClient> Services::sessionClient() {
  return getOrCreate<SessionClient, LocalSessionClient>(registry().session);
}
void Services::setSessionClient(std::shared_ptr<SessionClient> c) { put(registry().session, std::move(c)); }
std::shared_ptr<WebAnalytics> Services::webAnalytics() {
  return getOrCreate<WebAnalytics, LocalWebAnalytics>(registry().web);
}
void Services::setWebAnalytics(std::shared_ptr<WebAnalytics> a) { put(registry().web, std::move(a)); }
std::shared_ptr<UsageEventClient> Services::usageEventClient() {
  return getOrCreate<UsageEventClient, LocalUsageEventClient>(registry().usage);
}
void Services::setUsageEventClient(std::shared_ptr<UsageEventClient> c) { put(registry().usage, std::move(c)); }
std::shared_ptr<AttributionClient> Services::attributionClient() {
  return getOrCreate<AttributionClient, LocalAttributionClient>(registry().attribution);
}
void Services::setAttributionClient(std::shared_ptr<AttributionClient> c) {
  put(registry().attribution, std::move(c));
}
std::shared_ptr<ConversionPing> Services::conversionPing() {
  return getOrCreate<ConversionPing, LocalConversionPing>(registry().conversion);
}
void Services::setConversionPing(std::shared_ptr<ConversionPing> p) { put(registry().conversion, std::move(p)); }

void Services::reset() {
  // Clients already handed out live on with their holders; the next getter builds a new one.
  std::lock_guard lock(registry().mutex);
  auto& r = registry();
  r.session.reset();
  r.web.reset();
  r.usage.reset();
  r.attribution.reset();
  r.conversion.reset();
}

}  // namespace platform::analytics
