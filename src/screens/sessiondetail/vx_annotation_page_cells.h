#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "src/screens/sessiondetail/vx_annotation_cell_factory.h"

namespace platform::ui {
class CollectionReusableView;
}
class VXAnnotationChoosers;
class VXAnnotationNoteKeyboard;
class VXAnnotationRows;

// The annotation pages' cell set-up: registers every cell kind their lists use and makes the
// cell of each shared row kind (weather tiles, picker, choosers, note). A note's cell is tied
// to the editor and its keyboard, a chooser's cell to its row.
class VXAnnotationPageCells {
 public:
  VXAnnotationPageCells(const VXAnnotationRows& rows,
                        std::int64_t pickerSection,
                        VXAnnotationChoosers& choosers,
                        VXAnnotationNoteKeyboard& noteKeyboard,
                        std::shared_ptr<VXAnnotationEditor> editor);

  // The picker shows this session's weather and temperature.
  std::shared_ptr<VXDatabaseSession> session;
  // Told when an option of a chooser is picked.
  std::weak_ptr<VXExpandCollectionViewCellDelegate> chooserDelegate;

  static void registerCells(platform::ui::CollectionView& view);
  // The cell of a shared row; nothing for a row of the page's own.
  std::optional<std::shared_ptr<platform::ui::CollectionViewCell>> cellFor(
      platform::ui::CollectionView& view,
      const std::shared_ptr<VXSessionDetailData>& row,
      std::int64_t identifier,
      const platform::ui::IndexPath& path) const;
  // The strip's room above the first section.
  static std::shared_ptr<platform::ui::CollectionReusableView> header(
      platform::ui::CollectionView& view,
      const std::string& kind,
      const platform::ui::IndexPath& path);

 private:
  const VXAnnotationRows& rows_;
  std::int64_t pickerSection_;
  VXAnnotationChoosers& choosers_;
  VXAnnotationNoteKeyboard& noteKeyboard_;
  std::shared_ptr<VXAnnotationEditor> editor_;
  VXAnnotationCellFactory factory_;
};
