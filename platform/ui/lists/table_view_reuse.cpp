#include "platform/ui/lists/table_view.h"

namespace platform::ui {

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

}  // namespace platform::ui
