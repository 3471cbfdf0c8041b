/*
 * Keeps at most one picker open among the value rows of section 0 and builds the cell that hosts
 * it. pickerPath_ and shownTag_ say where and for which value it is open, while openPicker_ or
 * openDatePicker_ holds the control once pickerCell() has built it. On a tap, selectRow() hands
 * over the open control's value, removes its row and inserts the next one. Row numbers depend on
 * the open picker, so the order of these steps matters.
 */
#include "src/screens/history/vx_manual_activity_picker_rows.h"

#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_manual_activity_picker_cells.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_rate_pickers.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;

VXManualActivityPickerRows::VXManualActivityPickerRows(
    std::weak_ptr<VXBasePickerViewDelegate> delegate,
    std::function<void(platform::Date)> startChanged)
    : delegate_(std::move(delegate)), startChanged_(std::move(startChanged)) {}

// Closing comes first because rowForTag() counts an open picker row. With the distance row
// present, calories is then row 2 and its picker row 3.
void VXManualActivityPickerRows::openUnder(Tag tag) {
  close();
  shownTag_ = tag;
  pickerPath_ = IndexPath::forRow(rowForTag(tag) + 1, 0);
}

// Changes only the state here; the table must be updated or reloaded by the caller.
void VXManualActivityPickerRows::close() {
  pickerPath_.reset();
  shownTag_ = VXManualActivityValues::kTagNone;
  forgetOpenPicker();
}

std::optional<int> VXManualActivityPickerRows::pickerRow() const {
  return pickerPath_ ? std::optional<int>(pickerPath_->row) : std::nullopt;
}

int VXManualActivityPickerRows::numberOfRows() const {
  return VXManualActivityValues::numberOfRows(distanceIrrelevant_, pickerPath_.has_value());
}

VXManualActivityPickerRows::Tag VXManualActivityPickerRows::tagForRow(int row) const {
  return static_cast<Tag>(VXManualActivityValues::tagForRow(row, distanceIrrelevant_, pickerRow()));
}

int VXManualActivityPickerRows::rowForTag(long tag) const {
  return VXManualActivityValues::rowForTag(tag, distanceIrrelevant_, pickerRow());
}

// A tag other than duration or distance gets the calories wheels; pickerCell() handles the start
// itself and does not ask for it here.
std::shared_ptr<VXBasePickerView> VXManualActivityPickerRows::valuePicker(
    Tag tag,
    const Rect& frame,
    const VXManualActivityValues::Entry& entry) const {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  if (tag == VXManualActivityValues::kTagDuration) {
    auto duration = std::make_shared<VXDurationPickerView>(frame);
    duration->setType(1);
    duration->setSecondsStepSize(1);
    duration->setMinValue(0);
    duration->setIsMetric(metric);
    // These wheels work in milliseconds, so shownValue() returns milliseconds for a duration too.
    duration->setCurrentValue(static_cast<double>(entry.durationMs));
    return duration;
  }
  if (tag == VXManualActivityValues::kTagDistance) {
    auto distance = std::make_shared<VXDistancePickerView>(frame);
    distance->setIsMetric(metric);
    distance->setCurrentValue(entry.distance);
    return distance;
  }
  auto calories = std::make_shared<VXCaloriesPickerView>(frame);
  calories->setMaxValue(99999);
  calories->setIsMetric(metric);
  calories->setCurrentValue(static_cast<double>(entry.calories));
  return calories;
}

