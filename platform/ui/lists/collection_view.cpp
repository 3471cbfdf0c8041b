/*
 * Shows the elements a layout places inside the visible bounds and recycles the rest. Scrolling,
 * reloads and invalidation merely mark the view as needing layout; layoutSubviews then runs tile,
 * which brings the layout up to date, asks it for the elements in view and reconciles them with
 * visible_. Views that drop out go through enqueue to the reuse pool, and new ones come from the
 * data source or the layout. Batch changes instead pass through the update queue to applyUpdates,
 * which re-keys the visible cells and tiles at once. Selection is held as index paths, apart from
 * the cells, so it survives scrolling.
 */
#include "platform/ui/lists/collection_view.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"

namespace platform::ui {

namespace {

// The newline keeps the two parts apart: kind "ab" with id "c" and kind "a" with id "bc" would
// otherwise share one pool entry.
std::string supplementaryKey(const std::string& kind, const std::string& id) {
  return kind + "\n" + id;
}

}  // namespace

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame),
      updates_([this](BatchUpdates batch) { return applyUpdates(std::move(batch)); }) {
  setCollectionViewLayout(std::move(layout));
  tap_ = std::make_shared<TapGestureRecognizer>();
  tap_->setCancelsTouchesInView(false);
  tap_->addTarget([this](GestureRecognizer& r) {
    if (r.state() == kGestureRecognized)
      handleTapAt(r.locationInView(this));
  });
  addGestureRecognizer(tap_);
}

// The layout is shared and may outlive this view, while its back pointer is raw, so it has to be
// cleared here.
CollectionView::~CollectionView() {
  if (layout_)
    layout_->setCollectionView(nullptr);
}

// A null layout is replaced by a new flow layout, so layout_ is non-null once the constructor has
// run and the other methods use it unchecked. The old layout is detached before the new one is
// attached, leaving it no pointer to this view.
void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
  if (layout && layout == layout_)
    return;
  if (layout_)
    layout_->setCollectionView(nullptr);
  layout_ = layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>();
  layout_->setCollectionView(this);
  layoutInvalidated();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> d) {
  dataSource_ = std::move(d);
  reloadData();
}

// The same object also serves as the scroll view's delegate; an expired one clears that role too.
// The layout is invalidated because a delegate may supply the flow layout's sizes and spacings.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
  collectionDelegate_ = d;
  if (auto s = d.lock())
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(s));
  else
    ScrollView::setDelegate({});
  layoutInvalidated();
}

void CollectionView::layoutInvalidated() {
  layoutValid_ = false;
  setNeedsLayout();
}

// --- registration and reuse ---

void CollectionView::registerCellFactory(const std::string& identifier, Factory factory) {
  reuse_.registerFactory(identifier, std::move(factory));
}

void CollectionView::registerNibForCellWithReuseIdentifier(const std::string& nibName,
                                                           const std::string& identifier) {
  reuse_.registerNib<CollectionViewCell>(identifier, nibName);
}

void CollectionView::registerSupplementaryFactory(const std::string& kind,
                                                  const std::string& identifier,
                                                  Factory factory) {
  reuse_.registerFactory(supplementaryKey(kind, identifier), std::move(factory));
}

// The layout attributes are applied before the cell is returned, so the data source configures a
// cell that has already received them. A registered view that is not a CollectionViewCell fails
// the cast and gives nullptr.
std::shared_ptr<CollectionViewCell>
CollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(const std::string& identifier,
                                                                   const IndexPath& p) {
  auto cell = std::dynamic_pointer_cast<CollectionViewCell>(reuse_.dequeue(identifier));
  if (cell)
    if (auto a = layoutAttributesForItemAtIndexPath(p))
      cell->applyLayoutAttributes(*a);
  return cell;
}

std::shared_ptr<CollectionReusableView>
CollectionView::dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
    const std::string& kind,
    const std::string& identifier,
    const IndexPath&) {
  return reuse_.dequeue(supplementaryKey(kind, identifier), identifier);
}

