/*
 * Dresses the start screen's own controls with pictures, fonts, colours and titles. The look comes
 * from the global style sheet, and without one styleBars() and styleButtons() change nothing;
 * localize() needs no sheet and sets the titles on its own. The controls are held weakly and
 * locked for each use, so one that is absent is passed over while the rest are still done.
 */
#include "src/screens/login/vx_start_screen_style.h"

#include "src/screens/login/vx_login_tools.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_strategy.h"

using platform::graphics::Image;

namespace {

constexpr unsigned kStartStyleNormal = platform::ui::kControlStateNormal;

// Sets the picture for the normal state; the cap insets keep their size while the rest stretches
// to fit the button. An image that is not found leaves the background as it was.
void setStartScreenButtonBackground(platform::ui::Button& button,
                                    const char* image,
                                    platform::graphics::EdgeInsets caps) {
  if (auto picture = Image::imageNamed(image))
    button.setBackgroundImage(
        picture->resizableImageWithCapInsets(caps, platform::graphics::ResizingMode::Stretch),
        kStartStyleNormal);
}

}  // namespace

void VXStartScreenStyle::styleBars() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  auto navigationFont = sheet->loginNavigationButtonFont();
  if (auto b = backButton.lock()) {
    setStartScreenButtonBackground(*b, "img_transparent_navbar_back_button", {6, 15, 6, 6});
    setStyleSheetFont(*b, navigationFont);
  }
  if (auto b = rightNavigationButton.lock()) {
    setStartScreenButtonBackground(*b, "img_transparent_navbar_button", {5, 5, 5, 5});
    setStyleSheetFont(*b, navigationFont);
  }
  if (auto b = bottomBackButton.lock()) {
    if (auto font = sheet->fontH2())
      b->titleLabel()->setFont(font->font());
    // The font is dereferenced here for its colour, so it is checked first.
    if (navigationFont)
      b->setTitleColor(navigationFont->fontColor(), kStartStyleNormal);
  }
  if (auto bar = bottomBackView.lock())
    bar->setBackgroundColor(sheet->loginLoginButtonColor());  // white title on the bar
}

void VXStartScreenStyle::styleButtons(bool rudovoEnabled) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  if (rudovoEnabled)
    if (auto b = rudovoButton.lock()) {
      if (auto font = sheet->loginLoginButtonFont())
        b->titleLabel()->setFont(font->font());
      setStartScreenButtonBackground(*b, "img_rudovo_button", {0, 50, 0, 0});
    }
  if (auto b = tryoutButton.lock()) {
    b->setBackgroundColor(sheet->loginTryoutButtonColor());
    setStyleSheetFont(*b, sheet->loginTryoutButtonFont());
  }
}

// Only nullopt or a null strategy leads to the standard titles; an empty text from the strategy is
// used as it is.
std::string VXStartScreenStyle::tryoutTitle(VXLoginStrategy* strategy, bool closesOnTryout) {
  if (auto text = strategy ? strategy->tryOutButtonText() : std::nullopt)
    return *text;
  return closesOnTryout ? VXLoginTools::localized("Close", "Close")
                        : VXLoginTools::localized("Remind me later", "Remind me later");
}

void VXStartScreenStyle::localize(VXLoginStrategy* strategy,
                                  bool rudovoEnabled,
                                  bool closesOnTryout) {
  using T = VXLoginTools;
  if (rudovoEnabled)
    if (auto b = rudovoButton.lock())
      b->setTitle(T::localized("Sign in with docomo", "Sign in with docomo", "rudovo"),
                  kStartStyleNormal);
  if (auto b = tryoutButton.lock())
    b->setTitle(tryoutTitle(strategy, closesOnTryout), kStartStyleNormal);
  if (auto b = backButton.lock())
    b->setTitle(T::localized("Back", "Back"), kStartStyleNormal);
  // Despite its member's name this button reads "Join now", not "Back".
  if (auto b = bottomBackButton.lock())
    b->setTitle(T::localized("Join now", "Join now - Register button title"), kStartStyleNormal);
}
