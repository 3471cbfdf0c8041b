/*
 * Steps the search views through their animations on a virtual clock and reads labels, constraint
 * constants, ring alphas and flags at chosen moments. The search view is the most involved: its
 * rings loop until stopped, a success animation swaps the heart for a check mark, and the view
 * then returns to its resting form. Many subviews and constraints are held weakly, so the
 * fixture's helpers lock them before reading. Times are relative to the moment an animation
 * starts, so the order of calls and clock steps matters.
 */
#include "src/sensors/screens/vx_heart_rate_search_views.h"

#include <gtest/gtest.h>

#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;

class HeartRateSearchViewsTest : public UikitTest {
 protected:
  // The clock moves first and the loop runs afterwards, so that timers falling due within the step
  // fire before the caller looks at the view.
  void advance(double seconds) {
    clock.advance(seconds);
    platform::RunLoop::main().runUntilIdle();
  }
  static std::string text(const std::weak_ptr<platform::ui::Label>& label) {
    auto l = label.lock();
    return l ? l->text() : "?";
  }
  static double constant(const std::weak_ptr<platform::ui::LayoutConstraint>& c) {
    auto s = c.lock();
    // -1 stands for an expired constraint. The checks below expect 0, 50 or an image size, so it
    // cannot pass for a real width.
    return s ? s->constant() : -1;
  }
  // Returns the alphas in lighting order, first ring to fourth. The pointers are not checked, so
  // the view must still own its four rings.
  static std::vector<double> ringAlphas(const VXHeartRateSearchView& view) {
    std::vector<double> alphas;
    for (const auto* ring : {&view.circleOne, &view.circleTwo, &view.circleThree, &view.circleFour})
      alphas.push_back(ring->lock()->alpha());
    return alphas;
  }
};

TEST_F(HeartRateSearchViewsTest, HeartRateLabelRules) {
  // The rows share one view and build on each other. While the pulse runs, a value of zero or less
  // keeps the waiting text; the first positive value stops the pulse, and a later zero then shows
  // "- bpm".
  auto view = VXHeartRateSearchSuccessfulView::make(Rect(0, 0, 320, 270));
  const struct {
    bool pulse;
    double value;
    const char* shown;
    bool pulsingAfter;
  } steps[] = {
      {true, 0, "Waiting for data", true},
      {false, -3, "Waiting for data", true},
      {false, 72.9, "72 bpm", false},  // a value stops the pulse
      {false, 0, "- bpm", false},
      {true, 140, "140 bpm", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.value);
    // The second row does not start the pulse, yet expects it to be running, since it carries over
    // from the first row.
    if (step.pulse)
      view->startSearchingForHeartrateAnimation();
    view->updateHeatrateLabelWithHeatrate(step.value);
    EXPECT_EQ(text(view->heartrateLabel), step.shown);
    EXPECT_EQ(view->searchingForHeartrateAnimationRunning, step.pulsingAfter);
  }
  // The pulse changes the icon's alpha, so stopping it must bring the icon back to full opacity
  // and not leave it half faded.
  EXPECT_EQ(view->heartRateIconImageView.lock()->alpha(), 1);
}

TEST_F(HeartRateSearchViewsTest, RingsLightUpInTurnAndLoop) {
  auto view = VXHeartRateSearchView::make(Rect(0, 0, 320, 270));
  view->startAnimation();
  const struct {
    // Seconds since the start of the animation, picked between the switching moments so that small
    // timing differences do not matter.
    double at;
    std::vector<double> alphas;
  } steps[] = {
      {0.05, {0, 0, 0, 0}}, {0.15, {1, 0, 0, 0}}, {0.25, {1, 1, 0, 0}}, {0.45, {1, 1, 1, 0}},
      {0.65, {1, 1, 1, 1}}, {0.95, {0, 0, 0, 0}}, {1.45, {1, 0, 0, 0}},  // the next cycle
  };
  double now = 0;
  for (const auto& step : steps) {
    // The table holds absolute times, so each step advances by the difference: from 0.15 to 0.25
    // the clock moves 0.1.
    advance(step.at - now);
    now = step.at;
    EXPECT_EQ(ringAlphas(*view), step.alphas) << step.at;
  }
  view->stopAnimation();
  advance(3);
  // An infinite deadline means that no timer is pending. A ring loop that had scheduled another
  // cycle would leave a finite one here.
  EXPECT_EQ(platform::RunLoop::main().nextDeadline(), std::numeric_limits<double>::infinity());
}

