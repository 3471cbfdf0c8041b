/*
 * Builds the fixed cells of the interval editor once, then styles, labels and fills them in place
 * instead of making new ones as the table asks. load() has to come first, because styling, filling
 * and measuring all reach through the cell pointers it sets. The cells are held twice: in named
 * members, for filling, and in a map from section to rows, for the table's questions. Both hold
 * the same objects, so a text set through a member is what the table shows. Labels and buttons are
 * locked from weak pointers before use, and a missing one is skipped.
 */
#include "src/screens/training/vx_interval_detail_form.h"

#include <string>
#include <utility>

#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::ui::IndexPath;

namespace {

// Added to the measured text height in heightAt: a description 100 points high gets a row of 166.
constexpr double kIntervalDescriptionExtraHeight = 66;
// The longest warm-up or cool-down the picker offers: 59 minutes.
constexpr double kLongestEdgeMs = 3540000;

// The cell is taken to be the nib's first top-level object. A nib that can't be loaded, one
// without objects, or a first object of another type gives null.
template <typename Cell>
std::shared_ptr<Cell> loadIntervalCell(const std::string& nib,
                                       const std::shared_ptr<platform::Object>& owner) {
  auto contents = platform::ui::NibRegistry::shared().loadNib(nib, owner);
  if (!contents || contents->topLevelObjects.empty())
    return nullptr;
  return std::dynamic_pointer_cast<Cell>(contents->topLevelObjects.front());
}

}  // namespace

void VXIntervalDetailForm::load(const std::shared_ptr<platform::Object>& owner,
                                std::weak_ptr<VXBasePickerViewDelegate> pickerDelegate) {
  // Comes before the loads below, which ask the shared registry for the nibs by name.
  VXRegisterIntervalCellNibs();
  nameCell = loadIntervalCell<VXIntervalNameCell>("VXIntervalNameCell", owner);
  statsCell = loadIntervalCell<VXIntervalStatsCell>("VXIntervalStatsCell", owner);
  warmUpCoolDownCell =
      loadIntervalCell<VXIntervalWarmUpCoolDownCell>("VXIntervalWarmUpCoolDownCell", owner);
  intervalsCell = loadIntervalCell<VXIntervalItemsContentCell>("VXIntervalItemsContentCell", owner);
  descriptionCell = loadIntervalCell<VXIntervalDescriptionCell>("VXIntervalDescriptionCell", owner);
  auto picker = std::make_shared<VXDurationPickerCell>(platform::ui::TableViewCellStyle::Default,
                                                       "VXWUCDDurationPickerCell");
  // Built in code rather than from a nib, so it has to be given its size here. The height is the
  // one heightAt reports for its row.
  picker->setFrame(Rect(0, 0, kVXIntervalCellNibWidth, kPickerRowHeight));
  if (auto p = picker->typedPickerView()) {
    p->setDelegate(std::move(pickerDelegate));
    p->setType(2);
    // The bounds are in milliseconds. Zero is allowed, so a warm-up or cool-down can be set back
    // to nothing, which showEdgeDurations prints as a dash.
    p->setMinValue(0);
    p->setMaxValue(kLongestEdgeMs);
    p->setSecondsStepSize(1);
  }
  pickerCell = picker;
  // The positions here are the index paths the table uses. The picker comes last in section 0, so
  // numberOfRows can leave it out by answering 3 instead of 4 while the rows above keep their
  // places. If it moves, the row number 3 in heightAt and in VXIntervalDetailRows::toggleEdge has
  // to move with it.
  cells_ = {{0, {nameCell, statsCell, warmUpCoolDownCell, pickerCell}},
            {1, {intervalsCell}},
            {2, {descriptionCell}}};
}

void VXIntervalDetailForm::setEditing(bool editing) {
  for (auto b :
       {warmUpCoolDownCell->warmUpButton.lock(), warmUpCoolDownCell->coolDownButton.lock()})
    if (b)
      b->setEnabled(editing);
  for (auto b : {intervalsCell->leftAddButton.lock(), intervalsCell->rightAddButton.lock()})
    if (b)
      b->setHidden(!editing);
  // The cell takes the same height that heightAt gives section 1 in this mode, so the cell and its
  // table row agree.
  auto frame = intervalsCell->frame();
  frame.size.height = editing ? kIntervalsCellEditingHeight : kIntervalsCellHeight;
  // Only the height can differ, since the rest of the frame was copied. A call that changes
  // nothing leaves the layout alone; otherwise the content view is resized along with the cell.
  if (intervalsCell->frame() != frame) {
    intervalsCell->setFrame(frame);
    intervalsCell->contentView()->setFrame(intervalsCell->bounds());
  }
}

