/*
 * Passes the story screens' requests on to whichever handlers are installed at that moment. The
 * three slots share one mutex and hold weak pointers, so installing a handler does not keep it
 * alive, and installing another replaces it. A request takes a strong reference under the lock,
 * releases the lock and then calls the handler.
 */
#include "src/stories/screens/vx_story_run_services.h"

#include <mutex>

#include "src/stories/catalogue/vx_story_run_catalogue.h"

namespace {

struct Slots {
  std::mutex mutex;
  std::weak_ptr<VXStoryRunRootPresentation> root;
  std::weak_ptr<VXStoryRunSessionStartHandler> start;
  std::weak_ptr<VXStoryRunShareHandler> share;
};

// Created on first use, so a setter may run during another file's static initialization.
Slots& slots() {
  static Slots s;
  return s;
}

platform::Error notAvailable(const std::string& what) {
  return platform::Error(kVXStoryRunErrorDomain, 10, what + " is not available.");
}

}  // namespace

void VXStoryRunServices::setRootPresentation(std::weak_ptr<VXStoryRunRootPresentation> p) {
  std::lock_guard lock(slots().mutex);
  slots().root = std::move(p);
}
void VXStoryRunServices::setSessionStartHandler(std::weak_ptr<VXStoryRunSessionStartHandler> h) {
  std::lock_guard lock(slots().mutex);
  slots().start = std::move(h);
}
void VXStoryRunServices::setShareHandler(std::weak_ptr<VXStoryRunShareHandler> h) {
  std::lock_guard lock(slots().mutex);
  slots().share = std::move(h);
}

platform::Status VXStoryRunServices::showModalViewController(
    const std::shared_ptr<platform::ui::ViewController>& vc,
    bool animated,
    std::function<void()> completion) {
  std::shared_ptr<VXStoryRunRootPresentation> root;
  {
    // The lock covers only this copy. A handler called with the mutex held would deadlock if it
    // called a setter here, since std::mutex is not recursive.
    std::lock_guard lock(slots().mutex);
    root = slots().root.lock();
  }
  // True both when no handler was set and when the one set has since been destroyed. The
  // completion is then dropped without being called, so callers must look at the status.
  if (!root)
    return notAvailable("Presenting from the root screen");
  root->showModalViewController(vc, animated, std::move(completion));
  return {};
}

platform::Status VXStoryRunServices::showShareViewController(const std::string& storyRunKey,
                                                             bool completed,
                                                             std::function<void()> didDismiss) {
  std::shared_ptr<VXStoryRunShareHandler> share;
  {
    std::lock_guard lock(slots().mutex);
    share = slots().share.lock();
  }
  if (!share)
    return notAvailable("Sharing");
  share->showShareViewControllerWithParameter(storyRunKey, completed, std::move(didDismiss));
  return {};
}

platform::Status VXStoryRunServices::selectStoryRunForNextSession(
    const std::shared_ptr<VXStoryRun>& story) {
  std::shared_ptr<VXStoryRunSessionStartHandler> start;
  {
    std::lock_guard lock(slots().mutex);
    start = slots().start.lock();
  }
  if (!start)
    return notAvailable("Choosing the next session's story");
  start->selectStoryRun(story);
  return {};
}
