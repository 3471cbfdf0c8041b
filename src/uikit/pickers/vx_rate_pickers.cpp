/*
 * Shows speeds, heart rates and calories on picker wheels, on top of a base view that holds range,
 * step and current value. The speed picker keeps metres per second in the base and a second copy
 * of value and limits in the shown unit; rows and titles are computed from that copy, and a turned
 * wheel is converted back to m/s. The heart rate picker keeps two rates of its own and moves one
 * when the other comes too close. Limits have to be set before a value is turned into a row,
 * because rows count from the minimum.
 */
#include "src/uikit/pickers/vx_rate_pickers.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/value.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/uikit/pickers/vx_picker_support.h"

using platform::graphics::Rect;
using platform::ui::PickerView;

// --- speed

VXSpeedPickerView::VXSpeedPickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXSpeedPickerView();
}

VXSpeedPickerView::VXSpeedPickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXSpeedPickerView();
}

VXSpeedPickerView::~VXSpeedPickerView() = default;

// These calls run in the derived constructor because the base constructor cannot reach the
// overrides that fill the shown-unit copies. In km/h the range is 0 to 50 and the start value 10.
void VXSpeedPickerView::initVXSpeedPickerView() {
  setMaxValue(13.8888889);
  setMinValue(0);
  setCurrentValue(2.77777778);
  labelWheels("Speed", "speed picker");
  pickerView()->setSeparatorText(VXPickerDecimalSeparator(), 0);
  pickerView()->setRightLabelText(speedFormatter()->unit(platform::Value(1)).value_or(""));
  pickerView()->reloadAllComponents();
}

// Created on first use with the unit system of that moment. After a null formatter is set, the
// next call builds a default one again.
std::shared_ptr<VXSpeedFormatter> VXSpeedPickerView::speedFormatter() {
  if (!speedFormatter_)
    speedFormatter_ = std::make_shared<VXSpeedFormatter>(1, isMetric(), std::nullopt, true);
  return speedFormatter_;
}

void VXSpeedPickerView::setIsMetric(bool metric) {
  if (metric == isMetric())
    return;
  // The unit must be stored first: shown() reads isMetric(), so the three copies below would
  // otherwise be computed in the old unit. The values in m/s do not change.
  storeIsMetric(metric);
  maxSpeedInMphOrKph_ = shown(maxValue());
  minSpeedInMphOrKph_ = shown(minValue());
  currentSpeedInMphOrKph_ = shown(currentValue());
  pickerView()->reloadAllComponents();
  // The formatter has to know the new unit before it is asked for the label text.
  speedFormatter()->setMetric(metric);
  pickerView()->setRightLabelText(speedFormatter()->unit(platform::Value(1)).value_or(""));
  selectCurrentValue();
}

// The overridden setters refresh the shown-unit copy before calling the base, so anything the base
// triggers from there already sees matching numbers.
void VXSpeedPickerView::setMinValue(double v) {
  minSpeedInMphOrKph_ = shown(v);
  VXBasePickerView::setMinValue(v);
}

void VXSpeedPickerView::setMaxValue(double v) {
  maxSpeedInMphOrKph_ = shown(v);
  VXBasePickerView::setMaxValue(v);
}

void VXSpeedPickerView::setCurrentValue(double v) {
  currentSpeedInMphOrKph_ = shown(v);
  VXBasePickerView::setCurrentValue(v);
}

void VXSpeedPickerView::checkMetricAndInformDelegate(double shownValue) {
  double mps = isMetric() ? kphToMps(shownValue) : mphToMps(shownValue);
  if (mps > maxValue())
    mps = maxValue();
  if (mps < minValue())
    mps = minValue();
  setCurrentValue(mps);
  informDelegateOfValueChange();
}

// Rounded to one decimal first, so that 12.96 shows as 13.0 rather than 12.0.
long VXSpeedPickerView::currentTenths() const {
  // Rounding also absorbs conversion loss: 10 mph is stored as 4.4704 m/s and comes back slightly
  // below 10, which plain truncation would show as 9.9.
  return VXPickerNearest(currentSpeedInMphOrKph_ * 10);
}

