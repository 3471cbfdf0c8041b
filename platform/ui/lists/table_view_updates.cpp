#include "platform/ui/lists/table_view.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Where a row comes from or goes to in a row animation, and whether it fades.
struct RowMotion {
  double dx = 0, dy = 0;
  bool fade = false;
};

RowMotion motionFor(TableViewRowAnimation a, const Rect& r) {
  switch (a) {
    case TableViewRowAnimation::Left:
      return {-r.width(), 0, false};
    case TableViewRowAnimation::Right:
      return {r.width(), 0, false};
    case TableViewRowAnimation::Top:
      return {0, -r.height(), true};
    case TableViewRowAnimation::Bottom:
      return {0, r.height(), true};
    case TableViewRowAnimation::None:
      return {};
    default:  // fade, middle, automatic
      return {0, 0, true};
  }
}

bool animates(TableViewRowAnimation a) {
  return a != TableViewRowAnimation::None;
}

}  // namespace

// --- reloads and batch updates ---

void TableView::reloadData() {
  dropAllVisible();
  deleteConfirmation_.reset();
  selected_.clear();
  modelValid_ = false;
  updates_.clear();
  rowAnimations_ = RowAnimations{};
  reorder_.reset();
  setNeedsLayout();
}

Status TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         TableViewRowAnimation a) {
  return updates_.reloadItems(paths, animates(a));
}

Status TableView::reloadSections(const IndexSet& sections, TableViewRowAnimation a) {
  return updates_.reloadSections(sections, animates(a));
}

Status TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         TableViewRowAnimation a) {
  for (auto& p : paths)
    rowAnimations_.inserted[p] = a;
  return updates_.insertItems(paths, animates(a));
}

Status TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         TableViewRowAnimation a) {
  for (auto& p : paths)
    rowAnimations_.deleted[p] = a;
  return updates_.deleteItems(paths, animates(a));
}

Status TableView::moveRowAtIndexPath(const IndexPath& from, const IndexPath& to) {
  return updates_.moveItem(from, to, true);
}

Status TableView::insertSections(const IndexSet& sections, TableViewRowAnimation a) {
  for (int s : sections)
    rowAnimations_.insertedSections[s] = a;
  return updates_.insertSections(sections, animates(a));
}

Status TableView::deleteSections(const IndexSet& sections, TableViewRowAnimation a) {
  for (int s : sections)
    rowAnimations_.deletedSections[s] = a;
  return updates_.deleteSections(sections, animates(a));
}

Status TableView::moveSection(int from, int to) {
  return updates_.moveSection(from, to, true);
}

void TableView::beginUpdates() {
  updates_.open();
}

Status TableView::endUpdates() {
  return updates_.close();
}

