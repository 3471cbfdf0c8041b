#include "platform/ui/lists/table_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/control.h"

namespace platform::ui {

namespace {

constexpr double kUpdateAnimationDuration = 0.3;
constexpr double kDeleteButtonWidth = 82;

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

}  // namespace

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? 22 : 35),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 22 : 17.5),
      separatorColor_(Color::rgba(200 / 255.0, 199 / 255.0, 204 / 255.0)) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Plain ? Color::whiteColor()
                                                    : Color::rgba(0.94, 0.94, 0.96));
  tap_ = std::make_shared<TapGestureRecognizer>();
  tap_->setCancelsTouchesInView(false);
  tap_->addTarget([this](GestureRecognizer& r) {
    if (r.state() != kGestureRecognized)
      return;
    Point p = r.locationInView(this);
    View* hit = hitTest(p, nullptr);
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
        Point t = pan.translationInView(this);
        if (beginReorderAt(Point{at.x - t.x, at.y - t.y}))
          reorderDragTo(at);
        break;
      }
      case GestureRecognizerState::Changed:
        reorderDragTo(at);
        break;
      case GestureRecognizerState::Ended:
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

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
  dataSource_ = std::move(d);
  reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
  tableDelegate_ = d;
  if (auto s = d.lock())
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(s));
  else
    ScrollView::setDelegate({});
  invalidateModel();
}

void TableView::invalidateModel() {
  modelValid_ = false;
  setNeedsLayout();
}

void TableView::setRowHeight(double h) {
  rowHeight_ = h;
  invalidateModel();
}

void TableView::setEstimatedRowHeight(double h) {
  estimatedRowHeight_ = h;
  invalidateModel();
}

void TableView::setSectionHeaderHeight(double h) {
  sectionHeaderHeight_ = h;
  invalidateModel();
}

void TableView::setSectionFooterHeight(double h) {
  sectionFooterHeight_ = h;
  invalidateModel();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
  separatorStyle_ = s;
  for (auto& [p, cell] : visible_)
    applySeparator(*cell);
}

void TableView::setSeparatorColor(const Color& c) {
  separatorColor_ = c;
  for (auto& [p, cell] : visible_)
    applySeparator(*cell);
}

void TableView::setSeparatorInset(std::optional<EdgeInsets> i) {
  separatorInset_ = i;
  for (auto& [p, cell] : visible_)
    applySeparator(*cell);
}

void TableView::applySeparator(TableViewCell& cell) {
  if (separatorInset_)
    cell.setSeparatorInset(*separatorInset_);
  cell.setSeparator(separatorStyle_ != TableViewCellSeparatorStyle::None, separatorColor_);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  replaceSubview(*this, tableHeaderView_, std::move(v));
  invalidateModel();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  replaceSubview(*this, tableFooterView_, std::move(v));
  invalidateModel();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
  replaceSubview(*this, backgroundView_, std::move(v), 0);
  setNeedsLayout();
}

// --- registration and reuse ---

void TableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
  cells_.registerFactory(identifier, std::move(factory));
}

void TableView::registerNibForCellReuseIdentifier(const std::string& nibName,
                                                  const std::string& identifier) {
  cells_.registerNib<TableViewCell>(identifier, nibName);
}

void TableView::registerHeaderFooterFactory(const std::string& identifier,
                                            HeaderFooterFactory factory) {
  headerFooters_.registerFactory(identifier, std::move(factory));
}

void TableView::registerNibForHeaderFooterViewReuseIdentifier(const std::string& nibName,
                                                              const std::string& identifier) {
  headerFooters_.registerNib<TableViewHeaderFooterView>(identifier, nibName);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
  auto cell = cells_.dequeue(identifier);
  if (cell)
    View::performWithoutAnimation(
        [&] { cell->setFrame(Rect(0, 0, bounds().width(), rowHeight_)); });
  return cell;
}

