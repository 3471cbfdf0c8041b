/*
 * Keeps one of two child controllers, list or map, inside a container view and swaps them with a
 * cross-dissolve, going through the add and remove steps of controller containment by hand. start
 * has to come first, since flip works from the weak references it stores. Both share
 * isShowingListSearch, which flip saves to the user defaults and the next start reads back.
 */
#include "src/routes/screens/vx_routes_search_mode_switch.h"

#include "platform/foundation/user_defaults.h"

using platform::ui::View;

void VXRoutesSearchModeSwitch::start(const std::shared_ptr<platform::ui::ViewController>& host,
                                     const std::shared_ptr<View>& container,
                                     const std::shared_ptr<platform::ui::ViewController>& list,
                                     const std::shared_ptr<platform::ui::ViewController>& map) {
  host_ = host;
  container_ = container;
  list_ = list;
  map_ = map;
  isShowingListSearch = platform::UserDefaults::standardUserDefaults()->boolForKey(kListVisibleKey);
  auto child = isShowingListSearch ? list : map;
  host->addChildViewController(child);
  auto childView = child->view();
  childView->setFrame(container->bounds());
  container->addSubview(childView);
  child->didMoveToParentViewController(host.get());
  currentChildViewController = child;
}

void VXRoutesSearchModeSwitch::flip(std::function<void()> finished) {
  auto host = host_.lock();
  auto container = container_.lock();
  auto target = isShowingListSearch ? map_.lock() : list_.lock();
  // A flip asked for during a fade is dropped, not queued, and its finished is not called.
  if (isTransitioning || !host || !container || !target)
    return;
  isTransitioning = true;
  auto old = currentChildViewController;
  host->addChildViewController(target);
  if (old)
    old->willMoveToParentViewController(nullptr);
  auto targetView = target->view();
  targetView->setFrame(container->bounds());
  container->addSubview(targetView);
  // The new view lies behind the old one, so hiding the old view in the animation block uncovers
  // it.
  container->sendSubviewToBack(targetView.get());
  // Our views have no flip: the old child fades out over the new one.
  auto oldView = old ? old->view() : nullptr;
  std::weak_ptr<VXRoutesSearchModeSwitch> weak = weak_from_this();
  std::weak_ptr<platform::ui::ViewController> weakHost = host;
  View::transitionWithView(
      container, kFlipDuration, platform::ui::kAnimationOptionTransitionCrossDissolve,
      [oldView] {
        if (oldView)
          oldView->setHidden(true);
      },
      [weak, weakHost, target, old, oldView, finished](bool) {
        auto self = weak.lock();
        auto host = weakHost.lock();
        if (!self || !host)
          return;
        target->didMoveToParentViewController(host.get());
        if (oldView) {
          oldView->removeFromSuperview();
          // Hiding served only the fade; without this reset the view would still be hidden when a
          // later flip adds it again.
          oldView->setHidden(false);
        }
        if (old)
          old->removeFromParentViewController();
        self->currentChildViewController = target;
        self->isTransitioning = false;
        if (finished)
          finished();
      });
  // Changes as the fade begins, while currentChildViewController names the old child until the
  // fade ends.
  isShowingListSearch = !isShowingListSearch;
  platform::UserDefaults::standardUserDefaults()->setBool(isShowingListSearch, kListVisibleKey);
}
