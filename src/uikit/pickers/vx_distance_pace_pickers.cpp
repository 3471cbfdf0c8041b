/*
 * Provides wheels for a distance, wheels for a pace, and a view that puts a distance and a
 * duration picker side by side. Distances are kept in metres and paces as speeds in metres per
 * second; kilometres, miles and minutes exist just in the rows, so switching units leaves the
 * stored value alone. Component 0 holds the whole part or minutes and component 2 the tenths or
 * seconds. The rows of component 2 depend on the current value, so it is stored first, then
 * component 2 is reloaded, then the rows are selected. The combined view hands its unit setting
 * and delegate on to both inner pickers.
 */
#include "src/uikit/pickers/vx_distance_pace_pickers.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/value.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/uikit/pickers/vx_picker_support.h"

using platform::graphics::Rect;
using platform::ui::PickerView;

namespace {
float distancePickerMiles(double metres) {
  return VXUnitConverter::meterToMiles(static_cast<float>(metres));
}
}  // namespace

// --- distance

VXDistancePickerView::VXDistancePickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXDistancePickerView();
}

VXDistancePickerView::VXDistancePickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXDistancePickerView();
}

VXDistancePickerView::~VXDistancePickerView() = default;

void VXDistancePickerView::initVXDistancePickerView() {
  // Range and value go through the setters, which already refresh the wheels with this class's row
  // mapping.
  setMinValue(0);
  setMaxValue(300000);
  setCurrentValue(5000.0f);
  labelWheels("Distance", "distance picker");
  pickerView()->setSeparatorText(VXPickerDecimalSeparator(), 0);
  pickerView()->setRightLabelText(distanceFormatter()->unit(platform::Value(10000)).value_or(""));
  pickerView()->reloadAllComponents();
}

std::shared_ptr<VXDistanceFormatter> VXDistancePickerView::distanceFormatter() {
  // Made on first use with the unit system of that moment; setIsMetric updates it afterwards.
  if (!distanceFormatter_)
    distanceFormatter_ = std::make_shared<VXDistanceFormatter>(1, isMetric(), std::nullopt, true);
  return distanceFormatter_;
}

void VXDistancePickerView::setIsMetric(bool metric) {
  if (metric == isMetric())
    return;
  // Stored before anything else, because row counts, titles and a formatter made on demand all
  // read isMetric(). The metres do not change: 5000 shows as 5.0 in kilometres and 3.1 in miles.
  storeIsMetric(metric);
  pickerView()->reloadAllComponents();
  distanceFormatter()->setMetric(metric);
  pickerView()->setRightLabelText(distanceFormatter()->unit(platform::Value(10000)).value_or(""));
  selectCurrentValue();
}

void VXDistancePickerView::setCurrentValue(double v) {
  storeCurrentValue(v);
  // The tenths wheel's rows depend on the whole part shown.
  pickerView()->reloadComponent(2);
  selectCurrentValue();
}

// The nearest tenth of a kilometre or mile: a value the wheels made (a tenth of a mile in
// metres, in single precision) reads back as that tenth, not as the one below it.
long VXDistancePickerView::tenthsOf(double metres) const {
  return isMetric() ? VXPickerNearest(metres / 100)
                    : VXPickerNearest(static_cast<double>(distancePickerMiles(metres)) * 10);
}

long VXDistancePickerView::wholeOf(double metres) const {
  // Taken from the rounded tenths, not from the metres, so whole and tenth agree: 4960 m rounds to
  // 50 tenths and shows 5.0, where cutting the metres first would pair a whole of 4 with a tenth
  // of 10.
  return tenthsOf(metres) / 10;
}

long VXDistancePickerView::wholeOffset() const {
  // The number on row 0 of the whole wheel: a minimum of 2500 m gives 2 in kilometres. Titles add
  // it and selectCurrentValue subtracts it.
  return isMetric() ? VXPickerInteger(minValue()) / 1000
                    : VXPickerInteger(distancePickerMiles(minValue()));
}

long VXDistancePickerView::minTenth() const {
  // The tenth at which component 2 starts while the lowest whole number is shown: 2500 m gives 25
  // % 10 = 5.
  if (isMetric())
    return (VXPickerInteger(minValue()) / 100) % 10;
  // Miles round up: 1000 m is about 6.21 tenths of a mile, which becomes 7, so the lowest offer is
  // 0.7.
  return VXPickerInteger(std::ceil(distancePickerMiles(minValue()) * 10)) % 10;
}

