/*
 * Rebuilds the history list from the current user's sessions and serves its rows and footers to
 * the table. A reload fetches the entries, groups them into sections by the stored filter and
 * bounds the current section before the header reads it. The footer under a section announces the
 * section after it, so the last section has none.
 */
#include "src/screens/history/vx_history_view_controller.h"

// The history list's table: reloading it from the store, its rows and footers.

#include "src/database/objects/vx_database_user.h"
#include "src/user/vx_user_module.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

void VXHistoryViewController::fetchHistoryList(VXDatabaseUser& user) {
  list_.loadSessionsOfUser(user);
}

// If currentSection_ is 4 and three sections remain, it becomes 2; with no section left it becomes
// 0.
void VXHistoryViewController::reloadSessionsAnimated(bool animated) {
  // Emptied first, so that without a current user the list ends up empty instead of keeping the
  // earlier sessions.
  list_.setEntries({});
  auto users = VXUserModule::sharedModule();
  if (auto user = users ? users->currentUser() : nullptr)
    fetchHistoryList(*user);
  // Dropped before the table asks for cells again, so no row is drawn from a model of the earlier
  // entries.
  rows_.clearRowModels();
  recalculateHistoryListSections();
  // A reload may bring fewer sections than before (a sync removed sessions): the header must
  // never show a section past the end.
  if (currentSection_ >= list_.sectionCount())
    currentSection_ = list_.sections().empty() ? 0 : list_.sectionCount() - 1;
  if (currentSection_ < 0)
    currentSection_ = 0;
  // While the flag is set the table is not reloaded from here, yet the entries, the header and the
  // empty state are still renewed.
  if (!isDeleteSessionSync_)
    historyList_->reloadData();
  updateStatsAndSectionHeaderAnimated(animated);
  showEmptyTableViewController(list_.isEmpty());
}

void VXHistoryViewController::recalculateHistoryListSections() {
  list_.recalculateSections(storedFilterType());
}

int VXHistoryViewController::numberOfSectionsInTableView(TableView&) {
  return static_cast<int>(list_.sectionCount());
}

// A section out of range has no rows, which keeps the index below within the vector.
int VXHistoryViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  const auto& sections = list_.sections();
  return section >= 0 && section < static_cast<int>(sections.size())
             ? static_cast<int>(sections[section].size())
             : 0;
}

std::shared_ptr<platform::ui::TableViewCell>
VXHistoryViewController::tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXHistoryTableViewCell::kNibName, path));
  // The table gets a plain cell when the dequeued one is missing or of another type, never null.
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  rows_.configureCell(*cell, list_.sessionAt(path));
  return cell;
}

std::optional<double> VXHistoryViewController::tableViewHeightForFooterInSection(TableView&,
                                                                                 int section) {
  return section + 1 < static_cast<int>(list_.sections().size()) ? kFooterHeight : 0.0;
}

std::shared_ptr<platform::ui::View> VXHistoryViewController::tableViewViewForFooterInSection(
    TableView& table,
    int section) {
  // The same bound as in the height method: of three sections, 0 and 1 have a footer. It also
  // keeps section + 1 valid for the texts below.
  if (section + 1 >= static_cast<int>(list_.sections().size()))
    return nullptr;
  auto footer = std::dynamic_pointer_cast<VXHistoryFooterView>(
      table.dequeueReusableHeaderFooterViewWithIdentifier(VXHistoryFooterView::reuseIdentifier()));
  if (!footer)
    footer = std::make_shared<VXHistoryFooterView>(VXHistoryFooterView::reuseIdentifier());
  // Laid out each time, since a reused footer may have been sized for another table width.
  footer->layoutForWidth(table.bounds().width(), kFooterHeight);
  footer->dateTimeLabel->setText(headerDateStringForSection(section + 1).value_or(""));
  footer->nrOfSessionsLabel->setText(headerSessionsStringForSection(section + 1).value_or(""));
  return footer;
}

void VXHistoryViewController::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                               const IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  openSessionAtIndexPath(path, true);
}
