/*
 * Opens a chooser by taking rows out of the list and closes it by putting them back. widen moves
 * the rows from the data source into hidden_ and remembers where the first one stood; fold inserts
 * them there again, so it needs the same section. Touches and animations are off from the start of
 * either change until its completion.
 */
#include "src/screens/sessiondetail/vx_annotation_choosers.h"

#include "platform/foundation/value.h"
#include "platform/ui/lists/collection_view.h"
#include "src/screens/sessiondetail/vx_reuseable_collection_view_data_source.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::ui::CollectionView;
using platform::ui::IndexPath;

namespace {

// Animations and touches are off while rows come and go, so a second tap cannot land on a
// row in flight.
void holdList(CollectionView& view, bool hold) {
  platform::ui::View::setAnimationsEnabled(!hold);
  view.setUserInteractionEnabled(!hold);
}

}  // namespace

// Cells are reused, so a later call for the same cell replaces its row. The row is held weakly:
// rowOfCell gives null once it is gone, as it does for an unknown cell.
void VXAnnotationChoosers::setRowOfCell(const VXExpandCollectionViewCell* cell, const Row& row) {
  cellRows_[cell] = row;
}

VXAnnotationChoosers::Row VXAnnotationChoosers::rowOfCell(
    const VXExpandCollectionViewCell* cell) const {
  auto it = cellRows_.find(cell);
  return it == cellRows_.end() ? nullptr : it->second.lock();
}

bool VXAnnotationChoosers::widen(std::vector<Row> rows,
                                 std::int32_t first,
                                 VXReuseableCollectionViewDataSource& dataSource,
                                 std::int64_t section,
                                 const std::shared_ptr<CollectionView>& view) {
  auto items = dataSource.sectionForIdentifier(section);
  // The whole run has to fit: two rows from index 3 need at least five items in the section.
  if (widened_ || rows.empty() || !items || !view || first < 0 ||
      static_cast<std::size_t>(first) + rows.size() > items->size())
    return false;
  widened_ = true;
  hiddenFirst_ = first;
  const int position =
      static_cast<int>(dataSource.indexPathSectionForIdentifer(section).value_or(0));
  std::vector<IndexPath> paths;
  for (std::size_t i = 0; i < rows.size(); ++i)
    paths.push_back(IndexPath::forItem(first + static_cast<int>(i), position));
  const auto count = static_cast<std::ptrdiff_t>(rows.size());
  hidden_ = std::move(rows);
  holdList(*view, true);
  std::weak_ptr<CollectionView> weak = view;
  // The model changes inside the batch together with the view, since the list compares its item
  // count before and after with the deletions it was given.
  const auto status = view->performBatchUpdates(
      [&] {
        items->erase(items->begin() + first, items->begin() + first + count);
        (void)view->deleteItemsAtIndexPaths(paths);
      },
      [weak](bool) {
        // The animation switch is shared by all views, so it must go on again even if the list has
        // gone.
        if (auto list = weak.lock())
          holdList(*list, false);
        else
          platform::ui::View::setAnimationsEnabled(true);
      });
  if (!status)
    holdList(*view, false);
  return true;
}

void VXAnnotationChoosers::fold(VXReuseableCollectionViewDataSource& dataSource,
                                std::int64_t section,
                                const std::shared_ptr<CollectionView>& view) {
  widened_ = false;
  if (hidden_.empty() || !view)
    return;
  auto rows = std::move(hidden_);
  hidden_.clear();
  holdList(*view, true);
  std::weak_ptr<CollectionView> weak = view;
  // Each row is inserted on its own, and only the last one to finish releases the list. With two
  // rows the count goes from 2 to 1 and then 0; a refused insert is counted too.
  auto remaining = std::make_shared<std::size_t>(rows.size());
  auto restore = [weak, remaining](bool) {
    if (*remaining == 0 || --*remaining > 0)
      return;
    if (auto list = weak.lock())
      holdList(*list, false);
    else
      platform::ui::View::setAnimationsEnabled(true);
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!dataSource.insertItem(platform::Value(rows[i]), section,
                               hiddenFirst_ + static_cast<std::int32_t>(i), true, restore))
      restore(false);
}
