/*
 * Exercises the picker views by turning their wheels and calling their setters, then checking
 * rows, titles, stored values and delegate reports. A turn goes through the inner wheel view's
 * `userSelectRow`, so it takes the path of a user's touch; the picker stores a value and reports
 * it to the shared recorder. Wheels work in display units such as mph, pounds or °F, while the
 * stored values checked here are metres per second, kilograms, °C, metres and milliseconds. In
 * pickers that join two numbers, wheels 0, 2 and 4 carry them and the odd wheels between are gaps
 * or separators.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/graphics/text.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_icon_picker_view.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/pickers/vx_picker_support.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

// One delegate call as it arrived. The raw picker pointer is only compared for identity, to tell
// whether an inner or a combined picker made the report.
struct Report {
  VXBasePickerView* picker;
  double value;
  int component;
};

// Deriving from the heart rate delegate lets the same recorder be passed to the `setDelegate` of
// each picker type the fixture builds.
class Recorder : public VXHeartRatePickerViewDelegate {
 public:
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override {
    reports.push_back({&picker, value, component});
  }
  std::vector<Report> reports;
};

class PickersTest : public UikitTest {
 protected:
  // Calls `setDelegate` on the concrete type P, so a picker with its own version of that method
  // gets it instead of the base one. The layout at the end creates the wheel's row views before a
  // test asks for them.
  template <typename P>
  std::shared_ptr<P> make(double width = 320) {
    auto p = std::make_shared<P>(Rect(0, 0, width, 216));
    p->setDelegate(recorder);
    p->layoutIfNeeded();
    return p;
  }
  static int rows(VXBasePickerView& p, int c) { return p.pickerView()->numberOfRowsInComponent(c); }
  // A missing title and an empty one both come back as "", so a test that must tell them apart has
  // to call `pickerViewTitleForRow` itself.
  static std::string title(VXBasePickerView& p, int row, int c) {
    return p.pickerViewTitleForRow(*p.pickerView(), row, c).value_or("");
  }
  static std::string first(VXBasePickerView& p, int c) { return title(p, 0, c); }
  static std::string last(VXBasePickerView& p, int c) { return title(p, rows(p, c) - 1, c); }
  static int selected(VXBasePickerView& p, int c) {
    return p.pickerView()->selectedRowInComponent(c);
  }
  static std::string shown(VXBasePickerView& p, int c) { return title(p, selected(p, c), c); }
  // What a user's turn of the wheel does.
  static void turn(VXBasePickerView& p, int row, int c) { p.pickerView()->userSelectRow(row, c); }

  // Shared by all pickers a test makes through `make`, so `reports.back()` is the latest report
  // from whichever picker was turned last. Tests that count reports clear it first when earlier
  // turns have filled it.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// The range is half open: with 0 to 100 and a step of 5 the rows are 0, 5, up to 95, which makes
// 20 rows and no "100". A step of zero, below zero or NaN is stored as 1, which keeps the row
// count finite.
TEST_F(PickersTest, BaseNeverOffersTheMaximum) {
  auto p = make<VXBasePickerView>();
  EXPECT_EQ(rows(*p, 0), 100);
  EXPECT_EQ(first(*p, 0), "0");
  EXPECT_EQ(last(*p, 0), "99");
  turn(*p, 57, 0);
  ASSERT_EQ(recorder->reports.size(), 1u);
  EXPECT_EQ(recorder->reports[0].value, 57);
  EXPECT_EQ(recorder->reports[0].component, 0);
  EXPECT_EQ(p->currentValue(), 57);

  struct Case {
    double step;
    double storedStep;
    int rows;
    std::string last;
  } cases[] = {{0, 1, 100, "99"},
               {-5, 1, 100, "99"},
               {std::nan(""), 1, 100, "99"},
               {5, 5, 20, "95"},
               {10, 10, 10, "90"}};
  for (auto& c : cases) {
    p->setStepSize(c.step);
    EXPECT_EQ(p->stepSize(), c.storedStep) << c.step;
    EXPECT_EQ(rows(*p, 0), c.rows) << c.step;
    EXPECT_EQ(last(*p, 0), c.last) << c.step;
  }
}

TEST_F(PickersTest, ValuesBeyondTheRowsShowTheNearestRowAndStay) {
  auto p = make<VXBasePickerView>();
  p->setCurrentValue(40);
  struct Case {
    double value;
    int row;
  } cases[] = {{150, 99}, {-3, 99}, {std::nan(""), 99}, {1e300, 99}, {12, 12}};
  for (auto& c : cases) {
    p->setCurrentValue(c.value);
    EXPECT_EQ(selected(*p, 0), c.row) << c.value;
    // NaN compares unequal even to itself, so the equality check would fail whatever was stored.
    // For the other cases the exact value must survive although no row can show it: 150 stays 150
    // on a wheel that ends at 99.
    if (!std::isnan(c.value)) {
      EXPECT_EQ(p->currentValue(), c.value);
    }
  }
  // Values set by the owner are not reported; only a turn of the wheel is.
  EXPECT_TRUE(recorder->reports.empty());
  // A range that offers nothing.
  p->setMaxValue(0);
  EXPECT_EQ(rows(*p, 0), 0);
  EXPECT_EQ(selected(*p, 0), -1);
  // With the minimum at infinity the distance to the maximum is not a finite number, and the row
  // count must still come out as 0.
  p->setMinValue(std::numeric_limits<double>::infinity());
  EXPECT_EQ(rows(*p, 0), 0);
}

TEST_F(PickersTest, WidthAndAlignment) {
  auto p = make<VXBpmPickerView>();
  auto& wheels = *p->pickerView();
  EXPECT_GE(p->pickerViewWidthForComponent(wheels, 0), 50);
  // The range 0 to 5 leaves the rows "0" to "4", all narrower than the 50 point floor, so the
  // width below is the floor itself and not a text measurement.
  p->setMaxValue(5);
  p->setMinValue(0);
  p->setStepSize(1);
  EXPECT_EQ(p->pickerViewWidthForComponent(wheels, 0), 50);  // "4" is narrow
  // The range change alone does not guarantee fresh row views, so the wheel is laid out again
  // before one is fetched.
  p->layoutIfNeeded();
  auto row = std::dynamic_pointer_cast<platform::ui::Label>(wheels.viewForRow(selected(*p, 0), 0));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->textAlignment(), platform::graphics::TextAlignment::Right);
  // One wheel: the unit label starts 10 points right of half the wheel's width.
  EXPECT_DOUBLE_EQ(wheels.rightDescLabel()->frame().minX(), 160 + 25 + 10);

  // Two wheels: the left label ends 10 points before the widest average, the
  // right one starts 10 points after the widest maximum.
  auto hr = make<VXHeartRatePickerView>();
  auto& hw = *hr->pickerView();
  auto valueFont = VXStyleSheet::globalStyleSheet()->pickerValueFont()->font();
  // Label frames are in the wheel view's coordinates, so the selected row's bounds are converted
  // to that space before edges are compared.
  auto rowRect = [&](int c) {
    auto view = hw.viewForRow(selected(*hr, c), c);
    return view->convertRectToView(view->bounds(), &hw);
  };
  // The average's text is measured from the right edge of its row and the maximum's from the left
  // edge. "228" and "229" are the last titles of the two wheels, so the labels keep clear of the
  // numbers whichever row is selected.
  EXPECT_NEAR(hw.leftDescLabel()->frame().maxX(),
              rowRect(0).maxX() - platform::graphics::sizeWithFont("228", valueFont).width - 10,
              0.01);
  EXPECT_NEAR(hw.rightDescLabel()->frame().minX(),
              rowRect(2).minX() + platform::graphics::sizeWithFont("229", valueFont).width + 10,
              0.01);
  EXPECT_NEAR(hw.leftDescLabel()->center().y, hw.bounds().midY(), 0.5);

  auto d = make<VXDurationPickerView>();
  d->setType(1);
  d->layoutIfNeeded();
  auto& w = *d->pickerView();
  using platform::graphics::TextAlignment;
  TextAlignment expected[] = {TextAlignment::Right, TextAlignment::Center, TextAlignment::Center,
                              TextAlignment::Center, TextAlignment::Left};
  for (int c = 0; c < 5; ++c) {
    auto label = std::dynamic_pointer_cast<platform::ui::Label>(w.viewForRow(selected(*d, c), c));
    ASSERT_TRUE(label) << c;
    EXPECT_EQ(label->textAlignment(), expected[c]) << c;
  }
  // Separators sit on the narrow wheels between the numbers.
  ASSERT_EQ(w.separators().size(), 2u);
  // Each separator is keyed by the wheel it follows, so the one under key 0 is centred on wheel 1
  // and the one under key 2 on wheel 3.
  for (auto& [after, label] : w.separators()) {
    EXPECT_EQ(label->text(), ":");
    EXPECT_NEAR(label->center().x, w.rectForComponent(after + 1).midX(), 0.5);
  }
}

// Both wheels step by ten. For heart rate, row 16 is 160 and the 24th row is 230; for calories,
// row 42 is 420 and the 10000th row is 99990.
TEST_F(PickersTest, BpmAndCalories) {
  auto bpm = make<VXBpmPickerView>();
  EXPECT_EQ(rows(*bpm, 0), 24);
  EXPECT_EQ(last(*bpm, 0), "230");
  EXPECT_EQ(selected(*bpm, 0), 16);
  EXPECT_EQ(bpm->pickerView()->rightLabelText(), "bpm");
  turn(*bpm, 7, 0);
  EXPECT_EQ(recorder->reports.back().value, 70);

  auto cal = make<VXCaloriesPickerView>();
  EXPECT_EQ(rows(*cal, 0), 10000);
  EXPECT_EQ(last(*cal, 0), "99990");
  EXPECT_EQ(cal->pickerView()->rightLabelText(), cal->caloriesFormatter()->unit(100).value_or("?"));
  turn(*cal, 42, 0);
  EXPECT_EQ(recorder->reports.back().value, 420);
}

TEST_F(PickersTest, IconPicker) {
  auto p = make<VXIconPickerView>();
  EXPECT_EQ(rows(*p, 0), 0);
  VXIconPickerView::Images images;
  for (int i = 0; i < 4; ++i)
    images.push_back(platform::graphics::Image::withBitmap(platform::graphics::Bitmap(10, 10, 0xffff0000u + i)));
  p->setIconImages(images);
  // The minimum shifts the images: with four images and a minimum of 1, three rows remain and row
  // 0 shows `images[1]`.
  p->setMinValue(1);
  EXPECT_EQ(rows(*p, 0), 3);
  EXPECT_FALSE(p->pickerViewTitleForRow(*p->pickerView(), 0, 0));
  p->layoutIfNeeded();
  auto view = std::dynamic_pointer_cast<platform::ui::ImageView>(p->pickerView()->viewForRow(0, 0));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->image(), images[1]);
  // Moving to row 1 first makes the return to row 0 a real change of row. The reported value is
  // the image index, 1, and not the row.
  turn(*p, 1, 0);
  turn(*p, 0, 0);
  EXPECT_EQ(recorder->reports.back().value, 1);
  p->setIconImages({});
  EXPECT_EQ(rows(*p, 0), 0);
}

// The limit of 50 km/h is 13.8888889 m/s or about 31.07 mph. Unlike the base wheel, this one does
// offer the whole number of its maximum: "0" to "31" is 32 rows in mph, and "0" to "50" is 51 rows
// in km/h.
TEST_F(PickersTest, SpeedPicker) {
  auto p = make<VXSpeedPickerView>();
  // Imperial until the owner says otherwise.
  EXPECT_NEAR(p->maxSpeedInMphOrKph(), 31.0685596, 1e-6);
  EXPECT_EQ(rows(*p, 0), 32);
  EXPECT_EQ(shown(*p, 0), "6");
  EXPECT_EQ(shown(*p, 2), "2");
  turn(*p, 31, 0);
  // The tenths wheel depends on the whole one. At 31 the limit, rounded to 31.1, leaves only "0"
  // and "1". Choosing 31.1 mph would be about 13.90 m/s, so the stored speed is held at
  // 13.8888889.
  EXPECT_EQ(rows(*p, 2), 2);
  turn(*p, 1, 2);
  EXPECT_DOUBLE_EQ(recorder->reports.back().value, 13.8888889);  // 31.1 mph is above the range

  p->setIsMetric(true);
  p->setCurrentValue(2.77777778);
  EXPECT_EQ(rows(*p, 0), 51);
  EXPECT_EQ(last(*p, 0), "50");
  EXPECT_EQ(shown(*p, 0), "10");
  EXPECT_EQ(shown(*p, 2), "0");
  EXPECT_EQ(p->pickerView()->separators().at(0)->text(), VXPickerDecimalSeparator());
  turn(*p, 12, 0);
  turn(*p, 5, 2);
  EXPECT_NEAR(recorder->reports.back().value, 12.5 * 0.277777778, 1e-9);
  // Whole and tenths come from the value rounded to one decimal.
  p->setCurrentValue(VXSpeedPickerView::kphToMps(12.96));
  EXPECT_EQ(shown(*p, 0), "13");
  EXPECT_EQ(shown(*p, 2), "0");
  p->setCurrentValue(VXSpeedPickerView::kphToMps(50));
  EXPECT_EQ(rows(*p, 2), 1);

  // A minimum of 1 km/h removes the whole "0", while the tenths at 1 still start at "0" because
  // the minimum is exactly 1.0.
  p->setMinValue(VXSpeedPickerView::kphToMps(1));
  EXPECT_EQ(first(*p, 0), "1");
  p->setCurrentValue(VXSpeedPickerView::kphToMps(1.3));
  EXPECT_EQ(first(*p, 2), "0");
  EXPECT_EQ(shown(*p, 2), "3");
}

// Row 0 is "-", and after it a row r stands for 25 + r: row 1 is 26, row 95 is 120 and row 135 is
// 160. The maximum wheel goes one beat higher than the average wheel, so there is room above an
// average of 228.
TEST_F(PickersTest, HeartRateDefaultsAndGap) {
  auto p = make<VXHeartRatePickerView>();
  EXPECT_EQ(rows(*p, 0), 204);
  EXPECT_EQ(first(*p, 0), "-");
  EXPECT_EQ(title(*p, 1, 0), "26");
  EXPECT_EQ(last(*p, 0), "228");
  EXPECT_EQ(last(*p, 2), "229");
  EXPECT_EQ(selected(*p, 0), 95);
  EXPECT_EQ(selected(*p, 2), 135);
  EXPECT_EQ(p->pickerView()->leftLabelText(), "AVG");
  EXPECT_EQ(p->pickerView()->rightLabelText(), "MAX");

  // A turn keeps the maximum at least one beat above the average by moving the other wheel: an
  // average turned to row 175 is 200 and lifts 160 to 201. Row 204 is one past the average wheel's
  // last row and still ends at 228 with 229. A maximum of 26 would need an average of 25, which
  // has no row, so the average becomes 0, meaning unset.
  struct Case {
    double avg, max;
    int component;
    int row;
    double newAvg, newMax;
  } cases[] = {
      {120, 160, 0, 175, 200, 201},  // the average pushes the maximum up
      {120, 160, 2, 75, 99, 100},    // the maximum pushes the average down
      {120, 160, 0, 204, 228, 229},  // pushed against the top
      {120, 160, 2, 1, 0, 26},       // the first row stands for "not set"
      // An unset rate keeps out of the gap rule.
      {120, 160, 2, 0, 120, 0},  // clearing the maximum keeps the average
      {0, 0, 0, 0, 0, 0},        // two unset rates stay unset
      {0, 160, 0, 150, 175, 176},
      {120, 0, 2, 50, 74, 75},
  };
  for (auto& c : cases) {
    p->setCurrentAvgHeartRate(c.avg);
    p->setCurrentMaxHeartRate(c.max);
    recorder->reports.clear();
    turn(*p, c.row, c.component);
    EXPECT_EQ(p->currentAvgHeartRate(), c.newAvg) << c.component << " " << c.row;
    EXPECT_EQ(p->currentMaxHeartRate(), c.newMax) << c.component << " " << c.row;
    // One turn gives two reports, the maximum first and then the average, even when neither
    // changed. The component here says which rate it is, 1 or 0, and not the wheel index, which is
    // 2 for the maximum.
    ASSERT_EQ(recorder->reports.size(), 2u);
    EXPECT_EQ(recorder->reports[0].value, c.newMax);
    EXPECT_EQ(recorder->reports[0].component, 1);
    EXPECT_EQ(recorder->reports[1].value, c.newAvg);
    EXPECT_EQ(recorder->reports[1].component, 0);
  }
  // nullopt stands for the usual rates; the wheels show stored rates after a range change.
  p->setCurrentAvgHeartRate(std::nullopt);
  p->setCurrentMaxHeartRate(std::nullopt);
  EXPECT_EQ(p->currentAvgHeartRate(), 120);
  EXPECT_EQ(p->currentMaxHeartRate(), 160);
  // A new minimum renumbers the rows, so the selection has to be worked out again from the stored
  // rates; keeping the old row would show a different rate.
  p->setMinValue(30);
  EXPECT_EQ(shown(*p, 0), "120");
  EXPECT_EQ(shown(*p, 2), "160");
  p->setCurrentAvgHeartRate(std::nan(""));
  EXPECT_EQ(p->currentAvgHeartRate(), 0);
}

// The weight is held in kilograms whatever unit the wheels show. Whole kilograms start at 15, so
// row 57 is 72 and with tenth 5 gives 72.5.
TEST_F(PickersTest, WeightPicker) {
  auto p = make<VXWeightPickerView>();
  EXPECT_EQ(rows(*p, 0), 335);
  EXPECT_EQ(first(*p, 0), "15");
  EXPECT_EQ(last(*p, 0), "349");
  EXPECT_EQ(rows(*p, 2), 10);
  EXPECT_EQ(shown(*p, 0), "15");
  EXPECT_EQ(p->pickerView()->rightLabelText(), "kg");
  turn(*p, 57, 0);
  turn(*p, 5, 2);
  EXPECT_DOUBLE_EQ(recorder->reports.back().value, 72.5);

  p->setWeightUnit(VXWeightPickerView::kPounds);
  EXPECT_EQ(rows(*p, 0), 737);
  EXPECT_EQ(last(*p, 0), "770");
  // The pounds wheel starts at 34, so row 160 - 34 = 126 is the title "160".
  turn(*p, 160 - 34, 0);
  turn(*p, 0, 2);
  // The converter works in float, so the stored double is narrowed before comparing.
  EXPECT_FLOAT_EQ(static_cast<float>(p->currentValue()), VXUnitConverter::lbToKg(160.0f));

  // Each weight is converted, rounded to one decimal and then split: 80 kg is 176.37 lb and shows
  // 176.4, and 100 kg is 15.75 stones and shows 15.7. Beyond the last row both wheels stop at
  // their ends, so 400 kg shows 349.9.
  struct Case {
    unsigned unit;
    double kg;
    std::string whole, tenth;
  } cases[] = {
      {VXWeightPickerView::kPounds, 80, "176", "4"},
      {VXWeightPickerView::kPounds, VXUnitConverter::lbToKg(70.96f), "71", "0"},
      {VXWeightPickerView::kKilograms, 12.96 + 60, "73", "0"},
      {VXWeightPickerView::kPounds, 400, "770", "9"},  // beyond the wheels
      {VXWeightPickerView::kKilograms, 400, "349", "9"},
      {VXWeightPickerView::kStones, 100, "15", "7"},
  };
  for (auto& c : cases) {
    p->setWeightUnit(c.unit);
    p->setCurrentValue(c.kg);
    EXPECT_EQ(shown(*p, 0), c.whole) << c.kg;
    EXPECT_EQ(shown(*p, 2), c.tenth) << c.kg;
    // Exact equality matters: writing the rounded display back would make a weight drift each time
    // the unit is switched.
    EXPECT_EQ(p->currentValue(), c.kg) << "showing changed the weight";
  }

  recorder->reports.clear();
  p->setWeightUnit(VXWeightPickerView::kKilograms);
  // A selectable unit moves from the right label to a wheel of its own, component 3. Turning that
  // wheel reports the unchanged 80 kg once and only re-expresses it as 176.4 lb.
  p->setWeightUnitSelectable(true);
  p->setCurrentValue(80);
  EXPECT_EQ(p->pickerView()->rightLabelText(), "");
  EXPECT_EQ(rows(*p, 3), 3);
  EXPECT_EQ(title(*p, 1, 3), "  lb");
  turn(*p, 1, 3);
  EXPECT_EQ(p->weightUnit(), VXWeightPickerView::kPounds);
  EXPECT_EQ(p->currentValue(), 80);
  EXPECT_EQ(shown(*p, 0), "176");
  ASSERT_EQ(recorder->reports.size(), 1u);
  EXPECT_EQ(recorder->reports[0].value, 80);
}

// Both scales step by five degrees but start at different points: -4 °F and -20 °C. Row 5 is
// therefore 21 °F, stored as about -6.11 °C, and in metric row 9 is 25 °C.
TEST_F(PickersTest, TemperatureAndWeather) {
  auto p = make<VXTemperaturePickerView>();
  EXPECT_EQ(p->pickerView()->rightLabelText(), "°F");
  EXPECT_EQ(rows(*p, 0), 28);
  EXPECT_EQ(first(*p, 0), "-4");
  EXPECT_EQ(last(*p, 0), "131");
  turn(*p, 5, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(recorder->reports.back().value), -6.1111116f);
  p->setIsMetric(true);
  p->setCurrentValue(20);
  EXPECT_EQ(p->pickerView()->rightLabelText(), "°C");
  EXPECT_EQ(rows(*p, 0), 16);
  EXPECT_EQ(last(*p, 0), "55");
  EXPECT_EQ(shown(*p, 0), "20");
  turn(*p, 9, 0);
  EXPECT_EQ(recorder->reports.back().value, 25);

  auto w = make<VXWeatherAndTemperaturePickerView>();
  w->layoutIfNeeded();
  EXPECT_EQ(w->weatherPicker()->frame(), Rect(0, 0, 130, 216));
  EXPECT_EQ(w->temperaturePicker()->frame(), Rect(130, 0, 190, 216));
  EXPECT_EQ(w->temperaturePicker()->rowHeight(), 44);
  // The recorder still holds the turns of the first picker, which would spoil the count below.
  recorder->reports.clear();
  turn(*w->temperaturePicker(), 2, 0);
  ASSERT_EQ(recorder->reports.size(), 1u);
  // The report names the inner temperature picker, not the combined view that contains it.
  EXPECT_EQ(recorder->reports[0].picker, w->temperaturePicker().get());
}

// Times are in milliseconds: 1 hour and 30 minutes is 3600000 + 1800000 = 5400000. Values are
// clamped to between 0 and 356400000, which is 99 hours, although the hour wheel itself ends at
// 98.
TEST_F(PickersTest, DurationDefaults) {
  auto p = make<VXDurationPickerView>();
  EXPECT_EQ(rows(*p, 0), 99);
  EXPECT_EQ(last(*p, 0), "98");
  EXPECT_EQ(rows(*p, 2), 60);
  EXPECT_EQ(shown(*p, 0), "00");
  EXPECT_EQ(shown(*p, 2), "05");
  EXPECT_EQ(p->pickerView()->rightLabelText(), "hh:mm");
  EXPECT_EQ(p->pickerView()->separators().at(0)->text(), ":");
  turn(*p, 1, 0);
  turn(*p, 30, 2);
  EXPECT_EQ(recorder->reports.back().value, 5400000);

  p->setHoursStepSize(0);
  EXPECT_EQ(p->hoursStepSize(), 1);
  p->setSecondsStepSize(-3);
  EXPECT_EQ(p->secondsStepSize(), 1);
  p->setCurrentValue(-5);
  EXPECT_EQ(p->currentValue(), 0);
  p->setCurrentValue(4e8);
  EXPECT_EQ(p->currentValue(), 356400000);
}

TEST_F(PickersTest, DurationMinutesAndSeconds) {
  auto p = make<VXDurationPickerView>();
  p->setType(2);
  p->setSecondsStepSize(1);
  // The lower limit of five seconds affects the seconds wheel only while the minute is 0, where it
  // starts at "05". From minute 3 on it starts at "00", so row 20 is 20 seconds and the total is
  // 200000.
  p->setMinValue(5000);
  p->setMaxValue(3540000);
  p->setCurrentValue(5000);
  EXPECT_EQ(p->pickerView()->rightLabelText(), "mm:ss");
  EXPECT_EQ(rows(*p, 0), 59);
  EXPECT_EQ(last(*p, 0), "58");
  EXPECT_EQ(first(*p, 2), "05");
  EXPECT_EQ(last(*p, 2), "59");
  turn(*p, 3, 0);
  EXPECT_EQ(first(*p, 2), "00");
  turn(*p, 20, 2);
  EXPECT_EQ(recorder->reports.back().value, 200000);
  EXPECT_EQ(shown(*p, 0), "03");
  EXPECT_EQ(shown(*p, 2), "20");

  // From an hour on, mm:ss offers up to 59:59.
  struct Case {
    double max;
    int minuteRows;
    std::string lastMinute;
  } cases[] = {{7200000, 60, "59"}, {3600000, 60, "59"}, {3540000, 59, "58"}, {90000, 2, "01"}};
  p->setMinValue(0);
  for (auto& c : cases) {
    p->setMaxValue(c.max);
    EXPECT_EQ(rows(*p, 0), c.minuteRows) << c.max;
    EXPECT_EQ(last(*p, 0), c.lastMinute) << c.max;
  }
  p->setMaxValue(7200000);
  turn(*p, 59, 0);
  EXPECT_EQ(rows(*p, 2), 60);
  turn(*p, 59, 2);
  EXPECT_EQ(recorder->reports.back().value, 3599000);
}

// 40 hours and 1 second is 144001000 ms. Floats of that size are 16 apart and cannot hold this
// number, so the value must stay in double or integer arithmetic from the wheels to the report.
TEST_F(PickersTest, DurationHoursMinutesSecondsKeepsEveryMillisecond) {
  auto p = make<VXDurationPickerView>();
  p->setType(1);
  p->setSecondsStepSize(1);
  p->setMaxValue(360000000);
  EXPECT_EQ(rows(*p, 0), 100);
  EXPECT_EQ(last(*p, 0), "99");
  EXPECT_EQ(p->pickerView()->separators().at(2)->text(), ":");
  EXPECT_EQ(p->pickerView()->rightLabelText(), "hh:mm:ss");
  turn(*p, 40, 0);
  // The default duration has five minutes in it, so the minutes are turned to 0 explicitly.
  turn(*p, 0, 2);
  turn(*p, 1, 4);
  EXPECT_EQ(recorder->reports.back().value, 144001000);
  EXPECT_EQ(p->currentValue(), 144001000);
  EXPECT_EQ(shown(*p, 4), "01");
}

TEST_F(PickersTest, DistancePicker) {
  auto p = make<VXDistancePickerView>();
  p->setIsMetric(true);
  EXPECT_EQ(rows(*p, 0), 300);
  EXPECT_EQ(last(*p, 0), "299");
  EXPECT_EQ(rows(*p, 2), 10);
  EXPECT_EQ(p->pickerView()->rightLabelText(), p->distanceFormatter()->unit(10000).value_or("?"));
  turn(*p, 12, 0);
  turn(*p, 3, 2);
  EXPECT_FLOAT_EQ(static_cast<float>(recorder->reports.back().value), 12300.0f);

  // With a minimum of 1.5 km the tenths at 1 run from "5" to "9"; at 4 km the minimum no longer
  // matters and they start at "0".
  p->setMinValue(1500);
  p->setCurrentValue(1500);
  EXPECT_EQ(first(*p, 0), "1");
  EXPECT_EQ(first(*p, 2), "5");
  EXPECT_EQ(last(*p, 2), "9");
  p->setCurrentValue(4200);
  EXPECT_EQ(first(*p, 2), "0");
  EXPECT_EQ(shown(*p, 0), "4");
  EXPECT_EQ(shown(*p, 2), "2");

  auto imperial = make<VXDistancePickerView>();
  EXPECT_EQ(rows(*imperial, 0), 186);
  turn(*imperial, 3, 0);
  turn(*imperial, 1, 2);
  EXPECT_FLOAT_EQ(static_cast<float>(recorder->reports.back().value),
                  VXUnitConverter::milesToMeter(3.1f));
}

// Every whole and tenth a user turns to is the value stored, and the wheels stay on it: turning
// the other wheel next keeps the tenth (23.8 mi, then the row "24", is 24.8 mi, not 24.7).
TEST_F(PickersTest, DistanceWheelsShowWhatTheyStoreInBothUnits) {
  for (bool metric : {false, true}) {
    SCOPED_TRACE(metric ? "kilometres" : "miles");
    auto p = make<VXDistancePickerView>();
    p->setIsMetric(metric);
    // Builds the expected metres with float steps, so that the comparison is about the wheels and
    // not about rounding in the test: 248 tenths become 24800 / 1000 = 24.8 units.
    auto metres = [metric](int tenths) {
      const float units = static_cast<float>(tenths * 100) / 1000.0f;
      return metric ? units * 1000.0f : VXUnitConverter::milesToMeter(units);
    };
    // Goes through every pair of rows because a stored float can land just under its tenth.
    // Cutting it off instead of rounding would then show the tenth below, and only for some of the
    // pairs.
    for (int whole = 0; whole < rows(*p, 0); ++whole) {
      for (int tenth = 0; tenth < 10; ++tenth) {
        turn(*p, whole, 0);
        turn(*p, tenth, 2);
        ASSERT_EQ(shown(*p, 0), std::to_string(whole)) << whole << "." << tenth;
        ASSERT_EQ(shown(*p, 2), std::to_string(tenth)) << whole << "." << tenth;
        ASSERT_FLOAT_EQ(static_cast<float>(p->currentValue()), metres(whole * 10 + tenth))
            << whole << "." << tenth;
      }
    }
    turn(*p, 23, 0);
    turn(*p, 8, 2);
    turn(*p, 24, 0);
    EXPECT_EQ(shown(*p, 2), "8");
    EXPECT_FLOAT_EQ(static_cast<float>(recorder->reports.back().value), metres(248));
    // A value set by the owner shows its nearest tenth.
    p->setCurrentValue(metric ? 5049 : VXUnitConverter::milesToMeter(3.96f));
    EXPECT_EQ(shown(*p, 0), metric ? "5" : "4");
    EXPECT_EQ(shown(*p, 2), "0");
  }
}

// Each row's temperature is stored in °C and then set again from the report. Row 5 is 21 °F; if
// the way back gives slightly less than 21, the wheel must still pick that row and not the one for
// 16.
TEST_F(PickersTest, FahrenheitWheelShowsWhatItStores) {
  auto p = make<VXTemperaturePickerView>();
  for (int row = 0; row < rows(*p, 0); ++row) {
    turn(*p, row, 0);
    ASSERT_EQ(selected(*p, 0), row) << title(*p, row, 0);
    p->setCurrentValue(recorder->reports.back().value);
    ASSERT_EQ(selected(*p, 0), row) << title(*p, row, 0);
  }
}

// The stored value is a speed in metres per second, so a slower pace is a smaller number. The
// limits 11.11 and 0.2778 m/s are 90 and 3600 seconds per kilometre, or 1:30 and 60:00. Minute 1
// therefore offers seconds from "30", and minute 60 offers only one row.
TEST_F(PickersTest, PacePicker) {
  auto p = make<VXPacePickerView>();
  p->setIsMetric(true);
  EXPECT_EQ(p->pickerView()->rightLabelText(), "min/km");
  EXPECT_EQ(rows(*p, 0), 60);
  EXPECT_EQ(first(*p, 0), "01");
  EXPECT_EQ(last(*p, 0), "60");
  EXPECT_EQ(first(*p, 2), "30");
  EXPECT_EQ(last(*p, 2), "55");
  EXPECT_EQ(shown(*p, 0), "01");
  EXPECT_EQ(shown(*p, 2), "40");
  turn(*p, 4, 0);
  EXPECT_EQ(first(*p, 2), "00");
  turn(*p, 0, 2);
  // Row 4 is minute 05, since the wheel starts at 01. Five minutes is 300 seconds for 1000 metres,
  // or 3.33 m/s.
  EXPECT_DOUBLE_EQ(recorder->reports.back().value, 1000.0 / 300);
  p->setCurrentValue(0.2777777777777778);
  EXPECT_EQ(rows(*p, 2), 1);
  p->setCurrentValue(50);
  EXPECT_EQ(p->currentValue(), 11.11111111111111);
  p->setCurrentValue(0.1);
  EXPECT_EQ(p->currentValue(), 0.2777777777777778);
  p->setMinutesStepSize(0);
  EXPECT_EQ(p->minutesStepSize(), 1);
  EXPECT_FALSE(p->components(-1));
}

TEST_F(PickersTest, DistanceAndDuration) {
  auto p = make<VXDistanceAndDurationPicker>();
  p->layoutIfNeeded();
  EXPECT_EQ(p->distancePicker()->frame(), Rect(0, 0, 130, 216));
  EXPECT_EQ(p->durationPicker()->frame(), Rect(130, 0, 190, 216));
  turn(*p->durationPicker(), 2, 0);
  // The report comes straight from the inner duration picker, and its component is that picker's
  // own wheel.
  ASSERT_FALSE(recorder->reports.empty());
  EXPECT_EQ(recorder->reports.back().picker, p->durationPicker().get());
  EXPECT_EQ(recorder->reports.back().component, 0);
  // Before the owner's delegate, the combined picker names the inner one by component.
  auto q = std::make_shared<VXDistanceAndDurationPicker>(Rect(0, 0, 320, 216));
  auto combined = std::make_shared<Recorder>();
  // The qualified call sets the delegate on the base part alone and skips the combined picker's
  // own `setDelegate`, which hands the delegate to the inner pickers. The combined picker then
  // reports as itself, and component 1 means the duration picker rather than a wheel.
  q->VXBasePickerView::setDelegate(combined);
  turn(*q->durationPicker(), 2, 0);
  ASSERT_EQ(combined->reports.size(), 1u);
  EXPECT_EQ(combined->reports[0].picker, q.get());
  EXPECT_EQ(combined->reports[0].component, 1);
}

// The identifiers are compared letter by letter because cells are looked up by them. They follow
// no single pattern: the weight cell's has no "Identifier" at the end, unlike the others checked
// here.
TEST_F(PickersTest, CellsRegisterUnderTheirIdentifiers) {
  EXPECT_EQ(VXWeightPickerCell::cellIdentifier(), "VXWeightPickerCell");
  EXPECT_EQ(VXBpmPickerCell::cellIdentifier(), "VXBpmPickerCellIdentifier");
  EXPECT_EQ(VXBasePickerCell::cellIdentifier(), "VXBasePickerCellIdentifier");
  auto cell = std::make_shared<VXWeatherAndTemperaturePickerCell>();
  EXPECT_EQ(cell->reuseIdentifier(), "VXWeatherAndTemperaturePickerCellIdentifier");
  ASSERT_TRUE(cell->typedPickerView());
  cell->setFrame(Rect(0, 0, 320, 216));
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->pickerView()->frame(), Rect(0, 0, 320, 216));
  EXPECT_EQ(cell->typedPickerView()->weatherPicker()->rowHeight(), 44);
}

// An empty frame must not break layout with five wheels. The test gives up its only reference to
// the recorder before the turn, and the turn must still store its value: three hours plus the
// default five minutes.
TEST_F(PickersTest, ZeroSizeAndDroppedDelegate) {
  auto p = std::make_shared<VXDurationPickerView>(Rect());
  p->setType(1);
  p->layoutIfNeeded();
  {
    auto gone = std::make_shared<Recorder>();
    p->setDelegate(gone);
  }
  p->pickerView()->userSelectRow(3, 0);
  EXPECT_EQ(p->currentValue(), 3 * 3600000 + 5 * 60000);
}

TEST_F(PickersTest, OneAndFiveWheelPickersLookRight) {
  auto holder = std::make_shared<platform::ui::ViewController>();
  // The controller is shown before the pickers are added, so they are drawn within a live view
  // hierarchy.
  show(holder);
  auto bpm = std::make_shared<VXBpmPickerView>(Rect(0, 0, 320, 216));
  bpm->setBackgroundColor(Color::whiteColor());
  holder->view()->addSubview(bpm);
  EXPECT_TRUE(looksLike(*bpm, "uikit", "picker_one_wheel.png", 6, 2));
  auto duration = std::make_shared<VXDurationPickerView>(Rect(0, 0, 320, 216));
  duration->setBackgroundColor(Color::whiteColor());
  holder->view()->addSubview(duration);
  duration->setType(1);
  // 5025000 ms is 1:23:45, which puts a different number on each of the three number wheels in the
  // reference image.
  duration->setCurrentValue(5025000);
  EXPECT_TRUE(looksLike(*duration, "uikit", "picker_five_wheels.png", 6, 2));
}

}  // namespace
}  // namespace kv::test