// Makes a new cell and control at each call instead of reusing one, so the wheels start from the
// given entry and the control built before loses its role as the open one.
std::shared_ptr<TableViewCell> VXManualActivityPickerRows::pickerCell(
    TableView& table,
    const VXManualActivityValues::Entry& entry,
    const platform::graphics::Color& background) {
  const Rect frame(0, 0, table.bounds().width(), kPickerRowHeight);
  std::shared_ptr<TableViewCell> cell;
  if (shownTag_ == VXManualActivityValues::kTagStart) {
    auto dateCell = std::make_shared<VXManualActivityDatePickerCell>(
        platform::ui::TableViewCellStyle::Default, "datePickerCell");
    auto picker = std::make_shared<platform::ui::DatePicker>(frame);
    picker->setDatePickerMode(platform::ui::DatePickerMode::DateAndTime);
    // The entry holds milliseconds and the date takes seconds; the integer division drops the
    // rest, so 1500999 gives 1500.
    picker->setDate(platform::Date(static_cast<double>(entry.startUnixTimestamp / 1000)));
    // The limit is the moment the cell is built.
    picker->setMaximumDate(platform::Date::now());
    picker->setBackgroundColor(platform::graphics::Color::clearColor());
    picker->setTag(static_cast<int>(shownTag_));
    // This object owns the picker and the picker owns the handler, so a strong capture would keep
    // both alive in a cycle.
    std::weak_ptr<VXManualActivityPickerRows> weak = weak_from_this();
    picker->addTarget(
        [weak](platform::ui::Control& sender, const platform::ui::Event*) {
          // Only the open row's wheels speak for the entry.
          if (auto self = weak.lock(); self && self->openDatePicker_.get() == &sender)
            self->startChanged_(static_cast<platform::ui::DatePicker&>(sender).date());
        },
        platform::ui::kControlEventValueChanged);
    picker->setClipsToBounds(true);
    picker->setAccessibilityLabel(historyLocalized("Start time"));
    dateCell->contentView()->addSubview(picker);
    dateCell->datePickerView = picker;
    openDatePicker_ = picker;
    // Only one of the two controls is held at a time, matching shownTag_.
    openPicker_.reset();
    cell = dateCell;
  } else {
    auto valueCell = std::make_shared<VXManualActivityValuePickerCell>(
        platform::ui::TableViewCellStyle::Default,
        shownTag_ == VXManualActivityValues::kTagDuration   ? "durationPickerCellIdentifier"
        : shownTag_ == VXManualActivityValues::kTagDistance ? "distancePickerCellIdentifier"
                                                            : "caloriesPickerCellIdentifier");
    auto picker = valuePicker(shownTag_, frame, entry);
    picker->setTag(static_cast<int>(shownTag_));
    // Attached after valuePicker() has set the starting value, so the set-up is not reported as a
    // choice of the user.
    picker->setDelegate(delegate_);
    picker->setClipsToBounds(true);
    valueCell->picker = picker;
    valueCell->contentView()->addSubview(picker);
    openPicker_ = picker;
    openDatePicker_.reset();
    cell = valueCell;
  }
  cell->setClipsToBounds(true);
  cell->setBackgroundColor(background);
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  cell->setTag(static_cast<int>(shownTag_));
  return cell;
}

// Empty while no control is held, as when the picker is open but its cell has not been built yet;
// selectRow() then keeps nothing.
std::optional<double> VXManualActivityPickerRows::shownValue() const {
  if (shownTag_ == VXManualActivityValues::kTagStart)
    return openDatePicker_ ? std::optional<double>(openDatePicker_->date().timeIntervalSince1970())
                           : std::nullopt;
  return openPicker_ ? std::optional<double>(openPicker_->currentValue()) : std::nullopt;
}

// The value wheels lose their delegate. The date picker needs no such step, because its handler
// compares the sender with openDatePicker_, which is null from here on.
void VXManualActivityPickerRows::forgetOpenPicker() {
  if (openPicker_)
    openPicker_->setDelegate({});
  openPicker_.reset();
  openDatePicker_.reset();
}

// The row is numbered as the table stands at the tap. With the duration's picker at row 1, a tap
// on calories comes as row 3: the tag is 2, removing the picker makes it row 2, and the new picker
// goes to row 3.
void VXManualActivityPickerRows::selectRow(TableView& table,
                                           int row,
                                           const std::function<void(Tag, double)>& keep) {
  table.deselectRowAtIndexPath(IndexPath::forRow(row, 0), true);
  // The row above is deselected too; it is the edited row when the tap hit the picker's own row.
  if (row > 0)
    table.deselectRowAtIndexPath(IndexPath::forRow(row - 1, 0), true);
  if (isPickerRow(row))
    return;
  // Read before close(), since the tag of a row depends on where the picker is.
  const Tag tag = tagForRow(row);
  // A copy, because close() resets pickerPath_ while the old path is still needed for the deletion
  // and the checks below.
  const auto oldPicker = pickerPath_;
  const bool pickerAbove = oldPicker && oldPicker->row < row;
  if (oldPicker) {
    table.beginUpdates();
    // The value has to be taken before close(), which forgets both the control and its tag.
    if (auto value = shownValue())
      keep(shownTag_, *value);
    const int editedRow = oldPicker->row - 1;
    // The state changes before the update ends, so numberOfRows() already agrees with the deleted
    // row.
    close();
    (void)table.deleteRowsAtIndexPaths({*oldPicker}, platform::ui::TableViewRowAnimation::Fade);
    (void)table.endUpdates();
    (void)table.reloadRowsAtIndexPaths({IndexPath::forRow(editedRow, 0)},
                                       platform::ui::TableViewRowAnimation::Automatic);
  }
  if (oldPicker && row + 1 == oldPicker->row)
    return;  // a tap on the edited row only closes its picker
  // A picker removed from above the tapped row moves that row up by one.
  const int tappedRow = pickerAbove ? row - 1 : row;
  // Set before the insertion, so that the row count and the new cell already reflect the open
  // picker.
  shownTag_ = tag;
  pickerPath_ = IndexPath::forRow(tappedRow + 1, 0);
  table.beginUpdates();
  (void)table.insertRowsAtIndexPaths({*pickerPath_}, platform::ui::TableViewRowAnimation::Fade);
  (void)table.endUpdates();
  (void)table.reloadRowsAtIndexPaths({IndexPath::forRow(tappedRow, 0)},
                                     platform::ui::TableViewRowAnimation::Automatic);
  table.scrollToRowAtIndexPath(*pickerPath_, platform::ui::TableViewScrollPosition::Middle, true);
}
