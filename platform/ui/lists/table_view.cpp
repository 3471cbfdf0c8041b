/*
 * Wires gestures to row actions, keeps the table's look and tracks which rows are selected. A tap
 * is turned into an index path, then runs through the delegate's hooks before `selected_` changes,
 * while programmatic selection changes `selected_` directly. `selected_` is the record of
 * selection and covers rows off screen; cells in `visible_` only mirror it. Setters that affect
 * row positions mark the cached model stale and ask for layout, and purely visual ones touch the
 * visible cells alone. An open delete button is held in `deleteConfirmation_` and takes the next
 * tap before anything else.
 */
#include "platform/ui/lists/table_view.h"

#include <algorithm>

#include "platform/ui/control.h"

// The table itself: its look, data source and delegate, scrolling to rows and
// selection. Rows and sections are laid out in table_view_layout.cpp, cells are
// reused in table_view_reuse.cpp, batch updates apply in table_view_updates.cpp,
// and editing and reordering live in table_view_editing.cpp.

namespace platform::ui {

namespace {

// Must equal the width the cell gives its delete button, as taps on the button are recognised by
// position alone.
constexpr double kRowDeleteButtonWidth = 82;

}  // namespace

// Grouped tables get taller headers (35) and shorter footers (17.5) than the 22 of plain ones. The
// update queue hands each finished batch back to `applyUpdates` through a callback that captures
// this table.
TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? 22 : 35),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 22 : 17.5),
      separatorColor_(Color::rgba(200 / 255.0, 199 / 255.0, 204 / 255.0)),
      updates_([this](BatchUpdates batch) { return applyUpdates(std::move(batch)); }) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Plain ? Color::whiteColor()
                                                    : Color::rgba(0.94, 0.94, 0.96));
  tap_ = std::make_shared<TapGestureRecognizer>();
  // Lets controls inside cells still receive their touches alongside the tap recognizer.
  tap_->setCancelsTouchesInView(false);
  tap_->addTarget([this](GestureRecognizer& r) {
    if (r.state() != kGestureRecognized)
      return;
    Point p = r.locationInView(this);
    View* hit = hitTest(p, nullptr);
    // Walks from the touched view up to the table, so a tap on a label inside a button counts as
    // the button's as well.
    for (View* v = hit; v && v != this; v = v->superview())
      if (dynamic_cast<Control*>(v))
        return;  // the control handles its own touches
    handleTapAt(p);
  });
  addGestureRecognizer(tap_);
  swipe_ = std::make_shared<SwipeGestureRecognizer>();
  swipe_->setDirection(kSwipeDirectionLeft);
  swipe_->addTarget([this](GestureRecognizer& r) {
    if (r.state() == kGestureRecognized)
      handleSwipeAt(r.locationInView(this));
  });
  addGestureRecognizer(swipe_);
  reorderPan_ = std::make_shared<PanGestureRecognizer>();
  reorderPan_->addTarget([this](GestureRecognizer& r) {
    auto& pan = static_cast<PanGestureRecognizer&>(r);
    Point at = pan.locationInView(this);
    switch (pan.state()) {
      case GestureRecognizerState::Began: {
        // The pan has already travelled when it begins, so the translation is taken off to find
        // where the finger went down. At y 130 after moving 10, the reorder starts from 120, and
        // the drag then catches up to 130.
        Point t = pan.translationInView(this);
        if (beginReorderAt(Point{at.x - t.x, at.y - t.y}))
          reorderDragTo(at);
        break;
      }
      case GestureRecognizerState::Changed:
        reorderDragTo(at);
        break;
      case GestureRecognizerState::Ended:
      // A cancelled drag ends the same way as a finished one.
      case GestureRecognizerState::Cancelled:
        endReorder();
        break;
      default:
        break;
    }
  });
  addGestureRecognizer(reorderPan_);
}

TableView::~TableView() = default;

// Reloads at once, so the source must be ready to answer when it is set.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
  dataSource_ = std::move(d);
  reloadData();
}

// One object serves both roles: the base scroll view gets the same delegate under its scroll
// interface. An expired or empty pointer clears the base's delegate too. Heights may come from the
// delegate, hence the stale model.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
  tableDelegate_ = d;
  if (auto s = d.lock())
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(s));
  else
    ScrollView::setDelegate({});
  invalidateModel();
}

// Only marks and schedules, so several setters in a row cost no repeated measuring here.
void TableView::invalidateModel() {
  modelValid_ = false;
  setNeedsLayout();
}

