#include "src/screens/sessiondetail/vx_session_annotation_page.h"

// The pages' lists: their sections, cells and sizes.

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
using Page = VXSessionAnnotationPage;

namespace {

constexpr double kPickerHeight = 162;

}  // namespace

std::int32_t Page::currentNoteCellIndex() const {
  return rows_.positionOf(sections_.note, rows_.note).value_or(-1);
}

std::shared_ptr<VXSessionDetailData> Page::getExpandableItemAtIndex(std::int32_t index) const {
  return rows_.rowAt(sections_.choosers, index);
}

void Page::reloadItem(std::int64_t identifier, std::int32_t index) {
  if (!collectionView_ || !dataSource_)
    return;
  auto section = dataSource_->indexPathSectionForIdentifer(identifier);
  if (!section)
    return;
  (void)collectionView_->reloadItemsAtIndexPaths(
      {IndexPath::forItem(index, static_cast<int>(*section))});
}

// Cells ------------------------------------------------------------------------------------

std::shared_ptr<platform::ui::CollectionViewCell> Page::collectionViewConfigureCellWithCellInfo(
    CollectionView& view,
    const Value& cellInfo,
    std::int64_t identifier,
    const IndexPath& path) {
  using Weather = VXAnnotationCellFactory::WeatherKind;
  using Chooser = VXAnnotationCellFactory::ChooserKind;
  auto row = annotationRowOf(cellInfo);
  if (identifier == sections_.picker)
    return cells_.pickerCell(view, path, session_.get(), *editor_);
  if (row && row == rows_.note) {
    auto cell = cells_.noteCell(view, path);
    if (cell) {
      editor_->attachNoteTextView(cell->textView.lock());
      noteKeyboard_.setNoteCell(cell);
      noteKeyboard_.updateNoteSize(annotationScreenWidth());
    }
    return cell;
  }
  if (row && !row->optionImageNames.empty()) {
    auto cell = cells_.chooserCell(
        view, path, *row,
        row == rows_.feeling   ? Chooser::feeling
        : row == rows_.surface ? Chooser::surface
                               : Chooser::other,
        choosers_.isWidened(),
        std::static_pointer_cast<VXExpandCollectionViewCellDelegate>(sharedAs<Page>()));
    if (cell)
      choosers_.setRowOfCell(cell.get(), row);
    return cell;
  }
  if (row && row == rows_.weather)
    return cells_.weatherCell(view, path, *row, Weather::weather);
  if (row && row == rows_.temperature)
    return cells_.weatherCell(view, path, *row, Weather::temperature);
  if (row && row == rows_.wind)
    return cells_.weatherCell(view, path, *row, Weather::wind);
  if (row && row == rows_.humidity)
    return cells_.weatherCell(view, path, *row, Weather::humidity);
  return configureOwnCell(view, row, identifier, path);
}

std::shared_ptr<platform::ui::CollectionReusableView>
Page::collectionViewViewForSupplementaryElementOfKindAtIndexPath(CollectionView& view,
                                                                 const std::string& kind,
                                                                 const IndexPath& path) {
  if (kind != platform::ui::kCollectionElementKindSectionHeader || path.section != 0)
    return nullptr;
  return view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
      kind, "VXParallaxCollectionViewHeader", path);
}

std::optional<Size> Page::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  const double width = view.bounds().width();
  auto identifier = dataSource_->identifierForIndexPathSection(path.section);
  if (!identifier)
    return Size{0, 0};
  auto row = rows_.rowAt(*identifier, path.item());
  if (*identifier == sections_.picker)
    return Size{width, kPickerHeight};
  if (row && row == rows_.note) {
    if (!noteKeyboard_.hasNoteCell()) {
      std::weak_ptr<Page> weak = sharedAs<Page>();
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
  if (*identifier == sections_.choosers && choosers_.isWidened() && row &&
      !row->optionImageNames.empty())
    return Size{width, chooserHeight()};
  return ownItemSize(*identifier, path.item(), width);
}

std::optional<Size> Page::collectionViewLayoutReferenceSizeForHeaderInSection(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    int section) {
  if (section != 0)
    return Size{0, 0};
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(0);
  return Size{view.bounds().width(), kAnnotationStripHeight + padding / 2};
}
