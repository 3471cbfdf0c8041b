/*
 * Drives a parallax view by setting the content offset of its foreground scroll view and checks
 * how the background container stretches, fills the view and returns to rest. The fixture builds
 * the views and a recording delegate, and lays them out before a test moves anything. Enlarging
 * and closing change the state flag first and finish in an animation, so tests read the flag at
 * once and call settle() before checking final frames and the closing delegate calls. The last
 * test covers the variant that makes its own scroll view around plain content.
 */
#include "src/uikit/parallax/vx_parallax_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::ScrollView;
using platform::ui::View;

// Logs the delegate calls in the order they arrive, so a test can compare the whole sequence and
// notice missing or repeated ones.
class ParallaxViewRecorder : public VXParallaxViewDelegate {
 public:
  bool parallaxViewWillEnlargeBackgroundView(VXParallaxView&) override {
    // The call is logged before the answer is given, so a refused request still shows up in the
    // list.
    calls.push_back("will enlarge");
    return allowEnlarge;
  }
  void parallaxViewDidEnlargeBackgroundView(VXParallaxView&) override {
    calls.push_back("did enlarge");
  }
  bool parallaxViewWillCloseBackgroundView(VXParallaxView&) override {
    calls.push_back("will close");
    return allowClose;
  }
  void parallaxViewDidCloseBackgroundView(VXParallaxView&) override {
    calls.push_back("did close");
  }
  bool allowEnlarge = true;
  bool allowClose = true;
  std::vector<std::string> calls;
};

class ParallaxViewTest : public kv::test::UikitTest {
 protected:
  // Builds a fresh set of views and replaces the previous one, so loops can call it per case.
  // Settings made on the old parallax view are lost and must be applied after this call.
  void make(double backgroundHeight = 200) {
    foreground = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
    foreground->setContentSize({320, 1500});
    background = std::make_shared<View>(Rect(0, 0, 320, backgroundHeight));
    parallax = VXParallaxView::initWithFrame(Rect(0, 0, 320, 480), foreground, background);
    recorder = std::make_shared<ParallaxViewRecorder>();
    parallax->setDelegate(recorder);
    // Frames are only settled after a layout pass; pulls and frame checks depend on it.
    parallax->layoutIfNeeded();
  }
  // Pulling down past the top means a negative offset: 50 sets y to -50, and -80 scrolls 80 points
  // into the content.
  void pull(double distance) { foreground->setContentOffset(Point{0, -distance}); }
  // Pulls past the enlarge amount and moves back.
  void pullPastAndBack() {
    // 120 exceeds the enlarge amount of 110, and going back to 60 is a return of 60 points, more
    // than the 50 needed to set off the enlarging.
    pull(120);
    pull(60);
  }
  Rect container() const { return parallax->backgroundContainerView()->frame(); }

  std::shared_ptr<ScrollView> foreground;
  std::shared_ptr<View> background;
  std::shared_ptr<VXParallaxView> parallax;
  std::shared_ptr<ParallaxViewRecorder> recorder;
};

TEST_F(ParallaxViewTest, SetUpDefaultsAndOrder) {
  // A background of 150 is shorter than the default height of 200, which makes the centring
  // visible: (200 - 150) / 2 = 25 from the top.
  make(150);
  EXPECT_EQ(parallax->defaultBackgroundViewHeight(), 200);
  EXPECT_EQ(parallax->amountToScrollToFullScreenBackgroundView(), 110);
  EXPECT_FALSE(parallax->pullToExpandBackgroundViewEnabled());
  EXPECT_FALSE(parallax->tapToExpandBackgroundViewEnabled());
  EXPECT_FALSE(parallax->backgroundViewEnlarged());
  EXPECT_FALSE(parallax->disableBackgroundViewZooming());
  EXPECT_TRUE(parallax->clipsToBounds());
  EXPECT_EQ(container(), Rect(0, 0, 320, 200));
  EXPECT_TRUE(parallax->backgroundContainerView()->clipsToBounds());
  EXPECT_EQ(parallax->initialBackgroundFrame(), Rect(0, 0, 320, 150));
  EXPECT_EQ(background->frame(), Rect(0, 25, 320, 150)) << "centred in the container";
  EXPECT_EQ(foreground->frame(), parallax->bounds()) << "pinned to all edges";
  ASSERT_EQ(parallax->subviews().size(), 2u);
  // The last subview is drawn on top, so at first the foreground covers the background container;
  // the calls below swap that order and restore it.
  EXPECT_EQ(parallax->subviews().back(), foreground);
  parallax->backgroundViewInFrontOfForegroundView(true);
  EXPECT_EQ(parallax->subviews().back(), parallax->backgroundContainerView());
  parallax->backgroundViewInFrontOfForegroundView(false);
  EXPECT_EQ(parallax->subviews().front(), parallax->backgroundContainerView());
}

