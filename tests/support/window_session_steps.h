#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/app_window.h"

namespace kv::test {

// The steps of a short recording in the app's window, once Start has been tapped on the
// Activity page of a home whose first start offers live tracking.

// No to live tracking (the left button), a tap through the countdown; the running page once
// it has come to rest.
inline std::optional<WindowGrab> passCountdown(AppWindow& app) {
  app.click(120, 389);
  if (!app.waitForScreen("VXSessionCountdownViewController"))
    return std::nullopt;
  app.click(187, 300);
  if (!app.waitForScreenGone("VXSessionCountdownViewController"))
    return std::nullopt;
  return app.waitForStillWindow();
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
  auto paused = app.waitForStillWindow();
  if (!paused)
    return std::nullopt;
  app.click(281, 641);
  if (!app.waitUntil([&] {
        auto now = app.grab();
        return now && now->differsIn(*paused, 200, 370, 120, 30);
      }))
    return std::nullopt;
  auto asked = app.waitForStillWindow();
  if (asked)
    app.click(254, 387);
  return asked;
}

}  // namespace kv::test
