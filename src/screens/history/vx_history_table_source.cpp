/*
 * Answers the table's questions from the list model and passes taps, deletions and scroll events
 * to the callbacks in Actions. The model is held by reference and read anew at each call, so it
 * must outlive this object. registerViews has to run before the table asks for cells, because
 * dequeuing uses the identifiers registered there. Footers look one section ahead: the one under
 * section n carries the texts of section n + 1.
 */
#include "src/screens/history/vx_history_table_source.h"

#include "src/screens/history/cells/vx_history_cells.h"
#include "src/screens/history/vx_history_list_model.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

VXHistoryTableSource::VXHistoryTableSource(const VXHistoryListModel& list, Actions actions)
    : list_(list), actions_(std::move(actions)) {}

VXHistoryTableSource::~VXHistoryTableSource() = default;

void VXHistoryTableSource::registerViews(TableView& table) {
  VXRegisterHistoryCellNibs();
  table.registerNibForCellReuseIdentifier(VXHistoryTableViewCell::kNibName,
                                          VXHistoryTableViewCell::kNibName);
  table.registerClassForHeaderFooterViewReuseIdentifier<VXHistoryFooterView>(
      VXHistoryFooterView::reuseIdentifier());
}

bool VXHistoryTableSource::hasSectionAfter(int section) const {
  // With three sections, section 1 gives 2 < 3 and has a successor, while section 2 gives 3 < 3
  // and has none.
  return section + 1 < list_.sectionCount();
}

int VXHistoryTableSource::numberOfSectionsInTableView(TableView&) {
  return static_cast<int>(list_.sectionCount());
}

int VXHistoryTableSource::tableViewNumberOfRowsInSection(TableView&, int section) {
  const auto& sections = list_.sections();
  // The range test comes before the subscript, so an index outside the model yields no rows
  // instead of an out-of-bounds read.
  return section >= 0 && section < static_cast<int>(sections.size())
             ? static_cast<int>(sections[section].size())
             : 0;
}

std::shared_ptr<platform::ui::TableViewCell> VXHistoryTableSource::tableViewCellForRowAtIndexPath(
    TableView& table,
    const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXHistoryTableViewCell::kNibName, path));
  // A failed dequeue or a cell of another type gives a blank plain cell, so the table never
  // receives null.
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  rows_.configureCell(*cell, list_.sessionAt(path));
  return cell;
}

void VXHistoryTableSource::tableViewCommitEditingStyleForRowAtIndexPath(
    TableView& table,
    platform::ui::TableViewCellEditingStyle style,
    const IndexPath& path) {
  // Other editing styles and paths without a session are ignored. Nothing is removed here; the
  // callback gets the table along with the path.
  if (style == platform::ui::TableViewCellEditingStyle::Delete && list_.sessionAt(path) &&
      actions_.remove)
    actions_.remove(table, path);
}

std::optional<double> VXHistoryTableSource::tableViewHeightForFooterInSection(TableView&,
                                                                              int section) {
  // Uses the same test as the footer view below, so the last section gets both zero height and no
  // view.
  return hasSectionAfter(section) ? kFooterHeight : 0.0;
}

std::shared_ptr<platform::ui::View> VXHistoryTableSource::tableViewViewForFooterInSection(
    TableView& table,
    int section) {
  if (!hasSectionAfter(section))
    return nullptr;
  auto footer = std::dynamic_pointer_cast<VXHistoryFooterView>(
      table.dequeueReusableHeaderFooterViewWithIdentifier(VXHistoryFooterView::reuseIdentifier()));
  if (!footer)
    footer = std::make_shared<VXHistoryFooterView>(VXHistoryFooterView::reuseIdentifier());
  // Laid out at each request, as a reused footer may have been sized for another table width.
  footer->layoutForWidth(table.bounds().width(), kFooterHeight);
  // Both labels are set even when the model has no text, otherwise a reused footer would keep
  // those of an earlier section.
  footer->dateTimeLabel->setText(list_.headerDateStringForSection(section + 1).value_or(""));
  footer->nrOfSessionsLabel->setText(
      list_.headerSessionsStringForSection(section + 1).value_or(""));
  return footer;
}

void VXHistoryTableSource::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                            const IndexPath& path) {
  // Deselects first, so the highlight fades even when no open callback is set.
  table.deselectRowAtIndexPath(path, true);
  if (actions_.open)
    actions_.open(path);
}

void VXHistoryTableSource::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  // Calling an empty std::function throws, hence the test before each callback.
  if (actions_.scrolled)
    actions_.scrolled(scrollView);
}

void VXHistoryTableSource::scrollViewDidEndDragging(platform::ui::ScrollView& scrollView,
                                                    bool decelerate) {
  if (actions_.endedDragging)
    actions_.endedDragging(scrollView, decelerate);
}