// Where container and background go for a pull (negative: into the content).
TEST_F(ParallaxViewTest, PullsStretchTheBackground) {
  struct Case {
    const char* name;
    double backgroundHeight;
    bool noZooming;
    double pull;
    Rect container;
    Rect background;
  };
  // The container grows from 200 by the whole points of the pull, and the background grows only
  // once the container is taller. At 250 a background of 300 stays centred at (250 - 300) / 2 =
  // -25. Without zooming, 200 + 100 is cut to the background's 240.
  const Case cases[] = {
      {"a pull of 50", 200, false, 50, Rect(0, 0, 320, 250), Rect(0, 0, 320, 250)},
      {"a fractional pull grows by whole points", 200, false, 10.6, Rect(0, 0, 320, 210),
       Rect(0, 0, 320, 210)},
      {"a short background keeps its size until the pull passes it", 300, false, 50,
       Rect(0, 0, 320, 250), Rect(0, -25, 320, 300)},
      {"into the content the container scrolls away unchanged", 200, false, -80,
       Rect(0, -80, 320, 200), Rect(0, 0, 320, 200)},
      {"without zooming the pull stops at the background's height", 240, true, 100,
       Rect(0, 0, 320, 240), Rect(0, 0, 320, 240)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.backgroundHeight);
    parallax->setDisableBackgroundViewZooming(c.noZooming);
    pull(c.pull);
    EXPECT_EQ(container(), c.container);
    EXPECT_EQ(background->frame(), c.background);
  }
}

TEST_F(ParallaxViewTest, PullingPastTheAmountEnlargesOnce) {
  struct Case {
    const char* name;
    bool enabled;
    double furthest;
    double back;
    bool enlarges;
  };
  // Two conditions must both hold: the pull goes beyond 110, and the finger then gives back at
  // least 50. From 120 to 60 gives back 60 and enlarges; from 120 to 80 gives back only 40; 100
  // never gets past the amount.
  const Case cases[] = {
      {"past the amount and back", true, 120, 60, true},
      {"past the amount, back less than 50", true, 120, 80, false},
      {"short of the amount", true, 100, 40, false},
      {"pull-to-expand off", false, 120, 60, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make();
    parallax->setPullToExpandBackgroundViewEnabled(c.enabled);
    pull(c.furthest);
    pull(c.back);
    EXPECT_EQ(parallax->backgroundViewEnlarged(), c.enlarges) << "marked before the animation";
    settle();
    if (!c.enlarges) {
      // When the conditions are not met the delegate is not even asked.
      EXPECT_TRUE(recorder->calls.empty());
      continue;
    }
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will enlarge", "did enlarge"}));
    // The remembered offset is cleared, so the pull that led to the enlarging does not count
    // towards a later one.
    EXPECT_EQ(parallax->previousScrollViewYOffset(), 0.f);
    EXPECT_EQ(container(), parallax->bounds());
    EXPECT_EQ(background->frame(), parallax->bounds());
    // Enlarging also brings the container to the front; behind the scroll view the full-size
    // background would be covered.
    EXPECT_EQ(parallax->subviews().back(), parallax->backgroundContainerView());
    // Enlarged: further pulls do not move it and it does not enlarge again.
    pullPastAndBack();
    settle();
    EXPECT_EQ(container(), parallax->bounds());
    EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "did enlarge"), 1);
  }
}

TEST_F(ParallaxViewTest, TheDelegateCanStopEnlargingAndClosing) {
  make();
  parallax->setPullToExpandBackgroundViewEnabled(true);
  recorder->allowEnlarge = false;
  pullPastAndBack();
  settle();
  // A refusal leaves the flag off and sends no "did enlarge", and it does not block a later
  // attempt, as the next steps show.
  EXPECT_FALSE(parallax->backgroundViewEnlarged());
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"will enlarge"});

  recorder->allowEnlarge = true;
  recorder->allowClose = false;
  recorder->calls.clear();
  // Enlarging by a direct call asks the delegate just as a pull does, and needs no pull to have
  // happened.
  parallax->expandBackgroundView();
  settle();
  parallax->closeExpandedBackgroundView();
  settle();
  EXPECT_TRUE(parallax->backgroundViewEnlarged());
  EXPECT_EQ(container(), parallax->bounds());
  // The list ends with "will close": a refused close keeps the view enlarged and sends no "did
  // close".
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"will enlarge", "did enlarge", "will close"}));
}

