/*
 * Reads keyboard notifications, passes them to a screen's handlers and moves scrolling content in
 * step with the keyboard.
 */
#include "src/screens/sessiondetail/vx_keyboard_scrolling.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/screen.h"

VXKeyboardChange VXKeyboardChangeFromUserInfo(const platform::Value& userInfo) {
  VXKeyboardChange change;
  // This is the frame before the keyboard moves, so its origin is not where the keyboard comes to
  // rest.
  change.frame = platform::ui::rectFromString(
      userInfo[platform::ui::kUIKeyboardFrameBeginUserInfoKey].stringValue());
  change.duration = userInfo[platform::ui::kUIKeyboardAnimationDurationUserInfoKey].doubleValue();
  return change;
}

// The handlers are moved into the observers and called without a test, so both must be set. What
// they capture lives as long as the observation.
void VXObserveKeyboard(const void* owner,
                       std::function<void(const platform::Value&)> shown,
                       std::function<void(const platform::Value&)> hidden) {
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(
      owner, platform::ui::kUIKeyboardWillShowNotification, nullptr,
      [shown = std::move(shown)](const platform::Notification& n) { shown(n.userInfo); });
  center.addObserver(
      owner, platform::ui::kUIKeyboardWillHideNotification, nullptr,
      [hidden = std::move(hidden)](const platform::Notification& n) { hidden(n.userInfo); });
}

void VXAnimateContentForKeyboard(const std::shared_ptr<platform::ui::ScrollView>& view,
                                 platform::graphics::EdgeInsets insets,
                                 platform::graphics::Point offset,
                                 double duration) {
  // Inset and offset change inside one block so that they move together; the block keeps the view
  // alive.
  platform::ui::View::animateWithDuration(duration, [view, insets, offset] {
    view->setContentInset(insets);
    view->setContentOffset(offset);
  });
}
