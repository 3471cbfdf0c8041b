/*
 * Tests the ready-made views (star rating, tag list, pop-tip, progress ring, activity overlay and
 * line plot) and the web image cache, partly through their state and partly against reference
 * pictures. Views that need touches go on a screen the fixture shows on first use, and small
 * recorders collect what the delegates are told. Delays are tested by advancing the clock and then
 * letting the main run loop work off what is due. The cache tests load from a local server double
 * and spin the main run loop until a completion has filled a Loaded record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/image_io.h"
#include "platform/graphics/path.h"
#include "src/framework/resources/vx_url_image_loader.h"
#include "src/uikit/readymade/vx_activity_overlay_view.h"
#include "src/uikit/readymade/vx_circular_progress_view.h"
#include "src/uikit/readymade/vx_plot_view.h"
#include "src/uikit/readymade/vx_pop_tip_view.h"
#include "src/uikit/readymade/vx_star_rating_view.h"
#include "src/uikit/readymade/vx_tag_list_view.h"
#include "src/uikit/readymade/vx_web_image_cache.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::TouchSynthesizer;

// A five-pointed star of the colour, side by side.
std::shared_ptr<Image> starImage(const Color& color, double side) {
  auto ctx = platform::graphics::Context::createImageContext({side, side}, 2, false);
  platform::graphics::Path star;
  // Ten corners, 36 degrees apart, alternate between the outer radius and 0.4 of it. For a side of
  // 20 the radii are 10 and 4, and the first corner is the top one at (10, 0).
  for (int i = 0; i < 10; ++i) {
    double r = (i % 2 ? 0.4 : 1.0) * side / 2;
    double a = -M_PI / 2 + i * M_PI / 5;
    Point p{side / 2 + r * std::cos(a), side / 2 + r * std::sin(a)};
    i ? star.lineTo(p) : star.moveTo(p);
  }
  star.closeSubpath();
  ctx->setFillColor(color);
  ctx->fill(star);
  return ctx->takeImage();
}

class ReadymadeTest : public UikitTest {
 protected:
  // A shown, white screen to put views on.
  std::shared_ptr<platform::ui::View> screen() {
    // Made on the first call and kept, so later calls in a test return the same view with its
    // subviews still on it.
    if (!holder_) {
      holder_ = std::make_shared<platform::ui::ViewController>();
      show(holder_);
      holder_->view()->setBackgroundColor(Color::whiteColor());
    }
    return holder_->view();
  }
  std::shared_ptr<platform::ui::ViewController> holder_;
};

// --- star rating

class RateRecorder : public VXStarRatingViewDelegate {
 public:
  void starRatingViewDidChangeRate(VXStarRatingView&, float rate) override { rates.push_back(rate); }
  std::vector<float> rates;
};

std::shared_ptr<VXStarRatingView> makeStars(const Rect& frame, double side = 20) {
  auto stars = std::make_shared<VXStarRatingView>(frame);
  stars->setFullImage(starImage(Color::rgba(1, 0.8, 0), side));
  stars->setEmptyImage(starImage(Color::white(0.8), side));
  return stars;
}

TEST_F(ReadymadeTest, StarsAreAlignedAndRatesClamped) {
  auto stars = makeStars(Rect(0, 0, 200, 30));
  stars->setPadding(5);
  struct Case {
    VXStarRatingView::Alignment alignment;
    // Five stars of 20 with four gaps of 5 take 120 points. In a width of 200 they start at 0, at
    // 100 - 60 = 40 or at 200 - 120 = 80, and the fifth star is 4 x 25 = 100 further on.
    double firstX;
  } cases[] = {{VXStarRatingView::Alignment::Left, 0},
               {VXStarRatingView::Alignment::Center, 100 - 60},
               {VXStarRatingView::Alignment::Right, 200 - 120}};
  for (auto& c : cases) {
    stars->setAlignment(c.alignment);
    EXPECT_EQ(stars->starRect(0), Rect(c.firstX, 5, 20, 20));
    EXPECT_EQ(stars->starRect(4), Rect(c.firstX + 100, 5, 20, 20));
  }
  auto recorder = std::make_shared<RateRecorder>();
  stars->setDelegate(recorder);
  struct Rate {
    float given, stored;
  } rates[] = {{3.5f, 3.5f}, {7, 5}, {-1, 0}, {std::nanf(""), 0}, {2, 2}};
  // Rates are held between 0 and 5, and NaN counts as 0. NaN follows -1, which already gave 0, so
  // five calls make only four reports.
  for (auto& r : rates) {
    stars->setRate(r.given);
    EXPECT_EQ(stars->rate(), r.stored);
  }
  // Rates set by code are reported when they change.
  EXPECT_EQ(recorder->rates, (std::vector<float>{3.5f, 5, 0, 2}));
}

TEST_F(ReadymadeTest, StarTapsAreReportedOnLift) {
  auto stars = makeStars(Rect(20, 100, 200, 40), 35);
  stars->setPadding(5);
  stars->setEditable(true);
  auto recorder = std::make_shared<RateRecorder>();
  stars->setDelegate(recorder);
  screen()->addSubview(stars);
  window->layoutIfNeeded();
  TouchSynthesizer touch(*window);
  // Stars of 35 with gaps of 5 repeat every 40 points. From the view's left edge the third covers
  // 80 to 115, so 85 hits it; 165 falls in the fifth and 45 in the second.
  auto finger = touch.down({20 + 85, 120});  // on the third star
  EXPECT_EQ(stars->rate(), 3);
  touch.move(finger, {20 + 165, 120});  // on to the fifth
  EXPECT_EQ(stars->rate(), 5);
  // The rate follows the finger at once, but the delegate hears nothing until the lift, and then
  // only the final rate.
  EXPECT_TRUE(recorder->rates.empty());
  touch.move(finger, {20 + 45, 120});
  touch.up(finger);
  EXPECT_EQ(recorder->rates, (std::vector<float>{2}));
  // Left of the first star still rates one.
  touch.tap({21, 120});
  EXPECT_EQ(recorder->rates.back(), 1);
  // Read-only stars ignore touches.
  stars->setEditable(false);
  touch.tap({20 + 165, 120});
  EXPECT_EQ(stars->rate(), 1);
  // Still the two reports from the earlier lifts: the read-only tap added none.
  EXPECT_EQ(recorder->rates.size(), 2u);
}

TEST_F(ReadymadeTest, StarsLookRight) {
  auto stars = makeStars(Rect(0, 0, 130, 24));
  stars->setPadding(2);
  stars->setRate(3.5f);
  stars->setBackgroundColor(Color::whiteColor());
  EXPECT_TRUE(looksLike(*stars, "uikit", "stars_three_and_a_half.png", 6, 2));
  stars->setRate(0);
  stars->setAlignment(VXStarRatingView::Alignment::Right);
  EXPECT_TRUE(looksLike(*stars, "uikit", "stars_empty_right.png", 6, 2));
  // Without images nothing is drawn, nothing fails.
  VXStarRatingView bare(Rect(0, 0, 0, 0));
  bare.setRate(4);
  EXPECT_EQ(bare.starRect(0).width(), 0);
}

// --- tag list

TEST_F(ReadymadeTest, TagsWrapToTheWidth) {
  auto tags = std::make_shared<VXTagListView>(Rect(0, 0, 200, 200));
  EXPECT_EQ(tags->fittedSize(), Size());
  tags->setTags({"Running", "", "Hilly", "Forest trail", "Scenic", "Long distance run"});
  // Six tags are given but the empty one gets no label, so the indexes below count only the tags
  // that have text.
  ASSERT_EQ(tags->tagLabels().size(), 5u);
  // This refers to the view's own list, not to a copy, so it is not read again after the tags are
  // emptied at the end.
  auto& labels = tags->tagLabels();
  EXPECT_EQ(labels[0]->frame().minY(), 0);
  EXPECT_EQ(labels[1]->frame().minX(), labels[0]->frame().maxX() + VXTagListView::kSpacing);
  for (auto& label : labels)
    EXPECT_LE(label->frame().maxX(), 200);
  double lastBottom = labels.back()->frame().maxY();
  EXPECT_GT(labels.back()->frame().minY(), 0);  // wrapped
  // The fitted height ends exactly at the bottom of the last label, with no margin below it.
  EXPECT_EQ(tags->fittedSize().height, lastBottom);
  EXPECT_EQ(tags->sizeThatFits({200, 0}), tags->fittedSize());
  tags->setLabelBackgroundColor(Color::grayColor());
  EXPECT_EQ(labels[2]->backgroundColor(), Color::grayColor());
  // One line per tag at no width; nothing crashes.
  auto narrow = std::make_shared<VXTagListView>(Rect());
  // Not even one tag fits a width of 0, yet each still gets a line of its own instead of wrapping
  // forever.
  narrow->setTags({"a", "b"});
  EXPECT_GT(narrow->tagLabels()[1]->frame().minY(), 0);
  tags->setTags({});
  EXPECT_EQ(tags->fittedSize(), Size());
}

TEST_F(ReadymadeTest, TagListLooksRight) {
  auto tags = std::make_shared<VXTagListView>(Rect(0, 0, 220, 100));
  tags->setTags({"Running", "Hilly", "Forest trail", "Scenic", "Long distance"});
  // The grey the route screen gives its tags.
  tags->setLabelBackgroundColor(
      VXStyleSheet::globalStyleSheet()->colorGrey().value_or(Color::darkGrayColor()));
  // The height can only be set once the tags have wrapped at the width of 220; the picture then
  // has no empty strip below them.
  tags->setFrame(Rect(0, 0, 220, tags->fittedSize().height));
  tags->setBackgroundColor(Color::whiteColor());
  EXPECT_TRUE(looksLike(*tags, "uikit", "tag_list.png", 6, 2));
}

// --- pop-tip

class DismissRecorder : public VXPopTipViewDelegate {
 public:
  // Counts only dismissals by a tap; the tests below rely on timed and coded ones leaving it
  // unchanged.
  void popTipViewWasDismissedByUser(VXPopTipView&) override { ++count; }
  int count = 0;
};

TEST_F(ReadymadeTest, PopTipOpensBelowOrAboveItsTarget) {
  auto root = screen();
  auto target = std::make_shared<platform::ui::View>(Rect(100, 300, 80, 30));
  root->addSubview(target);
  struct Case {
    VXPopTipView::PointDirection preferred;
    Rect targetFrame;
    VXPopTipView::PointDirection direction;
  } cases[] = {
      {VXPopTipView::PointDirection::Any, Rect(100, 300, 80, 30), VXPopTipView::PointDirection::Up},
      {VXPopTipView::PointDirection::Down, Rect(100, 300, 80, 30),
       VXPopTipView::PointDirection::Down},
      // No room below: above, pointing down.
      {VXPopTipView::PointDirection::Any, Rect(100, 640, 80, 20),
       VXPopTipView::PointDirection::Down},
  };
  // A given preference is kept, while Any picks the side by the room below the target. An arrow
  // pointing up means that the tip lies below its target.
  for (auto& c : cases) {
    target->setFrame(c.targetFrame);
    auto tip = std::make_shared<VXPopTipView>("Please provide your first name!");
    tip->setPreferredPointDirection(c.preferred);
    tip->presentPointingAtView(*target, *root, false);
    ASSERT_TRUE(tip->isPresented());
    EXPECT_EQ(tip->pointDirection(), c.direction);
    // The arrow tip is in the tip's own coordinates and has to be converted before it is compared
    // with the target. In the first case it should land near (140, 330), the middle of the
    // target's bottom edge.
    Point tipInRoot = tip->convertPointToView(tip->arrowTip(), root.get());
    EXPECT_NEAR(tipInRoot.x, c.targetFrame.midX(), 1);
    EXPECT_NEAR(tipInRoot.y,
                c.direction == VXPopTipView::PointDirection::Up ? c.targetFrame.maxY()
                                                                : c.targetFrame.minY(),
                1);
    // The target is left of the middle, so the tip may have to shift sideways to stay inside the
    // container while its arrow stays on the target.
    EXPECT_GE(tip->frame().minX(), 0);
    EXPECT_LE(tip->frame().maxX(), root->bounds().width());
    // Without animation the tip leaves its superview within this call, so no settling is needed
    // before the next case.
    tip->dismissAnimated(false);
    EXPECT_FALSE(tip->superview());
  }
  // A container without size shows nothing.
  auto empty = std::make_shared<platform::ui::View>(Rect());
  auto tip = std::make_shared<VXPopTipView>("x");
  tip->presentPointingAtView(*target, *empty, true);
  EXPECT_FALSE(tip->isPresented());
}

TEST_F(ReadymadeTest, PopTipDismissesItselfAfterTheDelay) {
  auto root = screen();
  auto target = std::make_shared<platform::ui::View>(Rect(100, 300, 80, 30));
  root->addSubview(target);
  auto tip = std::make_shared<VXPopTipView>("Auto Pause is not available for this Sport Type");
  auto recorder = std::make_shared<DismissRecorder>();
  tip->setDelegate(recorder);
  tip->presentPointingAtView(*target, *root, true);
  tip->autoDismissAnimated(true, 3.0);
  // At 2.9 of 3.0 seconds the tip must still be up. Advancing the clock is not enough by itself;
  // the run loop has to run whatever has come due.
  clock.advance(2.9);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(tip->isPresented());
  settle();
  EXPECT_FALSE(tip->isPresented());
  EXPECT_FALSE(tip->superview());
  EXPECT_EQ(recorder->count, 0);  // not a user's dismissal
  // A tip that is gone before its time leaves nothing behind.
  auto shortLived = std::make_shared<VXPopTipView>("x");
  shortLived->presentPointingAtView(*target, *root, false);
  // The one-second delay is still pending when the tip is dismissed and released, and settling
  // then lets that moment pass with no tip left.
  shortLived->autoDismissAnimated(false, 1);
  shortLived->dismissAnimated(false);
  shortLived.reset();
  settle();
}

TEST_F(ReadymadeTest, PopTipTapsDismissAndTellTheDelegate) {
  auto root = screen();
  auto target = std::make_shared<platform::ui::View>(Rect(100, 300, 80, 30));
  root->addSubview(target);
  TouchSynthesizer touch(*window);
  auto recorder = std::make_shared<DismissRecorder>();

  auto tip = std::make_shared<VXPopTipView>("Tap me");
  tip->setDelegate(recorder);
  // With taps disabled, neither a tap on the tip nor one beside it may close it.
  tip->setDisableTapToDismiss(true);
  tip->presentPointingAtView(*target, *root, false);
  // A null view stands for window coordinates, which are the ones the synthesizer taps in.
  touch.tap(tip->convertPointToView({tip->bounds().midX(), tip->bounds().midY()}, nullptr));
  touch.tap({20, 100});
  EXPECT_TRUE(tip->isPresented());
  tip->dismissAnimated(false);

  tip->setDisableTapToDismiss(false);
  tip->presentPointingAtView(*target, *root, false);
  touch.tap(tip->convertPointToView({tip->bounds().midX(), tip->bounds().midY()}, nullptr));
  settle();
  EXPECT_FALSE(tip->superview());
  EXPECT_EQ(recorder->count, 1);

  // Set before presenting; the same tip object is shown for a third time here, so presenting has
  // to work again after each dismissal.
  tip->setDismissTapAnywhere(true);
  tip->presentPointingAtView(*target, *root, false);
  touch.tap({20, 100});
  settle();
  EXPECT_FALSE(tip->superview());
  EXPECT_EQ(recorder->count, 2);
  // The one subview left is the target, so nothing remains that could go on swallowing touches.
  EXPECT_EQ(root->subviews().size(), 1u);  // the tap catcher went too
}

TEST_F(ReadymadeTest, PopTipsLookRight) {
  auto root = screen();
  auto target = std::make_shared<platform::ui::View>(Rect(40, 60, 60, 30));
  target->setBackgroundColor(Color::rgba(0.2, 0.5, 0.9));
  auto box = std::make_shared<platform::ui::View>(Rect(0, 0, 260, 160));
  box->setBackgroundColor(Color::whiteColor());
  box->addSubview(target);
  root->addSubview(box);
  auto flat = std::make_shared<VXPopTipView>("Please provide your first name!");
  flat->setBackgroundColor(Color::blackColor().withAlphaComponent(0.8f));
  flat->setTextColor(Color::whiteColor());
  flat->setHas3DStyle(false);
  flat->setBorderWidth(0);
  flat->presentPointingAtView(*target, *box, false);
  EXPECT_TRUE(looksLike(*box, "uikit", "pop_tip_below_flat.png", 6, 2));
  // Both tips share one box, so the first has to go before the second picture is taken.
  flat->dismissAnimated(false);
  auto shiny = std::make_shared<VXPopTipView>("Auto Pause is not available");
  shiny->setPreferredPointDirection(VXPopTipView::PointDirection::Down);
  shiny->setBorderColor(Color::whiteColor());
  shiny->presentPointingAtView(*target, *box, false);
  EXPECT_TRUE(looksLike(*box, "uikit", "pop_tip_above_3d.png", 6, 2));
}

// --- progress ring

TEST_F(ReadymadeTest, ProgressRingStatesAndSpinning) {
  auto ring = std::make_shared<VXCircularProgressView>(Rect(0, 0, 30, 30));
  // Progress is held between 0 and 1 and NaN becomes 0, but a tiny value is kept as it is and not
  // rounded down to nothing.
  struct Case {
    float given, stored;
  } cases[] = {{0.5f, 0.5f}, {2, 1}, {-1, 0}, {std::nanf(""), 0}, {0.000001f, 0.000001f}};
  for (auto& c : cases) {
    ring->setProgress(c.given);
    EXPECT_EQ(ring->progress(), c.stored);
  }
  // The last case left the progress at 0.000001, which is far from complete.
  EXPECT_FALSE(ring->isComplete());
  screen()->addSubview(ring);
  ring->startSpinning();
  EXPECT_TRUE(ring->isSpinning());
  clock.advance(0.25);
  platform::RunLoop::main().runUntilIdle();
  // A quarter of a second gives about a quarter turn, so a full turn takes about one second. The
  // tolerance of 0.3 radians leaves room for the angle moving in steps.
  EXPECT_NEAR(ring->spinAngle(), M_PI / 2, 0.3);
  ring->stopSpinning();
  // Stopping puts the angle back to 0 and does not freeze it where it was.
  EXPECT_EQ(ring->spinAngle(), 0);
  // The spin timer ends with the ring.
  ring->startSpinning();
  ring->removeFromSuperview();
  // The ring is released while still spinning, and the settling that follows gives a leftover
  // timer the chance to fire.
  ring.reset();
  settle(1);

  auto tapped = std::make_shared<VXCircularProgressView>(Rect(50, 50, 30, 30));
  int taps = 0;
  tapped->setTapHandler([&] { ++taps; });
  screen()->addSubview(tapped);
  TouchSynthesizer(*window).tap({65, 65});
  EXPECT_EQ(taps, 1);
}

TEST_F(ReadymadeTest, ProgressRingsLookRight) {
  auto row = std::make_shared<platform::ui::View>(Rect(0, 0, 200, 40));
  row->setBackgroundColor(Color::rgba(0.1, 0.3, 0.6));
  // Puts a ring on the row and returns it for further setup. The row keeps it alive, so a caller
  // may set the progress and drop the pointer.
  auto add = [&](double x) {
    auto ring = std::make_shared<VXCircularProgressView>(Rect(x, 5, 30, 30));
    ring->setTintColor(Color::whiteColor());
    row->addSubview(ring);
    return ring;
  };
  add(5)->setProgress(0.35f);
  add(45)->setProgress(1);
  // A finished ring with neither fill nor check mark; the last one below drops only the fill, so
  // the two options are seen to work separately.
  auto plain = add(85);
  plain->setFillOnComplete(false);
  plain->setCheckmarkOnComplete(false);
  plain->setLineWidth(1);
  plain->setProgress(1);
  auto withImage = add(125);
  withImage->setCenterImage(starImage(Color::whiteColor(), 12));
  withImage->setProgress(0.000001f);
  auto noFillCheck = add(165);
  noFillCheck->setFillOnComplete(false);
  noFillCheck->setProgress(1);
  EXPECT_TRUE(looksLike(*row, "uikit", "progress_rings.png", 6, 2));
}

// --- activity overlay

TEST_F(ReadymadeTest, ActivityOverlayShowsLoadingAndErrors) {
  auto root = screen();
  auto overlay = std::make_shared<VXActivityOverlayView>();
  // An error replaces the text of an overlay that is already up. Before any loading there is no
  // view to show it in, so the state stays Hidden.
  overlay->showErrorWithText("nowhere");  // not shown yet: nothing to do
  EXPECT_EQ(overlay->state(), VXActivityOverlayView::State::Hidden);
  overlay->showLoadingInView(*root, "Loading Friends...");
  EXPECT_EQ(overlay->state(), VXActivityOverlayView::State::Loading);
  EXPECT_TRUE(overlay->spinner()->isAnimating());
  EXPECT_EQ(overlay->superview(), root.get());
  EXPECT_NEAR(overlay->center().x, root->bounds().midX(), 1);
  overlay->showErrorWithText("Loading Friends Failed");
  EXPECT_FALSE(overlay->spinner()->isAnimating());
  EXPECT_EQ(overlay->textLabel()->text(), "Loading Friends Failed");
  // The error is still up after 1.9 seconds and has hidden itself once things settle, so it needs
  // no call to hide().
  clock.advance(1.9);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(overlay->state(), VXActivityOverlayView::State::Error);
  settle();
  EXPECT_EQ(overlay->state(), VXActivityOverlayView::State::Hidden);
  EXPECT_FALSE(overlay->superview());
  // Loading again cancels a pending hide.
  overlay->showLoadingInView(*root, "Loading Friends...");
  overlay->showErrorWithText("Failed");
  overlay->showLoadingInView(*root, "Again");
  // Settling passes the moment at which the earlier error would have hidden the overlay; the new
  // loading must survive it.
  settle();
  EXPECT_EQ(overlay->state(), VXActivityOverlayView::State::Loading);
  // Unlike the error's own timed end, this takes the overlay off its superview at once.
  overlay->hide();
  EXPECT_FALSE(overlay->superview());
}

TEST_F(ReadymadeTest, ActivityOverlayLooksRight) {
  auto box = std::make_shared<platform::ui::View>(Rect(0, 0, 200, 140));
  box->setBackgroundColor(Color::whiteColor());
  auto overlay = std::make_shared<VXActivityOverlayView>();
  overlay->showLoadingInView(*box, "Loading Friends...");
  EXPECT_TRUE(looksLike(*box, "uikit", "activity_overlay_loading.png", 6, 2));
  // The same overlay switches from loading to error in place, so this picture also shows that
  // nothing of the spinner is left.
  overlay->showErrorWithText("Loading Friends Failed");
  EXPECT_TRUE(looksLike(*box, "uikit", "activity_overlay_error.png", 6, 2));
}

// --- plot

class Profile : public VXPlotDataSource {
 public:
  std::vector<std::optional<double>> ys;
  size_t numberOfRecordsForPlot(VXLinePlot&) override { return ys.size(); }
  // The x values are not stored but follow from the index, 100 apart, so six records span 0 to
  // 500. An empty y passes through and marks a gap.
  std::optional<double> numberForPlot(VXLinePlot&, int field, size_t i) override {
    if (field == kFieldX)
      return i * 100.0;
    return ys[i];
  }
};

TEST_F(ReadymadeTest, PlotRangesAndGaps) {
  // A range is a start and a length, and it grows around its middle. From 200 with length 10 the
  // middle is 205; the new length is 12.5, so the start is 205 - 6.25 = 198.75.
  VXPlotRange flat{200, 10};
  flat.expandRangeByFactor(1.25);
  EXPECT_EQ(flat, (VXPlotRange{198.75, 12.5}));

  auto profile = std::make_shared<Profile>();
  // A missing value and NaN are both gaps. They lie between real values, so the x range below
  // still reaches from the first record to the last.
  profile->ys = {120, 130, std::nullopt, std::nan(""), 150, 110};
  auto plot = std::make_shared<VXLinePlot>();
  plot->setDataSource(profile);
  auto view = std::make_shared<VXPlotView>(Rect(0, 0, 320, 150));
  view->setPlotAreaPadding({0, 40, 0, 15});
  view->addPlot(plot);
  ASSERT_EQ(plot->records().size(), 6u);
  EXPECT_FALSE(plot->records()[2]);
  EXPECT_FALSE(plot->records()[3]);
  view->scaleToFitPlots();
  EXPECT_EQ(view->xRange(), (VXPlotRange{0, 500}));
  // The gaps are left out: the lowest y is 110 and the highest 150, which gives a length of 40.
  EXPECT_EQ(view->yRange(), (VXPlotRange{110, 40}));
  // Padding takes 40 on the left and 15 on the right, so 320 - 55 = 265 points remain for the
  // plot.
  EXPECT_EQ(view->plotAreaRect(), Rect(40, 0, 265, 150));
  // Values grow upwards while view coordinates grow downwards, so the lowest value lands on the
  // bottom edge at 150 and the highest at 0. The last x lands at 40 + 265 = 305.
  EXPECT_EQ(view->pointForPlotPoint({0, 110}), Point(40, 150));
  EXPECT_EQ(view->pointForPlotPoint({500, 150}), Point(305, 0));

  // No records, no data source, no size: nothing changes, nothing fails.
  profile->ys.clear();
  // The plot keeps its own records, so a change in the data source shows only after a reload.
  view->reloadData();
  view->scaleToFitPlots();
  EXPECT_EQ(view->xRange(), (VXPlotRange{0, 500}));
  plot->setDataSource({});
  view->reloadData();
  view->setFrame(Rect());
  (void)view->snapshotImage(2);
}

TEST_F(ReadymadeTest, PlotWithAGapLooksRight) {
  auto profile = std::make_shared<Profile>();
  // Records 12 to 15 are missing, so both the curve and the fill below it have to break and start
  // again.
  for (int i = 0; i < 30; ++i)
    profile->ys.push_back(i >= 12 && i < 16 ? std::nullopt
                                             : std::optional<double>(200 + 40 * std::sin(i / 4.0)));
  auto plot = std::make_shared<VXLinePlot>();
  plot->setDataSource(profile);
  plot->setLineWidth(2);
  plot->setLineColor(Color::rgba(0.45, 0.47, 0.5));
  plot->setCurved(true);
  plot->setAreaFill(Color::rgba(0.85, 0.86, 0.88));
  auto view = std::make_shared<VXPlotView>(Rect(0, 0, 320, 150));
  view->setBackgroundColor(Color::whiteColor());
  view->setPlotAreaPadding({0, 40, 0, 15});
  view->addPlot(plot);
  view->scaleToFitPlots();
  auto y = view->yRange();
  // Widening must follow the fit, which would otherwise overwrite it. It adds the same room above
  // and below the curve, an eighth of the fitted length each.
  y.expandRangeByFactor(1.25);
  view->setYRange(y);
  view->setXRange({0, view->xRange().end()});
  EXPECT_TRUE(looksLike(*view, "uikit", "plot_with_gap.png", 6, 2));
}

// --- web image cache

std::string png(std::uint32_t colour) {
  // One flat colour fills the whole picture, so reading a single pixel is enough to tell which
  // picture a view shows.
  auto data = platform::graphics::encodePng(Bitmap(8, 8, colour));
  return std::string(data->begin(), data->end());
}

// `called` is kept apart from the results, so a completion that never ran can be told from one
// that reported a failure.
struct Loaded {
  bool called = false;
  std::shared_ptr<Image> image;
  std::optional<platform::Error> error;
  bool fromCache = false;
};

class WebImageCacheTest : public ReadymadeTest {
 protected:
  void SetUp() override {
    ReadymadeTest::SetUp();
    // Cleared before the cache is made, because stored pictures would otherwise carry over from an
    // earlier test or run and spoil the request counts.
    VXURLImageLoader::withRelativeCachePath("WebImageCacheTest")->clearCacheDirectory();
    cache = std::make_shared<VXWebImageCache>(
        VXURLImageLoader::withRelativeCachePath("WebImageCacheTest"));
    placeholder = starImage(Color::redColor(), 8);
    server.get("/a.png", Reply::bytes(png(0xff00ff00u), "image/png"));
    server.get("/b.png", Reply::bytes(png(0xff0000ffu), "image/png"));
    server.get("/missing.png", Reply::withStatus(404));
    server.get("/text", Reply::text("not a picture"));
  }
  // The completion writes through a reference, so the Loaded record has to outlive the request. It
  // also checks that completions arrive on the main thread.
  VXWebImageCache::Completion record(Loaded& into) {
    return [&into](auto image, auto error, bool fromCache) {
      EXPECT_TRUE(platform::isMainThread());
      into = {true, image, error, fromCache};
    };
  }
  // Gives up after ten seconds with a failed expectation but does not end the test, so callers
  // check the fields they need afterwards.
  void wait(const Loaded& l) {
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return l.called; }, 10));
  }
  static std::uint32_t colourOf(const platform::ui::ImageView& v) {
    return v.image() ? v.image()->bitmap().pixel(1, 1) : 0;
  }

  // Declared before the cache, so it is destroyed after it and is still there while the cache
  // shuts down.
  ServerDouble server;
  std::shared_ptr<VXWebImageCache> cache;
  std::shared_ptr<Image> placeholder;
};

TEST_F(WebImageCacheTest, LoadsCachesAndForgets) {
  auto view = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 8, 8));
  Loaded first;
  cache->setImageWithURL(view, server.url("/a.png"), placeholder, record(first));
  // The placeholder is in the view as soon as the call returns, before the run loop has had a
  // chance to deliver anything.
  EXPECT_EQ(view->image(), placeholder);
  wait(first);
  ASSERT_TRUE(first.image);
  EXPECT_FALSE(first.fromCache);
  EXPECT_EQ(view->image(), first.image);
  EXPECT_EQ(colourOf(*view), 0xff00ff00u);

  Loaded second;
  cache->setImageWithURL(view, server.url("/a.png"), placeholder, record(second));
  wait(second);
  EXPECT_TRUE(second.fromCache);

  cache->removeImageForURL(server.url("/a.png"));
  Loaded third;
  cache->setImageWithURL(view, server.url("/a.png"), placeholder, record(third));
  wait(third);
  EXPECT_FALSE(third.fromCache);
  // Three loads make two requests: the second came from the cache, and the third had to fetch
  // again because the picture had been removed.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(WebImageCacheTest, FailuresKeepThePlaceholder) {
  // Covers a 404, a reply that is no picture, text that is no URL, a scheme other than the web's,
  // and no URL at all. Each must still call the completion, with an error of the cache's own
  // domain.
  std::optional<std::string> urls[] = {server.url("/missing.png"), server.url("/text"),
                                       std::string("not a url"), std::string("file:///etc/passwd"),
                                       std::string(), std::nullopt};
  for (auto& url : urls) {
    auto view = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 8, 8));
    Loaded loaded;
    cache->setImageWithURL(view, url, placeholder, record(loaded));
    wait(loaded);
    EXPECT_FALSE(loaded.image) << url.value_or("none");
    ASSERT_TRUE(loaded.error) << url.value_or("none");
    EXPECT_EQ(loaded.error->domain, VXWebImageCache::kErrorDomain);
    EXPECT_EQ(view->image(), placeholder) << url.value_or("none");
  }
  // With neither a view nor a completion there is nothing to report to; the call only has to
  // return.
  cache->setImageWithURL(nullptr, server.url("/a.png"), placeholder, {});
}

TEST_F(WebImageCacheTest, AReusedViewNeverShowsItsOldImage) {
  // b is cached; a is held back by the server until b has been shown.
  auto view = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 8, 8));
  Loaded warm;
  cache->setImageWithURL(view, server.url("/b.png"), placeholder, record(warm));
  wait(warm);

  std::promise<void> release;
  // The future is shared so that the handler can hold a copy of it. The slow reply then waits
  // until this test sets the promise.
  auto released = release.get_future().share();
  server.on("GET", "/slow.png", [released](const RecordedRequest&) {
    released.wait();
    return Reply::bytes(png(0xffff0000u), "image/png");
  });
  Loaded old, current;
  cache->setImageWithURL(view, server.url("/slow.png"), placeholder, record(old));
  // This second load for the same view replaces the first, which is still waiting at the server.
  cache->setImageWithURL(view, server.url("/b.png"), placeholder, record(current));
  wait(current);
  EXPECT_EQ(colourOf(*view), 0xff0000ffu);
  release.set_value();
  // The replaced load never calls back, so there is no completion to wait for. A second loader on
  // the same cache path shows when the slow picture has been stored.
  auto probe = VXURLImageLoader::withRelativeCachePath("WebImageCacheTest");
  auto slowPath = probe->imagePathFromURL(*platform::URL::parse(server.url("/slow.png")));
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return probe->imageStoredInMemoryOrLocallyAtPath(slowPath); }, 10));
  // The condition is never true, so this just runs the loop for 0.3 seconds and gives a late
  // delivery time to reach the view.
  platform::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_FALSE(old.called);
  EXPECT_EQ(colourOf(*view), 0xff0000ffu);
}

TEST_F(WebImageCacheTest, TheSharedCacheLivesUnderCaches) {
  auto shared = VXWebImageCache::sharedCache();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared, VXWebImageCache::sharedCache());
  auto view = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 8, 8));
  Loaded loaded;
  // The fixture clears only its own directory, so the shared cache may still hold this picture;
  // removing it first makes the load start fresh, and removing it afterwards leaves nothing
  // behind.
  shared->removeImageForURL(server.url("/a.png"));
  shared->setImageWithURL(view, server.url("/a.png"), placeholder, record(loaded));
  wait(loaded);
  EXPECT_TRUE(loaded.image);
  shared->removeImageForURL(server.url("/a.png"));
  shared->removeImageForURL("not a url");
}

TEST_F(WebImageCacheTest, AViewThatIsGoneIsLeftAlone) {
  Loaded loaded;
  {
    // The only strong pointer outside the cache ends with this block, while the load is still
    // under way. The record lives outside the block, so a wrong late call would be seen.
    auto view = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 8, 8));
    cache->setImageWithURL(view, server.url("/a.png"), placeholder, record(loaded));
  }
  // Waiting for the request proves that the load really started; without it, the unset record
  // below could simply mean that nothing had happened.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return server.requests().size() == 1; }, 10));
  platform::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_FALSE(loaded.called);
}

}  // namespace
}  // namespace kv::test