// Sized as its row, so the data source lays it out at its final size.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier,
    const IndexPath& indexPath) {
  auto cell = dequeueReusableCellWithIdentifier(identifier);
  Rect r = rectForRowAtIndexPath(indexPath);
  if (cell && !r.isNull())
    View::performWithoutAnimation([&] { cell->setFrame(Rect(0, 0, r.width(), r.height())); });
  return cell;
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterViewWithIdentifier(
    const std::string& identifier) {
  return headerFooters_.dequeue(identifier);
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& p) {
  cell->removeFromSuperview();
  if (auto d = tableDelegate())
    d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, *cell, p);
  cells_.enqueue(cell);
}

void TableView::enqueueSupplementary(const std::shared_ptr<View>& view) {
  view->removeFromSuperview();
  auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view);
  if (hf)
    headerFooters_.enqueue(hf);
}

void TableView::dropAllVisible() {
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [p, cell] : cells)
    enqueue(cell, p);
  for (auto* m : {&visibleHeaders_, &visibleFooters_}) {
    auto views = std::move(*m);
    m->clear();
    for (auto& [s, sup] : views)
      enqueueSupplementary(sup.view);
  }
}

// --- the model of sections and rows ---

double TableView::defaultHeaderHeight(const SectionInfo& s, bool header) const {
  const auto& title = header ? s.headerTitle : s.footerTitle;
  double h = header ? sectionHeaderHeight_ : sectionFooterHeight_;
  if (style_ == TableViewStyle::Plain)
    return title ? h : 0;
  return h;
}

void TableView::ensureModel() {
  if (!modelValid_)
    rebuildModel();
}

void TableView::rebuildModel() {
  modelValid_ = true;
  auto ds = dataSource();
  auto d = tableDelegate();
  int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
  sections_.assign(count, SectionInfo{});
  headerViewHeight_ = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  double y = headerViewHeight_;
  for (int s = 0; s < count; ++s) {
    auto& info = sections_[s];
    info.top = y;
    info.headerTitle = ds->tableViewTitleForHeaderInSection(*this, s);
    info.footerTitle = ds->tableViewTitleForFooterInSection(*this, s);
    auto pick = [](std::optional<double> h, double fallback) {
      return h && *h >= 0 ? *h : fallback;
    };
    info.headerHeight = pick(d ? d->tableViewHeightForHeaderInSection(*this, s) : std::nullopt,
                             defaultHeaderHeight(info, true));
    info.footerHeight = pick(d ? d->tableViewHeightForFooterInSection(*this, s) : std::nullopt,
                             defaultHeaderHeight(info, false));
    int rows = std::max(0, ds->tableViewNumberOfRowsInSection(*this, s));
    info.rowTops.resize(rows);
    info.rowHeights.resize(rows);
    // With an estimate, rows are measured when they are first laid out.
    bool estimate = estimatedRowHeight_ > 0 && d;
    info.measured.assign(rows, estimate ? 0 : 1);
    double ry = info.headerHeight;
    for (int r = 0; r < rows; ++r) {
      double h =
          estimate ? estimatedRowHeight_ : askedRowHeight(IndexPath{s, r}).value_or(rowHeight_);
      info.rowTops[r] = ry;
      info.rowHeights[r] = h;
      ry += h;
    }
    info.height = ry + info.footerHeight;
    y += info.height;
  }
  double footer = tableFooterView_ ? tableFooterView_->frame().height() : 0;
  setContentSize(Size{bounds().width(), y + footer});
}

std::optional<double> TableView::askedRowHeight(const IndexPath& p) {
  auto d = tableDelegate();
  auto h = d ? d->tableViewHeightForRowAtIndexPath(*this, p) : std::nullopt;
  return h && *h >= 0 ? h : std::nullopt;
}

// Asks the heights of the rows not measured yet; true when one of them changed.
bool TableView::measureRows(const std::vector<IndexPath>& rows) {
  bool changed = false;
  for (auto& p : rows) {
    auto& info = sections_[p.section];
    if (info.measured[p.row])
      continue;
    info.measured[p.row] = 1;
    double h = askedRowHeight(p).value_or(rowHeight_);
    if (h != info.rowHeights[p.row]) {
      info.rowHeights[p.row] = h;
      changed = true;
    }
  }
  return changed;
}