TEST_F(ParallaxViewTest, ClosingReturnsToRest) {
  make(150);
  // The delegate is asked about closing even when nothing is enlarged, but the request ends there,
  // with no "did close".
  parallax->closeExpandedBackgroundView();
  settle();
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"will close"}) << "not enlarged: nothing";
  recorder->calls.clear();
  parallax->expandBackgroundView();
  settle();
  parallax->closeExpandedBackgroundView();
  // The flag is cleared as soon as closing starts, while "did close" waits for the animation, so
  // the two disagree for a while.
  EXPECT_FALSE(parallax->backgroundViewEnlarged()) << "cleared before the animation";
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"will enlarge", "did enlarge", "will close"}));
  settle();
  EXPECT_EQ(recorder->calls.back(), "did close");
  EXPECT_EQ(container(), Rect(0, 0, 320, 200));
  EXPECT_EQ(background->frame(), Rect(0, 25, 320, 150));
  // At rest again, pulls stretch it as before.
  pull(50);
  EXPECT_EQ(container(), Rect(0, 0, 320, 250));
}

TEST_F(ParallaxViewTest, TapToExpand) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled ? "on" : "off");
    make();
    auto root = std::make_shared<platform::ui::ViewController>();
    // Touches go through the window, so the parallax view must be in a shown view tree before it
    // can be tapped.
    show(root);
    root->view()->addSubview(parallax);
    // With the scroll view in front, the tap would land there and not on the background container.
    parallax->backgroundViewInFrontOfForegroundView(true);
    parallax->setTapToExpandBackgroundViewEnabled(enabled);
    EXPECT_EQ(parallax->tapToExpandBackgroundViewEnabled(), enabled);
    auto c = parallax->backgroundContainerView();
    // A null target gives the point in window coordinates, the form the touch synthesizer takes.
    Point p = c->convertPointToView(Point{c->bounds().midX(), c->bounds().midY()}, nullptr);
    platform::ui::TouchSynthesizer(*window).tap(p);
    settle();
    EXPECT_EQ(parallax->backgroundViewEnlarged(), enabled);
    // Two calls are the "will" and "did" pair; with tapping off there are none, since the delegate
    // is not asked.
    EXPECT_EQ(recorder->calls.size(), enabled ? 2u : 0u);
  }
}

TEST_F(ParallaxViewTest, TheScrollViewVariantPlacesItsForegroundBelowTheBackground) {
  auto content = std::make_shared<View>(Rect(0, 0, 320, 600));
  auto header = std::make_shared<View>(Rect(0, 0, 320, 200));
  auto view = VXParallaxScrollView::initWithFrame(Rect(0, 0, 320, 480), content, header);
  view->layoutIfNeeded();
  auto scroll = view->foregroundScrollView();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(view->foregroundView(), scroll);
  EXPECT_EQ(scroll->frame(), view->bounds());
  // The parallax view is the delegate of the scroll view it made. The cast compares both pointers
  // as the same base type, whose address can differ from that of the whole object.
  EXPECT_EQ(scroll->delegate().get(), static_cast<platform::ui::ScrollViewDelegate*>(view.get()));
  EXPECT_EQ(view->backgroundPlaceholderView()->frame(), Rect(0, 0, 320, 200));
  // The placeholder only reserves room for the background at the top of the scrolled content and
  // takes no touches.
  EXPECT_FALSE(view->backgroundPlaceholderView()->isUserInteractionEnabled());
  EXPECT_EQ(content->superview(), view->foregroundViewContainer().get());
  EXPECT_EQ(view->foregroundViewContainer()->superview(), scroll.get());
  EXPECT_EQ(view->foregroundViewContainer()->frame(), Rect(0, 200, 320, 600));
  // The content height is the placeholder plus the content, 200 + 600 = 800; with the height set
  // to 150 below it becomes 750.
  EXPECT_EQ(scroll->contentSize(), (platform::graphics::Size{320, 800}));

  // The new height takes effect at once: the content moves up and the scrollable size shrinks
  // without a layout call in between.
  view->setDefaultBackgroundViewHeight(150);
  EXPECT_EQ(view->defaultBackgroundViewHeight(), 150);
  EXPECT_EQ(view->foregroundViewContainer()->frame(), Rect(0, 150, 320, 600));
  EXPECT_EQ(scroll->contentSize(), (platform::graphics::Size{320, 750}));
  EXPECT_EQ(scroll->frame(), view->bounds()) << "the scroll view stays put";

  // Its own scroll view drives the stretch.
  scroll->setContentOffset(Point{0, -40});
  // The stretch starts from the new default height: 150 + 40 = 190.
  EXPECT_EQ(view->backgroundContainerView()->frame().height(), 190);
}

}  // namespace