// The view leaves the hierarchy first, then the delegate hears of it if it is a cell, and last it
// enters the pool. The delegate therefore sees the cell before it can be handed out again. Callers
// take care of the entry in visible_.
void CollectionView::enqueue(const Key& key, const std::shared_ptr<CollectionReusableView>& view) {
  view->removeFromSuperview();
  if (key.category == CollectionElementCategory::Cell)
    if (auto d = collectionDelegate())
      d->collectionViewDidEndDisplayingCellForItemAtIndexPath(
          *this, static_cast<CollectionViewCell&>(*view), key.path);
  reuse_.enqueue(view);
}

void CollectionView::dropAllVisible() {
  // The map is emptied before the delegate calls in enqueue start, so a callback that looks up
  // visible cells does not find ones being dropped.
  auto views = std::move(visible_);
  visible_.clear();
  for (auto& [k, v] : views)
    enqueue(k, v);
}

// --- data and layout ---

int CollectionView::numberOfSections() {
  if (!countsValid_) {
    counts_.clear();
    if (auto ds = dataSource()) {
      int n = std::max(0, ds->numberOfSectionsInCollectionView(*this));
      for (int s = 0; s < n; ++s)
        counts_.push_back(std::max(0, ds->collectionViewNumberOfItemsInSection(*this, s)));
    }
    countsValid_ = true;
  }
  return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  if (section < 0 || section >= numberOfSections())
    return 0;
  return counts_[section];
}

void CollectionView::ensureLayout() {
  // A valid layout is asked again on each call, because the bounds move with scrolling and some
  // layouts depend on them.
  if (layoutValid_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds()))
    layoutValid_ = false;
  if (layoutValid_)
    return;
  // Set before prepareLayout, so a layout that queries this view while preparing does not start a
  // second preparation. An invalidation arriving during the preparation also stays in force
  // instead of being overwritten afterwards.
  layoutValid_ = true;
  // Fills counts_ now, so that applyUpdates later has the old counts to compare with.
  numberOfSections();
  layout_->prepareLayout();
  setContentSize(layout_->collectionViewContentSize());
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(
    const IndexPath& p) {
  ensureLayout();
  return layout_->layoutAttributesForItemAtIndexPath(p);
}

void CollectionView::contentOffsetDidChange() {
  setNeedsLayout();
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  tile();
}

std::shared_ptr<CollectionReusableView> CollectionView::makeView(
    const CollectionViewLayoutAttributes& a) {
  auto ds = dataSource();
  switch (a.category) {
    case CollectionElementCategory::Cell: {
      std::shared_ptr<CollectionReusableView> cell =
          ds ? ds->collectionViewCellForItemAtIndexPath(*this, a.indexPath) : nullptr;
      // A plain cell stands in for a missing one, so the item still occupies its place and has an
      // entry in visible_.
      return cell ? cell : std::make_shared<CollectionViewCell>();  // a data source fault
    }
    case CollectionElementCategory::SupplementaryView:
      return ds ? ds->collectionViewViewForSupplementaryElementOfKindAtIndexPath(*this, a.kind,
                                                                                 a.indexPath)
                : nullptr;
    case CollectionElementCategory::DecorationView: {
      // The control character prefix separates decoration kinds from cell identifiers in the
      // shared pool. The factory is registered on first use and reads layout_ when it runs, so
      // after a layout change new views come from the current layout.
      std::string key = "\x01" + a.kind;
      if (!reuse_.isRegistered(key))
        reuse_.registerFactory(key, [this, kind = a.kind](const std::string&) {
          return layout_->makeDecorationView(kind);
        });
      return reuse_.dequeue(key);
    }
  }
  return nullptr;
}

