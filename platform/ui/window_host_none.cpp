#include "platform/ui/window_host.h"

namespace platform::ui {

// Built without SDL2: the app runs headless.
std::unique_ptr<WindowHost> WindowHost::createDesktop(std::string* error) {
  if (error)
    *error = "this build has no desktop window support (SDL2)";
  return nullptr;
}

}  // namespace platform::ui
