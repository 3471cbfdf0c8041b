#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "src/uikit/pickers/vx_base_picker_view.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"

class VXDistanceFormatter;

// A distance in metres as whole kilometres or miles and tenths.
class VXDistancePickerView : public VXBasePickerView {
 public:
  explicit VXDistancePickerView(const platform::graphics::Rect& frame = {});
  VXDistancePickerView(const platform::graphics::Rect& frame, float rowHeight);
  ~VXDistancePickerView() override;
  std::string className() const override { return "VXDistancePickerView"; }

  std::shared_ptr<VXDistanceFormatter> distanceFormatter();
  void setDistanceFormatter(std::shared_ptr<VXDistanceFormatter> f) {
    distanceFormatter_ = std::move(f);
  }
  void setIsMetric(bool metric) override;
  void setCurrentValue(double v) override;
  // A distance from the wheels: into the range, stored and reported.
  void checkMetricAndInformDelegate(float metres);

  void selectCurrentValue() override;
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 3; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& p, int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView& p, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& p,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& p, int row, int component) override;

 private:
  void initVXDistancePickerView();
  long tenthsOf(double metres) const;
  long wholeOf(double metres) const;
  long wholeOffset() const;
  long minTenth() const;

  std::shared_ptr<VXDistanceFormatter> distanceFormatter_;
};

// A pace as minutes and seconds per kilometre or mile, held as a speed in m/s.
// minValue is the fastest speed, maxValue the slowest.
class VXPacePickerView : public VXBasePickerView {
 public:
  explicit VXPacePickerView(const platform::graphics::Rect& frame = {});
  VXPacePickerView(const platform::graphics::Rect& frame, float rowHeight);
  std::string className() const override { return "VXPacePickerView"; }

  std::int32_t minutesStepSize() const { return minutesStepSize_; }
  void setMinutesStepSize(std::int32_t s);
  std::int32_t secondsStepSize() const { return secondsStepSize_; }
  void setSecondsStepSize(std::int32_t s);
  void setIsMetric(bool metric) override;
  // A speed beyond the range is replaced by the nearer end.
  void setCurrentValue(double v) override;
  void updatePaceUnitLabel();
  // Minutes and seconds of the pace of a speed; nullopt for a negative pace.
  std::optional<std::pair<long, long>> componentsFromValue(double speed) const;
  std::optional<std::pair<long, long>> components(double pacePerMeter) const;
  static double pacePerMeterToPacePerMile(double pace) { return pace * 1609.344; }
  static std::int32_t checkStepSize(std::int32_t s) { return s <= 0 ? 1 : s; }

  void selectCurrentValue() override;
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 3; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& p, int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView& p, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& p,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& p, int row, int component) override;

 private:
  void initVXPacePickerView();
  std::pair<long, long> parts(double speed) const {
    return componentsFromValue(speed).value_or(std::pair<long, long>{0, 0});
  }

  std::int32_t minutesStepSize_ = 1;
  std::int32_t secondsStepSize_ = 5;
};

// A distance picker and a duration picker side by side.
class VXDistanceAndDurationPicker : public VXBasePickerView {
 public:
  explicit VXDistanceAndDurationPicker(const platform::graphics::Rect& frame = {});
  VXDistanceAndDurationPicker(const platform::graphics::Rect& frame, float rowHeight);
  ~VXDistanceAndDurationPicker() override;
  std::string className() const override { return "VXDistanceAndDurationPicker"; }

  const std::shared_ptr<VXDistancePickerView>& distancePicker() const { return distancePicker_; }
  void setDistancePicker(std::shared_ptr<VXDistancePickerView> p) {
    distancePicker_ = std::move(p);
  }
  const std::shared_ptr<VXDurationPickerView>& durationPicker() const { return durationPicker_; }
  void setDurationPicker(std::shared_ptr<VXDurationPickerView> p) {
    durationPicker_ = std::move(p);
  }
  // The owner's delegate hears the inner pickers directly.
  void setDelegate(std::weak_ptr<VXBasePickerViewDelegate> d) override;
  void setIsMetric(bool metric) override;
  void selectCurrentValue() override {}
  void layoutSubviews() override;
  // Reports of the inner pickers: the distance as component 0, the duration as 1.
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker, double value, int component);

 private:
  class Forwarder;
  void initVXDistanceAndDurationPicker();

  std::shared_ptr<VXDistancePickerView> distancePicker_;
  std::shared_ptr<VXDurationPickerView> durationPicker_;
  std::shared_ptr<Forwarder> forwarder_;
};
