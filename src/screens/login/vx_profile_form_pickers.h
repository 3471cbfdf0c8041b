#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/object.h"
#include "platform/ui/controls/date_picker.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/login/vx_height_picker.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"

class VXProfileFormModel;

// The wheels that open in a row under the birthday, the height and the weight, one at a time:
// each starts at the model's value, and what is turned goes back into the model.
class VXProfileFormPickers : public platform::Object,
                             public VXHeightPickerDelegate,
                             public VXBasePickerViewDelegate {
 public:
  explicit VXProfileFormPickers(std::shared_ptr<VXProfileFormModel> model);

  // Readies the wheels for the model's user; the weight wheel is as wide as the screen.
  void setUp(std::weak_ptr<platform::ui::TableView> table,
             std::weak_ptr<platform::ui::View> screen);
  std::shared_ptr<VXWeightPickerView> weightPickerView();
  // The wheel of a picker row.
  std::shared_ptr<platform::ui::View> pickerForItem(int pickerItem);
  // The wheel a row's cell holds now.
  const std::shared_ptr<platform::ui::View>& shown() const { return shown_; }
  void setShown(std::shared_ptr<platform::ui::View> picker) { shown_ = std::move(picker); }
  // The item's wheel is open.
  bool isShownFor(int item) const;

  // Opens the wheel of the birthday, the height or the weight under its row.
  void showForItem(int item);
  void hideAll();
  void birthdayChanged();
  void heightPickerDidSelectHeightInCm(VXHeightPicker& picker, double cm, bool metric) override;
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;

  // Before a wheel opens: the keyboard goes.
  std::function<void()> willShow;
  // A wheel changed the item's value.
  std::function<void(int item)> valueChanged;
  // Outlets.
  std::shared_ptr<platform::ui::DatePicker> datePicker;
  std::shared_ptr<VXHeightPicker> heightPicker;

 private:
  std::shared_ptr<VXProfileFormModel> model_;
  std::weak_ptr<platform::ui::TableView> table_;
  std::weak_ptr<platform::ui::View> screen_;
  std::shared_ptr<VXWeightPickerView> weightPickerView_;
  std::shared_ptr<platform::ui::View> shown_;
};
