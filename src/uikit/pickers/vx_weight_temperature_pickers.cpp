/*
 * Shows weights and temperatures on wheels while holding them in kilograms and degrees Celsius,
 * whatever unit is displayed. A turned wheel is converted from the shown unit, stored and reported
 * to the delegate; selectCurrentValue goes the other way and only moves wheels. Row counts, titles
 * and selection must use the same starting number in each unit, or the wheels would show something
 * other than the stored value. The combined weather view has two child pickers and passes its
 * layout, delegate and unit on to them.
 */
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"

#include <algorithm>
#include <cmath>

#include "src/framework/units/vx_unit_converter.h"
#include "src/uikit/pickers/vx_picker_support.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Rect;
using platform::ui::PickerView;

namespace {

// A unit outside the enum reads as kilograms, the same fallback that offset() and wholeRows() use.
std::string weightUnitText(unsigned unit) {
  switch (unit) {
    case VXWeightPickerView::kPounds:
      return VXPickerLocalized("lb", "unit lb (pound)");
    case VXWeightPickerView::kStones:
      return VXPickerLocalized("st", "unit st (stones)");
    default:
      return VXPickerLocalized("kg", "unit kg (kilogram)");
  }
}

}  // namespace

// --- weight

VXWeightPickerView::VXWeightPickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXWeightPickerView();
}

VXWeightPickerView::VXWeightPickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXWeightPickerView();
}

// Turning the unit wheel off also fills in the unit label. The start value of 15 kg is the first
// row of the kilogram wheel.
void VXWeightPickerView::initVXWeightPickerView() {
  setWeightUnitSelectable(false);
  setCurrentValue(15);
  labelWheels("Weight", "weight picker");
  pickerView()->setSeparatorText(VXPickerDecimalSeparator(), 0);
  pickerView()->reloadAllComponents();
}

// The whole number on row 0. 15 kg is about 33.07 lb or 2.36 st, so the other two wheels begin at
// the next whole unit, 34 and 3.
long VXWeightPickerView::offset() const {
  return weightUnit_ == kPounds ? 34 : weightUnit_ == kStones ? 3 : 15;
}

// Together with offset() this sets the last whole number: 349 kg, 770 lb or 54 st. Change the two
// together.
int VXWeightPickerView::wholeRows() const {
  return weightUnit_ == kPounds ? 737 : weightUnit_ == kStones ? 52 : 335;
}

void VXWeightPickerView::setWeightUnit(unsigned unit) {
  weightUnit_ = unit;
  updateCurrentRightLabel();
  pickerView()->reloadAllComponents();
}

void VXWeightPickerView::setWeightUnitSelectable(bool s) {
  weightUnitSelectable_ = s;
  updateCurrentRightLabel();
  pickerView()->reloadAllComponents();
}

// With the unit wheel visible the label is cleared, because the wheel names the unit itself. A
// unit outside the enum leaves the previous label in place.
void VXWeightPickerView::updateCurrentRightLabel() {
  if (weightUnitSelectable_)
    pickerView()->setRightLabelText(std::string());
  else if (weightUnit_ <= kStones)
    pickerView()->setRightLabelText(weightUnitText(weightUnit_));
}

int VXWeightPickerView::numberOfComponentsInPickerView(PickerView&) {
  return weightUnitSelectable_ ? 4 : 3;
}

int VXWeightPickerView::pickerViewNumberOfRowsInComponent(PickerView&, int component) {
  switch (component) {
    case 0:
      return wholeRows();
    case 2:
      return 10;
    // The rows follow the enum values, kilograms, pounds, stones, which lets the title cast a row
    // straight to a unit.
    case 3:
      return 3;
    default:
      return 1;
  }
}

double VXWeightPickerView::pickerViewWidthForComponent(PickerView& p, int component) {
  switch (component) {
    case 0:
      // The whole-number wheel takes at most a third of the width, leaving space for the others.
      return std::min(baseWidthForComponent(p, 0), std::floor(pickerView()->bounds().width() / 3));
    case 1:
      return 3;
    case 2:
      return 20;
    default:
      return 60;
  }
}

std::optional<std::string> VXWeightPickerView::pickerViewTitleForRow(PickerView&,
                                                                     int row,
                                                                     int component) {
  switch (component) {
    case 0:
      return std::to_string(row + offset());
    case 2:
      return std::to_string(row);
    case 3:
      return "  " + weightUnitText(static_cast<unsigned>(row));
    default:
      return std::string();
  }
}