long VXSpeedPickerView::tenthOf(double shownValue) const {
  return VXPickerNearest(shownValue * 10) % 10;
}

// The whole wheel has one row per unit with both ends included: 0 to 50 km/h gives 51 rows. The
// tenths wheel depends on the current whole unit, so it must be reloaded whenever that changes.
int VXSpeedPickerView::pickerViewNumberOfRowsInComponent(PickerView&, int component) {
  long minWhole = VXPickerInteger(minSpeedInMphOrKph_);
  if (component == 0)
    return static_cast<int>(std::clamp<long>(
        VXPickerInteger(std::floor(maxSpeedInMphOrKph_ - minSpeedInMphOrKph_)) + 1, 0, INT32_MAX));
  if (component == 2) {
    long whole = currentTenths() / 10;
    // At the lowest whole unit the tenths begin at the minimum's own tenth: a minimum of 2.5
    // leaves five rows, 5 to 9.
    if (whole == minWhole)
      return static_cast<int>(10 - tenthOf(minSpeedInMphOrKph_));
    // At the highest whole unit they stop at the maximum's tenth: at exactly 50 only the row 0
    // remains.
    if (whole == VXPickerInteger(maxSpeedInMphOrKph_))
      return static_cast<int>(tenthOf(maxSpeedInMphOrKph_) + 1);
    return 10;
  }
  return 1;
}

double VXSpeedPickerView::pickerViewWidthForComponent(PickerView& p, int component) {
  if (component == 1)
    return 3;
  if (component == 0 || component == 2)
    return std::min(baseWidthForComponent(p, component),
                    std::floor(pickerView()->bounds().width() / 3));
  return 40;
}

std::optional<std::string> VXSpeedPickerView::pickerViewTitleForRow(PickerView&,
                                                                    int row,
                                                                    int component) {
  if (component == 0)
    return std::to_string(row + VXPickerInteger(minSpeedInMphOrKph_));
  if (component == 2) {
    long whole = currentTenths() / 10;
    // Row 0 stands for the minimum's tenth here, matching the shortened wheel; selectCurrentValue
    // subtracts the same amount.
    if (whole == VXPickerInteger(minSpeedInMphOrKph_))
      return std::to_string(tenthOf(minSpeedInMphOrKph_) + row);
    return std::to_string(row);
  }
  return std::string();
}

// The turned row and component are ignored; the speed is rebuilt from the titles of both wheels,
// so the shift of the tenths is already included. Titles "10" and "5" give 10.5. Only components 0
// and 2 are asked, as the separator's empty title would make std::stod throw.
void VXSpeedPickerView::pickerViewDidSelectRow(PickerView& p, int, int) {
  auto title = [&](int component) {
    // A negative row, as for a wheel without a selection, counts as the first.
    int row = std::max(0, p.selectedRowInComponent(component));
    return std::stod(pickerViewTitleForRow(p, row, component).value_or("0"));
  };
  checkMetricAndInformDelegate(title(0) + title(2) / 10);
  // The new value may lie in another whole unit, with a different number of tenths rows.
  pickerView()->reloadComponent(2);
  selectCurrentValue();
}

void VXSpeedPickerView::selectCurrentValue() {
  // The tenths wheel's rows follow the whole units shown.
  pickerView()->reloadComponent(2);
  long tenths = currentTenths();
  long row0 = std::max(0L, tenths / 10 - VXPickerInteger(minSpeedInMphOrKph_));
  long d = tenths % 10;
  // On the first whole row the tenths are counted from the minimum's tenth. With a minimum of 2.5,
  // a speed of 2.7 selects rows 0 and 2, while 10.3 selects rows 8 and 3.
  long row2 = row0 == 0 ? d - tenthOf(minSpeedInMphOrKph_) : d;
  pickerView()->selectRow(static_cast<int>(std::min<long>(row0, INT32_MAX)), 0, false);
  pickerView()->selectRow(static_cast<int>(row2), 2, false);
}

// --- heart rate

