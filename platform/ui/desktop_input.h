#pragma once

#include "platform/ui/types.h"

namespace platform::ui {

class Window;

// A desktop user's habits mapped onto the phone's screen: the mouse wheel scrolls, Tab moves to
// the next text field and Escape goes back. The window host calls these; they work on any window.
namespace desktop {

// Points one notch of a mouse wheel scrolls.
inline constexpr double kPointsPerWheelNotch = 40;

// Moves the innermost scroll view under the window point that can still move by the offset change
// (positive dy shows content further down), within its content; false when none could.
bool scrollAt(Window& window, Point point, double dx, double dy);
// Lets the first responder's chain move on (focusNextField), else makes the next text field or
// view (in reading order, after the current first responder, round to the first) the first
// responder; false when the window has none.
bool focusNextTextInput(Window& window);
// What a back or cancel item would do: cancels a shown alert; else asks the screens on top, from
// the innermost outwards, to go back a step (accessibilityPerformEscape: a navigation controller
// goes back as its bar's items would), else dismisses the top-most presented screen; false when
// nothing went back.
bool goBack(Window& window);

}  // namespace desktop
}  // namespace platform::ui
