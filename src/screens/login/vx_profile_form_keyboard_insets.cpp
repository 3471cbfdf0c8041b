#include "src/screens/login/vx_profile_form_keyboard_insets.h"

#include <string>

#include "platform/ui/application.h"
#include "platform/ui/screen.h"

using platform::graphics::Rect;

namespace {

// The keyboard's end frame (in screen coordinates) and the length of its animation.
std::pair<Rect, double> profileKeyboardChange(const platform::Notification& n) {
  const auto& frame = n.userInfo[platform::ui::kUIKeyboardFrameEndUserInfoKey];
  const auto& duration = n.userInfo[platform::ui::kUIKeyboardAnimationDurationUserInfoKey];
  return {platform::ui::rectFromString(frame.isString() ? frame.asString() : std::string()),
          duration.isNumber() ? duration.doubleValue() : 0};
}

// Gives the table its insets over the keyboard's animation; the top stays as the bars left it.
void animateProfileTableBottom(const std::shared_ptr<platform::ui::TableView>& table,
                               double bottom,
                               double duration,
                               double delay) {
  const double top = table->contentInset().top;
  std::weak_ptr<platform::ui::TableView> weak = table;
  platform::ui::View::animateWithDuration(
      duration, delay, platform::ui::kAnimationOptionBeginFromCurrentState, [weak, top, bottom] {
        if (auto t = weak.lock())
          t->setContentInset({top, 0, bottom, 0});
      });
}

}  // namespace

VXProfileFormKeyboardInsets::VXProfileFormKeyboardInsets(
    std::weak_ptr<platform::ui::TableView> table,
    std::weak_ptr<platform::ui::View> screen)
    : table_(std::move(table)), screen_(std::move(screen)) {}

void VXProfileFormKeyboardInsets::keyboardWillShow(const platform::Notification& n) {
  if (shown_)
    return;
  shown_ = true;
  auto table = table_.lock();
  auto screen = screen_.lock();
  if (!table || !screen)
    return;
  auto [keyboard, t] = profileKeyboardChange(n);
  keyboard = screen->convertRectFromView(keyboard, nullptr);
  const double h = keyboard.height();
  const double overlap = table->frame().maxY() - keyboard.minY();
  overlap_ = overlap > 0 ? overlap : 0;
  if (overlap_ == 0)
    return;
  // Only the part of the keyboard's way that covers the table moves it.
  animateProfileTableBottom(table, overlap_, h > 0 ? t * overlap_ / h : t,
                            h > 0 ? t * (1 - overlap_ / h) : 0);
}

void VXProfileFormKeyboardInsets::keyboardWillHide(const platform::Notification& n) {
  if (!shown_)
    return;
  shown_ = false;
  auto table = table_.lock();
  if (!table || overlap_ == 0)
    return;
  const auto [keyboard, t] = profileKeyboardChange(n);
  const double h = keyboard.height();
  animateProfileTableBottom(table, 0, h > 0 ? t * overlap_ / h : t, 0);
}
