/*
 * Registers the cells of an annotation page and builds the one each index path asks for. A request
 * is matched first by the picker's section, then by which row object it carries, and the cell
 * factory makes the cell. The note's cell is also tied to the editor and the keyboard helper, and
 * a chooser's cell to its row, so later typing and taps find their way back. registerCells has to
 * run on a collection view before cells or headers are dequeued from it.
 */
#include "src/screens/sessiondetail/vx_annotation_page_cells.h"

#include "platform/ui/lists/collection_view.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_annotation_choosers.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_annotation_note_keyboard.h"
#include "src/screens/sessiondetail/vx_annotation_rows.h"
#include "src/screens/sessiondetail/vx_detail_cells.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/uikit/views/vx_expand_collection_view_cell.h"

using platform::ui::CollectionView;
using platform::ui::IndexPath;

VXAnnotationPageCells::VXAnnotationPageCells(const VXAnnotationRows& rows,
                                             std::int64_t pickerSection,
                                             VXAnnotationChoosers& choosers,
                                             VXAnnotationNoteKeyboard& noteKeyboard,
                                             std::shared_ptr<VXAnnotationEditor> editor)
    : rows_(rows),
      pickerSection_(pickerSection),
      choosers_(choosers),
      noteKeyboard_(noteKeyboard),
      editor_(std::move(editor)) {}

void VXAnnotationPageCells::registerCells(CollectionView& view) {
  VXRegisterSessionDetailNibs();
  VXRegisterAfterSessionCellNibs();
  VXRegisterDetailCellNibs();
  // Each nib's name doubles as its reuse identifier.
  for (const char* nib :
       {VXSessionDetailWeatherSectionCell::kNibName, VXSessionDetailCheersSectionCell::kNibName,
        VXAdditionalInfoNoteCell::kNibName, VXSmallDataCollectionViewCell::kNibName,
        VXDataRowCollectionViewCell::kNibName})
    view.registerNibForCellWithReuseIdentifier(nib, nib);
  view.registerClassForCellWithReuseIdentifier<VXExpandCollectionViewCell>(
      "VXExpandCollectionViewCell");
  view.registerClassForCellWithReuseIdentifier<VXPickerCollectionViewCell>(
      VXPickerCollectionViewCell::cellIdentifier());
  view.registerClassForSupplementaryViewOfKind<VXParallaxCollectionViewHeader>(
      platform::ui::kCollectionElementKindSectionHeader, "VXParallaxCollectionViewHeader");
}

// Returns nullopt when the row is none of those handled here, which leaves the cell to the caller.
// Rows are compared by identity, not by content, so the caller has to pass the same objects that
// rows_ holds.
std::optional<std::shared_ptr<platform::ui::CollectionViewCell>> VXAnnotationPageCells::cellFor(
    CollectionView& view,
    const std::shared_ptr<VXSessionDetailData>& row,
    std::int64_t identifier,
    const IndexPath& path) const {
  using Weather = VXAnnotationCellFactory::WeatherKind;
  using Chooser = VXAnnotationCellFactory::ChooserKind;
  // Decided by section alone, before the row is looked at, so the picker gets its cell even with a
  // null row.
  if (identifier == pickerSection_)
    return factory_.pickerCell(view, path, session.get(), *editor_);
  // Past this point a row is never null, so it cannot match an entry of rows_ that is unset.
  if (!row)
    return std::nullopt;
  if (row == rows_.note) {
    auto cell = factory_.noteCell(view, path);
    if (cell) {
      // The order matters: the editor is attached to the text view before it is measured, and
      // updateNoteSize measures the cell that setNoteCell has just stored. A fresh cell is thus
      // fitted to the current note at once.
      editor_->attachNoteTextView(cell->textView.lock());
      noteKeyboard_.setNoteCell(cell);
      noteKeyboard_.updateNoteSize(annotationScreenWidth());
    }
    return cell;
  }
  // Having option images is what makes a row a chooser; one that is neither the feeling nor the
  // surface still gets a cell, as the kind "other".
  if (!row->optionImageNames.empty()) {
    auto kind = row == rows_.feeling   ? Chooser::feeling
                : row == rows_.surface ? Chooser::surface
                                       : Chooser::other;
    auto cell =
        factory_.chooserCell(view, path, *row, kind, choosers_.isWidened(), chooserDelegate.lock());
    // Records which row this cell shows now, under the cell's address, so the choosers can get
    // from a cell to its row.
    if (cell)
      choosers_.setRowOfCell(cell.get(), row);
    return cell;
  }
  // Only rows without option images get here; each of the four tiles is paired with the kind its
  // cell is built for.
  for (const auto& [tile, kind] :
       {std::pair{rows_.weather, Weather::weather},
        std::pair{rows_.temperature, Weather::temperature}, std::pair{rows_.wind, Weather::wind},
        std::pair{rows_.humidity, Weather::humidity}})
    if (row == tile)
      return factory_.weatherCell(view, path, *row, kind);
  return std::nullopt;
}

std::shared_ptr<platform::ui::CollectionReusableView> VXAnnotationPageCells::header(
    CollectionView& view,
    const std::string& kind,
    const IndexPath& path) {
  // Only section 0 has a header; other sections and other kinds of supplementary view get nullptr.
  if (kind != platform::ui::kCollectionElementKindSectionHeader || path.section != 0)
    return nullptr;
  return view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
      kind, "VXParallaxCollectionViewHeader", path);
}