void TableView::setRowHeight(double h) {
  if (rowHeight_ == h)
    return;
  rowHeight_ = h;
  invalidateModel();
}

void TableView::setEstimatedRowHeight(double h) {
  if (estimatedRowHeight_ == h)
    return;
  estimatedRowHeight_ = h;
  invalidateModel();
}

void TableView::setSectionHeaderHeight(double h) {
  if (sectionHeaderHeight_ == h)
    return;
  sectionHeaderHeight_ = h;
  invalidateModel();
}

void TableView::setSectionFooterHeight(double h) {
  if (sectionFooterHeight_ == h)
    return;
  sectionFooterHeight_ = h;
  invalidateModel();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
  if (separatorStyle_ == s)
    return;
  separatorStyle_ = s;
  // Separators take no row height, so the model stays valid and only cells on screen need the
  // change.
  for (auto& [p, cell] : visible_)
    applySeparator(*cell);
}

void TableView::setSeparatorColor(const Color& c) {
  if (separatorColor_ == c)
    return;
  separatorColor_ = c;
  for (auto& [p, cell] : visible_)
    applySeparator(*cell);
}

void TableView::setSeparatorInset(std::optional<EdgeInsets> i) {
  if (separatorInset_ == i)
    return;
  separatorInset_ = i;
  for (auto& [p, cell] : visible_)
    applySeparator(*cell);
}

void TableView::applySeparator(TableViewCell& cell) {
  // Without a table inset the cell keeps whatever inset it already has.
  if (separatorInset_)
    cell.setSeparatorInset(*separatorInset_);
  cell.setSeparator(separatorStyle_ != TableViewCellSeparatorStyle::None, separatorColor_);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  if (tableHeaderView_ == v)
    return;
  replaceSubview(*this, tableHeaderView_, std::move(v));
  invalidateModel();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (tableFooterView_ == v)
    return;
  replaceSubview(*this, tableFooterView_, std::move(v));
  invalidateModel();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_ == v)
    return;
  // Index 0 keeps the background behind the rows. It does not shift any row, so the model is left
  // alone.
  replaceSubview(*this, backgroundView_, std::move(v), 0);
  setNeedsLayout();
}

// --- scrolling to rows ---

void TableView::scrollToRowAtIndexPath(const IndexPath& p,
                                       TableViewScrollPosition position,
                                       bool animated) {
  // An empty rect stands for a row that does not exist, and the call then does nothing.
  Rect r = rectForRowAtIndexPath(p);
  if (r.isNull() || r == Rect())
    return;
  Size s = bounds().size;
  EdgeInsets in = contentInset();
  // The height left between the insets. With no insets, height 480 and a row at 440 to 484, Top
  // gives 440, Middle 462 - 240 = 222 and Bottom 484 - 480 = 4.
  double visibleHeight = s.height - in.top - in.bottom;
  double y = contentOffset().y;
  switch (position) {
    case TableViewScrollPosition::Top:
      y = r.minY() - in.top;
      break;
    case TableViewScrollPosition::Middle:
      y = r.midY() - in.top - visibleHeight / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.maxY() - in.top - visibleHeight;
      break;
    case TableViewScrollPosition::None:
      // Moves the least distance that shows the row, and not at all if it is already in full view.
      if (r.minY() < y + in.top)
        y = r.minY() - in.top;
      else if (r.maxY() > y + in.top + visibleHeight)
        y = r.maxY() - in.top - visibleHeight;
      break;
  }
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  // Keeps rows near either end from scrolling past the content; Top on the last row stops at the
  // maximum offset.
  Point target{contentOffset().x, std::clamp(y, lo.y, hi.y)};
  if (target != contentOffset())
    setContentOffset(target, animated);
}

void TableView::scrollToNearestSelectedRowAtScrollPosition(TableViewScrollPosition position,
                                                           bool animated) {
  if (auto p = indexPathForSelectedRow())
    scrollToRowAtIndexPath(*p, position, animated);
}

