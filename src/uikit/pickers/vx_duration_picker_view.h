#pragma once

#include <cstdint>

#include "src/uikit/pickers/vx_base_picker_view.h"

// A duration in milliseconds as hh:mm (type 0), hh:mm:ss (type 1) or mm:ss
// (type 2), with a step per unit. A lower wheel starts at the minimum's count only
// while the wheels above show the minimum's, and ends at the maximum's only while
// they show the maximum's. Values are whole milliseconds (64-bit), so long
// durations keep every second.
class VXDurationPickerView : public VXBasePickerView {
 public:
  explicit VXDurationPickerView(const platform::graphics::Rect& frame = {});
  VXDurationPickerView(const platform::graphics::Rect& frame, float rowHeight);
  std::string className() const override { return "VXDurationPickerView"; }

  unsigned type() const { return type_; }
  void setType(unsigned type);
  std::int32_t hoursStepSize() const { return hoursStepSize_; }
  void setHoursStepSize(std::int32_t s);
  std::int32_t minutesStepSize() const { return minutesStepSize_; }
  void setMinutesStepSize(std::int32_t s);
  std::int32_t secondsStepSize() const { return secondsStepSize_; }
  void setSecondsStepSize(std::int32_t s);

  static std::int32_t hoursFromMilliseconds(std::int64_t ms);
  static std::int32_t minutesFromMilliseconds(std::int64_t ms);
  static std::int32_t secondsFromMilliseconds(std::int64_t ms);
  // The count of the wheel's unit in a value; never negative.
  std::int64_t valueForComponent(std::int64_t ms, int component) const;
  std::int32_t stepSizeForComponent(int component) const;
  std::int64_t maxValueForComponent(int component) const;
  std::int64_t minValueForComponent(int component) const;
  static std::int32_t checkStepSize(std::int32_t s) { return s <= 0 ? 1 : s; }

  void selectCurrentValue() override;
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override;
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& p, int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView& p, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& p,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& p, int row, int component) override;

 private:
  void initVXDurationPickerView();
  void applyTypeTexts();
  // What the wheels count in: in mm:ss at most an hour (60:00).
  std::int64_t wheelMilliseconds(double value) const;
  std::int64_t cur(int component) const;
  int rowsOf(int component) const;

  std::int32_t hoursStepSize_ = 1;
  std::int32_t minutesStepSize_ = 1;
  std::int32_t secondsStepSize_ = 5;
  unsigned type_ = 0;
};
