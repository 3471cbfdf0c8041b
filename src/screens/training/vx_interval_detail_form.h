#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/lists/table_view.h"
#include "src/screens/training/vx_interval_detail_cells.h"

class VXBasePickerViewDelegate;
class VXDatabaseWorkout;
class VXDurationFormatter;
class VXDurationPickerView;

// The rows of the interval editor: name, totals, warm-up and cool-down with the picker that
// opens under them, the bars with the interval editor, and a default workout's description.
// It loads, styles and fills the cells; what a tap does is the screen's.
class VXIntervalDetailForm {
 public:
  static constexpr double kIntervalsCellEditingHeight = 348;
  static constexpr double kIntervalsCellHeight = kVXIntervalItemsCellHeight;
  static constexpr double kPickerRowHeight = 162;
  // Which of warm-up and cool-down the picker edits.
  enum Edge { kWarmUp = 0, kCoolDown = 1, kNoEdge = 2 };

  // Loads the cells from their nibs with the owner, the picker telling the delegate.
  void load(const std::shared_ptr<platform::Object>& owner,
            std::weak_ptr<VXBasePickerViewDelegate> pickerDelegate);
  void style();
  void localize();
  // The warm-up and cool-down buttons answer and the add buttons show only while editing.
  void setEditing(bool editing);
  // The totals and the counts per intensity, then the warm-up and cool-down lengths.
  void showTotals(const VXDatabaseWorkout& workout);
  void showEdgeDurations(const VXDatabaseWorkout& workout);
  // The open edge's length in the tint colour, and the picker named and set to it.
  void showOpenEdge(Edge edge, const VXDatabaseWorkout* workout);
  VXDurationPickerView* durationPickerView() const;

  int numberOfSections(bool withDescription) const { return withDescription ? 3 : 2; }
  int numberOfRows(int section, Edge openEdge) const;
  std::shared_ptr<platform::ui::TableViewCell> cellAt(const platform::ui::IndexPath& p) const;
  std::optional<double> heightAt(const platform::ui::IndexPath& p, bool editing) const;

  std::shared_ptr<VXIntervalNameCell> nameCell;
  std::shared_ptr<VXIntervalStatsCell> statsCell;
  std::shared_ptr<VXIntervalWarmUpCoolDownCell> warmUpCoolDownCell;
  std::shared_ptr<platform::ui::TableViewCell> pickerCell;
  std::shared_ptr<VXIntervalItemsContentCell> intervalsCell;
  std::shared_ptr<VXIntervalDescriptionCell> descriptionCell;

 private:
  std::map<int, std::vector<std::shared_ptr<platform::ui::TableViewCell>>> cells_;
  std::shared_ptr<VXDurationFormatter> formatter_;
};
