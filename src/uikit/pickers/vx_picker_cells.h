/*
 * Provides table cells that each own one picker, with a ready class for each kind. A common base
 * handles styling and layout, a template creates the picker of the right type, and a macro adds
 * the class name and reuse identifier. Constructing a cell runs in that order, so the picker is
 * added to a content view that is already styled.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/lists/table_view_cell.h"
#include "src/uikit/pickers/vx_base_picker_view.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"

// A table row holding one picker sized to the cell. A reused cell keeps its
// picker; the owner sets it up again.
class VXBasePickerCell : public platform::ui::TableViewCell {
 public:
  // The default identifier here is the base class's own; the classes made by the macro pass theirs
  // instead.
  explicit VXBasePickerCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = cellIdentifier());
  std::string className() const override { return "VXBasePickerCell"; }
  static std::string cellIdentifier() { return "VXBasePickerCellIdentifier"; }

  // The picker as its base type; typedPickerView() in the template gives the concrete one.
  const std::shared_ptr<VXBasePickerView>& pickerView() const { return pickerView_; }
  void setPickerView(std::shared_ptr<VXBasePickerView> p) { pickerView_ = std::move(p); }
  void layoutSubviews() override;

 protected:
  // Makes the picker the cell's and puts it into the content view.
  void installPicker(std::shared_ptr<VXBasePickerView> picker);

 private:
  void initVXBasePickerCell();
  void styleVXBasePickerCell();
  // Shared ownership, null until a picker is installed or set.
  std::shared_ptr<VXBasePickerView> pickerView_;
};

// One cell class per picker, registered under its own identifier.
template <typename Picker>
class VXPickerCellOf : public VXBasePickerCell {
 public:
  VXPickerCellOf(platform::ui::TableViewCellStyle style, std::string reuseIdentifier)
      : VXBasePickerCell(style, std::move(reuseIdentifier)) {
    // The bounds at construction are only a starting size; layoutSubviews() sets the frame again
    // later.
    installPicker(std::make_shared<Picker>(bounds()));
  }
  // Null if the cell holds no picker or one of another type, which setPickerView() allows, so
  // callers should check the result.
  std::shared_ptr<Picker> typedPickerView() const {
    return std::dynamic_pointer_cast<Picker>(pickerView());
  }
};

// Each generated class declares its own static cellIdentifier(), which hides the base's. The
// default constructor argument therefore resolves to the identifier given here, and #Cell turns
// the class name into the className() string.
#define VX_PICKER_CELL(Cell, Picker, Identifier)                                          \
  class Cell : public VXPickerCellOf<Picker> {                                            \
   public:                                                                                \
    explicit Cell(                                                                        \
        platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default, \
        std::string reuseIdentifier = cellIdentifier())                                   \
        : VXPickerCellOf<Picker>(style, std::move(reuseIdentifier)) {}                    \
    std::string className() const override { return #Cell; }                              \
    static std::string cellIdentifier() { return Identifier; }                            \
  };

// Arguments are the cell class, the picker it creates and the reuse identifier. Identifiers must
// differ between kinds: a cell reused under a shared one could hold the wrong picker, and
// typedPickerView() would then give null.
VX_PICKER_CELL(VXBpmPickerCell, VXBpmPickerView, "VXBpmPickerCellIdentifier")
VX_PICKER_CELL(VXCaloriesPickerCell, VXCaloriesPickerView, "VXCaloriesPickerCellIdentifier")
VX_PICKER_CELL(VXDistanceAndDurationCell,
               VXDistanceAndDurationPicker,
               "VXDistanceAndDurationCellIdentifier")
VX_PICKER_CELL(VXDistancePickerCell, VXDistancePickerView, "VXDistancePickerCellIdentifier")
VX_PICKER_CELL(VXDurationPickerCell, VXDurationPickerView, "VXDurationPickerCellIdentifier")
VX_PICKER_CELL(VXHeartRatePickerCell, VXHeartRatePickerView, "VXHeartRatePickerCellIdentifier")
VX_PICKER_CELL(VXPacePickerCell, VXPacePickerView, "VXPacePickerCellIdentifier")
VX_PICKER_CELL(VXSpeedPickerCell, VXSpeedPickerView, "VXSpeedPickerCellIdentifier")
VX_PICKER_CELL(VXTemperaturePickerCell,
               VXTemperaturePickerView,
               "VXTemperaturePickerCellIdentifier")
VX_PICKER_CELL(VXWeatherAndTemperaturePickerCell,
               VXWeatherAndTemperaturePickerView,
               "VXWeatherAndTemperaturePickerCellIdentifier")
// The weight cell's identifier has no suffix; stored layouts use it as it is.
VX_PICKER_CELL(VXWeightPickerCell, VXWeightPickerView, "VXWeightPickerCell")

#undef VX_PICKER_CELL
