/*
 * Passes requests from the workout screens on to the root controller registered at that moment.
 * One process-wide slot holds it as a weak reference behind a mutex; the static openers get a
 * strong reference through shared() and either call the controller or log that the target is not
 * available. A request has an effect only after setShared has registered a controller that is
 * still alive.
 */
#include "src/screens/training/vx_training_navigation.h"

#include <mutex>

#include "platform/foundation/log.h"
#include "src/shell/vx_app_sections.h"

namespace {

struct NavigationSlot {
  std::mutex mutex;
  std::weak_ptr<VXTrainingNavigation> navigation;
};

NavigationSlot& slot() {
  static NavigationSlot s;
  return s;
}

// The object that makes the Activity screen scroll to its session setup page.
constexpr std::int64_t kActivitySetupPage = 2;

}  // namespace

std::shared_ptr<VXTrainingNavigation> VXTrainingNavigation::shared() {
  std::lock_guard lock(slot().mutex);
  return slot().navigation.lock();
}

void VXTrainingNavigation::setShared(std::weak_ptr<VXTrainingNavigation> navigation) {
  std::lock_guard lock(slot().mutex);
  slot().navigation = std::move(navigation);
}

void VXTrainingNavigation::openActivitySetupPage() {
  // The mutex is already released when shared() returns, so the controller can call shared() or
  // setShared from within openAppSection without a deadlock. The strong reference keeps it alive
  // for the call.
  if (auto n = shared())
    n->openAppSection(VXAppSectionMain, true, platform::Value(kActivitySetupPage));
  else
    platform::logInfo("The Activity section is not available");
}

void VXTrainingNavigation::openSection(int section) {
  if (auto n = shared())
    n->openAppSection(section, true, platform::Value());
  else
    platform::logInfo("The app's sections are not available");
}

void VXTrainingNavigation::openDrawerMenu() {
  if (auto n = shared())
    n->openDrawer();
  else
    platform::logInfo("The drawer is not available");
}
