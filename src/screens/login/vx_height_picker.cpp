/*
 * Shows a height on picker wheels and turns the selected rows back into centimetres. rowsForHeight
 * and heightForRows convert between the two, while heightInCm_ and isMetric_ hold the state from
 * which the wheels are set. The setters only reload the wheels; a choice by the user runs through
 * recalculate, which also tells the delegate.
 */
#include "src/screens/login/vx_height_picker.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch_queue.h"
#include "src/screens/login/vx_login_tools.h"

using platform::graphics::Rect;

VXHeightPicker::VXHeightPicker(const Rect& frame) : PickerView(frame) {}

VXHeightPicker::~VXHeightPicker() = default;

void VXHeightPicker::setUp() {
  auto self = sharedAs<VXHeightPicker>();
  setDataSource(std::static_pointer_cast<platform::ui::PickerViewDataSource>(self));
  setDelegate(std::static_pointer_cast<platform::ui::PickerViewDelegate>(self));
}

void VXHeightPicker::setIsMetric(bool metric) {
  isMetric_ = metric;
  reload();
}

void VXHeightPicker::setHeightInCm(double height) {
  heightInCm_ = height;
  reload();
}

std::vector<int> VXHeightPicker::rowsForHeight(double h, bool metric) {
  if (metric) {
    // With no height set the wheel rests on row 60, which is 180 cm. Otherwise fractions are cut
    // off, so 175.26 gives row 55, or 175 cm.
    if (h <= 0)
      return {60};
    // A stored height beyond the wheel shows the nearest end.
    return {std::clamp(static_cast<int>(h - 120), 0, 100)};
  }
  // Heights under 120 cm, including an unset 0, show 5'10". From 120 cm up to four feet the result
  // is 4'0".
  if (h < 120)
    return {1, 10};
  int feet = static_cast<int>(std::floor(h * 0.032808399));
  if (feet < 4)
    return {0, 0};
  if (feet > 6)
    return {2, 11};
  // For 175 cm, feet is 5 and 68.9 - 60 rounds to 9, giving rows {1, 9}. For 182 cm the inches
  // round to 12, which becomes 6'0", rows {2, 0}.
  int inches = static_cast<int>(std::round(h * 0.393700787 - 12 * feet));
  // Inches that round up to a whole foot move to the next foot; beyond 6'11" stays there.
  if (inches >= 12) {
    inches -= 12;
    ++feet;
    if (feet > 6)
      return {2, 11};
  }
  return {feet - 4, std::max(inches, 0)};
}

double VXHeightPicker::heightForRows(const std::vector<int>& rows, bool metric) {
  if (metric)
    return rows.empty() ? 0 : rows[0] + 120;
  // Imperial rows must hold both feet and inches. Rows {1, 9} give 5 * 30.48 + 9 * 2.54, about
  // 175.26 cm.
  const float cm = static_cast<float>(rows[0] + 4) * 30.48f + static_cast<float>(rows[1]) * 2.54f;
  return static_cast<double>(cm);
}

void VXHeightPicker::selectRowsForHeight() {
  auto rows = rowsForHeight(heightInCm_, isMetric_);
  for (size_t i = 0; i < rows.size(); ++i)
    selectRow(rows[i], static_cast<int>(i), false);
}

void VXHeightPicker::reload() {
  reloadAllComponents();
  selectRowsForHeight();
  // The unit wheel is set in a later pass of the main queue, by which time the picker may be gone,
  // hence the weak pointer.
  std::weak_ptr<VXHeightPicker> weak = sharedAs<VXHeightPicker>();
  platform::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    if (self->isMetric_)
      self->selectRow(0, 1, false);
    else
      self->selectRow(1, 2, false);
  });
}

int VXHeightPicker::numberOfComponentsInPickerView(platform::ui::PickerView&) {
  return isMetric_ ? 2 : 3;
}

int VXHeightPicker::pickerViewNumberOfRowsInComponent(platform::ui::PickerView&, int component) {
  if (isMetric_)
    return component == 0 ? 101 : 2;
  return component == 0 ? 3 : component == 1 ? 12 : 2;
}

double VXHeightPicker::pickerViewWidthForComponent(platform::ui::PickerView&, int component) {
  return isMetric_ && component == 0 ? 100 : 60;
}

std::optional<std::string> VXHeightPicker::pickerViewTitleForRow(platform::ui::PickerView&,
                                                                 int row,
                                                                 int component) {
  const int unitComponent = isMetric_ ? 1 : 2;
  if (component == unitComponent)
    return row == 0 ? VXLoginTools::localized("cm", "unit cm (centimeter)")
                    : VXLoginTools::localized("ft", "unit ft (feet)");
  if (isMetric_)
    return std::to_string(row + 120);
  if (component == 0)
    return std::to_string(row + 4) + "'";
  return std::to_string(row) + "\"";
}

void VXHeightPicker::pickerViewDidSelectRow(platform::ui::PickerView&, int row, int component) {
  const int unitComponent = isMetric_ ? 1 : 2;
  if (component == unitComponent) {
    // The wheels are rebuilt and set from the stored height in the new unit before recalculate
    // reads them; otherwise rows of the old unit would be converted as if they were in the new
    // one.
    isMetric_ = row == 0;
    reloadAllComponents();
    selectRowsForHeight();
    selectRow(isMetric_ ? 0 : 1, isMetric_ ? 1 : 2, false);
  }
  recalculate();
}

void VXHeightPicker::recalculate() {
  std::vector<int> rows;
  const int wheels = isMetric_ ? 1 : 2;
  for (int i = 0; i < wheels; ++i)
    rows.push_back(selectedRowInComponent(i));
  const double height = heightForRows(rows, isMetric_);
  // The stored height takes the wheels' precision: switching 175 cm to feet stores about 175.26.
  heightInCm_ = height;
  reloadAllComponents();
  selectRowsForHeight();
  if (auto d = heightDelegate())
    d->heightPickerDidSelectHeightInCm(*this, heightInCm_, isMetric_);
}
