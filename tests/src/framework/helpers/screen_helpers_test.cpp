/*
 * Exercises the lookup of the root window and topmost controller, and the helpers that present a
 * screen once its presenter is free. The fixture shows a real window under a virtual clock, so
 * half-second retries run without waiting. Work queued on the main run loop takes effect when a
 * test calls settle, which is why nearly every step is followed by it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/ui/present_as_soon_as_possible.h"

namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;
using platform::ui::Window;

class ScreenHelpersTest : public testing::Test {
 protected:
  void SetUp() override {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    settle();
  }
  // The delegate window is cleared first because it is shared by the whole process. The loop then
  // dismisses one presentation per round and gives up if the same controller is still there, so a
  // dismissal that has no effect cannot hang the test run.
  void TearDown() override {
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    while (auto presented = root->presentedViewController()) {
      root->dismissViewControllerAnimated(false);
      settle();
      if (root->presentedViewController() == presented)
        break;
    }
    window->setHidden(true);
    settle();
  }
  // Runs the loop before moving the clock, so that work already queued can set its timers from the
  // current time, and again afterwards to fire those now due. With 0 seconds it just drains the
  // queue.
  void settle(double seconds = 0) {
    platform::RunLoop::main().runUntilIdle();
    if (seconds > 0)
      clock.advance(seconds);
    platform::RunLoop::main().runUntilIdle();
  }

  // Declared first, so it is in place before the window and root exist and outlives them.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
};

TEST_F(ScreenHelpersTest, RootWindowIsTheDelegatesWindowElseTheKeyWindow) {
  EXPECT_EQ(VXHelper::appRootWindow(), window);
  auto delegateWindow = std::make_shared<Window>();
  platform::ui::Application::shared().setDelegateWindow(delegateWindow);
  EXPECT_EQ(VXHelper::appRootWindow(), delegateWindow);
  // A delegate window without a root gives null; the lookup does not fall back to the key window,
  // which does have one.
  EXPECT_EQ(VXHelper::topMostViewController(), nullptr) << "its window has no root";
}

TEST_F(ScreenHelpersTest, TopMostControllerFollowsThePresentedChain) {
  EXPECT_EQ(VXHelper::topMostViewController(), root);
  auto first = std::make_shared<ViewController>();
  auto pushed = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  root->presentViewController(nav, false);
  settle();
  // Pushing changes the navigation controller's own stack and presents nothing, so the chain from
  // the root still ends at the navigation controller.
  nav->pushViewController(pushed, false);
  settle();
  EXPECT_EQ(VXHelper::topMostViewController(), nav) << "the presenter, not its children";
  nav->presentViewController(first, false);
  settle();
  EXPECT_EQ(VXHelper::topMostViewController(), first);
  first->dismissViewControllerAnimated(false);
  settle();
  EXPECT_EQ(VXHelper::topMostViewController(), nav);
}

TEST_F(ScreenHelpersTest, PresentsAtOnceWhenThePresenterIsFree) {
  auto screen = std::make_shared<ViewController>();
  presentViewControllerAsSoonAsPossible(root, screen);
  // Checked without settling: a free presenter presents within the call itself.
  EXPECT_EQ(root->presentedViewController(), screen);
}

TEST_F(ScreenHelpersTest, RetriesEveryHalfSecondUntilThePresenterIsFree) {
  auto blocking = std::make_shared<ViewController>();
  root->presentViewController(blocking, false);
  settle();
  auto screen = std::make_shared<ViewController>();
  presentModalViewControllerAnimatedAsSoonAsPossible(root, screen);
  // Virtual time goes from 0 to 0.49, just short of the first retry, then to 1.49, past the marks
  // at 0.5 and 1.0, and finally to 1.99, past the one at 1.5. The presenter becomes free at 1.49,
  // so the screen appears in that last step.
  settle(0.49);
  EXPECT_EQ(root->presentedViewController(), blocking);
  settle(1.0);  // two more tries, still busy
  EXPECT_EQ(root->presentedViewController(), blocking);
  blocking->dismissViewControllerAnimated(false);
  settle();
  EXPECT_EQ(root->presentedViewController(), nullptr) << "not before the next try";
  settle(0.5);
  EXPECT_EQ(root->presentedViewController(), screen);
  settle(2.0);
  EXPECT_EQ(root->presentedViewController(), screen) << "presented once";
}

TEST_F(ScreenHelpersTest, WaitsWhileTheApplicationIgnoresTouches) {
  auto application = platform::Application::sharedApplication();
  // The presenter is free throughout, so this alone holds the screen back. The state is shared, so
  // the call needs its matching end.
  application->beginIgnoringInteractionEvents();
  auto screen = std::make_shared<ViewController>();
  presentViewControllerAsSoonAsPossible(root, screen);
  settle(0.5);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  application->endIgnoringInteractionEvents();
  settle(0.5);
  EXPECT_EQ(root->presentedViewController(), screen);
}

TEST_F(ScreenHelpersTest, StopsTryingWhenThePresenterIsGone) {
  auto presenter = std::make_shared<ViewController>();
  auto other = std::make_shared<ViewController>();
  presenter->presentViewController(other, false);
  auto screen = std::make_shared<ViewController>();
  std::weak_ptr<ViewController> weakScreen = screen;
  // The move hands over the test's last strong reference, leaving the pending request as the
  // screen's owner. Once the presenter is released below, the next try has to drop the screen,
  // which the expired weak pointer proves.
  presentViewControllerAsSoonAsPossible(presenter, std::move(screen));
  presenter.reset();
  other.reset();
  settle(1.0);
  EXPECT_TRUE(weakScreen.expired());
}

}  // namespace
