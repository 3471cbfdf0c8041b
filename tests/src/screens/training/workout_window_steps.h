#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/app_window.h"
#include "tests/support/window_session_steps.h"

namespace kv::test {

// Start on the session setup with a workout chosen: the Activity page shows the workout's live
// page; No to live tracking, a tap through the countdown. The running session follows its
// workout: the workout's page is the one shown, not the map.
inline void startTheChosenWorkout(AppWindow& app) {
  ASSERT_TRUE(app.clickControl("Start", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXWorkoutVisualizationViewController")) << app.report();
  ASSERT_TRUE(waitForLiveTrackingQuestion(app)) << app.report();
  ASSERT_TRUE(passCountdown(app)) << app.report();
  EXPECT_NE(app.screens().find("VXWorkoutVisualizationViewController"), std::string::npos)
      << app.screens();
  EXPECT_EQ(app.screens().find("VXMapViewController"), std::string::npos) << app.screens();
}

}  // namespace kv::test
