#include <gtest/gtest.h>

#include "src/shell/vx_shell_pages.h"
#include "src/shell/vx_tour_page_view_controller.h"
#include "src/user/login/vx_login_controller.h"
#include "tests/src/shell/shell_pages_fixture.h"
#include "tests/support/fake_login_screens.h"

namespace kv::test {
namespace {

// The login screens' stand-ins, with the tour in the shell's real container, as the app's login
// screens build it.
class RealContainerLoginScreens : public FakeLoginScreenFactory {
 public:
  std::shared_ptr<VXLoginTourContainer> makeTourContainer(const VXLoginTourParameters& p) override {
    return std::make_shared<VXParallaxScrollViewController>(
        p.pages, p.backgroundImages, p.backgroundImageYOffsets, p.maximumBounceWidth,
        p.parallaxMotionInsets);
  }
};

class ContainerLoginTest : public ShellPagesTest {
 protected:
  void SetUp() override {
    ShellPagesTest::SetUp();
    VXLoginScreenFactory::setSharedFactory(screens);
  }
  void TearDown() override {
    controller.reset();
    VXLoginScreenFactory::setSharedFactory(nullptr);
    ShellPagesTest::TearDown();
  }

  std::shared_ptr<RealContainerLoginScreens> screens =
      std::make_shared<RealContainerLoginScreens>();
  std::shared_ptr<RecordingLoginStrategy> strategy = std::make_shared<RecordingLoginStrategy>();
  std::shared_ptr<VXLoginController> controller;
};

// First start: the tour and the login page in the real container, the login page held back
// while the app's data are converted.
TEST_F(ContainerLoginTest, TheLoginBuildsTheTourInTheContainerAndHoldsTheLoginPageBack) {
  auto tour = VXMakeTourPages(0, {});
  ASSERT_EQ(tour.pages.size(), 4u);
  controller = VXLoginController::create();
  controller->setStrategy(strategy);
  auto nav = controller->loginViewWithTourPages(tour.pages, tour.backgroundImages,
                                                tour.backgroundImageOffsets, 0, (375 - 320) * -0.5);
  ASSERT_TRUE(nav);
  EXPECT_TRUE(screens->tours.empty());  // not the login screens' stand-in
  auto container =
      std::dynamic_pointer_cast<VXParallaxScrollViewController>(nav->viewControllers().front());
  ASSERT_TRUE(container);
  EXPECT_EQ(container->numberOfPages(), 5u);
  EXPECT_EQ(container->pageViewControllers().back(), screens->mainScreen()->controller);
  EXPECT_TRUE(container->statusBarHidden());
  EXPECT_EQ(container->pageControlAlpha(), 0.6f);
  EXPECT_EQ(container->maximumBounceWidth(), 120);
  EXPECT_EQ(container->parallaxMotionInsets(), (platform::graphics::EdgeInsets{10, 10, 10, 10}));
  showOnScreen(nav);

  // The data are still being converted: the last tour page says so, once.
  container->scrollToPageIndex(3, false);
  controller->scrollToLoginPageAnimated(false);
  controller->scrollToLoginPageAnimated(false);
  settle(2);
  auto lastTourPage = std::dynamic_pointer_cast<VXTourPageViewController>(tour.pages[3]);
  EXPECT_TRUE(lastTourPage->migrationIndicatorVisible());
  EXPECT_EQ(container->currentPage(), tour.pages[3]);
  EXPECT_EQ(strategy->toursFinished, 0);

  controller->setNetworkEngine(nullptr);
  controller->scrollToLoginPageAnimated(true);
  settle(2);
  EXPECT_EQ(container->currentPage(), screens->mainScreen()->controller);
  EXPECT_EQ(strategy->toursFinished, 1);
  EXPECT_TRUE(container->pageScrollView()->motionEffects().empty());
  EXPECT_EQ(container->pageControl()->motionEffects().size(), 1u);
}

}  // namespace
}  // namespace kv::test
