/*
 * Maps a duration in whole milliseconds onto picker wheels and back. The wheels are the even
 * components 0, 2 and 4, and the odd ones between them only make room for separators. Row counts,
 * titles and selected rows are all worked out from the stored current value, so a turned wheel
 * must first store the new value and only then reload the wheels below it. selectCurrentValue()
 * closes that loop by bringing the value into range and moving the wheels to it. Nothing is
 * cached, so changed limits, steps or type take effect at the next call.
 */
#include "src/uikit/pickers/vx_duration_picker_view.h"

#include <algorithm>
#include <cmath>

#include "src/uikit/pickers/vx_picker_support.h"

using platform::graphics::Rect;
using platform::ui::PickerView;

namespace {
// One hour in milliseconds, the most that the mm:ss wheels count.
constexpr std::int64_t kHour = 3600000;
}  // namespace

VXDurationPickerView::VXDurationPickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXDurationPickerView();
}

VXDurationPickerView::VXDurationPickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXDurationPickerView();
}

// Shared by both constructors. It calls applyTypeTexts() directly because setType(0) would return
// early: type_ is already 0.
void VXDurationPickerView::initVXDurationPickerView() {
  labelWheels("Duration", "duration picker");
  type_ = 0;
  hoursStepSize_ = 1;
  minutesStepSize_ = 1;
  secondsStepSize_ = 5;
  setMinValue(0);
  // 99 hours: 99 × 3600000.
  setMaxValue(356400000);
  // Five minutes: 5 × 60000.
  setCurrentValue(300000);
  applyTypeTexts();
  pickerView()->reloadAllComponents();
}

// Texts for the wheels of type_. The types with three components blank separator 2, which would
// otherwise keep the colon of hh:mm:ss. A type other than 1 or 2 is treated as hh:mm.
void VXDurationPickerView::applyTypeTexts() {
  switch (type_) {
    case 1:
      pickerView()->setRightLabelText(VXPickerLocalized("hh:mm:ss", "hh:mm:ss"));
      pickerView()->setSeparatorText(":", 0);
      pickerView()->setSeparatorText(":", 2);
      break;
    case 2:
      pickerView()->setRightLabelText(VXPickerLocalized("mm:ss", "mm:ss"));
      pickerView()->setSeparatorText(":", 0);
      pickerView()->setSeparatorText("", 2);
      break;
    default:
      pickerView()->setRightLabelText(VXPickerLocalized("hh:mm", "hh:mm"));
      pickerView()->setSeparatorText(":", 0);
      pickerView()->setSeparatorText("", 2);
      break;
  }
}

void VXDurationPickerView::setType(unsigned type) {
  if (type == type_)
    return;
  type_ = type;
  applyTypeTexts();
  // The number of components changes between 3 and 5 with the type, so the wheels are rebuilt
  // before rows are selected in them.
  pickerView()->reloadAllComponents();
  selectCurrentValue();
}

void VXDurationPickerView::setHoursStepSize(std::int32_t s) {
  // Zero or a negative step becomes 1, because the step divides row counts and row positions
  // later.
  s = checkStepSize(s);
  if (s == hoursStepSize_)
    return;
  hoursStepSize_ = s;
  pickerView()->reloadAllComponents();
}

void VXDurationPickerView::setMinutesStepSize(std::int32_t s) {
  s = checkStepSize(s);
  if (s == minutesStepSize_)
    return;
  minutesStepSize_ = s;
  pickerView()->reloadAllComponents();
}

void VXDurationPickerView::setSecondsStepSize(std::int32_t s) {
  s = checkStepSize(s);
  if (s == secondsStepSize_)
    return;
  secondsStepSize_ = s;
  pickerView()->reloadAllComponents();
}

// Whole hours, rounded down: 3725000 ms (1:02:05) gives 1.
std::int32_t VXDurationPickerView::hoursFromMilliseconds(std::int64_t ms) {
  return static_cast<std::int32_t>(ms / 3600000);
}

// Minutes left after the whole hours: 3725000 ms is 62 minutes, less 1 × 60, gives 2.
std::int32_t VXDurationPickerView::minutesFromMilliseconds(std::int64_t ms) {
  return static_cast<std::int32_t>(ms / 60000 - (ms / 3600000) * 60);
}

// Seconds left after the whole minutes: 3725000 ms is 3725 seconds, less 62 × 60, gives 5.
std::int32_t VXDurationPickerView::secondsFromMilliseconds(std::int64_t ms) {
  return static_cast<std::int32_t>(ms / 1000 - (ms / 60000) * 60);
}

