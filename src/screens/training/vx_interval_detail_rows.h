#pragma once

#include <memory>
#include <optional>

#include "platform/ui/lists/table_view.h"
#include "src/screens/training/vx_interval_detail_form.h"

// The interval editor's table as the table asks for it: the form's rows, a default workout's
// description, and the picker row under warm-up and cool-down while one of them is open. It
// opens and closes that row; what the picker edits is the screen's.
class VXIntervalDetailRows : public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
 public:
  using Edge = VXIntervalDetailForm::Edge;

  // The form outlives the rows (the screen owns both).
  explicit VXIntervalDetailRows(VXIntervalDetailForm& form) : form_(form) {}

  Edge openEdge() const { return openEdge_; }
  // The edge's button was tapped: a closed picker opens under it, the open edge's closes, the
  // other edge's takes the open row over. The table gains or loses the row as it changes.
  void toggleEdge(platform::ui::TableView& table, Edge edge);
  void setEditing(bool editing) { editing_ = editing; }
  void setShowsDescription(bool shows) { showsDescription_ = shows; }

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&, int) override {
    return 1;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

 private:
  VXIntervalDetailForm& form_;
  Edge openEdge_ = Edge::kNoEdge;
  bool editing_ = false;
  bool showsDescription_ = false;
};