void VXWeightPickerView::pickerViewDidSelectRow(PickerView& p, int row, int component) {
  // Changing the unit keeps the stored kilograms. The wheels are reloaded for the new range before
  // the weight is selected again, and the delegate is told even though the value is the same.
  if (component == 3) {
    setWeightUnit(row == 1 ? kPounds : row == 2 ? kStones : kKilograms);
    pickerView()->reloadComponent(0);
    selectCurrentValue();
    informDelegateOfValueChange();
    return;
  }
  // The separator carries no part of the weight, so nothing is stored.
  if (component == 1) {
    informDelegateOfValueChange();
    return;
  }
  // Both number wheels are read, whichever was turned, and a negative row counts as the first. In
  // kilograms, rows 55 and 9 give 55 + 15 + 0.9 = 70.9.
  double weight = (std::max(0, p.selectedRowInComponent(0)) + offset()) +
                  std::max(0, p.selectedRowInComponent(2)) / 10.0;
  double kg = weight;
  // In pounds, rows 120 and 0 mean 154 lb, stored as about 69.85 kg.
  if (weightUnit_ == kPounds)
    kg = VXUnitConverter::lbToKg(static_cast<float>(weight));
  else if (weightUnit_ == kStones)
    kg = VXUnitConverter::stToKg(static_cast<float>(weight));
  setCurrentValue(kg);
  informDelegateOfValueChange();
}

void VXWeightPickerView::selectCurrentValue() {
  // A weight below the minimum or NaN leaves the wheels where they are. Both sides are compared as
  // floats, the precision the unit conversions work in.
  if (static_cast<float>(currentValue()) < static_cast<float>(minValue()) ||
      std::isnan(currentValue()))
    return;
  double shown = currentValue();
  if (weightUnit_ == kPounds)
    shown = VXUnitConverter::kgToLb(static_cast<float>(shown));
  else if (weightUnit_ == kStones)
    shown = VXUnitConverter::kgToSt(static_cast<float>(shown));
  // Split the weight rounded to one decimal: 70.96 shows as 71.0.
  long tenths = VXPickerNearest(shown * 10);
  // 70 kg is about 11.02 st, so 110 tenths: row 11 - 3 = 8 and tenth 0.
  long wholeRow = tenths / 10 - offset();
  long tenthRow = tenths % 10;
  // Beyond the wheels: the nearest weight they offer.
  if (wholeRow < 0) {
    // Both wheels go to the start: 15 kg in pounds rounds to 33.1, below the first row, and shows
    // as 34.0.
    wholeRow = 0;
    tenthRow = 0;
  } else if (wholeRow >= wholeRows()) {
    // Both wheels go to the end: 400 kg shows as 349.9 while the stored value stays 400.
    wholeRow = wholeRows() - 1;
    tenthRow = 9;
  }
  pickerView()->selectRow(VXPickerRow(wholeRow), 0, false);
  pickerView()->selectRow(VXPickerRow(tenthRow), 2, false);
  // The unit wheel exists only while the unit is selectable; a larger unit number is capped to its
  // last row.
  if (weightUnitSelectable_)
    pickerView()->selectRow(static_cast<int>(std::min(weightUnit_, 2u)), 3, false);
}

// --- temperature

VXTemperaturePickerView::VXTemperaturePickerView(const Rect& frame) : VXBasePickerView(frame) {
  initVXTemperaturePickerView();
}

VXTemperaturePickerView::VXTemperaturePickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  initVXTemperaturePickerView();
}

void VXTemperaturePickerView::initVXTemperaturePickerView() {
  setMinValue(-20);
  setMaxValue(60);
  setStepSize(5);
  setCurrentValue(static_cast<float>(20.0));
  labelWheels("Temperature", "temperature picker");
  updateTemperaturUnitLabel();
}

void VXTemperaturePickerView::setIsMetric(bool metric) {
  if (metric == isMetric())
    return;
  // The new unit is stored first because the label, the row count and the selection all read it.
  // The reload comes before the selection, as the two units have different numbers of rows.
  storeIsMetric(metric);
  updateTemperaturUnitLabel();
  pickerView()->reloadAllComponents();
  selectCurrentValue();
}

void VXTemperaturePickerView::updateTemperaturUnitLabel() {
  pickerView()->setRightLabelText(isMetric() ? VXPickerLocalized("°C", "°C")
                                             : VXPickerLocalized("°F", "°F"));
}

namespace {
// Row count, titles and selection share this conversion, so their Fahrenheit rows start from the
// same number.
float temperaturePickerF(double c) {
  return VXUnitConverter::temperatureCtoF(static_cast<float>(c));
}
}  // namespace

int VXTemperaturePickerView::pickerViewNumberOfRowsInComponent(PickerView& p, int component) {
  if (isMetric())
    return VXBasePickerView::pickerViewNumberOfRowsInComponent(p, component);
  // A step below 1 counts as 1, which also rules out a division by zero.
  long step = std::max(1L, VXPickerInteger(stepSize()));
  // -20 to 60 °C is -4 to 140 °F: 144 / 5 gives 28 rows, from -4 to 131.
  long rows =
      VXPickerInteger(temperaturePickerF(maxValue()) - temperaturePickerF(minValue())) / step;
  return static_cast<int>(std::clamp<long>(rows, 0, INT32_MAX));
}

