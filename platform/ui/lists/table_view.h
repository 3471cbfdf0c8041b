#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/ui/lists/batch_updates.h"
#include "platform/ui/lists/index_path.h"
#include "platform/ui/lists/reuse_pool.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/lists/table_view_cell.h"

namespace platform::ui {

class TableView;

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewRowAnimation {
  Fade = 0,
  Right = 1,
  Left = 2,
  Top = 3,
  Bottom = 4,
  None = 5,
  Middle = 6,
  Automatic = 100,
};
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

// Supplies the rows. The two row calls are required.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView&) { return 1; }
  virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
  virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&,
                                                                        const IndexPath&) = 0;
  virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int) {
    return std::nullopt;
  }
  virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, int) {
    return std::nullopt;
  }
  virtual bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
  virtual bool tableViewCanMoveRowAtIndexPath(TableView&, const IndexPath&) { return false; }
  virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&,
                                                            TableViewCellEditingStyle,
                                                            const IndexPath&) {}
  virtual void tableViewMoveRowAtIndexPathToIndexPath(TableView&,
                                                      const IndexPath& from,
                                                      const IndexPath& to) {}
};

// Heights, section views, selection and editing. Every call is optional; the
// ones returning optional values mean "not implemented" with nullopt.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, int) {
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForFooterInSection(TableView&, int) {
    return std::nullopt;
  }
  virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int) { return nullptr; }
  virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, int) { return nullptr; }
  virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView&,
                                                         TableViewCell&,
                                                         const IndexPath&) {}
  virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(TableView&,
                                                              TableViewCell&,
                                                              const IndexPath&) {}
  // The row to select instead (nullopt: none). Not implemented: the row itself.
  virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&,
                                                                     const IndexPath& p) {
    return p;
  }
  virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual std::optional<IndexPath> tableViewWillDeselectRowAtIndexPath(TableView&,
                                                                       const IndexPath& p) {
    return p;
  }
  virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual bool tableViewShouldHighlightRowAtIndexPath(TableView&, const IndexPath&) { return true; }
  virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {}
  virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&,
                                                                           const IndexPath&) {
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
      TableView&,
      const IndexPath&) {
    return std::nullopt;
  }
  virtual IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
      TableView&,
      const IndexPath& from,
      const IndexPath& proposed) {
    return proposed;
  }
  virtual void tableViewWillBeginEditingRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void tableViewDidEndEditingRowAtIndexPath(TableView&, const IndexPath&) {}
};

// Row height, section header and footer heights when nobody says otherwise.
inline constexpr double kTableViewDefaultRowHeight = 44;
// Means "take the delegate's or the default height".
inline constexpr double kTableViewAutomaticDimension = -1;

