#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/date.h"
#include "platform/ui/controls/date_picker.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/history/vx_manual_activity_values.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

// The manual entry's single inline picker: the value row it is open under, the picker its row
// hosts (the wheels of a value, or the start's date and time), and the rows' numbering around
// it. A tap on a value row moves the picker there; a tap on the row it is open under closes it.
class VXManualActivityPickerRows : public std::enable_shared_from_this<VXManualActivityPickerRows> {
 public:
  using Tag = VXManualActivityValues::Tag;
  static constexpr double kValueRowHeight = 52;
  static constexpr double kPickerRowHeight = 162;

  // The wheels of a value report to the delegate, the start's to startChanged; only while their
  // row is open.
  VXManualActivityPickerRows(std::weak_ptr<VXBasePickerViewDelegate> delegate,
                             std::function<void(platform::Date)> startChanged);
  VXManualActivityPickerRows(const VXManualActivityPickerRows&) = delete;
  VXManualActivityPickerRows& operator=(const VXManualActivityPickerRows&) = delete;

  // Where the distance row is left out, rows are counted without it.
  void setDistanceIrrelevant(bool irrelevant) { distanceIrrelevant_ = irrelevant; }
  // Opens the picker under the row of this tag (the entry opens on the duration's).
  void openUnder(Tag tag);
  // Closes the picker with no animation (the table is reloaded).
  void close();

  const std::optional<platform::ui::IndexPath>& pickerIndexPath() const { return pickerPath_; }
  Tag shownPickerTag() const { return shownTag_; }
  bool isPickerRow(int row) const { return pickerPath_ && pickerPath_->row == row; }
  int numberOfRows() const;
  // Tag of a visible row (kTagNone for the picker row), and the row of a tag.
  Tag tagForRow(int row) const;
  int rowForTag(long tag) const;
  double heightForRow(int row) const {
    return isPickerRow(row) ? kPickerRowHeight : kValueRowHeight;
  }

  // The picker row's cell, its wheels on the entry's values.
  std::shared_ptr<platform::ui::TableViewCell> pickerCell(
      platform::ui::TableView& table,
      const VXManualActivityValues::Entry& entry,
      const platform::graphics::Color& background);
  // A tapped value row: the open picker's value goes to keep as its row closes, then a picker
  // opens under the tapped row unless it was the one just closed.
  void selectRow(platform::ui::TableView& table,
                 int row,
                 const std::function<void(Tag, double)>& keep);

 private:
  std::optional<int> pickerRow() const;
  // The value the open picker shows (the start in seconds since 1970).
  std::optional<double> shownValue() const;
  // A closed row's wheels may still be turning: from now on they speak to no one.
  void forgetOpenPicker();
  std::shared_ptr<VXBasePickerView> valuePicker(Tag tag,
                                                const platform::graphics::Rect& frame,
                                                const VXManualActivityValues::Entry& entry) const;

  std::weak_ptr<VXBasePickerViewDelegate> delegate_;
  std::function<void(platform::Date)> startChanged_;
  bool distanceIrrelevant_ = false;
  Tag shownTag_ = VXManualActivityValues::kTagNone;
  std::optional<platform::ui::IndexPath> pickerPath_;
  std::shared_ptr<VXBasePickerView> openPicker_;
  std::shared_ptr<platform::ui::DatePicker> openDatePicker_;
};
