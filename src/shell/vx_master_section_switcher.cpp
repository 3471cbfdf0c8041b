/*
 * Brings a section to the front by handing its screen the object to show and then selecting its
 * drawer item through the menu. The screen is found with topOfItem, which looks inside a
 * navigation controller when the item has one. The two leave methods work the other way round:
 * they do nothing unless their section is what the drawer shows, and otherwise run the caller's
 * openMain and send the section back in its own stack.
 */
#include "src/shell/vx_master_section_switcher.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/navigation_controller.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/shell/vx_shell_pages.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"

using platform::ui::NavigationController;
using platform::ui::ViewController;

VXMasterSectionSwitcher::VXMasterSectionSwitcher(std::shared_ptr<VXDrawer> drawer,
                                                 std::shared_ptr<VXMasterDrawerItems> items)
    : drawer_(std::move(drawer)), items_(std::move(items)) {}

// An item whose controller is not a navigation controller yields that controller itself, possibly
// null, whatever root says. An empty navigation stack yields nullptr for root, so callers test the
// result.
std::shared_ptr<ViewController> VXMasterSectionSwitcher::topOfItem(
    const std::shared_ptr<VXDrawerItem>& item,
    bool root) {
  auto nav = std::dynamic_pointer_cast<NavigationController>(item->viewController);
  if (!nav)
    return item->viewController;
  if (root) {
    auto all = nav->viewControllers();
    return all.empty() ? nullptr : all.front();
  }
  return nav->topViewController();
}

void VXMasterSectionSwitcher::select(const std::shared_ptr<VXDrawerItem>& item) {
  items_->menu()->selectDrawerItem(item);
}

void VXMasterSectionSwitcher::showMain(unsigned transitionType) {
  if (auto page =
          std::dynamic_pointer_cast<VXActivityPage>(topOfItem(items_->mainDrawerItem, false))) {
    page->showSessionSetupWithTransitionType(transitionType);
    // Type 0 clears the flag and any other type sets it: showMain(2) passes true, showMain(0)
    // passes false.
    page->setInitialyLoaded(transitionType != 0);
  }
  select(items_->mainDrawerItem);
}

void VXMasterSectionSwitcher::showHistory(const platform::Value& object) {
  // Runs before topOfItem reads the item, so the object goes to the screen the item holds once the
  // menu has prepared it.
  items_->menu()->prepareForSelection(items_->historyDrawerItem);
  std::shared_ptr<platform::Object> session;
  if (object.isObject())
    session = object.asObjectOf<VXDatabaseSession>();
  // A value that is not an object still reaches the screen, as a null session.
  if (auto screen = std::dynamic_pointer_cast<VXKestravonBaseViewController>(
          topOfItem(items_->historyDrawerItem, false)))
    screen->prepareForAppearanceWithObject(session);
  select(items_->historyDrawerItem);
}

void VXMasterSectionSwitcher::showSettings(const platform::Value& object) {
  items_->menu()->prepareForSelection(items_->settingsDrawerItem);
  std::shared_ptr<platform::Object> number;
  if (object.isNumber())
    number = std::make_shared<VXSectionNumber>(object.integerValue());
  // Takes the first screen, where the history takes the current one, so the number lands on the
  // settings list even when a deeper page is open.
  if (auto root = topOfItem(items_->settingsDrawerItem, true)) {
    root->setTitle("");
    if (auto screen = std::dynamic_pointer_cast<VXKestravonBaseViewController>(root))
      screen->prepareForAppearanceWithObject(number);
  }
  select(items_->settingsDrawerItem);
}

void VXMasterSectionSwitcher::leaveRoutesForMain(const std::function<void()>& openMain) {
  auto routes =
      std::dynamic_pointer_cast<NavigationController>(items_->routesDrawerItem->viewController);
  // openMain is skipped as well when the routes are not on screen.
  if (!routes || drawer_->mainViewController() != routes)
    return;
  std::weak_ptr<NavigationController> weakRoutes = routes;
  if (auto presented = routes->presentedViewController()) {
    presented->dismissViewControllerAnimated(true, [weakRoutes] {
      if (auto nav = weakRoutes.lock())
        nav->popToRootViewControllerAnimated(true);
    });
  } else {
    // openMain below runs at once, so this unanimated pop comes about 0.8 seconds after the switch
    // to the activity screen. With a modal up, the pop waits for its dismissal instead.
    platform::DispatchQueue::main()->after(static_cast<double>(0.8f), [weakRoutes] {
      if (auto nav = weakRoutes.lock())
        nav->popToRootViewControllerAnimated(false);
    });
  }
  openMain();
}

void VXMasterSectionSwitcher::leaveStoryRunForMain(const std::function<void()>& openMain) {
  auto stories = items_->storyRunDrawerItem->viewController;
  if (!stories || drawer_->mainViewController() != stories)
    return;
  openMain();
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(stories);
      nav && nav->presentedViewController())
    nav->popToRootViewControllerAnimated(true);
}
