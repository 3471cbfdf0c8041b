#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/picker_view.h"

class VXHeightPicker;

class VXHeightPickerDelegate {
 public:
  virtual ~VXHeightPickerDelegate() = default;
  virtual void heightPickerDidSelectHeightInCm(VXHeightPicker& picker,
                                               double heightInCm,
                                               bool metric) = 0;
};

// Body height in centimetres (120 to 220) or feet and inches (4'0" to 6'11"), with a unit wheel.
class VXHeightPicker : public platform::ui::PickerView,
                       public platform::ui::PickerViewDataSource,
                       public platform::ui::PickerViewDelegate {
 public:
  explicit VXHeightPicker(const platform::graphics::Rect& frame);
  ~VXHeightPicker() override;
  std::string className() const override { return "VXHeightPicker"; }
  // Makes the picker its own data source and delegate (after it is owned).
  void setUp();

  std::shared_ptr<VXHeightPickerDelegate> heightDelegate() const { return heightDelegate_.lock(); }
  void setHeightDelegate(std::weak_ptr<VXHeightPickerDelegate> d) {
    heightDelegate_ = std::move(d);
  }
  bool isMetric() const { return isMetric_; }
  void setIsMetric(bool metric);
  double heightInCm() const { return heightInCm_; }
  void setHeightInCm(double height);
  void reload();

  // The rows shown for a height: metric {cm row}, imperial {feet row, inch row}. Heights beyond
  // the wheels take the nearest row.
  static std::vector<int> rowsForHeight(double heightInCm, bool metric);
  // The height the rows stand for.
  static double heightForRows(const std::vector<int>& rows, bool metric);

  int numberOfComponentsInPickerView(platform::ui::PickerView&) override;
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView&, int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView&, int component) override;
  double pickerViewRowHeightForComponent(platform::ui::PickerView&, int) override { return 40; }
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView&,
                                                   int row,
                                                   int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView&, int row, int component) override;

 private:
  void selectRowsForHeight();
  void recalculate();
  std::weak_ptr<VXHeightPickerDelegate> heightDelegate_;
  bool isMetric_ = true;
  double heightInCm_ = 0;
};