// --- selection ---

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty())
    return std::nullopt;
  // The topmost selected row, not the one selected first, since `selected_` is in order of
  // selection.
  return *std::min_element(selected_.begin(), selected_.end());
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  auto out = selected_;
  std::sort(out.begin(), out.end());
  return out;
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& p,
                                     bool animated,
                                     TableViewScrollPosition position) {
  // Passing no row clears the selection even when multiple selection is on.
  if (!allowsMultipleSelection_ || !p) {
    for (auto& old : selected_)
      if (auto it = visible_.find(old); it != visible_.end())
        it->second->setSelected(false, animated);
    selected_.clear();
  }
  if (!p || rectForRowAtIndexPath(*p) == Rect())
    return;
  // Avoids a duplicate entry, which a single deselect would leave behind.
  if (std::find(selected_.begin(), selected_.end(), *p) == selected_.end())
    selected_.push_back(*p);
  if (auto it = visible_.find(*p); it != visible_.end())
    it->second->setSelected(true, animated);
  if (position != TableViewScrollPosition::None)
    scrollToRowAtIndexPath(*p, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& p, bool animated) {
  auto it = std::find(selected_.begin(), selected_.end(), p);
  if (it == selected_.end())
    return;
  selected_.erase(it);
  if (auto c = visible_.find(p); c != visible_.end())
    c->second->setSelected(false, animated);
}

// The delegate may name another row to deselect or refuse with nullopt, so later steps use its
// answer, not `p`.
void TableView::deselectWithDelegate(const IndexPath& p) {
  auto d = tableDelegate();
  std::optional<IndexPath> target = d ? d->tableViewWillDeselectRowAtIndexPath(*this, p) : p;
  if (!target)
    return;
  deselectRowAtIndexPath(*target, false);
  if (d)
    d->tableViewDidDeselectRowAtIndexPath(*this, *target);
}

void TableView::selectWithDelegate(const IndexPath& p) {
  // Holds the table alive while delegate callbacks run, as one of them may drop the last outside
  // reference.
  auto self = sharedView();
  auto d = tableDelegate();
  std::optional<IndexPath> target = d ? d->tableViewWillSelectRowAtIndexPath(*this, p) : p;
  if (!target)
    return;
  if (!allowsMultipleSelection_) {
    // Iterates over a copy because `deselectWithDelegate` erases from `selected_`.
    auto previous = selected_;
    for (auto& old : previous)
      if (old != *target)
        deselectWithDelegate(old);
  }
  selectRowAtIndexPath(*target, false, TableViewScrollPosition::None);
  if (d)
    d->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void TableView::handleTapAt(Point contentPoint) {
  auto self = sharedView();
  if (deleteConfirmation_) {
    IndexPath p = *deleteConfirmation_;
    Rect r = rectForRowAtIndexPath(p);
    auto cell = cellForRowAtIndexPath(p);
    bool onButton = r.contains(contentPoint) && contentPoint.x >= r.maxX() - kRowDeleteButtonWidth;
    // Cleared before the data source is called, so a commit that changes rows finds no
    // confirmation pending. `p` was copied out first for the calls below.
    deleteConfirmation_.reset();
    if (cell)
      cell->setShowingDeleteConfirmation(false);
    if (onButton) {
      if (auto ds = dataSource())
        ds->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete,
                                                         p);
    }
    // Sent whether the tap hit the button or dismissed it. The tap is then used up and selects
    // nothing.
    if (auto d = tableDelegate())
      d->tableViewDidEndEditingRowAtIndexPath(*this, p);
    return;
  }
  auto p = indexPathForRowAtPoint(contentPoint);
  if (editing_ && p && contentPoint.x < kTableViewCellEditingControlWidth) {
    auto cell = cellForRowAtIndexPath(*p);
    // Rows without an editing control fall through to ordinary selection.
    if (cell && cell->editingControl()) {
      if (cell->editingStyle() == TableViewCellEditingStyle::Delete) {
        deleteConfirmation_ = p;
        cell->setShowingDeleteConfirmation(true);
        // Puts the button in place now instead of at the next layout pass.
        cell->layoutIfNeeded();
      } else if (auto ds = dataSource()) {
        ds->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Insert,
                                                         *p);
      }
      return;
    }
  }
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_))
    return;
  if (!p)
    return;
  auto d = tableDelegate();
  if (d && !d->tableViewShouldHighlightRowAtIndexPath(*this, *p))
    return;
  // With single selection, tapping the selected row goes through selection again, so the delegate
  // hears of every such tap.
  bool isSelected = std::find(selected_.begin(), selected_.end(), *p) != selected_.end();
  if (isSelected && allowsMultipleSelection_)
    deselectWithDelegate(*p);
  else
    selectWithDelegate(*p);
}

}  // namespace platform::ui
