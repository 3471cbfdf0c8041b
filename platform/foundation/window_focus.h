#pragma once

namespace platform {

// The desktop window lost or regained the keyboard focus: the user went to another program
// (the browser of a login) and came back. Posted on the main thread by the window host.
inline constexpr const char* kApplicationWindowDidLoseFocusNotification =
    "ApplicationWindowDidLoseFocusNotification";
inline constexpr const char* kApplicationWindowDidGainFocusNotification =
    "ApplicationWindowDidGainFocusNotification";

}  // namespace platform
