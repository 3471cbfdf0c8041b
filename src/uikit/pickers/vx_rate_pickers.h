#pragma once

#include <memory>
#include <optional>

#include "src/uikit/pickers/vx_base_picker_view.h"

class VXSpeedFormatter;
class VXCaloriesFormatter;

// A speed with one decimal in km/h or mph, held in metres per second: whole
// units, the decimal separator, tenths.
class VXSpeedPickerView : public VXBasePickerView {
 public:
  explicit VXSpeedPickerView(const platform::graphics::Rect& frame = {});
  VXSpeedPickerView(const platform::graphics::Rect& frame, float rowHeight);
  ~VXSpeedPickerView() override;
  std::string className() const override { return "VXSpeedPickerView"; }

  std::shared_ptr<VXSpeedFormatter> speedFormatter();
  void setSpeedFormatter(std::shared_ptr<VXSpeedFormatter> f) { speedFormatter_ = std::move(f); }
  void setIsMetric(bool metric) override;
  void setMinValue(double v) override;
  void setMaxValue(double v) override;
  void setCurrentValue(double v) override;
  double currentSpeedInMphOrKph() const { return currentSpeedInMphOrKph_; }
  void setCurrentSpeedInMphOrKph(double v) { currentSpeedInMphOrKph_ = v; }
  double minSpeedInMphOrKph() const { return minSpeedInMphOrKph_; }
  void setMinSpeedInMphOrKph(double v) { minSpeedInMphOrKph_ = v; }
  double maxSpeedInMphOrKph() const { return maxSpeedInMphOrKph_; }
  void setMaxSpeedInMphOrKph(double v) { maxSpeedInMphOrKph_ = v; }

  static double mpsToKph(double v) { return v * 3.6; }
  static double mpsToMph(double v) { return v * 2.23693629; }
  static double kphToMps(double v) { return v * 0.277777778; }
  static double mphToMps(double v) { return v * 0.44704; }
  // A speed in the shown unit: to m/s, into the range, stored and reported.
  void checkMetricAndInformDelegate(double shown);

  void selectCurrentValue() override;
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 3; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& p, int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView& p, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& p,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& p, int row, int component) override;

 private:
  void initVXSpeedPickerView();
  double shown(double mps) const { return isMetric() ? mpsToKph(mps) : mpsToMph(mps); }
  // The current speed in tenths of the shown unit, as the wheels show it.
  long currentTenths() const;
  long tenthOf(double shownValue) const;

  std::shared_ptr<VXSpeedFormatter> speedFormatter_;
  double currentSpeedInMphOrKph_ = 0;
  double minSpeedInMphOrKph_ = 0;
  double maxSpeedInMphOrKph_ = 0;
};

// An average and a maximum heart rate side by side; the first row of both wheels
// may stand for a rate that is not set (stored as 0). A set average stays at
// least the gap below a set maximum.
class VXHeartRatePickerView : public VXBasePickerView {
 public:
  explicit VXHeartRatePickerView(const platform::graphics::Rect& frame = {});
  VXHeartRatePickerView(const platform::graphics::Rect& frame, float rowHeight);
  std::string className() const override { return "VXHeartRatePickerView"; }

  // nullopt stands for 120 (average) and 160 (maximum).
  void setCurrentAvgHeartRate(std::optional<double> rate);
  void setCurrentMaxHeartRate(std::optional<double> rate);
  double currentAvgHeartRate() const { return currentAvgHeartRate_; }
  double currentMaxHeartRate() const { return currentMaxHeartRate_; }
  bool shouldShowNullValue() const { return shouldShowNullValue_; }
  void setShouldShowNullValue(bool s) { shouldShowNullValue_ = s; }
  double minimumGapBetweenAvgAndMax() const { return minimumGapBetweenAvgAndMax_; }
  void setMinimumGapBetweenAvgAndMax(double g) { minimumGapBetweenAvgAndMax_ = g; }

  void selectCurrentValue() override;
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 3; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& p, int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView& p, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& p,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& p, int row, int component) override;

 private:
  void initVXHeartRatePickerView();
  // Stores the rate (0 for the not-set row) after moving its wheel.
  double storeRate(double rate, int component, bool animated);

  bool shouldShowNullValue_ = false;
  double currentAvgHeartRate_ = 0;
  double currentMaxHeartRate_ = 0;
  double minimumGapBetweenAvgAndMax_ = 0;
};

// One heart rate in beats per minute, 0 to 230 in steps of 10.
class VXBpmPickerView : public VXBasePickerView {
 public:
  explicit VXBpmPickerView(const platform::graphics::Rect& frame = {});
  VXBpmPickerView(const platform::graphics::Rect& frame, float rowHeight);
  std::string className() const override { return "VXBpmPickerView"; }

 private:
  void initVXBpmPickerView();
};

// Calories, 0 to 99990 in steps of 10.
class VXCaloriesPickerView : public VXBasePickerView {
 public:
  explicit VXCaloriesPickerView(const platform::graphics::Rect& frame = {});
  VXCaloriesPickerView(const platform::graphics::Rect& frame, float rowHeight);
  ~VXCaloriesPickerView() override;
  std::string className() const override { return "VXCaloriesPickerView"; }

  std::shared_ptr<VXCaloriesFormatter> caloriesFormatter();
  void setCaloriesFormatter(std::shared_ptr<VXCaloriesFormatter> f) {
    caloriesFormatter_ = std::move(f);
  }

 private:
  void initVXCaloriesPickerView();
  std::shared_ptr<VXCaloriesFormatter> caloriesFormatter_;
};
