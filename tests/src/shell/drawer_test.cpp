/*
 * Drives a real drawer in a test window with synthesized touches, then reads back where the panel
 * and the dark layer stand and which notifications were posted. A test first calls makeDrawer,
 * which shows the drawer closed and empties the recorded names, so counts start at zero. It then
 * either calls the drawer directly or uses press, which leaves the finger down so that the middle
 * of a drag can be checked, and lift, which ends the drag. Reading a final position after an
 * animated change needs settle or a hand-stepped clock first. With the default width, x -270 means
 * closed and x 0 means open.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/shell/vx_drawer.h"
#include "src/uikit/controllers/vx_view_controller.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/idle_probe.h"
#include "tests/support/notification_names.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::TouchSynthesizer;

// Main screen whose permission for the edge swipe is fixed when it is made, so a case can choose
// it through makeDrawer.
class DrawerTestScreen : public VXViewController {
 public:
  explicit DrawerTestScreen(bool enabled) : enabled_(enabled) {}
  bool isDrawerEnabled() const override { return enabled_; }

 private:
  bool enabled_;
};

class DrawerTest : public kv::test::UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    // The observers append to posted for as long as their tokens are held here.
    tokens = kv::test::recordNotificationNames(
        posted, {kNotifyVXDrawerWillOpen, kNotifyVXDrawerWillClose, kNotifyVXDrawerBeginsSliding});
  }
  void TearDown() override {
    // Dropped before the base class tears down, so that notifications posted during the teardown
    // are no longer recorded.
    tokens.clear();
    UikitTest::TearDown();
  }

  // May be called several times in one test: it replaces the drawer, panel and screen of the
  // previous call. The width is set before the panel is handed over, and posted is cleared last so
  // that whatever the set-up itself posts is not counted.
  void makeDrawer(bool drawerEnabled = true, double width = 270) {
    drawer = std::make_shared<VXDrawer>();
    drawer->setDrawerViewWidth(width);
    panel = std::make_shared<platform::ui::ViewController>();
    drawer->setDrawerViewController(panel);
    show(drawer);
    screen = std::make_shared<DrawerTestScreen>(drawerEnabled);
    drawer->setMainViewController(std::make_shared<platform::ui::NavigationController>(screen));
    settle(1);
    posted.clear();
  }
  double panelX() const { return panel->view()->frame().origin.x; }
  double blackX() const { return drawer->blackView()->frame().origin.x; }
  double blackAlpha() const { return drawer->blackView()->alpha(); }
  // A finger that goes down, moves through the points (one step each 1/60 s) and stays down.
  platform::ui::TouchPtr press(std::vector<Point> path) {
    // The path needs at least one point, because front() of an empty vector is undefined. A path
    // of one point is a touch without movement.
    TouchSynthesizer fingers(*window);
    auto touch = fingers.down(path.front());
    for (size_t i = 1; i < path.size(); ++i) {
      // The wait comes before the move, so the distance between two points sets the speed: 10
      // points in 1/60 s are 600 points per second.
      TouchSynthesizer::wait(1.0 / 60);
      fingers.move(touch, path[i]);
    }
    return touch;
  }
  void lift(const platform::ui::TouchPtr& touch) {
    TouchSynthesizer::wait(1.0 / 60);
    // Another synthesizer than the one in press ends the touch; the touch object carries the
    // finger from one to the other. The finger goes up where it last moved to.
    TouchSynthesizer(*window).up(touch);
  }
  int count(const char* name) const {
    return static_cast<int>(std::count(posted.begin(), posted.end(), std::string(name)));
  }

  std::shared_ptr<VXDrawer> drawer;
  std::shared_ptr<platform::ui::ViewController> panel;
  std::shared_ptr<DrawerTestScreen> screen;
  // Names in the order they were posted since the last makeDrawer.
  std::vector<std::string> posted;
  std::vector<platform::ObserverToken> tokens;
};

TEST_F(DrawerTest, TheEdgeSwipeStartsWithinTheStripOverAScreenThatAllowsIt) {
  struct EdgeCase {
    const char* name;
    bool drawerEnabled;
    Point from, to;
    bool moves;
  };
  // The strip includes its limit: a start at x 35 drags the panel, one at 36 does not. The other
  // rows start inside the strip and fail for one reason each: 100 points down for 100 across, the
  // wrong direction, or a main screen that refuses the swipe.
  const EdgeCase cases[] = {
      {"at 35", true, {35, 300}, {135, 300}, true},
      {"at 36", true, {36, 300}, {136, 300}, false},
      {"diagonal", true, {10, 300}, {110, 400}, false},
      {"leftwards", true, {30, 300}, {0, 300}, false},
      {"screen without swipe", false, {10, 300}, {110, 300}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeDrawer(c.drawerEnabled);
    std::vector<Point> path;
    // Eleven points at even distances, both ends included. The first case runs 35, 45, ... 135;
    // the leftward one runs 30, 27, ... 0.
    for (int i = 0; i <= 10; ++i)
      path.push_back(
          {c.from.x + (c.to.x - c.from.x) * i / 10, c.from.y + (c.to.y - c.from.y) * i / 10});
    auto touch = press(path);
    if (c.moves) {
      // The panel follows the finger from where the pan began.
      EXPECT_GT(panelX(), -270);
      // A drag of 100 points cannot bring a panel of 270 fully open, so the position is only
      // bounded here and not compared exactly.
      EXPECT_LE(panelX(), 0);
      EXPECT_EQ(count(kNotifyVXDrawerBeginsSliding), 1);
    } else {
      EXPECT_EQ(panelX(), -270);
      EXPECT_EQ(count(kNotifyVXDrawerBeginsSliding), 0);
    }
    lift(touch);
    settle(2);
    // The accepted swipe last moved right, so its release opens the drawer; a refused one leaves
    // it closed after the release as well.
    EXPECT_EQ(drawer->isOpen(), c.moves);
  }
}

TEST_F(DrawerTest, TheLastMovementOfTheFingerDecidesNotTheDistance) {
  makeDrawer();
  // Most of the way open, then a little back to the left.
  auto touch = press({{5, 300}, {60, 300}, {150, 300}, {240, 300}, {230, 300}});
  // The step from 240 back to 230 is enough to turn the direction, although the finger is still
  // 225 points right of its start.
  EXPECT_EQ(drawer->direction(), VXDrawer::kDirectionLeft);
  lift(touch);
  // Checked before settling: isOpen changes with the release, while the panel is still on its way.
  EXPECT_FALSE(drawer->isOpen());
  settle(2);
  EXPECT_EQ(panelX(), -270);
  EXPECT_EQ(blackAlpha(), 0);

  // A short drag that last moved right opens it.
  touch = press({{5, 300}, {20, 300}, {30, 300}, {45, 300}});
  lift(touch);
  // Just 40 of 270 points were covered, far less than half, and the drawer still opens.
  EXPECT_TRUE(drawer->isOpen());
  settle(2);
  EXPECT_EQ(panelX(), 0);
  EXPECT_NEAR(blackAlpha(), 0.4, 1e-6);
}

TEST_F(DrawerTest, ASlowReleaseAnimatesAtThreeHundredPointsPerSecond) {
  makeDrawer();
  // Opened without animation, so the panel is at 0 at once and the drag below starts from there.
  drawer->setOpen(true, false);
  // Open panel dragged left to -135, then released after barely moving (10 points per second).
  auto touch = press({{250, 300}, {230, 300}, {180, 300}, {115, 300}});
  TouchSynthesizer fingers(*window);
  // The long wait before a move of one point makes the last speed 1 / 0.1 = 10 points per second.
  // Without it the last step would be the fast one from 180 to 115.
  TouchSynthesizer::wait(0.1);
  fingers.move(touch, Point{114, 300});
  // The finger went from 250 to 114, which is 136 points to the left of open.
  EXPECT_NEAR(panelX(), -136, 0.5);
  lift(touch);
  EXPECT_FALSE(drawer->isOpen());
  // 134 points left at 300 points per second: about 0.45 s.
  auto& engine = platform::ui::AnimationEngine::shared();
  // The clock is moved by hand to bracket the end: 134 / 300 is about 0.447 s, so at 0.40 s the
  // animation must still run and at 0.50 s it must be over.
  clock.advance(0.40);
  engine.step();
  EXPECT_TRUE(engine.hasRunningAnimations());
  clock.advance(0.1);
  engine.step();
  EXPECT_FALSE(engine.hasRunningAnimations());
  EXPECT_EQ(panelX(), -270);
}

TEST_F(DrawerTest, TheDarkLayerFollowsThePanelWithinItsBounds) {
  makeDrawer();
  struct PlaceCase {
    double x;
    double panel, black, alpha;
  };
  // The layer starts at the panel's right edge, so its x is the panel's x plus 270. Its alpha is
  // 0.4 times the open share: at -135 that is 0.4 * 135 / 270 = 0.2.
  const PlaceCase cases[] = {
      {-135, -135, 135, 0.2},
      {0, 0, 270, 0.4},
      {-270, -270, 0, 0},
      // A drag never takes the panel past either end.
      {-400, -270, 0, 0},
      {40, 0, 270, 0.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    drawer->setDrawerViewToX(c.x);
    EXPECT_EQ(panelX(), c.panel);
    EXPECT_EQ(blackX(), c.black);
    EXPECT_NEAR(blackAlpha(), c.alpha, 1e-6);
  }

  // Dragging the open panel far to the left stops it at closed, the layer not below 0.
  drawer->setOpen(true, false);
  // The finger travels 450 points, 180 more than the panel has room for.
  auto touch = press({{250, 300}, {200, 300}, {100, 300}, {0, 300}, {-200, 300}});
  EXPECT_EQ(panelX(), -270);
  EXPECT_GE(blackAlpha(), 0);
  lift(touch);
  settle(2);
  // Dragging to the right beyond open keeps it at 0.
  touch = press({{5, 300}, {100, 300}, {300, 300}, {370, 300}});
  // The finger went 365 points to the right, past the 270 that open the panel.
  EXPECT_EQ(panelX(), 0);
  lift(touch);
}

// With a width of 0, open and closed are the same place, and the open share would be 0 / 0. That
// NaN must not reach the layer's alpha, neither through a position nor through setOpen.
TEST_F(DrawerTest, APanelOfNoWidthNeverDarkensTheScreen) {
  makeDrawer(true, 0);
  drawer->setDrawerViewToX(-10);
  // The range from -width to 0 has shrunk to the single point 0, so -10 is clamped to it.
  EXPECT_EQ(panelX(), 0);
  EXPECT_EQ(blackAlpha(), 0);
  drawer->setOpen(true, false);
  EXPECT_FALSE(std::isnan(blackAlpha()));
  EXPECT_EQ(blackAlpha(), 0);
}

TEST_F(DrawerTest, OpenAndCloseRequestsPostTheirNotifications) {
  makeDrawer();
  drawer->setOpen(true, true);
  settle(1);
  // The drawer is already open, yet the request posts again, which makes two.
  drawer->setOpen(true, true);
  EXPECT_EQ(count(kNotifyVXDrawerWillOpen), 2);
  settle(1);
  int completions = 0;
  drawer->setOpen(false, false, [&](bool finished) {
    EXPECT_TRUE(finished);
    ++completions;
  });
  // Without animation the completion has run before setOpen returns, so no settling is needed.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(panelX(), -270);
  drawer->setOpen(false, true);
  // Between them the two close requests post once, unlike the repeated open request above.
  EXPECT_EQ(count(kNotifyVXDrawerWillClose), 1);
  settle(1);
  // The completion belonged to the first close and is not called again by the second.
  EXPECT_EQ(completions, 1);
}

TEST_F(DrawerTest, ATapOnTheDarkAreaClosesAlsoWhereTheSwipeMayNot) {
  makeDrawer(false);
  // Dragging is now refused twice over, by the screen and by the drawer's own setting. setOpen
  // does not depend on either.
  drawer->setSlidingEnabled(false);
  drawer->setOpen(true, false);
  // The open panel cannot be dragged closed over this screen.
  auto touch = press({{250, 300}, {200, 300}, {100, 300}});
  // The drag began at x 250, on the panel itself, so this is not about the edge strip.
  EXPECT_EQ(panelX(), 0);
  lift(touch);
  settle(1);
  EXPECT_TRUE(drawer->isOpen());
  // A tap on the panel itself keeps it open; one on the dark area closes it.
  TouchSynthesizer(*window).tap({100, 300});
  settle(1);
  EXPECT_TRUE(drawer->isOpen());
  // The panel ends at x 270, so 320 lies on the dark area and 100 above was on the panel.
  TouchSynthesizer(*window).tap({320, 300});
  settle(1);
  EXPECT_FALSE(drawer->isOpen());
  EXPECT_EQ(panelX(), -270);
  // With sliding off the menu button still opens it.
  drawer->setOpen(true, true);
  settle(1);
  EXPECT_EQ(panelX(), 0);
}

TEST_F(DrawerTest, SlidingOffDisablesTheEdgeSwipe) {
  makeDrawer();
  drawer->setSlidingEnabled(false);
  auto touch = press({{10, 300}, {40, 300}, {90, 300}, {140, 300}});
  EXPECT_EQ(panelX(), -270);
  lift(touch);
  settle(1);
  EXPECT_FALSE(drawer->isOpen());
  drawer->setSlidingEnabled(true);
  // The same path as before, so the setting is the sole difference. It applies to the next touch
  // without building the drawer anew.
  touch = press({{10, 300}, {40, 300}, {90, 300}, {140, 300}});
  EXPECT_GT(panelX(), -270);
  lift(touch);
}

TEST_F(DrawerTest, TheDragCancelsWhatAScrollViewUnderItRecognised) {
  makeDrawer();
  auto scroll = std::make_shared<platform::ui::ScrollView>(screen->view()->bounds());
  // Much wider than the screen, so the content has room to scroll sideways and an offset of 0
  // means something.
  scroll->setContentSize({2000, 600});
  screen->view()->addSubview(scroll);
  settle(1);
  auto touch = press({{10, 300}, {40, 300}, {90, 300}, {140, 300}});
  EXPECT_GT(panelX(), -270);
  // The content does not scroll along with the drawer.
  EXPECT_EQ(scroll->contentOffset().x, 0);
  lift(touch);
  settle(2);
  // Read again after the release, when a scroll view might still have glided on.
  EXPECT_EQ(scroll->contentOffset().x, 0);
}

TEST_F(DrawerTest, ANewMainScreenReplacesTheOldOneAndTheWindowSettles) {
  makeDrawer();
  // Held here so that the old controller outlives its removal and can be examined.
  auto first = drawer->mainViewController();
  auto second = std::make_shared<platform::ui::NavigationController>(
      std::make_shared<DrawerTestScreen>(true));
  drawer->setMainViewController(second);
  EXPECT_EQ(first->parentViewController(), nullptr);
  EXPECT_FALSE(first->view()->superview());
  EXPECT_EQ(second->parentViewController(), drawer.get());
  EXPECT_EQ(second->view()->superview(), drawer->mainViewContainer().get());
  // The panel stays above the dark layer, which stays above the main screen.
  const auto& subviews = drawer->view()->subviews();
  // Must hold before the indexing below. Index 0 is the rearmost view.
  ASSERT_EQ(subviews.size(), 3u);
  EXPECT_EQ(subviews[0], drawer->mainViewContainer());
  EXPECT_EQ(subviews[1], drawer->blackView());
  EXPECT_EQ(subviews[2], panel->view());
  kv::test::expectSettles(clock, *window, 4);
}

}  // namespace
