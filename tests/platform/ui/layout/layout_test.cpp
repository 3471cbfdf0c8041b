/*
 * Checks the shared LayoutEngine end to end through real views: constraints go in, a layout pass
 * runs, and the resulting geometry or the reported conflicts are compared with numbers worked out
 * by hand. The helpers make() and size() build constraints, and the fixture's activate() switches
 * them on and remembers them. Frames are read after layoutIfNeeded() on the root, which is the
 * step that writes solved values back to the views. Because the engine is one shared object,
 * constraints left active would reach into later tests, so TearDown switches off what was recorded
 * and takes back the conflict handler.
 */
#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/layout/layout_constraint.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using A = LayoutAttribute;
using Rel = LayoutRelation;

// A view with a fixed intrinsic size, like a label with its text.
class SizedView : public View {
 public:
  explicit SizedView(Size s) : size_(s) {}
  Size intrinsicContentSize() const override { return size_; }
  // The invalidation has to go with the new value: it is the only notice given here that
  // intrinsicContentSize() now answers differently.
  void setSize(Size s) {
    size_ = s;
    invalidateIntrinsicContentSize();
  }

 private:
  Size size_;
};

// A view that counts its layoutSubviews calls.
class CountingView : public View {
 public:
  using View::View;
  void layoutSubviews() override {
    View::layoutSubviews();
    ++layouts;
  }
  int layouts = 0;
};

// Turns off mask translation before adding the view, so that its old frame is not also fed in as
// constraints competing with those of the test. The default argument is evaluated per call, so
// children made without a view of their own are distinct objects.
std::shared_ptr<View> child(const std::shared_ptr<View>& parent,
                            std::shared_ptr<View> v = std::make_shared<View>()) {
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent->addSubview(v);
  return v;
}

// Reads as a.aa r b.ba * multiplier + c. The constant comes before the multiplier here, the
// reverse of constraintWithItem, because most tests need only the constant. Example: root,
// Trailing, Equal, a, Trailing, 10 means root.trailing = a.trailing + 10, so in a root 320 wide a
// ends at 310.
LayoutConstraintPtr make(View* a,
                         A aa,
                         Rel r,
                         View* b,
                         A ba,
                         double c,
                         double multiplier = 1,
                         double priority = kLayoutPriorityRequired) {
  auto k = LayoutConstraint::constraintWithItem(a, aa, r, b, ba, multiplier, c);
  k->setPriority(priority);
  return k;
}

// With no second item the constant alone is the right-hand side, so this limits or fixes one
// dimension of a.
LayoutConstraintPtr size(View* a, A aa, Rel r, double c, double priority = 1000) {
  return make(a, aa, r, nullptr, A::NotAnAttribute, c, 1, priority);
}

class LayoutTest : public test::UiTest {
 protected:
  void SetUp() override {
    root = std::make_shared<CountingView>(Rect(0, 0, 320, 480));
    // The handler captures this, so it must not outlive the fixture; TearDown replaces it.
    LayoutEngine::shared().setConflictHandler(
        [this](const LayoutConflict& c) { conflicts.push_back(c); });
  }
  void TearDown() override {
    // Deactivating a constraint that a test has already switched off is expected here: some tests
    // do so and leave it in the list.
    for (auto& c : active)
      c->setActive(false);
    LayoutEngine::shared().setConflictHandler({});
    UiTest::TearDown();
  }
  // Switches the constraints on as one batch and keeps them for TearDown. Tests that activate by
  // another route have to fill the list or clean up themselves.
  void activate(std::vector<LayoutConstraintPtr> cs) {
    LayoutConstraint::activateConstraints(cs);
    active.insert(active.end(), cs.begin(), cs.end());
  }

  std::shared_ptr<CountingView> root;
  std::vector<LayoutConstraintPtr> active;
  // Filled by the handler as conflicts are found, which can be during activation or a constant
  // change, before any layout pass.
  std::vector<LayoutConflict> conflicts;
};

