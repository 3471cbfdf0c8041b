// The story rows and the story's progress slider, shown in a window, let the run
// loop go idle and stay idle.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/stories/screens/vx_story_run_list_view_controller.h"
#include "src/stories/screens/vx_story_run_session_view_controller.h"
#include "tests/src/stories/story_screen_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

class StoryViewsIdleTest : public StoryScreenTest {
 protected:
  void expectIdle() { expectSettles(clock, *window, 4); }
};

TEST_F(StoryViewsIdleTest, TheStoryRowsGoIdle) {
  placeAudio(module->storyRunForKey("story_run_fantasy_1"));
  auto storyboard = platform::ui::Storyboard::storyboardWithName("VXStoryRunStoryboard");
  ASSERT_TRUE(storyboard);
  auto list = std::dynamic_pointer_cast<VXStoryRunListViewController>(
      storyboard->instantiateInitialViewController());
  ASSERT_TRUE(list);
  show(std::make_shared<platform::ui::NavigationController>(list));
  settle(1);
  expectIdle();
}

TEST_F(StoryViewsIdleTest, TheProgressSliderGoesIdle) {
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  auto slider =
      std::make_shared<VXStoryRunProgressSlider>(platform::graphics::Rect(20, 300, 335, 30));
  slider->setValue(0.4);
  root->view()->addSubview(slider);
  expectIdle();
}

}  // namespace
}  // namespace kv::test