// Tops of rows and sections again from the heights.
void TableView::stackRows() {
  double y = headerViewHeight_;
  for (auto& info : sections_) {
    info.top = y;
    double ry = info.headerHeight;
    for (size_t r = 0; r < info.rowTops.size(); ++r) {
      info.rowTops[r] = ry;
      ry += info.rowHeights[r];
    }
    info.height = ry + info.footerHeight;
    y += info.height;
  }
  double footer = tableFooterView_ ? tableFooterView_->frame().height() : 0;
  setContentSize(Size{bounds().width(), y + footer});
}

// The rows in view, measured; a measured row that differs from its estimate
// moves the rows below, so the rows in view are found again.
std::vector<IndexPath> TableView::rowsToTile(const Rect& visible) {
  if (visible.isEmpty())
    return {};
  auto rows = indexPathsForRowsInRect(visible);
  for (int pass = 0; pass < 4 && measureRows(rows); ++pass) {
    stackRows();
    rows = indexPathsForRowsInRect(visible);
  }
  return rows;
}

int TableView::numberOfSections() {
  ensureModel();
  return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
  ensureModel();
  if (section < 0 || section >= static_cast<int>(sections_.size()))
    return 0;
  return static_cast<int>(sections_[section].rowTops.size());
}

Rect TableView::rectForSection(int section) {
  ensureModel();
  if (section < 0 || section >= static_cast<int>(sections_.size()))
    return Rect();
  const auto& s = sections_[section];
  return Rect(0, s.top, bounds().width(), s.height);
}

Rect TableView::rectForHeaderInSection(int section) {
  ensureModel();
  if (section < 0 || section >= static_cast<int>(sections_.size()))
    return Rect();
  const auto& s = sections_[section];
  return Rect(0, s.top, bounds().width(), s.headerHeight);
}

Rect TableView::rectForFooterInSection(int section) {
  ensureModel();
  if (section < 0 || section >= static_cast<int>(sections_.size()))
    return Rect();
  const auto& s = sections_[section];
  return Rect(0, s.top + s.height - s.footerHeight, bounds().width(), s.footerHeight);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
  ensureModel();
  if (p.section < 0 || p.section >= static_cast<int>(sections_.size()))
    return Rect();
  const auto& s = sections_[p.section];
  if (p.row < 0 || p.row >= static_cast<int>(s.rowTops.size()))
    return Rect();
  return Rect(0, s.top + s.rowTops[p.row], bounds().width(), s.rowHeights[p.row]);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
  auto rows = indexPathsForRowsInRect(Rect(p.x, p.y, 0, 0));
  for (auto& ip : rows)
    if (rectForRowAtIndexPath(ip).contains(p))
      return ip;
  return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
  ensureModel();
  std::vector<IndexPath> out;
  double lo = rect.minY(), hi = rect.maxY();
  if (rect.minX() > bounds().width() || rect.maxX() < 0)
    return out;
  // Sections by their tops, rows by theirs: both sorted.
  auto first = std::upper_bound(sections_.begin(), sections_.end(), lo,
                                [](double y, const SectionInfo& s) { return y < s.top; });
  size_t s = first == sections_.begin() ? 0 : (first - sections_.begin()) - 1;
  for (; s < sections_.size() && sections_[s].top <= hi; ++s) {
    const auto& info = sections_[s];
    double rel = lo - info.top;
    auto it = std::upper_bound(info.rowTops.begin(), info.rowTops.end(), rel);
    size_t r = it == info.rowTops.begin() ? 0 : (it - info.rowTops.begin()) - 1;
    for (; r < info.rowTops.size(); ++r) {
      double top = info.top + info.rowTops[r];
      if (top > hi || (top == hi && rect.height() > 0))
        break;
      if (top + info.rowHeights[r] < lo || (top + info.rowHeights[r] == lo && rect.height() > 0))
        continue;
      out.push_back(IndexPath{static_cast<int>(s), static_cast<int>(r)});
    }
  }
  return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) {
  for (auto& [p, c] : visible_)
    if (c.get() == cell)
      return p;
  return std::nullopt;
}

// --- tiling ---