// Rows in sections over a scroll view. Only the rows in view have cells: cells
// leaving the view go to a pool by reuse identifier and come back through the
// dequeue calls. Changes go through reloads or batch updates that are checked
// against the data source's new counts.
class TableView : public ScrollView {
 public:
  explicit TableView(const Rect& frame = Rect(0, 0, 320, 480),
                     TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> d);
  std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(std::weak_ptr<TableViewDelegate> d);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double h);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double h);
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  // Above 0: rows take this height until they are laid out, and the delegate is
  // asked the heights of laid-out rows only.
  void setEstimatedRowHeight(double h);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle s);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& c);
  std::optional<EdgeInsets> separatorInset() const { return separatorInset_; }
  void setSeparatorInset(std::optional<EdgeInsets> i);
  std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> v);
  std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> v);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);

  // Registration and reuse.
  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& id)>;
  using HeaderFooterFactory =
      std::function<std::shared_ptr<TableViewHeaderFooterView>(const std::string& id)>;
  void registerCellFactory(const std::string& identifier, CellFactory factory);
  template <typename Cell>
  void registerClassForCellReuseIdentifier(const std::string& identifier) {
    registerCellFactory(identifier, [](const std::string& id) {
      return std::make_shared<Cell>(TableViewCellStyle::Default, id);
    });
  }
  // The nib's view (or first top-level object) must be a cell.
  void registerNibForCellReuseIdentifier(const std::string& nibName, const std::string& identifier);
  void registerHeaderFooterFactory(const std::string& identifier, HeaderFooterFactory factory);
  template <typename V>
  void registerClassForHeaderFooterViewReuseIdentifier(const std::string& identifier) {
    registerHeaderFooterFactory(identifier,
                                [](const std::string& id) { return std::make_shared<V>(id); });
  }
  void registerNibForHeaderFooterViewReuseIdentifier(const std::string& nibName,
                                                     const std::string& identifier);
  // A pooled cell, or a new one of a registered kind; nullptr when the pool is
  // empty and nothing is registered under the identifier.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                   const IndexPath& indexPath);
  std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(
      const std::string& identifier);

  // Reloading.
  void reloadData();
  Status reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a);
  Status reloadSections(const IndexSet& sections, TableViewRowAnimation a);

  // Batch updates: changes between beginUpdates and endUpdates apply together
  // at the outermost endUpdates; outside a pair each call is a batch of its own.
  // A batch that does not match the data source's new counts is refused with an
  // error and the table reloads everything from the data source.
  void beginUpdates();
  Status endUpdates();
  Status insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a);
  Status deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation a);
  Status moveRowAtIndexPath(const IndexPath& from, const IndexPath& to);
  Status insertSections(const IndexSet& sections, TableViewRowAnimation a);
  Status deleteSections(const IndexSet& sections, TableViewRowAnimation a);
  Status moveSection(int from, int to);

  // Geometry (content coordinates).
  int numberOfSections();
  int numberOfRowsInSection(int section);
  Rect rectForSection(int section);
  Rect rectForHeaderInSection(int section);
  Rect rectForFooterInSection(int section);
  Rect rectForRowAtIndexPath(const IndexPath& p);
  std::optional<IndexPath> indexPathForRowAtPoint(Point p);
  std::vector<IndexPath> indexPathsForRowsInRect(const Rect& r);
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell);

  // Cells on screen (after laying out any pending change).
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& p);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::shared_ptr<View> headerViewForSection(int section);
  std::shared_ptr<View> footerViewForSection(int section);

  void scrollToRowAtIndexPath(const IndexPath& p, TableViewScrollPosition position, bool animated);
  void scrollToNearestSelectedRowAtScrollPosition(TableViewScrollPosition position, bool animated);

  // Selection.
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a) { allowsSelection_ = a; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool a) { allowsMultipleSelection_ = a; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool a) { allowsSelectionDuringEditing_ = a; }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  // Programmatic selection tells the delegate nothing, as on the phone.
  void selectRowAtIndexPath(const std::optional<IndexPath>& p,
                            bool animated,
                            TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& p, bool animated);

  // Editing.
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  void setEditing(bool editing, bool animated);

  // Touch handling (also reached from tests): a tap on a row selects it through
  // the delegate; a left swipe on an editable row shows its delete button, and a
  // tap on that button commits the deletion through the data source.
  // While editing, a tap on a row's minus control brings up its delete button
  // and a tap on its plus control commits the insertion.
  void handleTapAt(Point contentPoint);
  void handleSwipeAt(Point contentPoint);
  // Reordering while editing (the drag of a reorder control): begins on the
  // control of a row the data source lets move; the row follows the finger and
  // each new position goes through the delegate's target hook; the drop calls
  // the data source's move and moves the row.
  bool beginReorderAt(Point contentPoint);
  void reorderDragTo(Point contentPoint);
  void endReorder();
  std::optional<IndexPath> reorderingIndexPath() const {
    return reorder_ ? std::optional<IndexPath>(reorder_->from) : std::nullopt;
  }

  void layoutSubviews() override;
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  struct SectionInfo {
    double top = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    std::vector<double> rowTops;  // relative to the section's top, after the header
    std::vector<double> rowHeights;
    std::vector<char> measured;  // with an estimate: heights asked of the delegate
    double height = 0;
    std::optional<std::string> headerTitle;
    std::optional<std::string> footerTitle;
  };
  struct Supplementary {
    std::shared_ptr<View> view;
    bool header = true;
  };

  // Row animations of batch updates and the drop of a reordered row.
  static constexpr double kUpdateAnimationDuration = 0.3;

  struct Reorder {
    IndexPath from;
    IndexPath target;
    double grab = 0;  // finger to the row's top
    std::shared_ptr<TableViewCell> cell;
  };
  // Row animations of the pending batch: old positions for deletions, new ones
  // for insertions.
  struct RowAnimations {
    std::map<IndexPath, TableViewRowAnimation> deleted;
    std::map<IndexPath, TableViewRowAnimation> inserted;
    std::map<int, TableViewRowAnimation> deletedSections;
    std::map<int, TableViewRowAnimation> insertedSections;
  };

  void invalidateModel();
  void ensureModel();
  // The section's model (after building it), or nullptr when there is no such section.
  const SectionInfo* sectionInfo(int section);
  void rebuildModel();
  std::optional<double> askedRowHeight(const IndexPath& p);
  bool measureRows(const std::vector<IndexPath>& rows);
  void stackRows();
  std::vector<IndexPath> rowsToTile(const Rect& visible);
  void configureEditing(TableViewCell& cell, const IndexPath& p);
  bool onReorderControl(Point contentPoint);
  IndexPath proposedIndexPath(double y, const IndexPath& from);
  void animateRowsOut(std::vector<std::pair<std::shared_ptr<TableViewCell>, IndexPath>> cells,
                      const std::vector<TableViewRowAnimation>& animations);
  void animateRowsIn(const RowAnimations& animations);
  double defaultHeaderHeight(const SectionInfo& s, bool header) const;
  void tile();
  std::shared_ptr<TableViewCell> makeCell(const IndexPath& p);
  std::shared_ptr<View> makeSupplementary(int section, bool header);
  void enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& p);
  void enqueueSupplementary(const std::shared_ptr<View>& view);
  void dropAllVisible();
  void applySeparator(TableViewCell& cell);
  Status applyUpdates(BatchUpdates updates);
  Point clampedOffsetForContent() const;
  void selectWithDelegate(const IndexPath& p);
  void deselectWithDelegate(const IndexPath& p);

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  double rowHeight_ = kTableViewDefaultRowHeight;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  double estimatedRowHeight_ = 0;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_;
  std::optional<EdgeInsets> separatorInset_;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  std::shared_ptr<View> backgroundView_;

  ReusePool<TableViewCell> cells_;
  ReusePool<TableViewHeaderFooterView> headerFooters_;

  bool modelValid_ = false;
  std::vector<SectionInfo> sections_;
  double headerViewHeight_ = 0;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<int, Supplementary> visibleHeaders_;
  std::map<int, Supplementary> visibleFooters_;
  std::vector<IndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false;
  bool editing_ = false;
  BatchUpdateQueue updates_;
  std::optional<IndexPath> deleteConfirmation_;
  std::shared_ptr<TapGestureRecognizer> tap_;
  std::shared_ptr<SwipeGestureRecognizer> swipe_;
  std::shared_ptr<PanGestureRecognizer> reorderPan_;
  std::optional<Reorder> reorder_;
  RowAnimations rowAnimations_;
  bool tiling_ = false;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace platform::ui