std::int64_t VXDurationPickerView::wheelMilliseconds(double value) const {
  std::int64_t ms = VXPickerInteger(value);
  // mm:ss counts minutes up to a whole hour instead of dropping the hours, so
  // a maximum of an hour or more offers up to 59:59.
  if (type_ == 2)
    ms = std::min(ms, kHour);
  return ms;
}

// In mm:ss the first wheel takes all minutes, so 3600000 ms counts as 60 there and not as 0. A
// component without a unit of its own counts 0.
std::int64_t VXDurationPickerView::valueForComponent(std::int64_t ms, int component) const {
  std::int64_t count = 0;
  if (type_ == 2) {
    ms = std::min(ms, kHour);
    if (component == 0)
      count = ms / 60000;
    else if (component == 2)
      count = secondsFromMilliseconds(ms);
  } else if (component == 0) {
    count = hoursFromMilliseconds(ms);
  } else if (component == 2) {
    count = minutesFromMilliseconds(ms);
  } else if (component == 4) {
    count = secondsFromMilliseconds(ms);
  }
  return std::max<std::int64_t>(0, count);
}

// Component 0 is the minutes wheel in mm:ss and the hours wheel otherwise, so the same index can
// mean a different step.
std::int32_t VXDurationPickerView::stepSizeForComponent(int component) const {
  if (type_ == 2)
    return component == 0 ? minutesStepSize_ : secondsStepSize_;
  return component == 0 ? hoursStepSize_ : component == 2 ? minutesStepSize_ : secondsStepSize_;
}

std::int64_t VXDurationPickerView::maxValueForComponent(int component) const {
  return valueForComponent(wheelMilliseconds(maxValue()), component);
}

std::int64_t VXDurationPickerView::minValueForComponent(int component) const {
  return valueForComponent(wheelMilliseconds(minValue()), component);
}

// The current value's count on one wheel. Comparing it with the minimum's and maximum's counts
// decides where the lower wheels start and end.
std::int64_t VXDurationPickerView::cur(int component) const {
  return valueForComponent(wheelMilliseconds(currentValue()), component);
}

int VXDurationPickerView::numberOfComponentsInPickerView(PickerView&) {
  return type_ == 1 ? 5 : 3;
}

int VXDurationPickerView::rowsOf(int component) const {
  auto mx = [&](int c) { return maxValueForComponent(c); };
  auto mn = [&](int c) { return minValueForComponent(c); };
  std::int64_t step = stepSizeForComponent(component);
  // The maximum's own hour gets a row only if minutes remain in it. From 0 to 99:00 there are 99
  // rows, 00 to 98; from 0 to 1:30 there are two, 00 and 01. In mm:ss a maximum of 60:00 likewise
  // gives the minutes 00 to 59.
  if (component == 0)
    return VXPickerRow((mx(0) - mn(0)) / step + (mx(2) != 0 ? 1 : 0));
  if (component == 2) {
    // Rows up to the end of the hour, or up to the maximum's minute in its hour. With a maximum of
    // 1:30 and step 1, hour 1 offers 30 rows, 00 to 29.
    std::int64_t start = cur(0) == mx(0) ? mx(2) : 60;
    if (cur(0) == mn(0))
      start -= mn(2);
    std::int64_t rows = start / step;
    // In hh:mm:ss the maximum's own minute is needed as a row when seconds remain in it.
    if (type_ == 1 && cur(0) == mx(0) && mx(4) != 0)
      rows += 1;
    return VXPickerRow(rows);
  }
  if (component == 4 && type_ == 1) {
    // The seconds wheel is cut short only if both wheels above stand at the limit. Elsewhere a
    // step of 5 gives 60 / 5 = 12 rows, 00 to 55.
    std::int64_t start = cur(0) == mx(0) && cur(2) == mx(2) ? mx(4) : 60;
    if (cur(0) == mn(0) && cur(2) == mn(2))
      start -= mn(4);
    return VXPickerRow(start / step);
  }
  // A separator component holds a single row.
  return 1;
}

int VXDurationPickerView::pickerViewNumberOfRowsInComponent(PickerView&, int component) {
  return rowsOf(component);
}

double VXDurationPickerView::pickerViewWidthForComponent(PickerView& p, int component) {
  if (component % 2 == 1)
    return 5;
  if (type_ == 1 && component == 2)
    return 30;
  return baseWidthForComponent(p, component);
}

