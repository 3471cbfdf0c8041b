#include "platform/ui/screen_trace.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <typeinfo>

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

std::string className(const ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

// Shown when in a window, visible up its superview chain and at least partly inside the
// window (a paging container keeps its other pages in the window, out of sight).
bool isOnScreen(const View& view) {
  Window* window = view.window();
  if (!window)
    return false;
  for (const View* v = &view; v; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0.01)
      return false;
  }
  Rect inWindow = view.convertRectToView(view.bounds(), window);
  Rect visible = inWindow.intersection(window->bounds());
  return !visible.isEmpty();
}

void describe(ViewController& controller, std::string& out) {
  if (controller.isViewLoaded() && isOnScreen(*controller.view())) {
    if (!out.empty())
      out += ' ';
    out += className(controller);
  }
  for (const auto& child : controller.childViewControllers())
    if (child)
      describe(*child, out);
  if (auto presented = controller.presentedViewController())
    describe(*presented, out);
}

}  // namespace

std::string describeVisibleControllers() {
  std::string out;
  for (Window* window : Window::windows())
    if (auto root = window->rootViewController())
      describe(*root, out);
  return out;
}

void traceVisibleControllers() {
  const char* path = std::getenv("KV_SCREEN_TRACE");
  if (!path || !*path)
    return;
  static std::string lastPath, last;
  std::string now = describeVisibleControllers();
  if (path == lastPath && now == last)
    return;
  lastPath = path;
  last = now;
  std::ofstream(path, std::ios::app) << now << '\n' << std::flush;
}

}  // namespace platform::ui