VXHeartRatePickerView::VXHeartRatePickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXHeartRatePickerView();
}

VXHeartRatePickerView::VXHeartRatePickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXHeartRatePickerView();
}

// The not-set flag and the minimum come before the rates, since storeRate uses both to choose the
// row and the stored value.
void VXHeartRatePickerView::initVXHeartRatePickerView() {
  setShouldShowNullValue(true);
  setMinimumGapBetweenAvgAndMax(1);
  setMinValue(25);
  setMaxValue(230);
  setCurrentAvgHeartRate(120);
  setCurrentMaxHeartRate(160);
  pickerView()->setRightLabelText(VXPickerLocalized("MAX", "MAX - Heartrate Unit"));
  pickerView()->setLeftLabelText(VXPickerLocalized("AVG", "AVG - Heartrate Unit"));
  labelWheels("Heart Rate", "heart rate picker");
  selectCurrentValue();
}

// Moves the wheel and returns the number to keep; the callers store it. NaN becomes 0 and lands on
// row 0. With a minimum of 25, a rate of 120 selects row 95.
double VXHeartRatePickerView::storeRate(double rate, int component, bool animated) {
  if (std::isnan(rate))
    rate = 0;
  long minimum = VXPickerInteger(minValue());
  if (pickerView()->numberOfRowsInComponent(component) > 0) {
    long row = std::max(0L, VXPickerInteger(rate) - minimum);
    pickerView()->selectRow(static_cast<int>(std::min<long>(row, INT32_MAX)), component,
                            animated);
  }
  // While the first row means "not set", a rate equal to the minimum cannot be told from it: 25 is
  // stored as 0.
  if (shouldShowNullValue_ && VXPickerInteger(rate) == minimum)
    rate = 0;
  return rate;
}

void VXHeartRatePickerView::setCurrentAvgHeartRate(std::optional<double> rate) {
  currentAvgHeartRate_ = storeRate(rate.value_or(120), 0, true);
}

void VXHeartRatePickerView::setCurrentMaxHeartRate(std::optional<double> rate) {
  currentMaxHeartRate_ = storeRate(rate.value_or(160), 2, true);
}

// The maximum value itself gets no row. For 25 to 230 and a step of 1, the maximum wheel has 205
// rows and ends at 229; the average wheel has one fewer and ends at 228, leaving room for a higher
// maximum.
int VXHeartRatePickerView::pickerViewNumberOfRowsInComponent(PickerView&, int component) {
  long step = std::max(1L, VXPickerInteger(stepSize()));
  long rows = (VXPickerInteger(maxValue()) - VXPickerInteger(minValue())) / step;
  if (component == 0)
    rows -= 1;
  return static_cast<int>(std::clamp<long>(rows, 0, INT32_MAX));
}

double VXHeartRatePickerView::pickerViewWidthForComponent(PickerView& p, int component) {
  return component == 1 ? 5 : baseWidthForComponent(p, component);
}

std::optional<std::string> VXHeartRatePickerView::pickerViewTitleForRow(PickerView&,
                                                                        int row,
                                                                        int component) {
  if (component == 1)
    return std::string();
  if (row == 0 && shouldShowNullValue_)
    return std::string("-");
  return std::to_string(VXPickerInteger(minValue()) + row);
}

