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
#include "src/uikit/views/vx_text_view.h"
#include "tests/support/text_check.h"

namespace kv::test {

// The app's text view draws its placeholder itself: the pictures' check reads it too.
inline void readAppDrawnTexts() {
  static const bool registered = [] {
    text_check::drawnTextReaders().push_back(
        [](const platform::ui::View& v) -> std::optional<text_check::DrawnText> {
          auto* view = dynamic_cast<const VXTextView*>(&v);
          if (!view || !view->shouldDrawPlaceholder())
            return std::nullopt;
          text_check::DrawnText d;
          d.text = *view->placeholderText();
          d.room = view->placeholderTextRect();
          platform::graphics::TextAttributes attrs;
          attrs.font = view->placeholderTextFont().value_or(view->font());
          attrs.foregroundColor = view->placeholderTextColor();
          d.drawn = platform::graphics::AttributedString(d.text, attrs);
          d.wraps = true;
          d.mustFit = true;
          return d;
        });
    return true;
  }();
  (void)registered;
}

inline void useAppAppearance() {
  VXApplyAppAppearance();
  readAppDrawnTexts();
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