void CollectionView::tile() {
  // Data source and delegate callbacks below can trigger another layout pass; the flag turns a
  // nested call into a no-op while visible_ is being changed.
  if (tiling_)
    return;
  tiling_ = true;
  ensureLayout();
  Rect visible = bounds();
  // Empty bounds want no elements, so everything still visible is recycled.
  auto wanted = visible.isEmpty() ? std::vector<CollectionViewLayoutAttributes>{}
                                  : layout_->layoutAttributesForElementsInRect(visible);
  std::vector<Key> keys;
  for (auto& a : wanted)
    keys.push_back(Key{a.category, a.kind, a.indexPath});
  // These pointers refer into wanted, which must not grow or be reordered until the loop over them
  // is done.
  std::vector<const CollectionViewLayoutAttributes*> fresh;
  for (size_t i : keepWanted(visible_, keys, [this](const Key&k, const auto&v) { enqueue(k, v); }))
    fresh.push_back(&wanted[i]);
  // Elements that stayed get their current attributes here. Fresh ones are not in visible_ yet and
  // are handled in the next loop.
  for (auto& a : wanted) {
    Key k{a.category, a.kind, a.indexPath};
    if (auto it = visible_.find(k); it != visible_.end())
      it->second->applyLayoutAttributes(a);
  }
  for (auto* a : fresh) {
    auto view = makeView(*a);
    // A missing header, footer or decoration is skipped without an entry in visible_, so a later
    // pass asks for it again.
    if (!view)
      continue;
    Key k{a->category, a->kind, a->indexPath};
    // A reused view may still have the frame of its former place. Without this, tiling inside an
    // animation would make it glide in from there.
    View::performWithoutAnimation([&] { view->applyLayoutAttributes(*a); });
    if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view)) {
      // A recycled cell carries the state of its former item, so selection is set from selected_
      // whether or not it is true. The delegate is told afterwards and can adjust the result.
      cell->setSelected(std::find(selected_.begin(), selected_.end(), a->indexPath) !=
                        selected_.end());
      if (auto d = collectionDelegate())
        d->collectionViewWillDisplayCellForItemAtIndexPath(*this, *cell, a->indexPath);
    }
    // Recorded after the delegate call, so during that call a lookup by index path does not yet
    // find this cell.
    visible_[k] = view;
    if (view->superview() != this)
      addSubview(view);
  }
  // Views overlap by z-index (the layer's z position draws in that order).
  std::vector<std::pair<int, View*>> order;
  for (auto& [k, v] : visible_)
    order.push_back({static_cast<int>(v->layer()->zPosition()), v.get()});
  // Bringing views forward in ascending order leaves the highest z on top. A decoration at -1 goes
  // first, then a cell and a header both at 0; the stable sort keeps those two in key order, so
  // the header ends above the cell.
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [z, v] : order)
    bringSubviewToFront(v);
  tiling_ = false;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& p) {
  // A pending pass must run first, or visible_ would still describe the previous offset or data.
  if (needsLayout() || !layoutValid_)
    layoutIfNeeded();
  auto it = visible_.find(Key{CollectionElementCategory::Cell, {}, p});
  return it == visible_.end() ? nullptr : std::static_pointer_cast<CollectionViewCell>(it->second);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  if (needsLayout() || !layoutValid_)
    layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (auto& [k, v] : visible_)
    if (k.category == CollectionElementCategory::Cell)
      out.push_back(std::static_pointer_cast<CollectionViewCell>(v));
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  std::vector<IndexPath> out;
  for (auto& c : visibleCells())
    if (auto p = indexPathForCell(c.get()))
      out.push_back(*p);
  return out;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) {
  for (auto& [k, v] : visible_)
    if (k.category == CollectionElementCategory::Cell && v.get() == cell)
      return k.path;
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
  ensureLayout();
  // The 1 by 1 query can also return a neighbour that the point itself misses, hence the exact
  // test on the frame.
  for (auto& a : layout_->layoutAttributesForElementsInRect(Rect(p.x, p.y, 1, 1)))
    if (a.category == CollectionElementCategory::Cell && a.frame.contains(p))
      return a.indexPath;
  return std::nullopt;
}

