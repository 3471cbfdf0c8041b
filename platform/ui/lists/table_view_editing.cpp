/*
 * Runs editing mode, the delete button a swipe brings up and the dragging of rows by their reorder
 * control. configureEditing asks the data source and delegate which controls a cell gets. A drag
 * goes from beginReorderAt through reorderDragTo to endReorder and keeps its state in reorder_,
 * which is empty when no row is dragged. gestureRecognizerShouldBegin decides from where a touch
 * began whether it may scroll the list or move a row.
 */
#include "platform/ui/lists/table_view.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Without a delegate an editable row counts as deletable; a delegate has to answer Delete for the
// button to appear.
void TableView::handleSwipeAt(Point contentPoint) {
  if (editing_)
    return;
  auto p = indexPathForRowAtPoint(contentPoint);
  if (!p)
    return;
  auto ds = dataSource();
  auto d = tableDelegate();
  if (!ds || !ds->tableViewCanEditRowAtIndexPath(*this, *p))
    return;
  if (d &&
      d->tableViewEditingStyleForRowAtIndexPath(*this, *p) != TableViewCellEditingStyle::Delete)
    return;
  // deleteConfirmation_ holds a single row, so the button of the row swiped before is hidden
  // first.
  if (deleteConfirmation_)
    if (auto c = cellForRowAtIndexPath(*deleteConfirmation_))
      c->setShowingDeleteConfirmation(false);
  deleteConfirmation_ = p;
  if (d)
    d->tableViewWillBeginEditingRowAtIndexPath(*this, *p);
  if (auto cell = cellForRowAtIndexPath(*p)) {
    cell->setShowingDeleteConfirmation(true);
    cell->layoutIfNeeded();
  }
}

void TableView::setEditing(bool editing, bool animated) {
  if (editing_ == editing)
    return;
  editing_ = editing;
  deleteConfirmation_.reset();
  if (!editing && reorder_)
    endReorder();
  for (auto& [p, cell] : visible_) {
    configureEditing(*cell, p);
    cell->setEditing(editing, animated);
  }
}

// With editing off this sets None and no reorder control, so it also clears what an earlier use
// left on the cell.
void TableView::configureEditing(TableViewCell& cell, const IndexPath& p) {
  auto ds = dataSource();
  auto style = TableViewCellEditingStyle::None;
  bool movable = false;
  if (editing_ && ds && ds->tableViewCanEditRowAtIndexPath(*this, p)) {
    auto d = tableDelegate();
    style =
        d ? d->tableViewEditingStyleForRowAtIndexPath(*this, p) : TableViewCellEditingStyle::Delete;
    movable = ds->tableViewCanMoveRowAtIndexPath(*this, p);
  }
  cell.setEditingStyle(style);
  cell.setShowsReorderControl(movable);
}

// --- reordering ---

bool TableView::onReorderControl(Point contentPoint) {
  if (!editing_)
    return false;
  auto p = indexPathForRowAtPoint(contentPoint);
  if (!p)
    return false;
  auto it = visible_.find(*p);
  // The control covers the right 38 points of the row: x from 282 on when the row is 320 wide.
  return it != visible_.end() && it->second->reorderControl() &&
         contentPoint.x >= rectForRowAtIndexPath(*p).maxX() - kTableViewCellEditingControlWidth;
}

bool TableView::beginReorderAt(Point contentPoint) {
  if (reorder_ || !onReorderControl(contentPoint))
    return false;
  IndexPath p = *indexPathForRowAtPoint(contentPoint);
  auto cell = visible_[p];
  // The third value, grab, is how far below the row's top the finger took hold: a touch at 100 on
  // a row that starts at 88 gives 12, and the drag keeps that distance.
  reorder_ = Reorder{p, p, contentPoint.y - rectForRowAtIndexPath(p).minY(), cell};
  bringSubviewToFront(cell.get());
  return true;
}

// The position a row dropped at `y` asks for: the row under the finger, the
// first row below a section's header, or the end of a section at its footer.
IndexPath TableView::proposedIndexPath(double y, const IndexPath& from) {
  ensureModel();
  if (auto p = indexPathForRowAtPoint(Point{1, y}))
    return *p;
  int last = static_cast<int>(sections_.size()) - 1;
  for (int s = 0; s <= last; ++s) {
    const auto& info = sections_[s];
    if (y >= info.top + info.height && s < last)
      continue;
    int rows = static_cast<int>(info.rowTops.size());
    if (y < info.top + info.headerHeight)
      return IndexPath{s, 0};
    // The dragged row leaves its own section, so with 3 rows the end there is 2, while another
    // section of 3 rows can take it at 3.
    return IndexPath{s, std::max(0, s == from.section ? rows - 1 : rows)};
  }
  return from;
}

void TableView::reorderDragTo(Point contentPoint) {
  if (!reorder_)
    return;
  auto cell = reorder_->cell;
  Rect f = cell->frame();
  View::performWithoutAnimation([&] {
    cell->setFrame(Rect(f.minX(), contentPoint.y - reorder_->grab, f.width(), f.height()));
  });
  // The middle of the dragged row, not the finger, picks the position: finger at 150, grab 12 and
  // height 44 give 160.
  double middle = contentPoint.y - reorder_->grab + f.height() / 2;
  IndexPath proposed = proposedIndexPath(middle, reorder_->from);
  IndexPath target = proposed;
  if (auto d = tableDelegate())
    target = d->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
        *this, reorder_->from, proposed);
  // A target the table cannot hold keeps the row where it is.
  int sections = static_cast<int>(sections_.size());
  bool valid = target.section >= 0 && target.section < sections && target.row >= 0;
  if (valid) {
    int rows = static_cast<int>(sections_[target.section].rowTops.size());
    valid = target.row <= (target.section == reorder_->from.section ? rows - 1 : rows);
  }
  reorder_->target = valid ? target : reorder_->from;
}

void TableView::endReorder() {
  if (!reorder_)
    return;
  auto self = sharedView();
  Reorder r = std::move(*reorder_);
  // Cleared before the table tiles again, because tile gives the dragged row no frame while
  // reorder_ is set.
  reorder_.reset();
  if (r.target != r.from) {
    if (auto ds = dataSource())
      ds->tableViewMoveRowAtIndexPathToIndexPath(*this, r.from, r.target);
    BatchUpdates move;
    move.movedItems.emplace_back(r.from, r.target);
    move.animated = true;
    applyUpdates(std::move(move));
    return;
  }
  if (View::areAnimationsEnabled())
    View::animateWithDuration(kUpdateAnimationDuration, [this] { tile(); });
  else
    tile();
}

bool TableView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  bool reorderTouch = false;
  if (&recognizer == panGestureRecognizer().get() || &recognizer == reorderPan_.get()) {
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    Point at = pan.locationInView(this), t = pan.translationInView(this);
    // Location minus translation is where the touch began: at x 300 after moving by -12, it began
    // at 312.
    reorderTouch = onReorderControl(Point{at.x - t.x, at.y - t.y});
  }
  if (&recognizer == reorderPan_.get())
    return reorderTouch;
  if (reorderTouch)
    return false;  // the drag moves the row, not the list
  if (&recognizer == panGestureRecognizer().get()) {
    // A sideways drag on a list that only scrolls up and down is a swipe.
    Point t = panGestureRecognizer()->translationInView(nullptr);
    if (std::abs(t.x) > std::abs(t.y) && !alwaysBounceHorizontal() &&
        contentSize().width <= bounds().width())
      return false;
  }
  return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

}  // namespace platform::ui
