#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/application.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/screen.h"

// How the session detail editors keep what is typed in sight: both follow the keyboard's
// notifications and move their scrolling content over the keyboard's animation. Inline, so
// that the screens' batches stay as they are.

// The keyboard's frame as it begins and the length of its animation, from the user info of a
// keyboard notification.
struct VXKeyboardChange {
  platform::graphics::Rect frame;
  double duration = 0;
};
inline VXKeyboardChange VXKeyboardChangeFromUserInfo(const platform::Value& userInfo) {
  VXKeyboardChange change;
  change.frame = platform::ui::rectFromString(
      userInfo[platform::ui::kUIKeyboardFrameBeginUserInfoKey].stringValue());
  change.duration = userInfo[platform::ui::kUIKeyboardAnimationDurationUserInfoKey].doubleValue();
  return change;
}

// Calls `shown` and `hidden` with the user info of the keyboard's will-show and will-hide
// notifications, observed for `owner` (who removes them with its other observers).
inline void VXObserveKeyboard(const void* owner,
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

// Gives the scrolling content the insets and offset over the keyboard's animation.
inline void VXAnimateContentForKeyboard(const std::shared_ptr<platform::ui::ScrollView>& view,
                                        platform::graphics::EdgeInsets insets,
                                        platform::graphics::Point offset,
                                        double duration) {
  platform::ui::View::animateWithDuration(duration, [view, insets, offset] {
    view->setContentInset(insets);
    view->setContentOffset(offset);
  });
}