void TableView::contentOffsetDidChange() {
  setNeedsLayout();
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  tile();
}

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& p) {
  auto ds = dataSource();
  std::shared_ptr<TableViewCell> cell = ds ? ds->tableViewCellForRowAtIndexPath(*this, p) : nullptr;
  if (!cell)
    cell = std::make_shared<TableViewCell>();  // a data source fault shows an empty row
  return cell;
}

std::shared_ptr<View> TableView::makeSupplementary(int section, bool header) {
  auto d = tableDelegate();
  std::shared_ptr<View> view = d ? (header ? d->tableViewViewForHeaderInSection(*this, section)
                                           : d->tableViewViewForFooterInSection(*this, section))
                                 : nullptr;
  if (view)
    return view;
  const auto& title = header ? sections_[section].headerTitle : sections_[section].footerTitle;
  if (!title)
    return nullptr;
  const std::string id = "\x01title";
  auto hf = dequeueReusableHeaderFooterViewWithIdentifier(id);
  if (!hf)
    hf = std::make_shared<TableViewHeaderFooterView>(id);
  hf->textLabel()->setText(style_ == TableViewStyle::Grouped && header
                               ? [&] {
                                   std::string t = *title;
                                   std::transform(t.begin(), t.end(), t.begin(), ::toupper);
                                   return t;
                                 }()
                               : *title);
  if (style_ == TableViewStyle::Plain)
    hf->setBackgroundColor(Color::rgba(0.97, 0.97, 0.97));
  return hf;
}

void TableView::tile() {
  if (tiling_)
    return;
  tiling_ = true;
  ensureModel();
  Rect visible = bounds();
  double width = visible.width();
  if (backgroundView_)
    backgroundView_->setFrame(visible);
  if (tableHeaderView_) {
    Rect f = tableHeaderView_->frame();
    tableHeaderView_->setFrame(Rect(0, 0, width, f.height()));
  }
  if (tableFooterView_) {
    Rect f = tableFooterView_->frame();
    double y =
        sections_.empty() ? headerViewHeight_ : sections_.back().top + sections_.back().height;
    tableFooterView_->setFrame(Rect(0, y, width, f.height()));
  }

  // Rows.
  auto wanted = rowsToTile(visible);
  if (reorder_ && std::find(wanted.begin(), wanted.end(), reorder_->from) == wanted.end())
    wanted.push_back(reorder_->from);  // the dragged row stays under the finger
  std::map<IndexPath, std::shared_ptr<TableViewCell>> next;
  for (auto& p : wanted) {
    auto it = visible_.find(p);
    if (it != visible_.end()) {
      next[p] = std::move(it->second);
      visible_.erase(it);
    }
  }
  for (auto& [p, cell] : visible_)
    enqueue(cell, p);
  visible_ = std::move(next);
  for (auto& p : wanted) {
    Rect r = rectForRowAtIndexPath(p);
    auto it = visible_.find(p);
    if (it != visible_.end()) {
      if (!reorder_ || p != reorder_->from)
        it->second->setFrame(r);
      continue;
    }
    auto cell = makeCell(p);
    View::performWithoutAnimation([&] {
      cell->setFrame(r);
      applySeparator(*cell);
      configureEditing(*cell, p);
      cell->setEditing(editing_, false);
      cell->setSelected(std::find(selected_.begin(), selected_.end(), p) != selected_.end(), false);
    });
    visible_[p] = cell;
    if (auto d = tableDelegate())
      d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, p);
    if (cell->superview() != this)
      insertSubviewAtIndex(cell, backgroundView_ ? 1 : 0);
    cell->layoutIfNeeded();
  }

  // Section headers and footers; plain headers stay at the top while their
  // section passes under it.
  double topEdge = visible.minY() + contentInset().top;
  for (int pass = 0; pass < 2; ++pass) {
    bool header = pass == 0;
    auto& shown = header ? visibleHeaders_ : visibleFooters_;
    std::map<int, Supplementary> keep;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
      const auto& info = sections_[s];
      double h = header ? info.headerHeight : info.footerHeight;
      if (h <= 0)
        continue;
      double y = header ? info.top : info.top + info.height - h;
      if (header && style_ == TableViewStyle::Plain)
        y = std::clamp(topEdge, info.top, std::max(info.top, info.top + info.height - h));
      Rect r(0, y, width, h);
      if (!r.intersects(visible))
        continue;
      auto it = shown.find(s);
      if (it != shown.end()) {
        keep[s] = it->second;
        shown.erase(it);
      } else {
        auto view = makeSupplementary(s, header);
        if (!view)
          continue;
        keep[s] = Supplementary{view, header};
        addSubview(view);
      }
      View::performWithoutAnimation([&] { keep[s].view->setFrame(r); });
      bringSubviewToFront(keep[s].view.get());
    }
    for (auto& [s, sup] : shown)
      enqueueSupplementary(sup.view);
    shown = std::move(keep);
  }
  tiling_ = false;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& p) {
  if (needsLayout() || !modelValid_)
    layoutIfNeeded();
  auto it = visible_.find(p);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  if (needsLayout() || !modelValid_)
    layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (auto& [p, c] : visible_)
    out.push_back(c);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  if (needsLayout() || !modelValid_)
    layoutIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [p, c] : visible_)
    out.push_back(p);
  return out;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
  if (needsLayout())
    layoutIfNeeded();
  auto it = visibleHeaders_.find(section);
  return it == visibleHeaders_.end() ? nullptr : it->second.view;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) {
  if (needsLayout())
    layoutIfNeeded();
  auto it = visibleFooters_.find(section);
  return it == visibleFooters_.end() ? nullptr : it->second.view;
}

