#include "platform/ui/screen_trace.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/layer.h"
#include "platform/ui/settling.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

std::string demangled(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

template <typename T>
std::string className(const T& object) {
  return demangled(typeid(object).name());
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

namespace {

// A timer due sooner than this (real seconds) means a frame may be due: a spinner's tick, a
// blinking caret. Rarer timers may fire at rest.
constexpr double kRestHorizonSeconds = 0.2;
// While busy, a line at most this often (clock seconds).
constexpr double kBusyLineSeconds = 1.0;

struct RestState {
  bool resting = false;
  bool inputSinceStep = false;
  long seq = 0;
  long inputs = 0;
  long wakeUps = 0;
  double lastLine = NAN;
  std::weak_ptr<Object> lastDirtied;
  std::string drawnBy;
};

RestState& rest() {
  static RestState state;
  return state;
}

void noteDirty(Layer& layer) {
  rest().lastDirtied = layer.weak_from_this();
}

// The view that owns a layer, by class, with the app's own view around it when the view is
// one of the platform's ("platform::ui::ActivityIndicatorView in VXStartupView").
std::string describeDrawer(const std::weak_ptr<Object>& weak) {
  auto object = weak.lock();
  auto* layer = dynamic_cast<Layer*>(object.get());
  if (!layer)
    return "nothing";
  View* view = nullptr;
  for (Layer* l = layer; l && !view; l = l->superlayer())
    view = dynamic_cast<View*>(l->delegate());
  if (!view)
    return className(*layer);
  std::string name = className(*view);
  if (name.rfind("platform::", 0) == 0) {
    for (View* up = view->superview(); up; up = up->superview()) {
      std::string outer = className(*up);
      if (outer.rfind("platform::", 0) != 0)
        return name + " in " + outer;
    }
  }
  return name;
}

const char* tracePath() {
  const char* path = std::getenv("KV_SCREEN_TRACE");
  return path && *path ? path : nullptr;
}

std::string fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

void writeLine(const char* path, const std::string& head, int frames) {
  auto& st = rest();
  std::ostringstream out;
  out << head << ' ' << frames << ' ' << ++st.seq << ' ' << st.inputs << ' ' << st.wakeUps;
  if (head == "busy")
    out << ' ' << busyReason() << "; last drawn: " << st.drawnBy;
  out << '\n';
  for (const auto& c : visibleControls())
    out << "control " << c.kind << ' ' << fixed(c.frame.minX()) << ' ' << fixed(c.frame.minY())
        << ' ' << fixed(c.frame.width()) << ' ' << fixed(c.frame.height()) << ' '
        << (c.enabled ? 1 : 0) << ' ' << c.label << '\n';
  out << "end-controls\n";
  // One write, so a reader sees the block whole or not yet.
  std::ofstream(path, std::ios::app) << out.str() << std::flush;
  st.lastLine = Clock::current().monotonic();
}

}  // namespace

std::string busyReason() {
  if (AnimationEngine::shared().hasRunningAnimations()) {
    std::string out = "animating";
    for (const auto& name : AnimationEngine::shared().runningAnimationNames())
      out += ' ' + demangled(name.substr(0, name.find('.')).c_str()) + name.substr(name.find('.'));
    return out;
  }
  auto& loop = RunLoop::main();
  if (loop.hasWorkDue())
    return "work waiting";
  if (hasPendingDrawing())
    return "drawing outstanding";
  const double next = Clock::current().realSecondsUntil(loop.nextDeadline());
  if (next < kRestHorizonSeconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "timer due in %.3f s", next);
    return buf;
  }
  return {};
}

void traceInput() {
  auto& st = rest();
  ++st.inputs;
  st.inputSinceStep = true;
}

void traceStep(int framesPresented, bool presented) {
  const char* path = tracePath();
  if (!path)
    return;
  auto& st = rest();
  Layer::setDirtyObserver(&noteDirty);
  ++st.wakeUps;
  if (presented)
    st.drawnBy = describeDrawer(st.lastDirtied);
  const std::string why = busyReason();
  const double now = Clock::current().monotonic();
  if (!why.empty() || presented || st.inputSinceStep) {
    if (st.resting || std::isnan(st.lastLine))
      st.lastLine = now;
    st.resting = false;
  }
  st.inputSinceStep = false;
  if (why.empty()) {
    if (!st.resting)
      writeLine(path, "rest", framesPresented);
    st.resting = true;
    return;
  }
  if (now - st.lastLine >= kBusyLineSeconds)
    writeLine(path, "busy", framesPresented);
}

}  // namespace platform::ui
