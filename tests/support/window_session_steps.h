#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/app_window.h"

namespace kv::test {

// The steps of a short recording in the app's window. The live values tick every second while
// the Activity page shows, so the app reports busy instead of rest: each step finds the control
// it acts on by its label once the app has listed it at the same place twice.

// The start control at the bottom of the Activity page, listed and standing still.
inline bool startControlRests(AppWindow& app) {
  return app.waitForRestOrLoop() && app.waitForControl("Start", "button");
}

// After Start on a home whose first start offers live tracking: waits until the question's
// buttons show.
inline bool waitForLiveTrackingQuestion(AppWindow& app) {
  return app.waitForControl("No", "button") && app.waitForControl("Enable", "button");
}
// The same; the picture before Start is no longer needed.
inline bool waitForLiveTrackingQuestion(AppWindow& app, const WindowGrab& /*before*/) {
  return waitForLiveTrackingQuestion(app);
}

// The running page once its slider stands still; its picture.
inline std::optional<WindowGrab> runningPage(AppWindow& app) {
  if (!app.waitForScreenGone("VXSessionCountdownViewController") ||
      !app.waitForControl("Slide to Pause", "button"))
    return std::nullopt;
  return app.grab();
}

// No to live tracking, a tap on the countdown's "Tap to start immediately"; the running page.
inline std::optional<WindowGrab> passCountdown(AppWindow& app) {
  if (!app.clickControl("No", "button") || !app.waitForScreen("VXSessionCountdownViewController") ||
      !app.clickControl("Tap to start immediately", "label"))
    return std::nullopt;
  return runningPage(app);
}

// Start on a home whose first start offers live tracking, No to it, and the countdown left to
// run out (with the app's clock sped up it may be over before a tap could reach it); the
// running page.
inline std::optional<WindowGrab> startSessionLettingTheCountdownRun(AppWindow& app) {
  if (!app.clickControl("Start", "button") || !waitForLiveTrackingQuestion(app) ||
      !app.clickControl("No", "button"))
    return std::nullopt;
  return runningPage(app);
}
// The same; the picture of the idle page is no longer needed.
inline std::optional<WindowGrab> startSessionLettingTheCountdownRun(AppWindow& app,
                                                                    const WindowGrab& /*idle*/) {
  return startSessionLettingTheCountdownRun(app);
}

// Slide to Pause across its button, Finish, then Save in the question about the short session;
// the picture the Save tap was made on.
inline std::optional<WindowGrab> pauseFinishAndSave(AppWindow& app) {
  if (!app.waitForControl("Slide to Pause", "button"))
    return std::nullopt;
  const auto slider = app.control("Slide to Pause", "button");
  app.drag(slider->x + 20, slider->centerY(), slider->x + slider->width - 15, slider->centerY());
  if (!app.clickControl("Finish", "button") || !app.waitForControl("Save", "button"))
    return std::nullopt;
  auto asked = app.grab();
  if (asked && !app.clickControl("Save", "button"))
    return std::nullopt;
  return asked;
}
// The same; the picture of the running page is no longer needed.
inline std::optional<WindowGrab> pauseFinishAndSave(AppWindow& app, const WindowGrab& /*running*/) {
  return pauseFinishAndSave(app);
}

// From the Activity page at rest: Start, No to live tracking, a tap through the countdown, Slide
// to Pause, Finish, Save; the after-session screen comes.
inline void recordASession(AppWindow& app) {
  ASSERT_TRUE(startControlRests(app)) << app.report();
  ASSERT_TRUE(app.clickControl("Start", "button")) << app.report();
  ASSERT_TRUE(waitForLiveTrackingQuestion(app)) << app.report();
  ASSERT_TRUE(passCountdown(app)) << app.report();
  ASSERT_TRUE(pauseFinishAndSave(app)) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXAfterSessionViewController")) << app.report();
  // It slides in while the last words play: its controls take clicks once it stands.
  ASSERT_TRUE(app.waitForRest()) << app.report();
}

}  // namespace kv::test