// Stores the turned rate first, then moves the other rate if the gap is broken. The rates are read
// back after storing, because turning to the first row may have produced 0.
void VXHeartRatePickerView::pickerViewDidSelectRow(PickerView&, int row, int component) {
  if (component != 0 && component != 2)
    return;
  double turned = VXPickerInteger(minValue()) + row;
  if (component == 2)
    setCurrentMaxHeartRate(turned);
  else
    setCurrentAvgHeartRate(turned);
  long g = VXPickerInteger(minimumGapBetweenAvgAndMax_);
  long a = VXPickerInteger(currentAvgHeartRate_);
  long m = VXPickerInteger(currentMaxHeartRate_);
  long M = VXPickerInteger(maxValue());
  long minimum = VXPickerInteger(minValue());
  // A rate that is not set has no gap to keep.
  if (a != 0 && m != 0) {
    // The maximum was turned too low, so the average follows: with a gap of 1, an average of 120
    // and a maximum turned to 100, the average becomes 99.
    if (component == 2 && a > m - g) {
      // No room is left below the maximum. With a gap of 5 and a maximum of 28, the average goes
      // to the minimum, 25. If the first row means "not set", that stores 0 and the maximum stays;
      // otherwise the maximum rises to 30.
      if (m - g < minimum) {
        setCurrentAvgHeartRate(static_cast<double>(minimum));
        if (!shouldShowNullValue_)
          setCurrentMaxHeartRate(currentAvgHeartRate_ + static_cast<double>(g));
      } else {
        setCurrentAvgHeartRate(static_cast<double>(m - g));
      }
    } else if (component == 0 && m < a + g) {
      // M - 1 is the last row of the maximum wheel. With a gap of 5, an average turned to 226
      // would need 231, so the maximum stops at 229 and the average drops back to 224.
      if (a + g > M - 1) {
        setCurrentMaxHeartRate(static_cast<double>(M - 1));
        setCurrentAvgHeartRate(currentMaxHeartRate_ - static_cast<double>(g));
      } else {
        setCurrentMaxHeartRate(static_cast<double>(a + g));
      }
    }
  }
  auto self = sharedAs<VXHeartRatePickerView>();  // the delegate may drop the picker
  if (auto d = delegate()) {
    // Both rates are reported, since the gap may have moved the one not turned. The maximum goes
    // out as component 1, although its wheel is component 2.
    d->pickerViewDidChangeCurrentValue(*this, currentMaxHeartRate_, 1);
    d->pickerViewDidChangeCurrentValue(*this, currentAvgHeartRate_, 0);
  }
}

// The wheels show the two stored rates (the range setters call this too).
void VXHeartRatePickerView::selectCurrentValue() {
  long minimum = VXPickerInteger(minValue());
  auto rowOf = [&](double rate) {
    long row = std::max(0L, VXPickerInteger(rate) - minimum);
    return static_cast<int>(std::min<long>(row, INT32_MAX));
  };
  pickerView()->selectRow(rowOf(currentAvgHeartRate_), 0, false);
  pickerView()->selectRow(rowOf(currentMaxHeartRate_), 2, false);
}

// --- bpm

VXBpmPickerView::VXBpmPickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXBpmPickerView();
}

VXBpmPickerView::VXBpmPickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXBpmPickerView();
}

// Only range, step, start value and texts are set here; the behaviour of the wheel is inherited.
void VXBpmPickerView::initVXBpmPickerView() {
  setMinValue(0);
  setMaxValue(240);
  setStepSize(10);
  setCurrentValue(160);
  labelWheels("Heart Rate", "heart rate picker");
  pickerView()->setRightLabelText(VXPickerLocalized("bpm", "unit bpm (beats per minute)"));
}

// --- calories

VXCaloriesPickerView::VXCaloriesPickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXCaloriesPickerView();
}

VXCaloriesPickerView::VXCaloriesPickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXCaloriesPickerView();
}

VXCaloriesPickerView::~VXCaloriesPickerView() = default;

void VXCaloriesPickerView::initVXCaloriesPickerView() {
  setMinValue(0);
  setMaxValue(100000);
  setStepSize(10);
  setCurrentValue(0);
  labelWheels("Calories", "calories picker");
  // A formatter without a unit text leaves the label empty. The label frames are reloaded once the
  // text is in place.
  pickerView()->setRightLabelText(
      caloriesFormatter()->unit(platform::Value(100)).value_or(""));
  pickerView()->reloadLabelFrames();
}

// Built on first use, taking the unit system from isMetric() at that moment.
std::shared_ptr<VXCaloriesFormatter> VXCaloriesPickerView::caloriesFormatter() {
  if (!caloriesFormatter_)
    caloriesFormatter_ = std::make_shared<VXCaloriesFormatter>(0, isMetric(), std::nullopt, true);
  return caloriesFormatter_;
}
