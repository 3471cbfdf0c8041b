#pragma once

#include <string>

namespace platform::ui {

// The view controllers whose views are on screen, outermost first and separated by
// spaces, by class name (for example "VXDrawerViewController VXMainViewController").
std::string describeVisibleControllers();

// When the environment variable KV_SCREEN_TRACE names a file, appends a line with
// describeVisibleControllers() whenever it changed since the last call. Window tests of
// the built app wait for the screens they click their way to by this file.
void traceVisibleControllers();

}  // namespace platform::ui