// Adds the minimum's count to a lower wheel only while the wheels above show the minimum's. With a
// minimum of 1:20 and a minute step of 5, row 2 reads 30 in hour 1 and 10 in hour 2. Separator
// components get an empty title.
std::optional<std::string> VXDurationPickerView::pickerViewTitleForRow(PickerView&,
                                                                       int row,
                                                                       int component) {
  std::int64_t step = stepSizeForComponent(component);
  std::int64_t title;
  if (component == 0)
    title = minValueForComponent(0) + row * step;
  else if (component == 2)
    title = row * step + (cur(0) == minValueForComponent(0) ? minValueForComponent(2) : 0);
  else if (component == 4 && type_ == 1)
    title = row * step + (cur(0) == minValueForComponent(0) && cur(2) == minValueForComponent(2)
                              ? minValueForComponent(4)
                              : 0);
  else
    return std::string();
  return VXPickerTwoDigits(static_cast<long>(title));
}

// Rebuilds the whole duration from every wheel, whichever one was turned. cur() still gives the
// value from before the turn here, so the offsets added are those of the titles the wheels were
// showing.
void VXDurationPickerView::pickerViewDidSelectRow(PickerView& p, int, int component) {
  // A wheel without a selected row (a negative index) counts as row 0.
  auto row = [&](int c) -> std::int64_t { return std::max(0, p.selectedRowInComponent(c)); };
  auto mn = [&](int c) { return minValueForComponent(c); };
  std::int64_t minSeconds = secondsFromMilliseconds(VXPickerInteger(minValue()));
  std::int64_t s;
  if (type_ == 2) {
    // With a minimum of 0 and steps of 1 and 5, rows 7 and 6 give 7 × 60 + 30 = 450 seconds.
    s = (mn(0) + row(0) * minutesStepSize_) * 60 + row(2) * secondsStepSize_ +
        (cur(0) == mn(0) ? mn(2) : 0);
  } else {
    s = (mn(0) + row(0) * hoursStepSize_) * 3600 +
        (row(2) * minutesStepSize_ + (cur(0) == mn(0) ? mn(2) : 0)) * 60;
    if (type_ == 1)
      s += row(4) * secondsStepSize_ + (cur(0) == mn(0) && cur(2) == mn(2) ? mn(4) : 0);
    else if (cur(2) == mn(2))
      s += minSeconds;
  }
  // Must come before the reloads below, whose row counts and titles read the stored value.
  setCurrentValue(static_cast<double>(s * 1000));
  informDelegateOfValueChange();
  if (component == 0) {
    pickerView()->reloadComponent(2);
    if (type_ == 1)
      pickerView()->reloadComponent(4);
  } else if (component == 2 && type_ == 1) {
    pickerView()->reloadComponent(4);
  }
  // The same count can now sit on another row. With a minimum of 1:20 and step 5, minute 30 is row
  // 2 in hour 1 but row 6 in hour 2.
  selectCurrentValue();
}

void VXDurationPickerView::selectCurrentValue() {
  // A duration beyond the range is replaced by the nearer end (not reported).
  std::int64_t lo = VXPickerInteger(minValue());
  // Keeps lo <= hi, which std::clamp requires, even if the maximum is set below the minimum.
  std::int64_t hi = std::max(lo, VXPickerInteger(maxValue()));
  std::int64_t value = VXPickerInteger(currentValue());
  // NaN is tested on the double itself, since the converted integer can no longer show it.
  if (std::isnan(currentValue()) || value < lo || value > hi)
    storeCurrentValue(static_cast<double>(std::clamp(value, lo, hi)));
  auto mn = [&](int c) { return minValueForComponent(c); };
  // The lower wheels' rows follow the value shown above them.
  for (int c = 2; c < numberOfComponentsInPickerView(*pickerView()); c += 2)
    pickerView()->reloadComponent(c);
  // Read after the clamp above, so the rows belong to the value now stored.
  std::int64_t h = cur(0), m = cur(2), sec = cur(4);
  std::int64_t s0 = stepSizeForComponent(0), s2 = stepSizeForComponent(2);
  // The division rounds down to the nearest row at or before the value: hour 7 with step 5 and
  // minimum 0 selects row 1, titled 05. The stored value stays 7 hours.
  pickerView()->selectRow(VXPickerRow((h - mn(0)) / s0), 0, false);
  // Takes off the same offset that pickerViewTitleForRow() adds.
  pickerView()->selectRow(VXPickerRow(cur(0) == mn(0) ? (m - mn(2)) / s2 : m / s2), 2, false);
  if (type_ == 1) {
    std::int64_t s4 = stepSizeForComponent(4);
    pickerView()->selectRow(
        VXPickerRow(cur(0) == mn(0) && cur(2) == mn(2) ? (sec - mn(4)) / s4 : sec / s4), 4, false);
  }
}