void VXIntervalDetailForm::style() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  for (auto& weak : {statsCell->totalStatsLabel, warmUpCoolDownCell->warmUpTextLabel,
                     warmUpCoolDownCell->coolDownTextLabel, descriptionCell->descriptionTextLabel})
    if (auto l = weak.lock())
      setStyleSheetFont(*l, sheet->tableCellLabelFont());
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  // The counts on their intensity's colour: white where it reads, else dark.
  const std::pair<std::weak_ptr<platform::ui::Label>, std::optional<Color>> counts[] = {
      {statsCell->fastIntervalsLabel, sheet->colorRed()},
      {statsCell->mediumIntervalsLabel, sheet->colorOrange()},
      {statsCell->slowIntervalsLabel, sheet->colorGreenLight()}};
  // A count whose colour is missing from the sheet is treated as standing on white, so its text
  // colour is picked for a white ground.
  for (const auto& [weak, ground] : counts)
    if (auto l = weak.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(3, 3, VXStyleTextColorOn(ground.value_or(white))));
  for (auto& weak : {warmUpCoolDownCell->warmUpValueLabel, warmUpCoolDownCell->coolDownValueLabel})
    if (auto l = weak.lock())
      setStyleSheetFont(*l, sheet->tableValueFont());
  // The field takes font and colour separately, and keeps its own when the sheet has no label
  // font.
  if (auto field = nameCell->nameTextField.lock())
    if (auto font = sheet->tableCellLabelFont()) {
      field->setFont(font->font());
      field->setTextColor(font->fontColor());
    }
  if (auto v = statsCell->fastIntervalsView.lock())
    v->setBackgroundColor(sheet->colorRed());
  if (auto v = statsCell->mediumIntervalsView.lock())
    v->setBackgroundColor(sheet->colorOrange());
  if (auto v = statsCell->slowIntervalsView.lock())
    v->setBackgroundColor(sheet->colorGreenLight());
  for (auto b : {intervalsCell->leftAddButton.lock(), intervalsCell->rightAddButton.lock()})
    if (b) {
      b->setImage(imageNamed("ic_plus", sheet->tintColor().value_or(white)),
                  platform::ui::kControlStateNormal);
      b->setBackgroundColor(white);
      // Half the button's size as the radius makes it round.
      b->layer()->setCornerRadius(kVXIntervalAddButtonSize / 2);
      b->layer()->setShadowColor(Color::blackColor());
      b->layer()->setShadowOffset({0, 1});
      b->layer()->setShadowRadius(0.5);
      b->layer()->setShadowOpacity(0.2);
    }
  // Walks the map rather than the visible rows, so the picker cell is styled even while its row is
  // closed.
  for (auto& [section, cells] : cells_)
    for (auto& cell : cells) {
      cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
      cell->setBackgroundColor(sheet->tableBgColor());
      cell->setSeparatorInset(EdgeInsets{0, 15, 0, 0});
    }
}

void VXIntervalDetailForm::localize() {
  if (auto field = nameCell->nameTextField.lock())
    field->setPlaceholder(VXTrainingLocalized("Enter name"));
  if (auto l = warmUpCoolDownCell->warmUpTextLabel.lock())
    l->setText(VXTrainingLocalized("Warm-Up"));
  if (auto l = warmUpCoolDownCell->coolDownTextLabel.lock())
    l->setText(VXTrainingLocalized("Cool-Down"));
  // The row's two halves are buttons over their texts; a screen reader names them so.
  if (auto b = warmUpCoolDownCell->warmUpButton.lock())
    b->setAccessibilityLabel(VXTrainingLocalized("Warm-Up"));
  if (auto b = warmUpCoolDownCell->coolDownButton.lock())
    b->setAccessibilityLabel(VXTrainingLocalized("Cool-Down"));
  nameCell->setAccessibilityLabel(VXAccessibilityText("Name"));
  if (auto l = descriptionCell->descriptionTextLabel.lock())
    l->setText(VXTrainingLocalized("Description"));
}

void VXIntervalDetailForm::showTotals(const VXDatabaseWorkout& workout) {
  if (auto l = statsCell->totalStatsLabel.lock())
    l->setText(
        VXWorkoutHelper::sharedInstance()->descriptionValueStringForWorkout(workout).value_or(""));
  // Indexed by intensity: 0 is slow, 1 medium and 2 fast.
  const auto counts = VXWorkoutHelper::intervalIntensityCountForWorkout(workout);
  if (auto l = statsCell->slowIntervalsLabel.lock())
    l->setText(std::to_string(counts[0]));
  if (auto l = statsCell->mediumIntervalsLabel.lock())
    l->setText(std::to_string(counts[1]));
  if (auto l = statsCell->fastIntervalsLabel.lock())
    l->setText(std::to_string(counts[2]));
  // One call thus refreshes all the numbers on the form, while showEdgeDurations can still be
  // called alone.
  showEdgeDurations(workout);
}

