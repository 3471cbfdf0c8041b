#pragma once

// A shown screen lets the main run loop go idle: a layout pass never asks for
// another, drawing changes nothing, and no timer keeps the loop turning. These
// helpers run the loop pass by pass, as the app's window host does, and say how
// many passes a window took to settle and what kept it busy when it did not.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/render.h"
#include "platform/ui/settling.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kv::test {

inline std::string idleProbeTypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// The views (by class) whose layers ask for layout, "" when none. (A layer that
// asks for drawing is drawn by the next frame when it shows; one that does not
// show costs nothing.)
inline std::string viewsAskingForWork(const platform::ui::Layer& layer) {
  std::string out;
  if (layer.needsLayout()) {
    auto* delegate = layer.delegate();
    out = delegate ? idleProbeTypeName(typeid(*delegate)) : "a layer";
  }
  for (auto& sub : layer.sublayers()) {
    std::string more = viewsAskingForWork(*sub);
    if (!more.empty())
      out += (out.empty() ? "" : ", ") + more;
  }
  return out;
}

struct IdleResult {
  int passes = -1;   // passes until idle; -1 when it never got there
  std::string busy;  // what the last pass left asking for work
  explicit operator bool() const { return passes > 0; }
};

// One pass is a turn of the run loop (its commit lays the windows out) followed
// by a frame drawn from the window's changes. The window is idle after a pass that
// ran nothing, drew nothing and left no layer asking for layout, with no animation
// running and no drawing outstanding on workers. While animations run, frames
// follow each other on the virtual clock (1/60 s apart, not counted as passes)
// for at most `animationSeconds`; an animation still running then never ends.
inline IdleResult passesUntilIdle(platform::ScopedVirtualClock& clock,
                                  platform::ui::Window& window,
                                  int maxPasses = 20,
                                  double animationSeconds = 10) {
  auto& loop = platform::RunLoop::main();
  platform::ui::Renderer renderer(window.bounds().size, 2);
  const double animationsEnd = clock->monotonic() + animationSeconds;
  IdleResult result;
  int pass = 0;
  while (pass < maxPasses) {
    size_t ran = loop.runOnce();
    platform::ui::Window::layoutAllWindows();
    bool drew = renderer.render(*window.layer());
    // Tiles drawn on workers come back through the loop; waiting for them here
    // keeps the count of passes independent of how busy the machine is. The limit
    // only tells a hang from slow drawing (a sanitizer build on a loaded machine).
    if (!platform::ui::waitForPendingDrawing(120.0)) {
      result.busy = "drawing on workers that never ends";
      return result;
    }
    result.busy = viewsAskingForWork(*window.layer());
    if (platform::ui::AnimationEngine::shared().hasRunningAnimations()) {
      if (clock->monotonic() >= animationsEnd) {
        result.busy = "an animation that does not end:";
        for (const auto& name : platform::ui::AnimationEngine::shared().runningAnimationNames())
          result.busy += " " + name;
        return result;
      }
      clock.advance(1.0 / 60);
      continue;
    }
    ++pass;
    if (ran > 0 || drew || !result.busy.empty())
      continue;
    if (loop.runOnce() > 0)
      continue;
    result.passes = pass;
    return result;
  }
  if (result.busy.empty())
    result.busy = "work posted on every turn of the run loop";
  return result;
}

// After idle: virtual time passes (every timer due in it fires) and the window
// still draws nothing and asks for nothing. Returns "" or what changed.
inline std::string staysIdleFor(platform::ScopedVirtualClock& clock,
                                platform::ui::Window& window,
                                double seconds) {
  auto& loop = platform::RunLoop::main();
  platform::ui::Renderer renderer(window.bounds().size, 2);
  renderer.render(*window.layer());
  window.layer()->takeDirtyRect();
  const double end = clock->monotonic() + seconds;
  for (;;) {
    double next = loop.nextDeadline();
    if (!std::isfinite(next) || next > end)
      break;
    clock.advance(std::max(0.0, next - clock->monotonic()));
    loop.runUntilIdle();
    platform::ui::Window::layoutAllWindows();
    std::string busy = viewsAskingForWork(*window.layer());
    if (!busy.empty())
      return "a timer made " + busy + " ask for layout";
    if (!window.layer()->takeDirtyRect().isNull())
      return "a timer changed what the window shows";
  }
  return {};
}

// The window goes idle within `maxPasses` and stays idle for a minute of virtual time.
inline void expectSettles(platform::ScopedVirtualClock& clock,
                          platform::ui::Window& window,
                          int maxPasses) {
  auto idle = passesUntilIdle(clock, window);
  ASSERT_TRUE(idle) << "still busy: " << idle.busy;
  EXPECT_LE(idle.passes, maxPasses);
  EXPECT_EQ(staysIdleFor(clock, window, 60), "");
}

// Runs frames on the virtual clock until no animation runs, for at most `seconds`; returns
// the names of those still running. A test that ends with a fade under way leaves it in the
// shared animation engine, timed by its own clock: the next test's clock starts earlier again
// and that fade would then outlast the next test's idle checks.
inline std::string endAnimations(platform::ScopedVirtualClock& clock, double seconds = 10) {
  auto& engine = platform::ui::AnimationEngine::shared();
  const double end = clock->monotonic() + seconds;
  while (engine.hasRunningAnimations() && clock->monotonic() < end) {
    clock.advance(1.0 / 60);
    engine.step();
    platform::RunLoop::main().runUntilIdle();
  }
  std::string running;
  for (const auto& name : engine.runningAnimationNames())
    running += (running.empty() ? "" : " ") + name;
  return running;
}

}  // namespace kv::test
