#include "platform/ui/screen_trace.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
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

// A timer due sooner than this (real seconds) while frames came as often means a frame may
// be due: a spinner's tick, a blinking caret. A timer that fires without drawing (a replayed
// GPS fix, a rarer refresh) does not keep the loop from rest.
constexpr double kRestHorizonSeconds = 0.2;
// Rest kept this long (clock seconds) earns a "still" line: the idle check of window tests.
constexpr double kStillSeconds = 2.0;
// While busy, a line at most this often (clock seconds).
constexpr double kBusyLineSeconds = 0.25;

struct RestState {
  bool resting = false;
  bool inputSinceStep = false;
  long seq = 0;
  long inputs = 0;
  long wakeUps = 0;
  double lastLine = NAN;
  double lastFrame = -INFINITY;  // clock time of the last presented frame
  double restSince = NAN;        // clock time the loop came to rest
  long wakeUpsAtRest = 0;
  bool stillWritten = false;
  // Layers that marked areas dirty since the last frame, and who drew the frames since the
  // last line (by view, with counts).
  struct Dirtied {
    std::weak_ptr<Object> layer;
    const std::type_info* owner;  // the delegate's (or layer's) type, should the layer go
  };
  std::vector<Dirtied> dirtied;
  std::map<std::string, int> drawnBy;
};

RestState& rest() {
  static RestState state;
  return state;
}

void noteDirty(Layer& layer) {
  auto& dirtied = rest().dirtied;
  if (dirtied.size() < 16 && (dirtied.empty() || dirtied.back().layer.lock().get() != &layer)) {
    auto* delegate = layer.delegate();
    dirtied.push_back({layer.weak_from_this(),
                       delegate ? &typeid(*delegate) : &typeid(layer)});
  }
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
  if (head == "rest") {
    // What is still to come: an alert or a sheet a screen brings in after a short delay. Timers
    // are left out: a list's indicators fading, a caret blinking or a replay come at every rest.
    auto& clock = Clock::current();
    const double next = RunLoop::main().nextDelayedWorkDeadline();
    char due[32];
    std::snprintf(due, sizeof due, " %.3f",
                  std::isfinite(next) ? clock.realSecondsUntil(next) : -1.0);
    out << due;
  }
  if (head == "busy") {
    out << ' ' << busyReason() << "; drawn:";
    for (const auto& [who, frames] : st.drawnBy)
      out << ' ' << who << " x" << frames;
  }
  st.drawnBy.clear();
  out << '\n';
  for (const auto& c : visibleControls())
    out << "control " << c.kind << ' ' << fixed(c.frame.minX()) << ' ' << fixed(c.frame.minY())
        << ' ' << fixed(c.frame.width()) << ' ' << fixed(c.frame.height()) << ' '
        << ((c.enabled ? 1 : 0) | (c.selected ? 2 : 0)) << ' ' << c.label << '\n';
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
  auto& clock = Clock::current();
  const double next = clock.realSecondsUntil(loop.nextDeadline());
  const double rate = clock.rate() > 0 ? clock.rate() : 1.0;
  const double sinceFrame = (clock.monotonic() - rest().lastFrame) / rate;
  if (next < kRestHorizonSeconds && sinceFrame < kRestHorizonSeconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "due in %.3f s: ", next);
    std::string what = loop.describeNextDeadline();
    // The mangled name of a callback's type reads better demangled.
    const auto space = what.find(' ');
    if (space != std::string::npos) {
      const auto end = what.find(' ', space + 1);
      std::string name = what.substr(space + 1, end == std::string::npos ? end : end - space - 1);
      what = what.substr(0, space + 1) + demangled(name.c_str()) +
             (end == std::string::npos ? "" : what.substr(end));
    }
    return buf + what;
  }
  return {};
}

double secondsToNextTraceCheck() {
  auto& st = rest();
  if (!tracePath() || !st.resting || st.stillWritten)
    return INFINITY;
  auto& clock = Clock::current();
  // A little late rather than early: an early wake-up would need another.
  return clock.realSecondsUntil(st.restSince + kStillSeconds) + 0.005;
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
  if (presented) {
    st.lastFrame = Clock::current().monotonic();
    std::set<std::string> names;
    for (const auto& d : st.dirtied)
      names.insert(d.layer.expired() ? demangled(d.owner->name()) : describeDrawer(d.layer));
    if (names.empty())
      names.insert("(all: a full redraw)");
    for (const auto& name : names)
      ++st.drawnBy[name];
  }
  st.dirtied.clear();
  const std::string why = busyReason();
  const double now = Clock::current().monotonic();
  if (!why.empty() || presented || st.inputSinceStep) {
    if (st.resting || std::isnan(st.lastLine))
      st.lastLine = now;
    st.resting = false;
  }
  st.inputSinceStep = false;
  if (why.empty()) {
    if (!st.resting) {
      writeLine(path, "rest", framesPresented);
      st.restSince = now;
      st.wakeUpsAtRest = st.wakeUps;
      st.stillWritten = false;
    } else if (!st.stillWritten && now - st.restSince >= kStillSeconds) {
      // The wake-up that writes this line is the host's, asked for by secondsToNextTraceCheck.
      std::ofstream(path, std::ios::app)
          << "still " << framesPresented << ' ' << ++st.seq << ' ' << st.inputs << ' '
          << st.wakeUps - st.wakeUpsAtRest - 1 << ' ' << now - st.restSince << '\n'
          << std::flush;
      st.stillWritten = true;
    }
    st.resting = true;
    return;
  }
  if (now - st.lastLine >= kBusyLineSeconds)
    writeLine(path, "busy", framesPresented);
}

}  // namespace platform::ui
