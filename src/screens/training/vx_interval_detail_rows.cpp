/*
 * Answers the table's questions by passing them to the form, together with the state kept here:
 * the open edge, the editing flag and whether the description shows. toggleEdge changes the open
 * edge inside a table update. The other two are plain flags, so the caller has to refresh the
 * table after setting them.
 */
#include "src/screens/training/vx_interval_detail_rows.h"

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewRowAnimation;

void VXIntervalDetailRows::toggleEdge(TableView& table, Edge edge) {
  // The picker row sits under the warm-up and cool-down row.
  const auto pickerRow = IndexPath::forRow(3, 0);
  // The open edge decides whether section 0 counts 3 or 4 rows, so it changes in the same update
  // as the row itself.
  table.beginUpdates();
  if (openEdge_ == Edge::kNoEdge) {
    openEdge_ = edge;
    (void)table.insertRowsAtIndexPaths({pickerRow}, TableViewRowAnimation::Fade);
  } else if (openEdge_ == edge) {
    openEdge_ = Edge::kNoEdge;
    (void)table.deleteRowsAtIndexPaths({pickerRow}, TableViewRowAnimation::Fade);
  } else {
    // Section 0 has 4 rows before and after, so none is inserted or deleted.
    openEdge_ = edge;
  }
  (void)table.endUpdates();
}

int VXIntervalDetailRows::numberOfSectionsInTableView(TableView&) {
  return form_.numberOfSections(showsDescription_);
}

int VXIntervalDetailRows::tableViewNumberOfRowsInSection(TableView&, int section) {
  return form_.numberOfRows(section, openEdge_);
}

std::shared_ptr<platform::ui::TableViewCell> VXIntervalDetailRows::tableViewCellForRowAtIndexPath(
    TableView&,
    const IndexPath& indexPath) {
  return form_.cellAt(indexPath);
}

std::optional<double> VXIntervalDetailRows::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& indexPath) {
  return form_.heightAt(indexPath, editing_);
}

std::optional<double> VXIntervalDetailRows::tableViewHeightForHeaderInSection(TableView&,
                                                                              int section) {
  return section == 0 ? 35 : 15;
}

void VXIntervalDetailRows::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                            const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, false);
}
