/*
 * Checks where a hint bubble is placed, how it is drawn and how it reports being dismissed. The
 * fixture shows an empty view controller first, so a window is there when the tests build bubbles
 * from a rectangle. Placement is read from the frames right after creation, without showing the
 * bubble. The dismissal test goes further: it shows the bubble, sends a synthesized tap, lets the
 * animations run and then reads what the recording delegate was told.
 */
#include <gtest/gtest.h>

#include "platform/ui/window.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/reference_picture.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;

struct BubbleDelegate : VXHintBubbleDelegate {
  std::vector<bool> dismissals;
  // Starts true so that a callback that never came would fail the test's check for false.
  bool inWindowAtCall = true;
  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) override {
    dismissals.push_back(onHighlight);
    // True while either view still has a superview, so a false result requires both the bubble and
    // its highlight to be gone.
    inWindowAtCall = bubble.superview() != nullptr || bubble.referenceView()->superview() != nullptr;
  }
};

class HintBubbleTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    show(std::make_shared<platform::ui::ViewController>());
  }
};

TEST_F(HintBubbleTest, TheBubbleSitsBesideTheHighlightWithItsArrowOnTheCentre) {
  struct Case {
    std::string name;
    Rect target;
    bool arrowOnTop;
  };
  for (const auto& c : std::vector<Case>{{"left edge", {2, 100, 20, 20}, true},
                                          {"right edge", {350, 100, 20, 20}, true},
                                          {"middle", {170, 300, 30, 30}, true},
                                          {"bottom", {170, 640, 20, 20}, false}}) {
    SCOPED_TRACE(c.name);
    auto bubble = VXHintBubble::initWithRectInWindow(
        c.target, "Swipe up", "To see the session setup, swipe up on this button. It is quick.");
    Rect f = bubble->frame();
    Rect h = bubble->referenceView()->frame();
    EXPECT_EQ(bubble->indicatorTop(), c.arrowOnTop);
    // The arrow's centre lies 10 points right of frameOffset inside the bubble; added to the
    // bubble's left edge, it must meet the highlight's centre even when the bubble itself was
    // pushed sideways.
    EXPECT_NEAR(f.minX() + bubble->frameOffset() + 10, h.midX(), 1e-9);
    EXPECT_GE(f.minX(), 4);
    EXPECT_LE(f.maxX(), 375 - 4 + 1e-9);
    EXPECT_LE(f.width(), 176);
    if (c.arrowOnTop)
      EXPECT_NEAR(f.minY(), h.maxY() + 2, 1e-9);
    else
      EXPECT_NEAR(f.maxY(), h.minY() - 2, 1e-9);
  }
  // These targets are centred at x 12 and x 360, too near the sides for a centred bubble, so it is
  // pinned to the 4-point margin: left edge at 4, right edge at 371.
  auto left = VXHintBubble::initWithRectInWindow({2, 100, 20, 20}, "T", "A longer text than the title");
  EXPECT_EQ(left->frame().minX(), 4);
  auto right = VXHintBubble::initWithRectInWindow({350, 100, 20, 20}, "T", "A longer text than the title");
  EXPECT_NEAR(right->frame().maxX(), 375 - 4, 1e-9);
}

TEST_F(HintBubbleTest, BubblesDrawTheirArrowTowardsTheControl) {
  auto up = VXHintBubble::initWithRectInWindow({40, 100, 30, 30}, "New: live tracking",
                                               "Friends can follow your session and cheer you on.");
  EXPECT_TRUE(looksLike(*up, "rules", "hint_bubble_arrow_up.png", 6, 2));
  auto down = VXHintBubble::initWithRectInWindow({300, 630, 30, 30}, "Music",
                                                 "Swipe left to choose your power song.");
  EXPECT_FALSE(down->indicatorTop());
  EXPECT_TRUE(looksLike(*down, "rules", "hint_bubble_arrow_down.png", 6, 2));
}

TEST_F(HintBubbleTest, TapsDismissAndTellWhetherTheHighlightWasHit) {
  struct Case {
    std::string name;
    bool tapHighlight;
    bool expected;
  };
  for (const auto& c : std::vector<Case>{{"highlight", true, true}, {"bubble", false, false}}) {
    SCOPED_TRACE(c.name);
    auto delegate = std::make_shared<BubbleDelegate>();
    auto bubble = VXHintBubble::initWithRectInWindow({160, 200, 40, 40}, "Title", "Text");
    bubble->delegate = delegate;
    bubble->showHintBubble();
    settle(2);
    ASSERT_EQ(bubble->superview(), window.get());
    ASSERT_EQ(bubble->referenceView()->superview(), window.get());
    auto target = c.tapHighlight ? bubble->referenceView()->frame() : bubble->frame();
    platform::ui::TouchSynthesizer(*window).tap({target.midX(), target.midY()});
    settle(0.5);
    // Half a second is too short for the hide animation, so an entry here would mean the delegate
    // was called at the tap itself.
    EXPECT_TRUE(delegate->dismissals.empty()) << "told only after the hide animation";
    settle(2);
    EXPECT_EQ(delegate->dismissals, std::vector<bool>{c.expected});
    EXPECT_FALSE(delegate->inWindowAtCall);
  }
  auto delegate = std::make_shared<BubbleDelegate>();
  // With these last two arguments the highlight stays out of the window and there is no tap
  // gesture, so the bubble is hidden by code. The delegate still hears of it, with false as for a
  // tap off the highlight.
  auto hidden = VXHintBubble::initWithRectInWindow({160, 200, 40, 40}, "Title", "Text", true, false);
  hidden->delegate = delegate;
  hidden->showHintBubble();
  settle(2);
  EXPECT_EQ(hidden->referenceView()->superview(), nullptr);
  EXPECT_FALSE(hidden->bubbleTapGesture());
  hidden->hideHintBubble();
  settle(2);
  EXPECT_EQ(delegate->dismissals, std::vector<bool>{false});
}

}  // namespace
}  // namespace kv::test