int VXDistancePickerView::pickerViewNumberOfRowsInComponent(PickerView&, int component) {
  if (component == 0) {
    // The default range of 300000 m gives 300 rows in kilometres, 0 to 299, and 186 rows in miles,
    // 0 to 185.
    if (isMetric())
      return VXPickerRow(
          VXPickerInteger(std::ceil(static_cast<float>(maxValue() - minValue()) / 1000.0f)));
    return VXPickerRow(VXPickerInteger(distancePickerMiles(
        static_cast<double>(VXPickerInteger(maxValue()) - VXPickerInteger(minValue())))));
  }
  // On the lowest whole number the tenths below the minimum are left out: with a minimum of 2500
  // m, kilometre 2 has 10 - 5 = 5 rows, titled 5 to 9. The title method applies the same test, and
  // the two must stay in step.
  if (component == 2)
    return wholeOf(currentValue()) == wholeOffset() ? VXPickerRow(10 - minTenth()) : 10;
  return 1;
}

double VXDistancePickerView::pickerViewWidthForComponent(PickerView& p, int component) {
  // Each number wheel gets at most a third of the width, however long its titles, which leaves
  // room for the separator and the unit.
  if (component == 0 || component == 2)
    return std::min(baseWidthForComponent(p, component),
                    std::floor(pickerView()->bounds().width() / 3));
  return component == 1 ? 3 : 40;
}

std::optional<std::string> VXDistancePickerView::pickerViewTitleForRow(PickerView&,
                                                                       int row,
                                                                       int component) {
  if (component == 0)
    return std::to_string(row + wholeOffset());
  if (component == 2)
    return std::to_string(wholeOf(currentValue()) == wholeOffset() ? minTenth() + row : row);
  return std::string();
}

void VXDistancePickerView::checkMetricAndInformDelegate(float metres) {
  // The wheels can stand on a distance outside the range: with a minimum of 2550 m they offer 2.5
  // km, which is raised here to 2550. The limited value is stored before the delegate is told, so
  // both see the same number.
  if (metres < static_cast<float>(minValue()))
    metres = static_cast<float>(minValue());
  if (metres > static_cast<float>(maxValue()))
    metres = static_cast<float>(maxValue());
  setCurrentValue(metres);
  informDelegateOfValueChange();
}

void VXDistancePickerView::pickerViewDidSelectRow(PickerView& p, int, int component) {
  // Reads the numbers off the titles, which already include the offsets of the minimum. A wheel
  // with no selection, reported as a negative row, counts as row 0.
  auto title = [&](int c) {
    return std::stol(
        pickerViewTitleForRow(p, std::max(0, p.selectedRowInComponent(c)), c).value_or("0"));
  };
  // Both wheels are read whichever one moved, and before the new value is stored, since the tenths
  // titles still belong to the old one. Titles 5 and 3 give 5300, which is metres in kilometre
  // mode; for miles it is divided back to 5.3 and converted.
  float v = static_cast<float>(title(0)) * 1000.0f + static_cast<float>(title(2)) * 100.0f;
  if (!isMetric())
    v = VXUnitConverter::milesToMeter(v / 1000.0f);
  checkMetricAndInformDelegate(v);
  if (component == 0)
    pickerView()->reloadComponent(2);
  selectCurrentValue();
}

void VXDistancePickerView::selectCurrentValue() {
  // The wheels keep their position for NaN, which has no row.
  if (std::isnan(currentValue()))
    return;
  long step = std::max(1L, VXPickerInteger(stepSize()));
  const long tenths = tenthsOf(currentValue());
  const long k = tenths / 10 / step;
  const long m = wholeOffset();
  const long d = tenths % 10;
  pickerView()->selectRow(VXPickerRow(k - m), 0, false);
  // Undoes the shift in the titles: with a minimum of 2500 m, 2700 m is 27 tenths, so k and m are
  // both 2, d is 7, and row 7 - 5 = 2 is the one titled 7.
  pickerView()->selectRow(VXPickerRow(k == m ? d - minTenth() : d), 2, false);
}

// --- pace

VXPacePickerView::VXPacePickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXPacePickerView();
}

VXPacePickerView::VXPacePickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXPacePickerView();
}

void VXPacePickerView::initVXPacePickerView() {
  // The steps are set before the range, because the range setters reselect the rows and that
  // divides by both steps.
  minutesStepSize_ = 1;
  secondsStepSize_ = 5;
  // The minimum is the fastest speed, and so the larger number: 11.11 m/s is 90 seconds per
  // kilometre, or 1:30, and 0.2778 m/s is 3600 seconds, or 60:00. Rows therefore run from fast to
  // slow as the pace grows.
  setMinValue(11.11111111111111);
  setMaxValue(0.2777777777777778);
  setCurrentValue(10.0);
  labelWheels("Pace", "pace picker");
  updatePaceUnitLabel();
  pickerView()->setSeparatorText(":", 0);
  pickerView()->reloadAllComponents();
}

