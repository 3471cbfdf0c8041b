#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/app_window.h"

namespace kv::test {

// The steps of a short recording in the app's window. The live values tick every second while
// the Activity page shows, so each step waits for the part of the window it acts on to rest,
// never for the whole window.

// The drawer button, then the drawer's row `row` (0 is the first under its header). The row is
// tapped once the drawer has slid in over the page and rests.
inline bool openDrawerRow(AppWindow& app, int row) {
  auto before = app.grab();
  if (!before)
    return false;
  app.click(18, 42);
  if (!app.waitForScreen("VXDrawerViewController"))
    return false;
  std::optional<WindowGrab> last;
  if (!app.waitUntil([&] {
        auto now = app.grab();
        const bool in = now && last && now->differsIn(*before, 20, 118, 200, 4 * 48) &&
                        !now->differsIn(*last, 0, 64, 240, 400);
        last = std::move(now);
        return in;
      }))
    return false;
  app.click(100, 118 + row * 48 + 24);
  return true;
}

// The start control at the bottom of the Activity page.
inline bool startControlRests(AppWindow& app) {
  return app.waitForStillArea(0, 600, 375, 67);
}

// After Start on a home whose first start offers live tracking: waits until the question covers
// the middle of the window (changed from `before`, and at rest).
inline bool waitForLiveTrackingQuestion(AppWindow& app, const WindowGrab& before) {
  std::optional<WindowGrab> last;
  return app.waitUntil([&] {
    auto now = app.grab();
    const bool shown = now && last && now->differsIn(before, 60, 370, 120, 40) &&
                       !now->differsIn(*last, 60, 370, 120, 40);
    last = std::move(now);
    return shown;
  });
}

// No to live tracking (the left button), a tap through the countdown; the running page once
// its slider has come to rest.
inline std::optional<WindowGrab> passCountdown(AppWindow& app) {
  app.click(120, 389);
  if (!app.waitForScreen("VXSessionCountdownViewController"))
    return std::nullopt;
  app.click(187, 300);
  if (!app.waitForScreenGone("VXSessionCountdownViewController") || !startControlRests(app))
    return std::nullopt;
  return app.grab();
}

// Start on a home whose first start offers live tracking, No to it, and the countdown left to
// run out (with the app's clock sped up it may be over before a tap could reach it); the
// running page once its slider has come to rest. `idle` is the page before the tap.
inline std::optional<WindowGrab> startSessionLettingTheCountdownRun(AppWindow& app,
                                                                    const WindowGrab& idle) {
  app.click(187, 641);
  if (!waitForLiveTrackingQuestion(app, idle))
    return std::nullopt;
  app.click(120, 389);
  if (!app.waitUntil([&] {
        auto now = app.grab();
        return now && now->differsIn(idle, 200, 625, 160, 30) &&
               app.screens().find("VXSessionCountdownViewController") == std::string::npos;
      }))
    return std::nullopt;
  if (!startControlRests(app))
    return std::nullopt;
  return app.grab();
}

// Slide to Pause, Finish, then Save (the alert's right button); the picture the Save tap was
// made on.
inline std::optional<WindowGrab> pauseFinishAndSave(AppWindow& app, const WindowGrab& running) {
  app.drag(20, 641, 360, 641);
  if (!app.waitUntil([&] {
        auto now = app.grab();
        return now && now->differsIn(running, 200, 625, 160, 30);
      }))
    return std::nullopt;
  if (!startControlRests(app))
    return std::nullopt;
  auto paused = app.grab();
  if (!paused)
    return std::nullopt;
  app.click(281, 641);
  if (!app.waitUntil([&] {
        auto now = app.grab();
        return now && now->differsIn(*paused, 200, 370, 120, 30);
      }))
    return std::nullopt;
  // The question with Save on the right, at rest.
  if (!app.waitForStillArea(40, 300, 295, 120))
    return std::nullopt;
  auto asked = app.grab();
  if (asked)
    app.click(254, 387);
  return asked;
}

// From the Activity page at rest: Start, No to live tracking, a tap through the countdown, Slide
// to Pause, Finish, Save; the after-session screen comes.
inline void recordASession(AppWindow& app) {
  ASSERT_TRUE(startControlRests(app));
  auto idle = app.grab();
  ASSERT_TRUE(idle);
  app.click(187, 641);
  ASSERT_TRUE(waitForLiveTrackingQuestion(app, *idle)) << app.screens();
  auto running = passCountdown(app);
  ASSERT_TRUE(running) << app.screens();
  ASSERT_TRUE(pauseFinishAndSave(app, *running)) << app.screens();
  ASSERT_TRUE(app.waitForScreen("VXAfterSessionViewController")) << app.screens();
}

}  // namespace kv::test
