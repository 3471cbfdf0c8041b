// The helpers of VXHelper that need the ui layer; they live in framework_ui.
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/framework/helpers/helper.h"

// Prefers the window of the application's delegate and falls back to the key window, whose raw
// pointer is turned into shared ownership. Null when there is neither.
std::shared_ptr<platform::ui::Window> VXHelper::appRootWindow() {
  auto& application = platform::ui::Application::shared();
  if (auto window = application.delegateWindow())
    return window;
  platform::ui::Window* key = application.keyWindow();
  return key ? key->sharedAs<platform::ui::Window>() : nullptr;
}

// Follows the presentations from the root: if the root presents A and A presents B, the result is
// B. Null without a window or root.
std::shared_ptr<platform::ui::ViewController> VXHelper::topMostViewController() {
  auto window = appRootWindow();
  auto top = window ? window->rootViewController() : nullptr;
  while (top && top->presentedViewController())
    top = top->presentedViewController();
  return top;
}