Status TableView::applyUpdates(BatchUpdates updates) {
  bool animated = updates.animated;
  auto animations = std::move(rowAnimations_);
  rowAnimations_ = RowAnimations{};
  if (!modelValid_) {
    // Nothing was shown yet: the data source's current answers are the start.
    setNeedsLayout();
    return Status::success();
  }
  if (updates.empty())
    return Status::success();
  animated = animated && View::areAnimationsEnabled();
  std::vector<int> oldCounts;
  for (auto& s : sections_)
    oldCounts.push_back(static_cast<int>(s.rowTops.size()));
  std::vector<int> newCounts;
  if (auto ds = dataSource()) {
    int n = std::max(0, ds->numberOfSectionsInTableView(*this));
    for (int s = 0; s < n; ++s)
      newCounts.push_back(std::max(0, ds->tableViewNumberOfRowsInSection(*this, s)));
  }
  auto mapping = resolveBatchUpdates(oldCounts, newCounts, updates, "row");
  if (!mapping) {
    // Start again from what the data source says now.
    reloadData();
    layoutIfNeeded();
    return mapping.error();
  }
  std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
  std::vector<std::pair<std::shared_ptr<TableViewCell>, IndexPath>> leaving;
  std::vector<TableViewRowAnimation> leavingAnimations;
  for (auto& [p, cell] : visible_) {
    IndexPath np = mapping->newIndexPath(p);
    if (np.section >= 0) {
      moved[np] = cell;
      continue;
    }
    auto a = animations.deleted.find(p);
    auto sa = animations.deletedSections.find(p.section);
    auto how = a != animations.deleted.end()            ? a->second
               : sa != animations.deletedSections.end() ? sa->second
                                                        : TableViewRowAnimation::None;
    if (animated && how != TableViewRowAnimation::None) {
      leaving.emplace_back(cell, p);
      leavingAnimations.push_back(how);
    } else {
      enqueue(cell, p);
    }
  }
  visible_ = std::move(moved);
  selected_ = mapping->remap(selected_);
  if (deleteConfirmation_) {
    IndexPath np = mapping->newIndexPath(*deleteConfirmation_);
    deleteConfirmation_ = np.section >= 0 ? std::optional<IndexPath>(np) : std::nullopt;
  }
  for (auto* m : {&visibleHeaders_, &visibleFooters_}) {
    auto views = std::move(*m);
    m->clear();
    for (auto& [s, sup] : views)
      enqueueSupplementary(sup.view);
  }
  rebuildModel();
  Point offset = clampedOffsetForContent();
  if (offset != contentOffset())
    setContentOffset(offset);
  if (animated) {
    View::animateWithDuration(kUpdateAnimationDuration, [&] {
      tile();
      animateRowsIn(animations);
    });
    animateRowsOut(std::move(leaving), leavingAnimations);
  } else {
    tile();
  }
  if (editing_)
    for (auto& [p, cell] : visible_)
      configureEditing(*cell, p);
  return Status::success();
}

// Called inside the update's animation block: new rows start where their
// animation says and move to their place.
void TableView::animateRowsIn(const RowAnimations& animations) {
  for (auto& entry : visible_) {
    // Named references, not structured bindings: clang before 16 cannot capture those.
    const auto& p = entry.first;
    auto& cell = entry.second;
    auto a = animations.inserted.find(p);
    auto sa = animations.insertedSections.find(p.section);
    auto how = a != animations.inserted.end()            ? a->second
               : sa != animations.insertedSections.end() ? sa->second
                                                         : TableViewRowAnimation::None;
    if (how == TableViewRowAnimation::None)
      continue;
    Rect r = cell->frame();
    RowMotion m = motionFor(how, r);
    View::performWithoutAnimation([&] {
      cell->setFrame(Rect(r.minX() + m.dx, r.minY() + m.dy, r.width(), r.height()));
      if (m.fade)
        cell->setAlpha(0);
    });
    cell->setFrame(r);
    cell->setAlpha(1);
  }
}

// Deleted rows leave by their animation and go to the pool when it ends.
void TableView::animateRowsOut(
    std::vector<std::pair<std::shared_ptr<TableViewCell>, IndexPath>> cells,
    const std::vector<TableViewRowAnimation>& animations) {
  std::weak_ptr<View> weak = sharedView();
  for (size_t i = 0; i < cells.size(); ++i) {
    auto cell = cells[i].first;
    auto p = cells[i].second;
    Rect r = cell->frame();
    RowMotion m = motionFor(animations[i], r);
    sendSubviewToBack(cell.get());
    View::animateWithDuration(
        kUpdateAnimationDuration,
        [&] {
          cell->setFrame(Rect(r.minX() + m.dx, r.minY() + m.dy, r.width(), r.height()));
          if (m.fade)
            cell->setAlpha(0);
        },
        [weak, cell, p](bool) {
          View::performWithoutAnimation([&] { cell->setAlpha(1); });
          auto self = std::dynamic_pointer_cast<TableView>(weak.lock());
          if (self)
            self->enqueue(cell, p);
          else
            cell->removeFromSuperview();
        });
  }
}

Point TableView::clampedOffsetForContent() const {
  Point p = contentOffset();
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return Point{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, std::max(lo.y, hi.y))};
}

}  // namespace platform::ui
