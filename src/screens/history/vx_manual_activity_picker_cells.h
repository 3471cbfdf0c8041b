/*
 * Declares the two cells that host an inline picker and fit it to their content view at each
 * layout.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/date_picker.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

// The inline start-time picker row.
class VXManualActivityDatePickerCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "VXManualActivityDatePickerCell";
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXManualActivityDatePickerCell"; }
  // Weak, as the content view holds the picker as its subview; layoutSubviews() skips it once it
  // is gone.
  std::weak_ptr<platform::ui::DatePicker> datePickerView;
  void layoutSubviews() override;
};

// A picker row hosting one of the value pickers.
class VXManualActivityValuePickerCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXManualActivityValuePickerCell"; }
  // Null until the cell is filled, and layoutSubviews() then leaves it alone.
  std::shared_ptr<VXBasePickerView> picker;
  void layoutSubviews() override;
};