TEST_F(HeartRateSearchViewsTest, SuccessAnimationTurnsTheHeartIntoACheckMark) {
  auto view = VXHeartRateSearchView::make(Rect(0, 0, 320, 270));
  view->setSearchLabelText("Searching ...");
  view->setConnectedSearchLabelText("Connected");
  view->startAnimation();
  int done = 0, dropped = 0;
  view->doSuccessfullConnectedAnimation([&] { ++done; });
  view->doSuccessfullConnectedAnimation([&] { ++dropped; });  // one runs: ignored
  EXPECT_TRUE(view->successfullAnimationInProgress);
  // The success animation asks the ring loop to stop by setting this flag, which lets the current
  // cycle run out instead of cutting it off.
  EXPECT_TRUE(view->stopAnimationFlag);
  // The two icons trade widths: the heart goes to 0 at once, the check mark has grown to 50 by
  // 0.45 seconds, and at the end both return to their starting widths.
  EXPECT_EQ(constant(view->iconImageViewWidthConstraint), 0);
  EXPECT_EQ(text(view->searchLabel), "Connected");
  view->setSearchLabelText("Searching again");  // shown only after the animation
  EXPECT_EQ(text(view->searchLabel), "Connected");
  advance(0.45);
  EXPECT_EQ(constant(view->checkMarkWidthConstraint), 50);
  advance(0.4);
  // The clock is at 0.85 seconds here and at 1.85 after the next step, so the block must run
  // between those two moments and not when the check mark appears.
  EXPECT_EQ(done, 0);
  advance(1.0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(dropped, 0);
  EXPECT_FALSE(view->successfullAnimationInProgress);
  EXPECT_EQ(constant(view->iconImageViewWidthConstraint), 50);
  EXPECT_EQ(constant(view->checkMarkWidthConstraint), 0);
  EXPECT_EQ(text(view->searchLabel), "Searching again");
  // The ring cycle under way completed; no other started.
  advance(3);
  EXPECT_EQ(ringAlphas(*view), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(HeartRateSearchViewsTest, HidingDuringTheSuccessAnimationResetsAtOnce) {
  auto view = VXHeartRateSearchView::make(Rect(0, 0, 320, 270));
  view->setSearchLabelText("Searching ...");
  view->setConnectedSearchLabelText("Connected");
  int done = 0;
  view->doSuccessfullConnectedAnimation([&] { ++done; });
  view->setHidden(true);
  // The clock has not moved since the call to hide, so the reset has to happen inside setHidden
  // itself.
  EXPECT_FALSE(view->successfullAnimationInProgress);
  EXPECT_EQ(constant(view->iconImageViewWidthConstraint), 50);
  EXPECT_EQ(text(view->searchLabel), "Searching ...");
  advance(2);
  EXPECT_EQ(done, 1);  // the block still runs at the end
}

TEST_F(HeartRateSearchViewsTest, StartViewSizesItsIconToTheImage) {
  auto view = VXHeartRateSearchStartView::make(Rect(0, 0, 320, 270));
  auto image = platform::graphics::Image::imageNamed("img_hitoe");
  ASSERT_TRUE(image);
  view->setImage(image);
  // The constraints take the image's own size, so the icon is neither stretched nor cropped when
  // another image is set.
  EXPECT_EQ(constant(view->imageWidthConstraint), image->size().width);
  EXPECT_EQ(constant(view->imageHeightConstraint), image->size().height);
}

TEST_F(HeartRateSearchViewsTest, ReceiverQuestionParts) {
  auto header = VXDongleAlertHeaderView::make(Rect(0, 0, 288, 178));
  header->setBackgroundImage(platform::graphics::Image::imageNamed("img_emotion_happy.jpg"));
  header->setImage(platform::graphics::Image::imageNamed("img_settings_receiver"));
  header->layoutIfNeeded();
  // The image is centred across the width, as 288 / 2 is 144. Vertically it sits 10 below the
  // middle, since 178 / 2 is 89.
  EXPECT_EQ(header->imageView->center().x, 144);
  EXPECT_EQ(header->imageView->center().y, 99);
  ASSERT_TRUE(header->backgroundImage);
  EXPECT_EQ(header->backgroundImage->size().width, 288);
  auto button = VXDongleAlertButtonView::make(Rect(0, 0, 150, 55));
  ASSERT_TRUE(button->titleLabel.lock());
  button->setFrame(Rect(0, 0, 140, 60));
  // The content view has to follow a new frame directly; no layout call is made in between.
  EXPECT_EQ(button->contentView->frame().size.width, 140);
}

}  // namespace
}  // namespace kv::test
