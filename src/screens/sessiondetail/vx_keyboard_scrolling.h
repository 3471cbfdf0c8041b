#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"

namespace platform::ui {
class ScrollView;
}

// How the session detail editors keep what is typed in sight: both follow the keyboard's
// notifications and move their scrolling content over the keyboard's animation.

// The keyboard's frame as it begins and the length of its animation, from the user info of a
// keyboard notification.
struct VXKeyboardChange {
  platform::graphics::Rect frame;
  double duration = 0;
};
VXKeyboardChange VXKeyboardChangeFromUserInfo(const platform::Value& userInfo);

// Calls `shown` and `hidden` with the user info of the keyboard's will-show and will-hide
// notifications, observed for `owner` (who removes them with its other observers).
void VXObserveKeyboard(const void* owner,
                       std::function<void(const platform::Value&)> shown,
                       std::function<void(const platform::Value&)> hidden);

// Gives the scrolling content the insets and offset over the keyboard's animation.
void VXAnimateContentForKeyboard(const std::shared_ptr<platform::ui::ScrollView>& view,
                                 platform::graphics::EdgeInsets insets,
                                 platform::graphics::Point offset,
                                 double duration);
