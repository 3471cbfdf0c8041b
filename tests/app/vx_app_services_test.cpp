/*
 * Builds the app's services, publishes them to the libraries with handDown() and withdraws them
 * with takeBack(), reading the libraries' static accessors after both steps. Those accessors
 * outlive the services object's scope, so a test that hands down has to take back before it ends.
 */
#include "app/core/vx_app_services.h"

#include <gtest/gtest.h>

#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/uikit/controllers/vx_rule_engine_reporting.h"
#include "src/user/login/vx_login_screens.h"
#include "src/voice/screens/vx_music_screen_services.h"

namespace {

// Every service start-up builds reaches the library below that asks for it, and is gone again
// once the run's end took it back.
TEST(AppServicesTest, StartUpHandsEachServiceDownAndTakesItBack) {
  auto services = VXAppServices::make();
  // Fatal checks, because a null tracker or login factory would equal an accessor that was never
  // set and the comparisons below would pass without proof.
  ASSERT_TRUE(services->analyticsTracker);
  ASSERT_TRUE(services->shell);
  ASSERT_TRUE(services->loginScreens);
  ASSERT_TRUE(services->widgetStatistics);
  ASSERT_TRUE(services->storyModals);
  ASSERT_TRUE(services->storyShares);

  services->handDown();
  EXPECT_EQ(VXAnalyticsTracking::tracker(), services->analyticsTracker);
  EXPECT_EQ(VXRuleEngineReporting::current(), VXRuleEngine::defaultEngine());
  EXPECT_EQ(VXLoginScreenFactory::sharedFactory(), services->loginScreens);
  EXPECT_EQ(VXActivityServices::shell(), services->activityShell);
  EXPECT_EQ(VXMusicScreenServices::modalPresenter(), services->musicModals);
  EXPECT_EQ(VXTrainingNavigation::shared(), services->trainingNavigation);

  services->takeBack();
  EXPECT_FALSE(VXAnalyticsTracking::tracker());
  EXPECT_FALSE(VXRuleEngineReporting::current());
  EXPECT_FALSE(VXLoginScreenFactory::sharedFactory());
  EXPECT_FALSE(VXActivityServices::shell());
  EXPECT_FALSE(VXMusicScreenServices::modalPresenter());
  EXPECT_FALSE(VXTrainingNavigation::shared());
  // The default engine is held apart from the reporting hook, so it is reset separately and does
  // not carry over into later tests.
  VXRuleEngine::resetDefaultEngine();
}

}  // namespace
