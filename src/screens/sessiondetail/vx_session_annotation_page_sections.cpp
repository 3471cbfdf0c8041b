/*
 * Answers the collection view's questions about cells, headers and sizes. Each item is resolved to
 * a section identifier and a row, and what both kinds of page share is handled first; the rest
 * goes to configureOwnCell and ownItemSize, which a page supplies itself. The note's size depends
 * on its cell, so it may take a second layout pass to settle.
 */
#include "src/screens/sessiondetail/vx_session_annotation_page.h"

// The pages' lists: their sections and sizes; the cells come from VXAnnotationPageCells.

#include "platform/foundation/run_loop.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::Value;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;

namespace {

constexpr double kPickerHeight = 162;

}  // namespace

std::int32_t VXSessionAnnotationPage::currentNoteCellIndex() const {
  // -1 stands for a note that is not in its section, for instance when it has given way to a
  // widened chooser.
  return rows_.positionOf(sections_.note, rows_.note).value_or(-1);
}

void VXSessionAnnotationPage::reloadItem(std::int64_t identifier, std::int32_t index) {
  if (!collectionView_ || !dataSource_)
    return;
  // Looked up at each call, because a section's index can change when the picker's section comes
  // or goes. An identifier with no section at present has nothing to reload.
  auto section = dataSource_->indexPathSectionForIdentifer(identifier);
  if (!section)
    return;
  (void)collectionView_->reloadItemsAtIndexPaths(
      {IndexPath::forItem(index, static_cast<int>(*section))});
}

// Cells ------------------------------------------------------------------------------------

std::shared_ptr<platform::ui::CollectionViewCell>
VXSessionAnnotationPage::collectionViewConfigureCellWithCellInfo(CollectionView& view,
                                                                 const Value& cellInfo,
                                                                 std::int64_t identifier,
                                                                 const IndexPath& path) {
  auto row = annotationRowOf(cellInfo);
  // The shared cells have first say; the page's own method is asked only for what they do not
  // cover.
  if (auto cell = cells_.cellFor(view, row, identifier, path))
    return *cell;
  return configureOwnCell(view, row, identifier, path);
}

std::shared_ptr<platform::ui::CollectionReusableView>
VXSessionAnnotationPage::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    CollectionView& view,
    const std::string& kind,
    const IndexPath& path) {
  return VXAnnotationPageCells::header(view, kind, path);
}

std::optional<Size> VXSessionAnnotationPage::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  const double width = view.bounds().width();
  auto identifier = dataSource_->identifierForIndexPathSection(path.section);
  if (!identifier)
    return Size{0, 0};
  auto row = rows_.rowAt(*identifier, path.item());
  // The picker is recognised by its section, so its size does not depend on finding a row.
  if (*identifier == sections_.picker)
    return Size{width, kPickerHeight};
  if (row && row == rows_.note) {
    // Before the note's cell exists its text cannot be measured, so this pass uses the size at
    // hand. The delay of 0 puts the invalidation after the current layout, when the cell may
    // exist, and the next pass then takes the other branch. If there is still no cell, nothing is
    // invalidated, so this cannot loop by itself.
    if (!noteKeyboard_.hasNoteCell()) {
      std::weak_ptr<VXSessionAnnotationPage> weak = sharedAs<VXSessionAnnotationPage>();
      platform::RunLoop::main().performAfterDelay(this, "noteLayout", 0, [weak] {
        auto page = weak.lock();
        if (page && page->collectionView_ && page->noteKeyboard_.hasNoteCell())
          page->collectionView_->collectionViewLayout()->invalidateLayout();
      });
    } else {
      noteKeyboard_.updateNoteSize(annotationScreenWidth());
    }
    return noteKeyboard_.noteSize();
  }
  // Option images mark a row as a chooser; a widened one takes the full width, while other rows in
  // the section keep their own size.
  if (*identifier == sections_.choosers && choosers_.isWidened() && row &&
      !row->optionImageNames.empty())
    return Size{width, chooserHeight()};
  return ownItemSize(*identifier, path.item(), width);
}

std::optional<Size> VXSessionAnnotationPage::collectionViewLayoutReferenceSizeForHeaderInSection(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    int section) {
  if (section != 0)
    return Size{0, 0};
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(0);
  // Room for the strip plus half the padding: a padding of 10 gives 185, and a style sheet without
  // one gives 180.
  return Size{view.bounds().width(), kAnnotationStripHeight + padding / 2};
}
