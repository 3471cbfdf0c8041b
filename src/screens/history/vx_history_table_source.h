#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/lists/table_view.h"
#include "src/screens/history/vx_history_row_presenter.h"

class VXHistoryListModel;

// The history list's table as the list model cuts it: a row per session, and under every section
// but the last a footer naming the next one. What a tap, a swipe to delete or a scroll means is
// the screen's.
class VXHistoryTableSource : public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
 public:
  static constexpr double kRowHeight = 82;
  static constexpr double kFooterHeight = 35;

  struct Actions {
    std::function<void(const platform::ui::IndexPath&)> open;
    std::function<void(platform::ui::TableView&, const platform::ui::IndexPath&)> remove;
    std::function<void(platform::ui::ScrollView&)> scrolled;
    std::function<void(platform::ui::ScrollView&, bool decelerate)> endedDragging;
  };

  VXHistoryTableSource(const VXHistoryListModel& list, Actions actions);
  ~VXHistoryTableSource() override;

  // Registers the row cell and the footer with the table, whose source this then is.
  static void registerViews(platform::ui::TableView& table);
  VXHistoryRowPresenter& rows() { return rows_; }
  const VXHistoryRowPresenter& rows() const { return rows_; }

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(platform::ui::TableView& table,
                                                    platform::ui::TableViewCellEditingStyle style,
                                                    const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 0;
  }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(
      platform::ui::TableView& table,
      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool decelerate) override;

 private:
  bool hasSectionAfter(int section) const;

  const VXHistoryListModel& list_;
  Actions actions_;
  VXHistoryRowPresenter rows_;
};
