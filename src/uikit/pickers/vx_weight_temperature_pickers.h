#pragma once

#include <memory>

#include "src/uikit/pickers/vx_base_picker_view.h"
#include "src/uikit/pickers/vx_icon_picker_view.h"

// A body weight with one decimal in kilograms, pounds or stones, held in
// kilograms; optionally a fourth wheel offers the unit. Showing a weight never
// changes it: one beyond the wheels shows the nearest row.
class VXWeightPickerView : public VXBasePickerView {
 public:
  enum Unit : unsigned { kKilograms = 0, kPounds = 1, kStones = 2 };
  explicit VXWeightPickerView(const platform::graphics::Rect& frame = {});
  VXWeightPickerView(const platform::graphics::Rect& frame, float rowHeight);
  std::string className() const override { return "VXWeightPickerView"; }

  unsigned weightUnit() const { return weightUnit_; }
  // Does not reselect: owners set the value after the unit.
  void setWeightUnit(unsigned unit);
  bool weightUnitSelectable() const { return weightUnitSelectable_; }
  void setWeightUnitSelectable(bool s);
  void updateCurrentRightLabel();

  void selectCurrentValue() override;
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override;
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& p, int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView& p, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& p,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& p, int row, int component) override;

 private:
  void initVXWeightPickerView();
  long offset() const;
  int wholeRows() const;

  bool weightUnitSelectable_ = false;
  unsigned weightUnit_ = kKilograms;
};

// Whole degrees in steps of 5, shown in °C or °F and held in °C.
class VXTemperaturePickerView : public VXBasePickerView {
 public:
  explicit VXTemperaturePickerView(const platform::graphics::Rect& frame = {});
  VXTemperaturePickerView(const platform::graphics::Rect& frame, float rowHeight);
  std::string className() const override { return "VXTemperaturePickerView"; }

  void setIsMetric(bool metric) override;
  void updateTemperaturUnitLabel();

  void selectCurrentValue() override;
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& p, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& p,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& p, int row, int component) override;

 private:
  void initVXTemperaturePickerView();
};

// A weather icon picker and a temperature picker side by side; each reports its
// own changes to the shared delegate.
class VXWeatherAndTemperaturePickerView : public VXBasePickerView {
 public:
  explicit VXWeatherAndTemperaturePickerView(const platform::graphics::Rect& frame = {});
  VXWeatherAndTemperaturePickerView(const platform::graphics::Rect& frame, float rowHeight);
  std::string className() const override { return "VXWeatherAndTemperaturePickerView"; }

  const std::shared_ptr<VXIconPickerView>& weatherPicker() const { return weatherPicker_; }
  void setWeatherPicker(std::shared_ptr<VXIconPickerView> p) { weatherPicker_ = std::move(p); }
  const std::shared_ptr<VXTemperaturePickerView>& temperaturePicker() const {
    return temperaturePicker_;
  }
  void setTemperaturePicker(std::shared_ptr<VXTemperaturePickerView> p) {
    temperaturePicker_ = std::move(p);
  }
  void setDelegate(std::weak_ptr<VXBasePickerViewDelegate> d) override;
  void setIsMetric(bool metric) override;
  void selectCurrentValue() override {}
  void layoutSubviews() override;

 private:
  void initVXWeatherAndTemperaturePickerViewWithRowHeight(float rowHeight);

  std::shared_ptr<VXIconPickerView> weatherPicker_;
  std::shared_ptr<VXTemperaturePickerView> temperaturePicker_;
};
