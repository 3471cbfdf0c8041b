#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/button.h"

class VXLoginStrategy;

// The looks and titles of the start screen's own controls, beside those every login form
// shares: the bar buttons, the carrier and try-out buttons and the bottom bar. Drawn from the
// app's style sheet.
class VXStartScreenStyle {
 public:
  // The bar buttons' pictures and fonts and the bottom bar's colour.
  void styleBars();
  // The carrier button (when it shows) and the try-out button.
  void styleButtons(bool rudovoEnabled);
  void localize(VXLoginStrategy* strategy, bool rudovoEnabled, bool closesOnTryout);
  // The strategy's own words; else "Close" where the button closes the screen, or
  // "Remind me later" where it leads to the advantage pages.
  static std::string tryoutTitle(VXLoginStrategy* strategy, bool closesOnTryout);

  // Outlets.
  std::weak_ptr<platform::ui::Button> rudovoButton, tryoutButton, backButton, rightNavigationButton,
      bottomBackButton;
  std::weak_ptr<platform::ui::View> bottomBackView;
};
