/*
 * Works out where sections and rows lie and keeps views for the part on screen. rebuildModel asks
 * the data source and delegate for counts, titles and heights and stores them in sections_, with
 * row tops counted from the top of their section. The geometry queries read that model, building
 * it first if it is not valid. tile finds the rows in view, hands views that left to the reuse
 * queues, and makes or moves the rest. Rows with an estimated height are measured when tile first
 * reaches them, which can shift what lies below.
 */
#include "platform/ui/lists/table_view.h"

#include <algorithm>

#include "platform/foundation/text.h"

namespace platform::ui {

// --- the model of sections and rows ---

double TableView::defaultHeaderHeight(const SectionInfo& s, bool header) const {
  const auto& title = header ? s.headerTitle : s.footerTitle;
  double h = header ? sectionHeaderHeight_ : sectionFooterHeight_;
  // A grouped section keeps the space even without a title; a plain one then has none.
  if (style_ == TableViewStyle::Plain)
    return title ? h : 0;
  return h;
}

void TableView::ensureModel() {
  if (!modelValid_)
    rebuildModel();
}

void TableView::rebuildModel() {
  // Set before the callbacks, so a data source that asks the table for counts meanwhile does not
  // start a second rebuild.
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
      // A missing or negative height means the fallback; 0 is kept and hides the header or footer,
      // since tile skips heights of 0.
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
      // Tops are relative to the section: a header of 28 and two rows of 44 give 28 and 72, and
      // with no footer a section height of 116.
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
  // Rows estimated at 44 that turn out to be 22 bring twice as many into view, and the new ones
  // need measuring too. Four passes bound the work; after that, rows not reached keep their
  // estimate for this layout.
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

const TableView::SectionInfo* TableView::sectionInfo(int section) {
  ensureModel();
  if (section < 0 || section >= static_cast<int>(sections_.size()))
    return nullptr;
  return &sections_[section];
}

int TableView::numberOfRowsInSection(int section) {
  auto* s = sectionInfo(section);
  return s ? static_cast<int>(s->rowTops.size()) : 0;
}

Rect TableView::rectForSection(int section) {
  auto* s = sectionInfo(section);
  return s ? Rect(0, s->top, bounds().width(), s->height) : Rect();
}

Rect TableView::rectForHeaderInSection(int section) {
  auto* s = sectionInfo(section);
  return s ? Rect(0, s->top, bounds().width(), s->headerHeight) : Rect();
}

Rect TableView::rectForFooterInSection(int section) {
  auto* s = sectionInfo(section);
  return s ? Rect(0, s->top + s->height - s->footerHeight, bounds().width(), s->footerHeight)
           : Rect();
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
  auto* s = sectionInfo(p.section);
  if (!s || p.row < 0 || p.row >= static_cast<int>(s->rowTops.size()))
    return Rect();
  return Rect(0, s->top + s->rowTops[p.row], bounds().width(), s->rowHeights[p.row]);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
  // A rect of no height also returns rows that merely touch the point, so contains makes the final
  // choice.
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
  // upper_bound finds the first section that starts below lo, so the one before it holds lo: with
  // tops 0, 116 and 232, a lo of 150 gives section 1.
  size_t s = first == sections_.begin() ? 0 : (first - sections_.begin()) - 1;
  for (; s < sections_.size() && sections_[s].top <= hi; ++s) {
    const auto& info = sections_[s];
    // Negative for sections that start below lo, which begins them at row 0. For lo 150 and a
    // section at 116 it is 34, and row tops of 28 and 72 then give row 0.
    double rel = lo - info.top;
    auto it = std::upper_bound(info.rowTops.begin(), info.rowTops.end(), rel);
    size_t r = it == info.rowTops.begin() ? 0 : (it - info.rowTops.begin()) - 1;
    for (; r < info.rowTops.size(); ++r) {
      double top = info.top + info.rowTops[r];
      // A row that merely touches the edge is left out of a rect with height but kept for a point
      // query, where lo equals hi.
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

// The delegate's view wins over the title; with neither, nullptr leaves the space empty.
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
  // Headers and footers made from titles share one identifier, so the text is set again on a view
  // taken from the queue.
  auto hf = dequeueReusableHeaderFooterViewWithIdentifier(id);
  if (!hf)
    hf = std::make_shared<TableViewHeaderFooterView>(id);
  // Grouped headers are capitals; case mapping by code point, so "ä" becomes "Ä".
  hf->textLabel()->setText(style_ == TableViewStyle::Grouped && header ? text::uppercased(*title)
                                                                       : *title);
  if (style_ == TableViewStyle::Plain)
    hf->setBackgroundColor(Color::rgba(0.97, 0.97, 0.97));
  return hf;
}

void TableView::tile() {
  // Setting frames and calling the delegate can lead back into layout; the flag makes such a
  // nested call do nothing.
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
  // Done before new cells are made, so the cells that left the view are in the queue when the data
  // source asks for one.
  keepWanted(visible_, wanted, [this](const IndexPath& p, const auto& cell) { enqueue(cell, p); });
  for (auto& p : wanted) {
    Rect r = rectForRowAtIndexPath(p);
    auto it = visible_.find(p);
    if (it != visible_.end()) {
      // The dragged cell follows the finger in reorderDragTo; a frame set here would pull it back
      // to its slot.
      if (!reorder_ || p != reorder_->from)
        it->second->setFrame(r);
      continue;
    }
    auto cell = makeCell(p);
    // A new cell takes its place at once even when tile runs inside an animation, as at the end of
    // a drag.
    View::performWithoutAnimation([&] {
      cell->setFrame(r);
      applySeparator(*cell);
      configureEditing(*cell, p);
      cell->setEditing(editing_, false);
      // Selection is kept by index path in the table, so a reused cell gets the state of its new
      // row.
      cell->setSelected(std::find(selected_.begin(), selected_.end(), p) != selected_.end(), false);
    });
    // Stored before the delegate is told, so cellForRowAtIndexPath already finds the cell during
    // that call.
    visible_[p] = cell;
    if (auto d = tableDelegate())
      d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, p);
    // Goes in at the bottom, just above the background view if there is one, so headers and a
    // dragged row stay on top.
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
      // For a section at 100 with height 300 and a header of 28, a top edge of 250 puts the header
      // at 250, and one of 390 holds it at 372, so it leaves with its section. The max keeps the
      // bounds of clamp in order.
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

// Lays out first so that the answer fits the current model and offset; a row without a cell on
// screen gives nullptr.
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

// Finds just the headers tile has put up; it does not make one for a section out of view.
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

}  // namespace platform::ui