void VXPacePickerView::setMinutesStepSize(std::int32_t s) {
  // Checked before the comparison, so that the step compared is the one that would be stored.
  s = checkStepSize(s);
  if (s == minutesStepSize_)
    return;
  minutesStepSize_ = s;
  pickerView()->reloadAllComponents();
}

void VXPacePickerView::setSecondsStepSize(std::int32_t s) {
  s = checkStepSize(s);
  if (s == secondsStepSize_)
    return;
  secondsStepSize_ = s;
  pickerView()->reloadAllComponents();
}

void VXPacePickerView::setIsMetric(bool metric) {
  if (metric == isMetric())
    return;
  // The label and the rows both read the flag, so it is stored first. The speed stays: 10 m/s
  // shows as 1:40 per kilometre and 2:41 per mile.
  storeIsMetric(metric);
  updatePaceUnitLabel();
  pickerView()->reloadAllComponents();
  selectCurrentValue();
}

void VXPacePickerView::setCurrentValue(double v) {
  // Limits the speed to the range, whose ends are reversed: 0.1 is raised to the slow end,
  // maxValue, and 20 is lowered to the fast end, minValue. The repeated call passes a bound that
  // fails both tests, so it goes straight on to storing.
  if (v < maxValue()) {
    setCurrentValue(maxValue());
    return;
  }
  // The upper limit applies just while the ends are in reversed order; while the minimum is still
  // below the maximum, a speed above it is let through.
  if (v > minValue() && maxValue() <= minValue()) {
    setCurrentValue(minValue());
    return;
  }
  storeCurrentValue(v);
  pickerView()->reloadComponent(2);
  selectCurrentValue();
}

void VXPacePickerView::updatePaceUnitLabel() {
  pickerView()->setRightLabelText(
      isMetric() ? VXPickerLocalized("min/km", "unit min/km (minutes per kilometer)")
                 : VXPickerLocalized("min/mi", "unit min/mi (minutes per mile)"));
}

std::optional<std::pair<long, long>> VXPacePickerView::componentsFromValue(double speed) const {
  // Speed 0 has no pace and would divide by zero, so it is shown as 0:00.
  return components(speed == 0 ? 0 : 1 / speed);
}

std::optional<std::pair<long, long>> VXPacePickerView::components(double pacePerMeter) const {
  if (pacePerMeter < 0)
    return std::nullopt;
  double perUnit = isMetric() ? pacePerMeter * 1000 : pacePerMeterToPacePerMile(pacePerMeter);
  // Rounds the total seconds before splitting them, so the seconds stay within 0 to 59: 299.7
  // becomes 300 and reads 5:00, where rounding after the split would give 4:60.
  long t = VXPickerNearest(perUnit);
  return std::pair<long, long>{t / 60, t % 60};
}

int VXPacePickerView::pickerViewNumberOfRowsInComponent(PickerView&, int component) {
  // F marks the fast end of the range, S the slow end and C the current value.
  auto [mF, sF] = parts(minValue());
  auto [mS, sS] = parts(maxValue());
  long mC = parts(currentValue()).first;
  // Both end minutes are offered, hence the + 1: from 1:30 to 60:00 in steps of 1 there are 59 + 1
  // = 60 rows.
  if (component == 0)
    return VXPickerRow((mS - mF) / minutesStepSize_ + 1);
  if (component == 2) {
    // Seconds are cut short at the ends. With 1:30 to 60:00 and a step of 5, minute 1 has (60 -
    // 30) / 5 = 6 rows, 30 to 55; minute 60 has 0 / 5 + 1 = 1 row, 00; minutes between have 12.
    if (mC == mF)
      return VXPickerRow((60 - sF) / secondsStepSize_);
    if (mC == mS)
      return VXPickerRow(sS / secondsStepSize_ + 1);
    return VXPickerRow(60 / secondsStepSize_);
  }
  return 1;
}

double VXPacePickerView::pickerViewWidthForComponent(PickerView& p, int component) {
  return component == 1 ? 5 : baseWidthForComponent(p, component);
}

std::optional<std::string> VXPacePickerView::pickerViewTitleForRow(PickerView&,
                                                                   int row,
                                                                   int component) {
  auto [mF, sF] = parts(minValue());
  if (component == 0)
    return VXPickerTwoDigits(mF + static_cast<long>(row) * minutesStepSize_);
  if (component == 2) {
    long mC = parts(currentValue()).first;
    // In the fastest minute the seconds start at that end's seconds instead of 0, matching the
    // shortened row count.
    return VXPickerTwoDigits(static_cast<long>(row) * secondsStepSize_ + (mC == mF ? sF : 0));
  }
  return std::string();
}

