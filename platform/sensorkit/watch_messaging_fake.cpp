/*
 * Stands in for real watches by recording what is delivered and answering from preset values, at
 * once or on release. The central owns the link and the link refers back weakly, so calls made
 * after the central is gone do nothing or return nullptr.
 */
#include "platform/sensorkit/watch_messaging_fake.h"

namespace platform {

std::shared_ptr<FakeWatchLink> FakeWatchLink::install(
    const std::shared_ptr<WatchCentral>& central) {
  auto link = std::make_shared<FakeWatchLink>();
  link->central_ = central;
  central->setLink(link);
  return link;
}

std::shared_ptr<Watch> FakeWatchLink::connectWatch(const std::string& name) {
  auto central = central_.lock();
  return central ? central->watchConnected(name) : nullptr;
}

void FakeWatchLink::dropWatch(const std::string& name) {
  if (auto central = central_.lock())
    central->watchDisconnected(name);
}

void FakeWatchLink::pressButton(const std::string& name, std::uint32_t activityState) {
  auto central = central_.lock();
  if (!central)
    return;
  for (auto& w : central->connectedWatches())
    if (w->name() == name)
      w->received(activityState);
}

void FakeWatchLink::deliver(const Watch& watch,
                            const WatchMessage& message,
                            std::function<void(std::optional<Error>, bool)> done) {
  sent_.push_back({watch.name(), message});
  // The outcome is captured now, so a later setFailure() does not alter answers already withheld.
  auto answer = [done, failure = failure_, supported = supported_] { done(failure, supported); };
  if (withhold_)
    withheld_.push_back(answer);
  else
    answer();
}

void FakeWatchLink::releaseCompletions() {
  // Taken out first, so that a message sent while these run can be withheld anew without
  // disturbing the loop.
  auto pending = std::move(withheld_);
  withheld_.clear();
  for (auto& f : pending)
    f();
}

}  // namespace platform