TEST_F(LayoutTest, SmallLayouts) {
  struct Case {
    const char* name;
    std::function<std::vector<LayoutConstraintPtr>(View* root, View* a, View* b)> build;
    // Expected frames in the root's coordinates. An empty Rect for b means that the case does not
    // use b and its frame is not checked.
    Rect a, b;
  };
  const std::vector<Case> cases = {
      {"pinned to the edges with margins",
       [](View* r, View* a, View*) {
         // The root is 540 high in this test. Trailing gives a right edge of 320 - 10 = 310 and so
         // a width of 300; the bottom is 540 - 30 = 510 and the height 510 - 20 = 490.
         return std::vector{make(a, A::Leading, Rel::Equal, r, A::Leading, 10),
                            make(r, A::Trailing, Rel::Equal, a, A::Trailing, 10),
                            make(a, A::Top, Rel::Equal, r, A::Top, 20),
                            make(a, A::Bottom, Rel::Equal, r, A::Bottom, -30)};
       },
       Rect(10, 20, 300, 490), Rect()},
      {"centred with a fixed size",
       [](View* r, View* a, View*) {
         // The origin follows from centre and size: (320 - 100) / 2 = 110 and (540 - 40) / 2 =
         // 250.
         return std::vector{make(a, A::CenterX, Rel::Equal, r, A::CenterX, 0),
                            make(a, A::CenterY, Rel::Equal, r, A::CenterY, 0),
                            size(a, A::Width, Rel::Equal, 100), size(a, A::Height, Rel::Equal, 40)};
       },
       Rect(110, 250, 100, 40), Rect()},
      {"equal widths side by side",
       [](View* r, View* a, View* b) {
         // Two equal widths and the gap fill the root: 2w + 20 = 320, so w = 150 and b starts at
         // 170. No vertical position is given, and the expected y is 0.
         return std::vector{make(a, A::Left, Rel::Equal, r, A::Left, 0),
                            make(b, A::Left, Rel::Equal, a, A::Right, 20),
                            make(r, A::Right, Rel::Equal, b, A::Right, 0),
                            make(a, A::Width, Rel::Equal, b, A::Width, 0),
                            size(a, A::Height, Rel::Equal, 10),
                            size(b, A::Height, Rel::Equal, 10)};
       },
       Rect(0, 0, 150, 10), Rect(170, 0, 150, 10)},
      {"multiplier: half the parent's width",
       [](View* r, View* a, View*) {
         // The width is 0.5 * 320 = 160, and the right edge at 320 puts the left one at 160.
         return std::vector{make(a, A::Width, Rel::Equal, r, A::Width, 0, 0.5),
                            make(a, A::Right, Rel::Equal, r, A::Right, 0),
                            size(a, A::Height, Rel::Equal, 5)};
       },
       Rect(160, 0, 160, 5), Rect()},
      {"inequality beats a weaker wish",
       [](View* r, View* a, View*) {
         // The required maximum of 100 makes the 750 minimum of 120 unreachable, yet that wish
         // still pulls as near as it can. The result is therefore 100, not the 50 wanted at 250.
         return std::vector{size(a, A::Width, Rel::GreaterThanOrEqual, 120, 750),
                            size(a, A::Width, Rel::Equal, 50, 250),
                            size(a, A::Width, Rel::LessThanOrEqual, 100),
                            size(a, A::Height, Rel::Equal, 1)};
       },
       Rect(0, 0, 100, 1), Rect()},
      {"greater-or-equal margin from the bottom",
       [](View* r, View* a, View*) {
         // The bottom may be at most 540 - 12 = 528, which leaves 528 - 235 = 293 for the height.
         // The wish for 300 is not required, so it falls short by 7 instead of causing a conflict.
         return std::vector{make(a, A::Top, Rel::Equal, r, A::Top, 235),
                            make(r, A::Bottom, Rel::GreaterThanOrEqual, a, A::Bottom, 12),
                            size(a, A::Height, Rel::Equal, 300, 500),
                            size(a, A::Width, Rel::Equal, 1)};
       },
       Rect(0, 235, 1, 293), Rect()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh root per case, higher than the fixture's, so no view or frame carries over from the
    // case before.
    root = std::make_shared<CountingView>(Rect(0, 0, 320, 540));
    auto a = child(root), b = child(root);
    activate(c.build(root.get(), a.get(), b.get()));
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame(), c.a);
    if (c.b != Rect()) {
      EXPECT_EQ(b->frame(), c.b);
    }
    // The engine outlives the case, so its constraints are switched off before the next root
    // replaces this one.
    for (auto& k : active)
      k->setActive(false);
    active.clear();
  }
  // Wishes below required that lose are normal results and must not reach the conflict handler.
  EXPECT_TRUE(conflicts.empty());
}