void VXPacePickerView::pickerViewDidSelectRow(PickerView& p, int, int) {
  auto [mF, sF] = parts(minValue());
  long mC = parts(currentValue()).first;
  long r0 = std::max(0, p.selectedRowInComponent(0));
  long r2 = std::max(0, p.selectedRowInComponent(2));
  // The seconds row is read against the old current minute, as that wheel has not been reloaded
  // yet. With a fast end of 1:30 and minute 5 current, rows 4 and 2 give (1 + 4) * 60 + 10 = 310
  // seconds, or about 3.23 m/s per kilometre pace.
  long t = (mF + r0 * minutesStepSize_) * 60 + r2 * secondsStepSize_ + (mC == mF ? sF : 0);
  // Converting a pace of 1 second per metre yields the factor itself, the number of metres in the
  // unit.
  double unit = isMetric() ? 1000 : pacePerMeterToPacePerMile(1);
  // A pace of 0:00 would be an endless speed: the fastest end of the range.
  double speed = t > 0 ? 1 / (static_cast<double>(t) / unit) : minValue();
  setCurrentValue(speed);
  informDelegateOfValueChange();
  pickerView()->reloadComponent(2);
  selectCurrentValue();
}

void VXPacePickerView::selectCurrentValue() {
  auto [mF, sF] = parts(minValue());
  auto [mC, sC] = parts(currentValue());
  // Seconds between two steps fall to the lower row: with a fast end of 1:30 and a step of 5, 1:43
  // gives minute row 0 and seconds row (43 - 30) / 5 = 2, titled 40.
  pickerView()->selectRow(VXPickerRow((mC - mF) / minutesStepSize_), 0, false);
  pickerView()->selectRow(
      VXPickerRow(mC == mF ? (sC - sF) / secondsStepSize_ : sC / secondsStepSize_), 2, false);
}

// --- distance and duration

class VXDistanceAndDurationPicker::Forwarder : public VXBasePickerViewDelegate {
 public:
  explicit Forwarder(VXDistanceAndDurationPicker* owner) : owner_(owner) {}
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override {
    owner_->pickerViewDidChangeCurrentValue(picker, value, component);
  }

 private:
  // Not owning: the picker holds the forwarder, so an owning pointer back would keep both alive.
  VXDistanceAndDurationPicker* owner_;
};

VXDistanceAndDurationPicker::VXDistanceAndDurationPicker(const Rect& frame)
    : VXBasePickerView(frame, defaultRowHeight(), NoWheels{}) {
  initVXDistanceAndDurationPicker();
}

VXDistanceAndDurationPicker::VXDistanceAndDurationPicker(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight, NoWheels{}) {
  initVXDistanceAndDurationPicker();
}

VXDistanceAndDurationPicker::~VXDistanceAndDurationPicker() = default;

// The base was built without wheels, so the two inner pickers supply them. Forwarder_ must be a
// member, since a picker keeps its delegate weakly.
void VXDistanceAndDurationPicker::initVXDistanceAndDurationPicker() {
  const auto frames = VXPickerSideBySideFrames(bounds());
  distancePicker_ = std::make_shared<VXDistancePickerView>(frames.left, rowHeight());
  durationPicker_ = std::make_shared<VXDurationPickerView>(frames.right, rowHeight());
  forwarder_ = std::make_shared<Forwarder>(this);
  distancePicker_->setDelegate(forwarder_);
  durationPicker_->setDelegate(forwarder_);
  addSubview(distancePicker_);
  addSubview(durationPicker_);
}

void VXDistanceAndDurationPicker::layoutSubviews() {
  VXBasePickerView::layoutSubviews();
  // Splits the current bounds with the same function as at construction, so a resize keeps the
  // arrangement.
  const auto frames = VXPickerSideBySideFrames(bounds());
  distancePicker_->setFrame(frames.left);
  durationPicker_->setFrame(frames.right);
}

// Replaces the forwarder on both inner pickers, so the delegate is called with the inner picker as
// its argument, not with this view.
void VXDistanceAndDurationPicker::setDelegate(std::weak_ptr<VXBasePickerViewDelegate> d) {
  VXBasePickerView::setDelegate(d);
  distancePicker_->setDelegate(d);
  durationPicker_->setDelegate(d);
}

void VXDistanceAndDurationPicker::setIsMetric(bool metric) {
  // The base just stores the flag; the inner pickers redo their own labels and rows.
  VXBasePickerView::setIsMetric(metric);
  distancePicker_->setIsMetric(metric);
  durationPicker_->setIsMetric(metric);
}

void VXDistanceAndDurationPicker::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                                  double value,
                                                                  int) {
  int component;
  // Tells the source by identity: distance becomes component 0, duration component 1, and a picker
  // that is neither is ignored.
  if (&picker == distancePicker_.get())
    component = 0;
  else if (&picker == durationPicker_.get())
    component = 1;
  else
    return;
  if (auto d = delegate())
    d->pickerViewDidChangeCurrentValue(*this, value, component);
}