std::shared_ptr<CollectionReusableView> CollectionView::visibleSupplementaryView(
    const std::string& kind,
    const IndexPath& p) {
  if (needsLayout() || !layoutValid_)
    layoutIfNeeded();
  auto it = visible_.find(Key{CollectionElementCategory::SupplementaryView, kind, p});
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionReusableView>> CollectionView::visibleDecorationViews() {
  if (needsLayout() || !layoutValid_)
    layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionReusableView>> out;
  for (auto& [k, v] : visible_)
    if (k.category == CollectionElementCategory::DecorationView)
      out.push_back(v);
  return out;
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& p, unsigned position, bool animated) {
  auto a = layoutAttributesForItemAtIndexPath(p);
  if (!a)
    return;
  Rect r = a->frame;
  Size s = bounds().size;
  Point o = contentOffset();
  // On each axis the first matching flag wins. For an item from y 500 to 550 in a view 400 high,
  // top gives 500, centred gives 325 and bottom gives 150. An axis without a flag keeps its
  // current offset.
  if (position & kCollectionViewScrollPositionTop)
    o.y = r.minY();
  else if (position & kCollectionViewScrollPositionCenteredVertically)
    o.y = r.midY() - s.height / 2;
  else if (position & kCollectionViewScrollPositionBottom)
    o.y = r.maxY() - s.height;
  if (position & kCollectionViewScrollPositionLeft)
    o.x = r.minX();
  else if (position & kCollectionViewScrollPositionCenteredHorizontally)
    o.x = r.midX() - s.width / 2;
  else if (position & kCollectionViewScrollPositionRight)
    o.x = r.maxX() - s.width;
  if (position == kCollectionViewScrollPositionNone) {
    scrollRectToVisible(r, animated);
    return;
  }
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  // Items near an edge cannot always reach the requested position, so the offset stops at the
  // scrollable limits.
  o = Point{std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
  if (o != contentOffset())
    setContentOffset(o, animated);
}

// --- reloads and batch updates ---

void CollectionView::reloadData() {
  dropAllVisible();
  selected_.clear();
  countsValid_ = false;
  // Queued changes describe the old data and would be meaningless against the counts fetched next.
  updates_.clear();
  layoutInvalidated();
}

Status CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                           std::function<void(bool)> completion) {
  updates_.open();
  if (updates)
    updates();
  Status st = updates_.close();
  if (completion) {
    if (!st.ok()) {
      completion(false);
    } else {
      // The posted closure holds the view weakly: it does not extend the view's life, and
      // completion is not called if the view is gone by then.
      std::weak_ptr<View> weak = sharedView();
      RunLoop::main().post([weak, completion = std::move(completion)] {
        if (weak.lock())
          completion(true);
      });
    }
  }
  return st;
}

Status CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
  return updates_.reloadItems(paths);
}

Status CollectionView::reloadSections(const IndexSet& sections) {
  return updates_.reloadSections(sections);
}

Status CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
  return updates_.insertItems(paths);
}

Status CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
  return updates_.deleteItems(paths);
}

Status CollectionView::moveItemAtIndexPath(const IndexPath& from, const IndexPath& to) {
  return updates_.moveItem(from, to);
}

Status CollectionView::insertSections(const IndexSet& sections) {
  return updates_.insertSections(sections);
}

Status CollectionView::deleteSections(const IndexSet& sections) {
  return updates_.deleteSections(sections);
}

Status CollectionView::moveSection(int from, int to) {
  return updates_.moveSection(from, to);
}

