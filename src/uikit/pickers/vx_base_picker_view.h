#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view.h"
#include "src/uikit/pickers/vx_multi_value_picker_view.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

class VXBasePickerView;

// Hears every value the user picks (never values set by code).
class VXBasePickerViewDelegate {
 public:
  virtual ~VXBasePickerViewDelegate() = default;
  virtual void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                               double value,
                                               int component) = 0;
};

// The heart-rate picker reports its maximum as component 1, its average as 0.
class VXHeartRatePickerViewDelegate : public VXBasePickerViewDelegate {};

// A whole number from a picker value: towards zero, NaN as 0, huge values capped,
// so that no outside number makes a row computation undefined.
long VXPickerInteger(double value);

// A view that owns one set of wheels and maps their rows to a number in
// [minValue, maxValue) by stepSize: row r is minValue + r × stepSize, and the
// maximum itself is never offered (0 to 100 shows 0 to 99; owners rely on it).
// Subclasses override the row mapping. A value beyond the rows shows the nearest
// row and stays as it was set.
class VXBasePickerView : public platform::ui::View {
 public:
  explicit VXBasePickerView(const platform::graphics::Rect& frame = {});
  VXBasePickerView(const platform::graphics::Rect& frame, float rowHeight);
  ~VXBasePickerView() override;
  std::string className() const override { return "VXBasePickerView"; }

  float rowHeight() const { return rowHeight_; }
  bool isMetric() const { return isMetric_; }
  virtual void setIsMetric(bool metric) { isMetric_ = metric; }
  const std::shared_ptr<VXMultiValuePickerView>& pickerView() const { return pickerView_; }
  void setPickerView(std::shared_ptr<VXMultiValuePickerView> p) { pickerView_ = std::move(p); }
  double minValue() const { return minValue_; }
  virtual void setMinValue(double v);
  double maxValue() const { return maxValue_; }
  virtual void setMaxValue(double v);
  double currentValue() const { return currentValue_; }
  // Moves the wheels; the delegate is not told.
  virtual void setCurrentValue(double v);
  double stepSize() const { return stepSize_; }
  // A step whose whole part is 0 or less becomes 1.
  void setStepSize(double v);
  const std::optional<VXStyleSheetFont>& customValueFont() const { return customValueFont_; }
  void setCustomValueFont(std::optional<VXStyleSheetFont> f);
  const std::optional<VXStyleSheetFont>& customLabelFont() const { return customLabelFont_; }
  void setCustomLabelFont(std::optional<VXStyleSheetFont> f);
  std::shared_ptr<VXBasePickerViewDelegate> delegate() const { return delegate_.lock(); }
  virtual void setDelegate(std::weak_ptr<VXBasePickerViewDelegate> d) { delegate_ = std::move(d); }

  virtual void selectCurrentValue();
  void layoutSubviews() override;
  void informDelegateOfValueChange();

  // The wheels' data source and delegate.
  virtual int numberOfComponentsInPickerView(platform::ui::PickerView& picker);
  virtual int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& picker, int component);
  virtual double pickerViewWidthForComponent(platform::ui::PickerView& picker, int component);
  virtual double pickerViewRowHeightForComponent(platform::ui::PickerView& picker, int component);
  virtual std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& picker,
                                                           int row,
                                                           int component);
  virtual std::shared_ptr<platform::ui::View> pickerViewViewForRow(
      platform::ui::PickerView& picker,
      int row,
      int component,
      std::shared_ptr<platform::ui::View> reusing);
  virtual void pickerViewDidSelectRow(platform::ui::PickerView& picker, int row, int component);

 protected:
  struct NoWheels {};
  // The style sheet's row height (30 without one).
  static float defaultRowHeight();
  // For pickers made of other pickers: no wheels of their own.
  VXBasePickerView(const platform::graphics::Rect& frame, float rowHeight, NoWheels);
  // Stores a value without moving the wheels.
  void storeCurrentValue(double v) { currentValue_ = v; }
  void storeIsMetric(bool metric) { isMetric_ = metric; }
  // Names the wheels for a screen reader (and window tests) by what they pick; a screen may
  // name them after its row instead.
  void labelWheels(const std::string& key, const std::string& comment);
  // The base width: the widest (last) title in the label font × 1.8, at least 50.
  double baseWidthForComponent(platform::ui::PickerView& picker, int component);
  void reloadAndReselect();
  // The row label of the base, aligned by the component's place.
  std::shared_ptr<platform::ui::View> labelForRow(platform::ui::PickerView& picker,
                                                  int row,
                                                  int component,
                                                  std::shared_ptr<platform::ui::View> reusing);

 private:
  class Wheels;
  void initVXBasePickerView();

  float rowHeight_;
  bool isMetric_ = false;
  std::shared_ptr<VXMultiValuePickerView> pickerView_;
  std::shared_ptr<Wheels> wheels_;
  double minValue_ = 0;
  double maxValue_ = 100;
  double currentValue_ = 0;
  double stepSize_ = 1;
  std::optional<VXStyleSheetFont> customValueFont_;
  std::optional<VXStyleSheetFont> customLabelFont_;
  std::weak_ptr<VXBasePickerViewDelegate> delegate_;
};