// --- reloads and batch updates ---

void TableView::reloadData() {
  dropAllVisible();
  deleteConfirmation_.reset();
  selected_.clear();
  modelValid_ = false;
  pending_.clear();
  rowAnimations_ = RowAnimations{};
  reorder_.reset();
  setNeedsLayout();
}

Status TableView::single(const std::function<void(BatchUpdates&)>& add, TableViewRowAnimation a) {
  add(pending_);
  if (a != TableViewRowAnimation::None)
    pendingAnimated_ = true;
  if (updateDepth_ > 0)
    return Status::success();
  auto updates = std::move(pending_);
  pending_.clear();
  bool animated = pendingAnimated_;
  pendingAnimated_ = false;
  return applyUpdates(std::move(updates), animated);
}

Status TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         TableViewRowAnimation a) {
  return single(
      [&](BatchUpdates& u) {
        u.reloadedItems.insert(u.reloadedItems.end(), paths.begin(), paths.end());
      },
      a);
}

Status TableView::reloadSections(const IndexSet& sections, TableViewRowAnimation a) {
  return single(
      [&](BatchUpdates& u) {
        u.reloadedSections.insert(u.reloadedSections.end(), sections.begin(), sections.end());
      },
      a);
}

Status TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         TableViewRowAnimation a) {
  for (auto& p : paths)
    rowAnimations_.inserted[p] = a;
  return single(
      [&](BatchUpdates& u) {
        u.insertedItems.insert(u.insertedItems.end(), paths.begin(), paths.end());
      },
      a);
}

Status TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                         TableViewRowAnimation a) {
  for (auto& p : paths)
    rowAnimations_.deleted[p] = a;
  return single(
      [&](BatchUpdates& u) {
        u.deletedItems.insert(u.deletedItems.end(), paths.begin(), paths.end());
      },
      a);
}

Status TableView::moveRowAtIndexPath(const IndexPath& from, const IndexPath& to) {
  return single([&](BatchUpdates& u) { u.movedItems.emplace_back(from, to); },
                TableViewRowAnimation::Automatic);
}

Status TableView::insertSections(const IndexSet& sections, TableViewRowAnimation a) {
  for (int s : sections)
    rowAnimations_.insertedSections[s] = a;
  return single(
      [&](BatchUpdates& u) {
        u.insertedSections.insert(u.insertedSections.end(), sections.begin(), sections.end());
      },
      a);
}

Status TableView::deleteSections(const IndexSet& sections, TableViewRowAnimation a) {
  for (int s : sections)
    rowAnimations_.deletedSections[s] = a;
  return single(
      [&](BatchUpdates& u) {
        u.deletedSections.insert(u.deletedSections.end(), sections.begin(), sections.end());
      },
      a);
}