void VXIntervalDetailForm::showEdgeDurations(const VXDatabaseWorkout& workout) {
  // Built on first use and kept for later calls.
  if (!formatter_)
    formatter_ =
        std::make_shared<VXDurationFormatter>(0, VXSettings::settings()->get(settings::isMetric));
  auto text = [&](double ms) -> std::string {
    // Less than a whole second counts as no duration: 0 and 999 both give a dash, while 90500 is
    // cut down to 90 whole seconds before formatting.
    if (ms < 1000)
      return "-";
    return formatter_->stringForObjectValue(platform::Value(static_cast<std::int64_t>(ms / 1000)))
        .value_or("-");
  };
  if (auto l = warmUpCoolDownCell->warmUpValueLabel.lock())
    l->setText(text(workout.warmupDuration()));
  if (auto l = warmUpCoolDownCell->coolDownValueLabel.lock())
    l->setText(text(workout.cooldownDuration()));
}

void VXIntervalDetailForm::showOpenEdge(Edge edge, const VXDatabaseWorkout* workout) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto warm = warmUpCoolDownCell->warmUpValueLabel.lock();
  auto cool = warmUpCoolDownCell->coolDownValueLabel.lock();
  // Both labels go back to the normal value style first, so the edge that was open loses its tint
  // when the other one opens or the picker closes.
  for (auto& l : {warm, cool})
    if (l)
      setStyleSheetFont(*l, sheet->tableValueFont());
  // kNoEdge picks neither label, so nothing is tinted while the picker is closed.
  auto open = edge == kWarmUp ? warm : edge == kCoolDown ? cool : nullptr;
  if (open)
    if (auto tint = sheet->tintColor())
      open->setTextColor(*tint);
  if (auto picker = durationPickerView(); picker && workout) {
    // Named after the row it edits: the interval editor below has a duration wheel of its own.
    if (auto wheels = picker->pickerView(); wheels && edge != kNoEdge)
      wheels->setAccessibilityLabel(VXTrainingLocalized(edge == kWarmUp ? "Warm-Up" : "Cool-Down"));
    // Workout and picker both count in milliseconds, so the duration goes in unconverted: a
    // five-minute warm-up is set as 300000.
    picker->setCurrentValue(edge == kWarmUp ? workout->warmupDuration()
                                            : workout->cooldownDuration());
  }
}

// pickerCell is held as a plain table cell, so its real type is recovered with a cast. The result
// is null before load() has run, and it is a borrowed pointer that the caller must not delete.
VXDurationPickerView* VXIntervalDetailForm::durationPickerView() const {
  auto cell = std::dynamic_pointer_cast<VXDurationPickerCell>(pickerCell);
  return cell ? cell->typedPickerView().get() : nullptr;
}

// The fourth row of section 0 is the picker. The open edge passed in must change in the same table
// update that inserts or deletes that row.
int VXIntervalDetailForm::numberOfRows(int section, Edge openEdge) const {
  if (section == 0)
    return openEdge != kNoEdge ? 4 : 3;
  return 1;
}

std::shared_ptr<platform::ui::TableViewCell> VXIntervalDetailForm::cellAt(
    const IndexPath& p) const {
  auto it = cells_.find(p.section);
  // A path outside the map gets a fresh blank cell instead of null, for example row 4 of section
  // 0. Negative rows are turned away before the cast to size_t, which would make them huge.
  if (it == cells_.end() || p.row < 0 || p.row >= static_cast<int>(it->second.size()))
    return std::make_shared<platform::ui::TableViewCell>();
  return it->second[static_cast<size_t>(p.row)];
}

std::optional<double> VXIntervalDetailForm::heightAt(const IndexPath& p, bool editing) const {
  if (p.section == 1)
    return editing ? kIntervalsCellEditingHeight : kIntervalsCellHeight;
  if (p.section == 2) {
    auto text = descriptionCell->descriptionValueTextView.lock();
    const double width = text ? text->bounds().size.width : kVXIntervalCellNibWidth - 20;
    // The text view is asked how tall it would be at its present width with practically no limit
    // on height. Without a text view the row is just the extra 66.
    return (text ? text->sizeThatFits({width, 1e9}).height : 0) + kIntervalDescriptionExtraHeight;
  }
  // Sections 1 and 2 have returned by now, so row 3 is the picker.
  if (p.row == 3)
    return kPickerRowHeight;
  // The name, totals and edge rows are as high as their cells' frames. A row that isn't in the map
  // gets no height at all.
  auto it = cells_.find(0);
  if (it != cells_.end() && p.row < static_cast<int>(it->second.size()))
    return it->second[static_cast<size_t>(p.row)]->frame().size.height;
  return std::nullopt;
}
