#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/app_window.h"
#include "tests/support/window_session_steps.h"

namespace kv::test {

// Start on the session setup with a workout chosen: the Activity page shows the workout's live
// page; No to live tracking, a tap through the countdown. The running session follows its
// workout: the workout's page is the one shown, not the map. `running` is the running page.
inline void startTheChosenWorkout(AppWindow& app, std::optional<WindowGrab>& running) {
  auto setup = app.grab();
  ASSERT_TRUE(setup);
  app.click(187, 641);
  ASSERT_TRUE(app.waitForScreen("VXWorkoutVisualizationViewController")) << app.screens();
  ASSERT_TRUE(waitForLiveTrackingQuestion(app, *setup)) << app.screens();
  running = passCountdown(app);
  ASSERT_TRUE(running) << app.screens();
  EXPECT_NE(app.screens().find("VXWorkoutVisualizationViewController"), std::string::npos)
      << app.screens();
  EXPECT_EQ(app.screens().find("VXMapViewController"), std::string::npos) << app.screens();
}

}  // namespace kv::test