Status TableView::moveSection(int from, int to) {
  return single([&](BatchUpdates& u) { u.movedSections.emplace_back(from, to); },
                TableViewRowAnimation::Automatic);
}

void TableView::beginUpdates() {
  ++updateDepth_;
}

Status TableView::endUpdates() {
  if (updateDepth_ == 0)
    return Status::success();
  if (--updateDepth_ > 0)
    return Status::success();
  auto updates = std::move(pending_);
  pending_.clear();
  bool animated = pendingAnimated_;
  pendingAnimated_ = false;
  return applyUpdates(std::move(updates), animated);
}

Status TableView::applyUpdates(BatchUpdates updates, bool animated) {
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
  std::vector<IndexPath> selected;
  for (auto& p : selected_) {
    IndexPath np = mapping->newIndexPath(p);
    if (np.section >= 0)
      selected.push_back(np);
  }
  selected_ = std::move(selected);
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
  for (auto& [p, cell] : visible_) {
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
    auto [cell, p] = cells[i];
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

// --- scrolling to rows ---

void TableView::scrollToRowAtIndexPath(const IndexPath& p,
                                       TableViewScrollPosition position,
                                       bool animated) {
  Rect r = rectForRowAtIndexPath(p);
  if (r.isNull() || r == Rect())
    return;
  Size s = bounds().size;
  EdgeInsets in = contentInset();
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
      if (r.minY() < y + in.top)
        y = r.minY() - in.top;
      else if (r.maxY() > y + in.top + visibleHeight)
        y = r.maxY() - in.top - visibleHeight;
      break;
  }
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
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
  if (!allowsMultipleSelection_ || !p) {
    for (auto& old : selected_)
      if (auto it = visible_.find(old); it != visible_.end())
        it->second->setSelected(false, animated);
    selected_.clear();
  }
  if (!p || rectForRowAtIndexPath(*p) == Rect())
    return;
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
  auto self = sharedView();
  auto d = tableDelegate();
  std::optional<IndexPath> target = d ? d->tableViewWillSelectRowAtIndexPath(*this, p) : p;
  if (!target)
    return;
  if (!allowsMultipleSelection_) {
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
    bool onButton = r.contains(contentPoint) && contentPoint.x >= r.maxX() - kDeleteButtonWidth;
    deleteConfirmation_.reset();
    if (cell)
      cell->setShowingDeleteConfirmation(false);
    if (onButton) {
      if (auto ds = dataSource())
        ds->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete,
                                                         p);
    }
    if (auto d = tableDelegate())
      d->tableViewDidEndEditingRowAtIndexPath(*this, p);
    return;
  }
  auto p = indexPathForRowAtPoint(contentPoint);
  if (editing_ && p && contentPoint.x < kTableViewCellEditingControlWidth) {
    auto cell = cellForRowAtIndexPath(*p);
    if (cell && cell->editingControl()) {
      if (cell->editingStyle() == TableViewCellEditingStyle::Delete) {
        deleteConfirmation_ = p;
        cell->setShowingDeleteConfirmation(true);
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
  bool isSelected = std::find(selected_.begin(), selected_.end(), *p) != selected_.end();
  if (isSelected && allowsMultipleSelection_)
    deselectWithDelegate(*p);
  else
    selectWithDelegate(*p);
}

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
  return it != visible_.end() && it->second->reorderControl() &&
         contentPoint.x >= rectForRowAtIndexPath(*p).maxX() - kTableViewCellEditingControlWidth;
}

bool TableView::beginReorderAt(Point contentPoint) {
  if (reorder_ || !onReorderControl(contentPoint))
    return false;
  IndexPath p = *indexPathForRowAtPoint(contentPoint);
  auto cell = visible_[p];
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
  reorder_.reset();
  if (r.target != r.from) {
    if (auto ds = dataSource())
      ds->tableViewMoveRowAtIndexPathToIndexPath(*this, r.from, r.target);
    BatchUpdates move;
    move.movedItems.emplace_back(r.from, r.target);
    applyUpdates(std::move(move), true);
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
