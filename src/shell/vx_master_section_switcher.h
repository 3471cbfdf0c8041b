#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/value.h"
#include "platform/ui/view_controller.h"
#include "src/shell/vx_drawer.h"
#include "src/shell/vx_master_drawer_items.h"

// Puts a drawer row's screen in the drawer: the row's screen is handed the section's object
// before the menu selects the row. Also takes the user from a route or story just chosen back
// to the activity screen, leaving that section at its list.
class VXMasterSectionSwitcher {
 public:
  VXMasterSectionSwitcher(std::shared_ptr<VXDrawer> drawer,
                          std::shared_ptr<VXMasterDrawerItems> items);

  void select(const std::shared_ptr<VXDrawerItem>& item);
  // The activity screen opens its session set-up with the transition type (0: none).
  void showMain(unsigned transitionType);
  // A session for the history; a number (the page to open) for the settings.
  void showHistory(const platform::Value& object);
  void showSettings(const platform::Value& object);

  // When the routes (the stories) are the drawer's screen: openMain, and the section goes
  // back to its first screen.
  void leaveRoutesForMain(const std::function<void()>& openMain);
  void leaveStoryRunForMain(const std::function<void()>& openMain);

  // The item's first (root) or current screen.
  static std::shared_ptr<platform::ui::ViewController> topOfItem(
      const std::shared_ptr<VXDrawerItem>& item,
      bool root);

 private:
  std::shared_ptr<VXDrawer> drawer_;
  std::shared_ptr<VXMasterDrawerItems> items_;
};