// Priorities are strict, as on the phone: one wish at 501 wins against any
// number at 500, and a content priority one step higher wins likewise.
TEST_F(LayoutTest, PrioritiesAreStrict) {
  struct Case {
    const char* name;
    std::function<std::vector<LayoutConstraintPtr>(View* a)> build;
    double width;
  };
  // Builds one width equality per entry, all at the same priority, to form the crowd that a single
  // stronger constraint has to beat.
  auto wishes = [](View* a, double priority, std::vector<double> widths) {
    std::vector<LayoutConstraintPtr> out;
    for (double w : widths)
      out.push_back(size(a, A::Width, Rel::Equal, w, priority));
    return out;
  };
  const std::vector<Case> cases = {
      {"one 501 against three 500s",
       [&](View* a) {
         auto out = wishes(a, 500, {200, 210, 190});
         out.push_back(size(a, A::Width, Rel::Equal, 100, 501));
         return out;
       },
       100},
      {"a 501 minimum against five 500s",
       [&](View* a) {
         // The minimum goes in front of the crowd here, while the first case adds its 501 last, so
         // both orders are covered. The 500s then pull down as far as the minimum allows, which is
         // 150.
         auto out = wishes(a, 500, {100, 100, 100, 100, 100});
         out.insert(out.begin(), size(a, A::Width, Rel::GreaterThanOrEqual, 150, 501));
         return out;
       },
       150},
      {"hugging at 251 against two stretching wishes at 250",
       [&](View* a) {
         // No explicit 251 constraint is needed: the rival is the hugging priority set in the loop
         // below, which holds the view at its intrinsic width of 60.
         return wishes(a, 250, {200, 220});
       },
       60},
      {"required over 999s",
       [&](View* a) {
         // The required maximum of 50 is also below the intrinsic width of 60, so the content size
         // has to give way along with the 999s.
         auto out = wishes(a, 999, {100, 100, 100});
         out.push_back(size(a, A::Width, Rel::LessThanOrEqual, 50));
         return out;
       },
       50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root = std::make_shared<CountingView>(Rect(0, 0, 320, 480));
    auto a = child(root, std::make_shared<SizedView>(Size{60, 20}));
    setContentHuggingPriority(*a, 251, LayoutConstraintAxis::Horizontal);
    auto cs = c.build(a.get());
    // Left and top are pinned so that only the width is in dispute.
    cs.push_back(make(a.get(), A::Left, Rel::Equal, root.get(), A::Left, 0));
    cs.push_back(make(a.get(), A::Top, Rel::Equal, root.get(), A::Top, 0));
    activate(cs);
    root->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(a->frame().width(), c.width);
    for (auto& k : active)
      k->setActive(false);
    active.clear();
  }
  EXPECT_TRUE(conflicts.empty());
}

// Layout gives a transformed view its size and centre (bounds and center), not a
// frame: the transform then applies around the laid-out centre.
TEST_F(LayoutTest, ConstrainedViewWithATransformGetsBoundsAndCenter) {
  auto v = child(root);
  v->setTransform(AffineTransform::makeScale(2, 2));
  auto width = size(v.get(), A::Width, Rel::Equal, 100);
  activate({make(v.get(), A::Left, Rel::Equal, root.get(), A::Left, 10),
            make(v.get(), A::Top, Rel::Equal, root.get(), A::Top, 20), width,
            size(v.get(), A::Height, Rel::Equal, 50)});
  root->layoutIfNeeded();
  // The untransformed box is 100 by 50 at (10, 20), so its centre is (10 + 50, 20 + 25) = (60,
  // 45). The doubled frame of 200 by 100 around that point starts at (-40, -5).
  EXPECT_EQ(v->bounds().size, (Size{100, 50}));
  EXPECT_EQ(v->center(), (Point{60, 45}));
  EXPECT_EQ(v->frame(), Rect(-40, -5, 200, 100));  // scaled about the centre
  width->setConstant(80);
  root->layoutIfNeeded();
  EXPECT_EQ(v->bounds().size, (Size{80, 50}));
  // The left edge stays pinned at 10, so a width of 80 moves the centre to 10 + 40 = 50.
  EXPECT_EQ(v->center(), (Point{50, 45}));
  // Back to identity: the frame is the laid-out one; nothing asks for layout again.
  v->setTransform(AffineTransform());
  EXPECT_EQ(v->frame(), Rect(10, 20, 80, 50));
  root->layoutIfNeeded();
  EXPECT_FALSE(root->needsLayout());
}

// Both labels are pinned in a chain across the root, so one of them must grow beyond its content;
// the lower hugging priority picks which.
TEST_F(LayoutTest, HuggingDecidesWhichLabelStretches) {
  auto left = child(root, std::make_shared<SizedView>(Size{60, 20}));
  auto right = child(root, std::make_shared<SizedView>(Size{80, 20}));
  setContentHuggingPriority(*left, 251, LayoutConstraintAxis::Horizontal);
  activate({make(left.get(), A::Leading, Rel::Equal, root.get(), A::Leading, 0),
            make(right.get(), A::Leading, Rel::Equal, left.get(), A::Trailing, 8),
            make(root.get(), A::Trailing, Rel::Equal, right.get(), A::Trailing, 0),
            make(left.get(), A::Top, Rel::Equal, root.get(), A::Top, 0),
            make(right.get(), A::Top, Rel::Equal, root.get(), A::Top, 0)});
  root->layoutIfNeeded();
  EXPECT_EQ(left->frame(), Rect(0, 0, 60, 20));  // hugs harder: keeps its size
  // Starts at 60 + 8 = 68 and takes the remaining 320 - 68 = 252.
  EXPECT_EQ(right->frame(), Rect(68, 0, 252, 20));
  EXPECT_EQ(contentHuggingPriority(*left, LayoutConstraintAxis::Horizontal), 251);
  // Not set in this test, so this reads the default. It also shows that the two axes and the two
  // kinds of priority are kept apart.
  EXPECT_EQ(contentCompressionResistancePriority(*left, LayoutConstraintAxis::Vertical), 750);

  // Now the other one hugs harder; a new intrinsic size is picked up.
  setContentHuggingPriority(*right, 260, LayoutConstraintAxis::Horizontal);
  std::static_pointer_cast<SizedView>(right)->setSize(Size{100, 30});
  root->layoutIfNeeded();
  // With right hugging at 260 against 251, right keeps its new 100 and left gets 320 - 100 - 8 =
  // 212.
  EXPECT_EQ(left->frame(), Rect(0, 0, 212, 20));
  EXPECT_EQ(right->frame(), Rect(220, 0, 100, 30));
}

TEST_F(LayoutTest, ChangingAConstantResolvesAndRunsLayoutSubviews) {
  auto inner = std::make_shared<CountingView>();
  child(root, inner);
  auto top = make(inner.get(), A::Top, Rel::Equal, root.get(), A::Top, 10);
  top->setIdentifier("top");
  activate({top, make(inner.get(), A::Left, Rel::Equal, root.get(), A::Left, 0),
            size(inner.get(), A::Width, Rel::Equal, 50),
            size(inner.get(), A::Height, Rel::Equal, 50)});
  root->layoutIfNeeded();
  EXPECT_EQ(inner->frame(), Rect(0, 10, 50, 50));
  int rootLayouts = root->layouts;
  top->setConstant(100);
  // Setting the constant only marks the root; the frame moves in the layout pass that follows.
  EXPECT_TRUE(root->needsLayout());
  root->layoutIfNeeded();
  EXPECT_EQ(inner->frame(), Rect(0, 100, 50, 50));
  EXPECT_EQ(root->layouts, rootLayouts + 1);
  // The two are top and left, which relate inner to the root and so are held by the root as their
  // common ancestor.
  EXPECT_EQ(constraints(*root).size(), 2u);  // sizes sit on the view itself
  EXPECT_EQ(constraints(*root)[0]->identifier(), "top");

  // The root resized from outside (it translates its mask): the children follow.
  activate({make(root.get(), A::Bottom, Rel::Equal, inner.get(), A::Bottom, 0, 1, 500)});
  root->setFrame(Rect(0, 0, 320, 300));
  root->layoutIfNeeded();
  // At the new height of 300 the bottom wish at 500 would put inner's bottom at 300, but the
  // required top of 100 and height of 50 keep it at 150.
  EXPECT_EQ(inner->frame(), Rect(0, 100, 50, 50));

  // Deactivated: the view keeps its frame and is no longer driven.
  top->setActive(false);
  EXPECT_FALSE(top->isActive());
  // The root now holds left and the bottom wish added above; top has left the list.
  EXPECT_EQ(constraints(*root).size(), 2u);  // sizes sit on the view itself
}

TEST_F(LayoutTest, AddingConstraintsToAViewAndNestedCoordinates) {
  auto box = child(root);
  auto inner = child(box);
  addConstraints(*root, {make(box.get(), A::Left, Rel::Equal, root.get(), A::Left, 30),
                         make(box.get(), A::Top, Rel::Equal, root.get(), A::Top, 40),
                         size(box.get(), A::Width, Rel::Equal, 200),
                         size(box.get(), A::Height, Rel::Equal, 100)});
  // Constraints between a grandchild and the root are in the root's space.
  addConstraints(*root, {make(inner.get(), A::Left, Rel::Equal, root.get(), A::Left, 50),
                         make(inner.get(), A::Bottom, Rel::Equal, box.get(), A::Bottom, -10),
                         make(inner.get(), A::Width, Rel::Equal, box.get(), A::Width, 0, 0.25),
                         size(inner.get(), A::Height, Rel::Equal, 20)});
  // These did not go through activate(), so they are recorded by hand for TearDown.
  for (auto& c : constraints(*root))
    active.push_back(c);
  root->layoutIfNeeded();
  EXPECT_EQ(box->frame(), Rect(30, 40, 200, 100));
  // Worked out in the root's space, then shifted by the box origin (30, 40): left 50 - 30 = 20;
  // bottom 140 - 10 = 130, so top 110 - 40 = 70; width 0.25 * 200 = 50.
  EXPECT_EQ(inner->frame(), Rect(20, 70, 50, 20));
  removeConstraints(*root, constraints(*root));
  EXPECT_TRUE(constraints(*root).empty());
}

TEST_F(LayoutTest, ConstantChangeInsideAnAnimationBlockAnimatesTheFrame) {
  auto v = child(root);
  auto left = make(v.get(), A::Left, Rel::Equal, root.get(), A::Left, 0);
  activate({left, make(v.get(), A::Top, Rel::Equal, root.get(), A::Top, 0),
            size(v.get(), A::Width, Rel::Equal, 10), size(v.get(), A::Height, Rel::Equal, 10)});
  root->layoutIfNeeded();
  bool done = false;
  View::animateWithDuration(
      0.3,
      [&] {
        left->setConstant(100);
        // The layout pass has to run inside the block, since it is what changes the frame; run
        // later, the change would fall outside the animation.
        root->layoutIfNeeded();
      },
      [&](bool finished) { done = finished; });
  EXPECT_EQ(v->frame(), Rect(100, 0, 10, 10));  // the model is final at once
  EXPECT_FALSE(v->layer()->animationKeys().empty());
  // Moves the test clock past the 0.3 duration; the run loop then delivers the completion.
  clock.advance(0.4);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(done);
}

TEST_F(LayoutTest, UnsatisfiableRequiredConstraintIsReportedOnceAndBroken) {
  auto v = child(root);
  auto w100 = size(v.get(), A::Width, Rel::Equal, 100);
  auto pinL = make(v.get(), A::Left, Rel::Equal, root.get(), A::Left, 0);
  auto pinR = make(v.get(), A::Right, Rel::Equal, root.get(), A::Right, 0);
  auto unrelated = size(v.get(), A::Height, Rel::Equal, 5);
  // Activated before pinR on purpose: the constraint that arrives last and cannot be met is the
  // one broken, and the checks below rely on that.
  activate({unrelated, w100, pinL});
  activate({pinR});  // 320 wide by the pins, 100 by the width
  ASSERT_EQ(conflicts.size(), 1u);
  // Refers into the vector, so it must not be used after conflicts.clear() below.
  const auto& c = conflicts[0];
  EXPECT_EQ(c.broken, pinR->description());
  auto has = [&](const std::string& d) {
    return std::find(c.involved.begin(), c.involved.end(), d) != c.involved.end();
  };
  EXPECT_TRUE(has(w100->description()));
  EXPECT_TRUE(has(pinL->description()));
  // The height has no part in the horizontal contradiction, so the report must leave it out.
  EXPECT_FALSE(has(unrelated->description()));
  EXPECT_NE(c.message().find("Unable to simultaneously satisfy constraints"), std::string::npos);
  EXPECT_NE(c.message().find("Will attempt to recover by breaking constraint"), std::string::npos);
  root->layoutIfNeeded();  // no hang; the required ones hold
  EXPECT_EQ(v->frame(), Rect(0, 0, 100, 5));

  // A constant change that makes a required constraint conflict is reported too.
  conflicts.clear();
  auto minW = size(v.get(), A::Width, Rel::LessThanOrEqual, 200);
  activate({minW});
  // Despite its name this is a maximum. At 200 it agrees with the required width of 100, at 50 it
  // cannot; the conflict is counted before any layout pass, and the width stays 100.
  minW->setConstant(50);
  EXPECT_EQ(conflicts.size(), 1u);
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 100);
}

TEST_F(LayoutTest, ConstraintsOfDestroyedViewsGoAway) {
  auto v = child(root);
  auto c = make(v.get(), A::Left, Rel::Equal, root.get(), A::Left, 5);
  c->setActive(true);
  // The engine is shared, so the test compares against this count instead of assuming an absolute
  // one.
  size_t before = LayoutEngine::shared().constraintCount();
  v->removeFromSuperview();
  // The parent's reference went with removeFromSuperview() and this drops the test's own, so the
  // view dies while c is still held.
  v.reset();
  root->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(LayoutEngine::shared().constraintCount(), before - 1);
  EXPECT_FALSE(c->isActive());
  // The constraint does not keep its views alive; once the view is gone its item reads as null.
  EXPECT_EQ(c->firstItem(), nullptr);
}

}  // namespace
}  // namespace platform::ui
