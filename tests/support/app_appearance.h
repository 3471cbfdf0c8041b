#pragma once

// Screens drawn as the app draws them: what the app applies at start-up (its own
// function, not a copy), and undoing it after a test, since the style sheet and
// the bars' appearance are shared by the whole process.
#include <memory>
#include <optional>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "src/uikit/controllers/vx_drawer_bar_button_item.h"
#include "src/uikit/stylesheet/vx_app_appearance.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

namespace kv::test {

inline void useAppAppearance() {
  VXApplyAppAppearance();
}

inline void dropAppAppearance() {
  platform::ui::NavigationBar::appearanceProxies().reset();
  platform::ui::Toolbar::appearanceProxies().reset();
  platform::ui::TabBar::appearanceProxies().reset();
  platform::ui::NavigationController::setDefaultPreferredStatusBarStyle(std::nullopt);
  VXStyleSheet::setGlobalStyleSheet(nullptr);
}

// A drawer section's first screen in the bars the app shows it in: a navigation
// controller, the drawer button on the left (white, or in its own colours).
inline std::shared_ptr<platform::ui::NavigationController> inDrawerSectionBars(
    const std::shared_ptr<platform::ui::ViewController>& screen,
    bool tintedDrawerButton = true) {
  screen->navigationItem()->setLeftBarButtonItem(VXMakeDrawerBarButtonItem(tintedDrawerButton, {}));
  return std::make_shared<platform::ui::NavigationController>(screen);
}

}  // namespace kv::test