std::optional<std::string> VXTemperaturePickerView::pickerViewTitleForRow(PickerView& p,
                                                                          int row,
                                                                          int component) {
  if (isMetric())
    return VXBasePickerView::pickerViewTitleForRow(p, row, component);
  // Fahrenheit rows count from the converted minimum, not from multiples of the step: -4, 1, 6 and
  // so on.
  long step = std::max(1L, VXPickerInteger(stepSize()));
  return std::to_string(
      VXPickerInteger(temperaturePickerF(minValue()) + static_cast<double>(row * step)));
}

void VXTemperaturePickerView::pickerViewDidSelectRow(PickerView&, int row, int) {
  long step = std::max(1L, VXPickerInteger(stepSize()));
  float celsius;
  if (isMetric())
    celsius = static_cast<float>(VXPickerInteger(minValue()) + row * step);
  else
    celsius = VXUnitConverter::temperatureFtoC(temperaturePickerF(minValue()) +
                                               static_cast<float>(row * step));
  setCurrentValue(celsius);
  informDelegateOfValueChange();
}

void VXTemperaturePickerView::selectCurrentValue() {
  if (isMetric()) {
    VXBasePickerView::selectCurrentValue();
    return;
  }
  if (std::isnan(currentValue()))
    return;
  // After rounding, the division drops to the row at or below the value: 20 °C is 68 °F, 72 / 5
  // gives row 14, and the wheel shows 66 while 20 °C stays stored. Without the rounding, a
  // difference of 69.99 would select row 13 instead of 14.
  long step = std::max(1L, VXPickerInteger(stepSize()));
  // The nearest degree: a row's value converted to Celsius and back may fall just below it.
  long row =
      VXPickerNearest(temperaturePickerF(currentValue()) - temperaturePickerF(minValue())) / step;
  pickerView()->selectRow(VXPickerRow(row), 0, false);
}

// --- weather and temperature

namespace {
// Falls back to 44 points when the style sheet gives no height.
float imageRowHeight() {
  return static_cast<float>(VXStyleSheet::globalStyleSheet()->pickerImageRowHeight().value_or(44));
}
}  // namespace

VXWeatherAndTemperaturePickerView::VXWeatherAndTemperaturePickerView(const Rect& frame)
    : VXWeatherAndTemperaturePickerView(frame, imageRowHeight()) {}

VXWeatherAndTemperaturePickerView::VXWeatherAndTemperaturePickerView(const Rect& frame,
                                                                     float rowHeight)
    : VXBasePickerView(frame, rowHeight, NoWheels{}) {
  initVXWeatherAndTemperaturePickerViewWithRowHeight(rowHeight);
}

// Both children get the same row height, which keeps their rows level. They must exist before a
// delegate, a unit or a layout reaches this view, because those methods use both pointers without
// a null check.
void VXWeatherAndTemperaturePickerView::initVXWeatherAndTemperaturePickerViewWithRowHeight(
    float rowHeight) {
  const auto frames = VXPickerSideBySideFrames(bounds());
  weatherPicker_ = std::make_shared<VXIconPickerView>(frames.left, rowHeight);
  temperaturePicker_ = std::make_shared<VXTemperaturePickerView>(frames.right, rowHeight);
  if (auto wheels = weatherPicker_->pickerView())
    wheels->setAccessibilityLabel(VXPickerLocalized("Weather", "weather picker"));
  addSubview(weatherPicker_);
  addSubview(temperaturePicker_);
}

// The frames are computed again from the current bounds, so the split follows every change of
// size.
void VXWeatherAndTemperaturePickerView::layoutSubviews() {
  VXBasePickerView::layoutSubviews();
  const auto frames = VXPickerSideBySideFrames(bounds());
  weatherPicker_->setFrame(frames.left);
  temperaturePicker_->setFrame(frames.right);
}

// The children receive the delegate directly, so their changes reach it without passing through
// this view.
void VXWeatherAndTemperaturePickerView::setDelegate(std::weak_ptr<VXBasePickerViewDelegate> d) {
  VXBasePickerView::setDelegate(d);
  weatherPicker_->setDelegate(d);
  temperaturePicker_->setDelegate(d);
}

// The temperature picker converts its own wheel and returns early if it already shows this unit.
void VXWeatherAndTemperaturePickerView::setIsMetric(bool metric) {
  VXBasePickerView::setIsMetric(metric);
  weatherPicker_->setIsMetric(metric);
  temperaturePicker_->setIsMetric(metric);
}
