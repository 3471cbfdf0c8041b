#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/date_picker.h"
#include "platform/ui/controls/picker_view.h"
#include "platform/ui/view.h"

class VXPickersView;

class VXPickersViewDelegate {
 public:
  virtual ~VXPickersViewDelegate() = default;
  virtual void pickersViewDidFinish(VXPickersView&) {}
};

class VXPickersViewDataSourceDelegate {
 public:
  virtual ~VXPickersViewDataSourceDelegate() = default;
  virtual void pickerViewDidSelectValue(platform::ui::PickerView& picker,
                                        float value,
                                        int component) = 0;
};

// Feeds a value picker whose components each run from a minimum to an exclusive
// maximum (row r stands for minimum + r). The base has no components.
class VXPickersViewDataSource : public platform::Object,
                                public platform::ui::PickerViewDataSource,
                                public platform::ui::PickerViewDelegate {
 public:
  std::shared_ptr<VXPickersViewDataSourceDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXPickersViewDataSourceDelegate> d) { delegate_ = std::move(d); }

  // Selects the defaults (a default outside its component is taken to the nearest
  // row) and reports them as if the user had picked them.
  virtual void updatePickerViewWithDefaultValue(platform::ui::PickerView&) {}
  virtual std::string stringForValue(float) const { return {}; }

  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 0; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView&, int) override { return 0; }

 protected:
  // The row of value in [minimum, maximum), clamped; nullopt when the range is empty.
  static std::optional<int> rowForValue(std::int32_t value,
                                        std::int32_t minimum,
                                        std::int32_t maximum);
  void selectDefault(platform::ui::PickerView& picker,
                     int component,
                     std::int32_t value,
                     std::int32_t minimum,
                     std::int32_t maximum);
  void reportValue(platform::ui::PickerView& picker, float value, int component);

 private:
  std::weak_ptr<VXPickersViewDataSourceDelegate> delegate_;
};

// Average (component 0) and maximum (1) heart rate over the same range.
class VXPickersViewHeartRateDataSource : public VXPickersViewDataSource {
 public:
  std::int32_t minValue = 0;
  std::int32_t maxValue = 250;
  std::int32_t defaultHeartRate = 0;

  void updatePickerViewWithDefaultValue(platform::ui::PickerView& picker) override;
  std::string stringForValue(float value) const override;
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 2; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView&, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView&,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& picker, int row, int component) override;
};

// Weather code (component 0) and temperature in degrees Celsius (1).
class VXPickersViewWeatherDataSource : public VXPickersViewDataSource {
 public:
  std::int32_t minValueWeatherComponent = 1;
  std::int32_t maxValueWeatherComponent = 6;
  std::int32_t defaultWeather = 0;
  std::int32_t minValueTemperatureComponent = -60;
  std::int32_t maxValueTemperatureComponent = 60;
  std::int32_t defaultTemperature = 0;

  void updatePickerViewWithDefaultValue(platform::ui::PickerView& picker) override;
  std::string stringForValue(float value) const override;
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 2; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView&, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView&,
                                                   int row,
                                                   int component) override;
  std::shared_ptr<platform::ui::View> pickerViewViewForRow(
      platform::ui::PickerView& picker,
      int row,
      int component,
      std::shared_ptr<platform::ui::View> reusing) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& picker, int row, int component) override;

 private:
  std::int32_t minimumOf(int component) const;
};

// A panel of one picker (type 0 a value picker, 2 a date picker, others none) and a
// close control, laid out by the nib "VXPickersView".
class VXPickersView : public platform::ui::View {
 public:
  static constexpr const char* kNibName = "VXPickersView";
  static std::shared_ptr<VXPickersView> make(const platform::graphics::Rect& frame,
                                             std::int32_t type = 0);
  explicit VXPickersView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXPickersView"; }

  std::weak_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::View> pickerContainerView;
  std::weak_ptr<platform::ui::Control> closeButton;
  std::int32_t pickerType() const { return pickerType_; }
  const std::shared_ptr<platform::ui::PickerView>& leftPicker() const { return leftPicker_; }
  std::shared_ptr<platform::ui::PickerView> rightPicker;
  const std::shared_ptr<platform::ui::DatePicker>& datePicker() const { return datePicker_; }
  bool visible = false;
  std::weak_ptr<VXPickersViewDelegate> delegate;

  void closeButtonClicked();

 private:
  void loadFromNib(std::int32_t type);
  void initializeUI();

  std::int32_t pickerType_ = 0;
  std::shared_ptr<platform::ui::PickerView> leftPicker_;
  std::shared_ptr<platform::ui::DatePicker> datePicker_;
};

void VXRegisterPickersViewNib();