Status CollectionView::applyUpdates(BatchUpdates updates) {
  // Without valid old counts there is nothing to map from, so a fresh layout pass picks up the new
  // data instead.
  if (!countsValid_ || updates.empty()) {
    layoutInvalidated();
    return Status::success();
  }
  // The old counts are copied before the data source is asked again; the mapping needs both
  // states. The data source must already report the new counts at this point.
  std::vector<int> oldCounts = counts_;
  countsValid_ = false;
  numberOfSections();
  auto mapping = resolveBatchUpdates(oldCounts, counts_, updates, "item");
  // Changes that do not fit the two counts cannot be mapped. Everything is reloaded so the display
  // still matches the data source, and the error goes to the caller.
  if (!mapping) {
    reloadData();
    layoutIfNeeded();
    return mapping.error();
  }
  std::map<Key, std::shared_ptr<CollectionReusableView>> kept;
  for (auto& [k, v] : visible_) {
    if (k.category != CollectionElementCategory::Cell) {
      enqueue(k, v);  // headers, footers and decorations are asked for again
      continue;
    }
    // A negative section means the cell has no new place and is recycled. Otherwise the same view
    // is filed under its new path: if item 2 maps to item 1, its cell moves there without a new
    // request to the data source.
    IndexPath np = mapping->newIndexPath(k.path);
    if (np.section < 0)
      enqueue(k, v);
    else
      kept[Key{k.category, k.kind, np}] = v;
  }
  visible_ = std::move(kept);
  selected_ = mapping->remap(selected_);
  layoutValid_ = false;
  // Tiles immediately rather than at the next pass, so moved cells get their new attributes before
  // this returns.
  tile();
  return Status::success();
}

// --- selection ---

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  auto out = selected_;
  std::sort(out.begin(), out.end());
  return out;
}

// Programmatic selection, which sends no delegate selection calls. A missing path clears the
// selection in either mode; in single mode the old selection is cleared before the new path is
// added.
void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& p,
                                           bool animated,
                                           unsigned position) {
  if (!allowsMultipleSelection_ || !p) {
    for (auto& old : selected_)
      if (auto c = cellForItemAtIndexPath(old))
        c->setSelected(false);
    selected_.clear();
  }
  if (!p)
    return;
  if (std::find(selected_.begin(), selected_.end(), *p) == selected_.end())
    selected_.push_back(*p);
  if (auto c = cellForItemAtIndexPath(*p))
    c->setSelected(true);
  // Here the none position means no scrolling at all, unlike in scrollToItemAtIndexPath.
  if (position != kCollectionViewScrollPositionNone)
    scrollToItemAtIndexPath(*p, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& p, bool) {
  auto it = std::find(selected_.begin(), selected_.end(), p);
  if (it == selected_.end())
    return;
  selected_.erase(it);
  if (auto c = cellForItemAtIndexPath(p))
    c->setSelected(false);
}

void CollectionView::handleTapAt(Point contentPoint) {
  if (!allowsSelection_)
    return;
  auto p = indexPathForItemAtPoint(contentPoint);
  if (!p)
    return;
  // Strong references keep the view and its delegate alive through the callbacks below, which may
  // release them.
  auto self = sharedView();
  auto d = collectionDelegate();
  bool isSelected = std::find(selected_.begin(), selected_.end(), *p) != selected_.end();
  // In single mode a tap on the selected item does not deselect it; it runs through the selection
  // path again and the delegate gets another did-select call.
  if (isSelected && allowsMultipleSelection_) {
    if (d && !d->collectionViewShouldDeselectItemAtIndexPath(*this, *p))
      return;
    deselectItemAtIndexPath(*p, false);
    if (d)
      d->collectionViewDidDeselectItemAtIndexPath(*this, *p);
    return;
  }
  if (d && !d->collectionViewShouldSelectItemAtIndexPath(*this, *p))
    return;
  if (!allowsMultipleSelection_) {
    // deselectItemAtIndexPath erases from selected_, so the loop walks a copy.
    auto previous = selected_;
    for (auto& old : previous) {
      if (old == *p)
        continue;
      deselectItemAtIndexPath(old, false);
      if (d)
        d->collectionViewDidDeselectItemAtIndexPath(*this, old);
    }
  }
  selectItemAtIndexPath(*p, false, kCollectionViewScrollPositionNone);
  if (d)
    d->collectionViewDidSelectItemAtIndexPath(*this, *p);
}

}  // namespace platform::ui
