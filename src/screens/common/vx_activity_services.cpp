#include "src/screens/common/vx_activity_services.h"

#include "src/screens/common/vx_activity_log.h"

namespace {

struct ActivityServiceSlots {
  std::mutex mutex;
  std::weak_ptr<VXActivityShell> shell;
  std::weak_ptr<VXActivitySocialPoster> poster;
  std::weak_ptr<VXAfterSessionScreenFactory> afterSession;
  std::function<std::shared_ptr<VXActivityGeotagging>()> geotagging;
};

ActivityServiceSlots& activityServiceSlots() {
  static ActivityServiceSlots slots;
  return slots;
}

}  // namespace

std::shared_ptr<VXActivityShell> VXActivityServices::shell() {
  std::lock_guard lock(activityServiceSlots().mutex);
  return activityServiceSlots().shell.lock();
}

void VXActivityServices::setShell(std::weak_ptr<VXActivityShell> shell) {
  std::lock_guard lock(activityServiceSlots().mutex);
  activityServiceSlots().shell = std::move(shell);
}

std::shared_ptr<VXActivitySocialPoster> VXActivityServices::socialPoster() {
  std::lock_guard lock(activityServiceSlots().mutex);
  return activityServiceSlots().poster.lock();
}

void VXActivityServices::setSocialPoster(std::weak_ptr<VXActivitySocialPoster> poster) {
  std::lock_guard lock(activityServiceSlots().mutex);
  activityServiceSlots().poster = std::move(poster);
}

std::shared_ptr<VXAfterSessionScreenFactory> VXActivityServices::afterSessionScreens() {
  std::lock_guard lock(activityServiceSlots().mutex);
  return activityServiceSlots().afterSession.lock();
}

void VXActivityServices::setAfterSessionScreens(
    std::weak_ptr<VXAfterSessionScreenFactory> factory) {
  std::lock_guard lock(activityServiceSlots().mutex);
  activityServiceSlots().afterSession = std::move(factory);
}

std::shared_ptr<VXActivityGeotagging> VXActivityServices::makeGeotagging() {
  std::function<std::shared_ptr<VXActivityGeotagging>()> make;
  {
    std::lock_guard lock(activityServiceSlots().mutex);
    make = activityServiceSlots().geotagging;
  }
  auto made = make ? make() : nullptr;
  if (!made)
    VXActivityLogInfo("geotagging: not available");
  return made;
}

void VXActivityServices::setGeotaggingFactory(
    std::function<std::shared_ptr<VXActivityGeotagging>()> make) {
  std::lock_guard lock(activityServiceSlots().mutex);
  activityServiceSlots().geotagging = std::move(make);
}

void VXActivityServices::setDrawerSlidingEnabled(bool enabled) {
  if (auto s = shell())
    s->setDrawerSlidingEnabled(enabled);
  else
    VXActivityLogInfo("drawer: not available");
}
