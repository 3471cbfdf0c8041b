/*
 * Exercises the controls that hold a value: switch, slider, stepper, segmented control, page
 * control and date picker. The common thread is when a value-changed event is sent: user actions
 * that change the value report it, while values set by code, refused taps and steps beyond a limit
 * do not. Some controls sit in a window and receive synthesized touches; others are called
 * directly. Touch points are picked from the frames, so changing a frame means working out its
 * points again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/ui/controls/date_picker.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/controls/value_controls.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using ValueControlsTest = test::ControlsTest;

TEST_F(ValueControlsTest, SwitchFlipsOnTapInsideOnly) {
  // Given no size, the switch still takes its own 51 by 31, so it covers x 20 to 71 and y 20 to
  // 51, and the tap at 40,30 hits it.
  auto sw = std::make_shared<Switch>(Rect(20, 20, 0, 0));
  auto w = windowWith(sw);
  int changes = 0;
  sw->addTarget([&](Control&, const Event*) { ++changes; }, kControlEventValueChanged);
  TouchSynthesizer touch(*w);
  touch.tap(Point{40, 30});
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(changes, 1);
  auto t = touch.down(Point{40, 30});
  // The touch begins on the switch, so this shows that the place where the finger lifts decides.
  touch.move(t, Point{400, 400});
  touch.up(t);  // released outside: no change
  EXPECT_TRUE(sw->isOn());
  sw->setOn(false, true);  // programmatic: no event
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(sw->intrinsicContentSize(), (Size{51, 31}));
}

// A disabled switch is the whole control at half opacity, as one layer: the track does not show
// through the thumb; enabled again, it is opaque again.
TEST_F(ValueControlsTest, DisabledSwitchIsDrawnAtHalfOpacityAsOne) {
  auto sw = std::make_shared<Switch>(Rect(20, 20, 0, 0));
  auto w = windowWith(sw);
  sw->setOn(true);
  // Premultiplied ARGB at a point of the switch (scale 2).
  auto pixel = [&](double x, double y) {
    // Lays out first so that the state just set is in the snapshot. Points are doubled for the
    // scale: 8,15 reads pixel 16,30. A missing image gives 0, whose alpha fails the checks.
    sw->layoutIfNeeded();
    auto image = sw->snapshotImage(2);
    return image ? image->bitmap().pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)) : 0u;
  };
  auto alpha = [](std::uint32_t argb) { return static_cast<int>(argb >> 24); };
  auto red = [](std::uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); };
  // With the switch on, the thumb sits at the right, so x 36 falls on it and x 8 on bare track.
  const Point track{8, 15}, thumb{36, 15};
  const std::uint32_t enabledTrack = pixel(track.x, track.y);
  EXPECT_EQ(alpha(enabledTrack), 255);
  EXPECT_EQ(alpha(pixel(thumb.x, thumb.y)), 255);
  sw->setEnabled(false);
  const std::uint32_t dimTrack = pixel(track.x, track.y);
  const std::uint32_t dimThumb = pixel(thumb.x, thumb.y);
  EXPECT_NEAR(alpha(dimTrack), 128, 2);
  // Colours are premultiplied, so at half opacity red halves along with alpha.
  EXPECT_NEAR(red(dimTrack), red(enabledTrack) / 2, 2);
  // White at half opacity: nothing of the green track under it.
  EXPECT_NEAR(alpha(dimThumb), 128, 2);
  EXPECT_NEAR(red(dimThumb), 128, 2);
  // Equal blue and red mean the thumb has stayed neutral, with no tint from the track.
  EXPECT_EQ(dimThumb & 0xFF, (dimThumb >> 16) & 0xFF);
  sw->setEnabled(true);
  EXPECT_EQ(pixel(track.x, track.y), enabledTrack);
}

// A slider that draws its track thicker, as the app's do.
class ThickSlider : public Slider {
 public:
  using Slider::Slider;
  Rect trackRectForBounds(const Rect& b) const override {
    // Centred on the height: in bounds 31 high the middle is 15.5, so the track runs from 11.5 to
    // 19.5.
    return Rect(b.minX(), b.midY() - 4, b.width(), 8);
  }
};

TEST_F(ValueControlsTest, SliderTracksTheThumbAndReportsByMode) {
  auto slider = std::make_shared<ThickSlider>(Rect(0, 100, 228, 31));
  slider->setMinimumValue(0);
  slider->setMaximumValue(200);
  slider->setValue(500);
  EXPECT_EQ(slider->value(), 200);  // clamped
  slider->setValue(0);
  auto w = windowWith(slider);
  std::vector<double> reported;
  // The callback notes whether the slider was tracking, but the checks below use only the number
  // of reports.
  slider->addTarget([&](Control& c, const Event*) { reported.push_back(c.isTracking() ? 1 : 0); },
                    kControlEventValueChanged);
  TouchSynthesizer touch(*w);
  // The thumb (28 wide) starts at the left; the usable travel is 200 points.
  auto t = touch.down(Point{14, 115});
  // The range of 200 over 200 points of travel makes one point one unit: 64 - 14 = 50.
  touch.move(t, Point{64, 115});
  EXPECT_DOUBLE_EQ(slider->value(), 50);
  touch.move(t, Point{114, 115});
  touch.up(t);
  EXPECT_DOUBLE_EQ(slider->value(), 100);
  // One report for each move; lifting the finger adds none while the slider is continuous.
  EXPECT_EQ(reported.size(), 2u);

  // Not continuous: one report when the finger lifts.
  reported.clear();
  slider->setContinuous(false);
  // At value 100 the thumb's centre is at 14 + 100 = 114, so the touch has to start there to catch
  // it.
  t = touch.down(Point{114, 115});
  touch.move(t, Point{164, 115});
  touch.move(t, Point{214, 115});
  EXPECT_TRUE(reported.empty());
  touch.up(t);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_DOUBLE_EQ(slider->value(), 200);

  // A touch away from the thumb does not move it.
  t = touch.down(Point{20, 115});
  // At value 200 the thumb covers x 200 to 228, far from this touch.
  touch.move(t, Point{30, 115});
  touch.up(t);
  EXPECT_DOUBLE_EQ(slider->value(), 200);
  EXPECT_EQ(slider->trackRectForBounds(slider->bounds()).height(), 8);
}

TEST_F(ValueControlsTest, StepperStepsWithinTheRange) {
  Stepper s;
  s.setMinimumValue(1);
  s.setMaximumValue(3);
  s.setValue(1);
  int changes = 0;
  s.addTarget([&](Control&, const Event*) { ++changes; }, kControlEventValueChanged);
  // Four calls but two changes: the decrement at 1 does nothing, the increments go 1 to 2 to 3,
  // and the last one stops at 3.
  s.decrement();  // at the minimum: nothing
  s.increment();
  s.increment();
  s.increment();
  EXPECT_EQ(s.value(), 3);
  EXPECT_EQ(changes, 2);
  s.setWraps(true);
  // With wrapping on, a step past the maximum of 3 goes to the minimum of 1.
  s.increment();
  EXPECT_EQ(s.value(), 1);
}

TEST_F(ValueControlsTest, SegmentedControlSelectsByTap) {
  auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"Day", "Week", "Month"});
  // Three segments share 300 points from x 10: the middle one spans 110 to 210, and the last,
  // disabled one 210 to 310.
  seg->setFrame(Rect(10, 10, 300, 29));
  seg->setEnabled(false, 2);
  auto w = windowWith(seg);
  std::vector<int> selected;
  seg->addTarget(
      [&](Control& c, const Event*) {
        selected.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex());
      },
      kControlEventValueChanged);
  EXPECT_EQ(seg->selectedSegmentIndex(), kSegmentedControlNoSegment);
  TouchSynthesizer touch(*w);
  touch.tap(Point{160, 20});  // middle segment
  touch.tap(Point{160, 20});  // the same again: no change
  touch.tap(Point{280, 20});  // disabled
  EXPECT_EQ(selected, (std::vector<int>{1}));
  // The titles are now Year, Day, Week, Month. Week was selected at 1 and moved to 2, so the index
  // moves with it.
  seg->insertSegmentWithTitle("Year", 0);
  EXPECT_EQ(seg->selectedSegmentIndex(), 2);  // follows its segment
  // Removing the selected segment clears the selection instead of passing it to a neighbour.
  seg->removeSegmentAtIndex(2);
  EXPECT_EQ(seg->selectedSegmentIndex(), kSegmentedControlNoSegment);
  // Year, Day and Month remain, so the picture has Day selected.
  seg->setSelectedSegmentIndex(1);
  seg->setFrame(Rect(0, 0, 240, 29));
  seg->setTintColor(Color::rgba(0.9, 0.3, 0.1));
  EXPECT_TRUE(test::looksLike(*seg, "segmented.png"));
}

TEST_F(ValueControlsTest, PageControlMovesOnePageTowardsTheTap) {
  auto pc = std::make_shared<PageControl>(Rect(0, 0, 320, 37));
  pc->setNumberOfPages(5);
  pc->setCurrentPage(2);
  auto w = windowWith(pc);
  TouchSynthesizer touch(*w);
  // Far to the right of the middle at 160, yet the page goes from 2 to 3 and not to the last one.
  touch.tap(Point{300, 18});
  EXPECT_EQ(pc->currentPage(), 3);
  touch.tap(Point{10, 18});
  EXPECT_EQ(pc->currentPage(), 2);
  pc->setHidesForSinglePage(true);
  // The current page was 2, which no longer exists, so it is pulled back to 0.
  pc->setNumberOfPages(1);
  EXPECT_TRUE(pc->isHidden());
  EXPECT_EQ(pc->currentPage(), 0);
}

TEST_F(ValueControlsTest, DatePickerClampsAndSnapsUserChoices) {
  DatePicker picker;
  Date base(1700000000);  // 22:13:20 UTC
  picker.setMinimumDate(base);
  picker.setMaximumDate(base.addingTimeInterval(3600));
  picker.setDate(base.addingTimeInterval(-100));
  EXPECT_EQ(picker.date(), base);  // clamped up
  int changes = 0;
  picker.addTarget([&](Control&, const Event*) { ++changes; }, kControlEventValueChanged);
  picker.setMinuteInterval(15);
  // Snapping goes down to the quarter hour. 22:15 is still after the minimum of 22:13:20, so
  // clamping leaves it alone.
  picker.userSelectDate(base.addingTimeInterval(7 * 60));  // 22:20:20 -> 22:15
  // 1699999200 is 22:00:00 UTC, 800 seconds before the base.
  EXPECT_EQ(picker.date().timeIntervalSince1970(), 1699999200 + 15 * 60);
  picker.userSelectDate(base.addingTimeInterval(5000));  // beyond the maximum
  // The limit wins over the interval: the result is 23:13:20, which is not on a quarter hour.
  EXPECT_EQ(picker.date(), base.addingTimeInterval(3600));
  // One event for each user choice; setting the interval sent none.
  EXPECT_EQ(changes, 2);
  picker.setMinuteInterval(7);  // not a divisor of 60
  EXPECT_EQ(picker.minuteInterval(), 1);
  picker.setDatePickerMode(DatePickerMode::CountDownTimer);
  picker.userSelectCountDownDuration(3725);
  // Cut down to whole minutes: 3725 seconds are 62 minutes and 5 seconds, and 62 * 60 = 3720.
  EXPECT_EQ(picker.countDownDuration(), 3720);
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace platform::ui
