#pragma once

#include <memory>
#include <vector>

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class CollectionView;
class CollectionViewCell;
struct IndexPath;
}  // namespace platform::ui
class VXAdditionalInfoNoteCell;
class VXAnnotationEditor;
class VXDatabaseSession;
class VXExpandCollectionViewCell;
class VXExpandCollectionViewCellDelegate;
class VXSessionDetailData;

// The cells of the annotation rows both pages share: weather, temperature, wind and humidity,
// the weather and temperature picker, the feeling and surface choosers, and the note.
class VXAnnotationCellFactory {
 public:
  enum class WeatherKind { weather, temperature, wind, humidity };
  enum class ChooserKind { feeling, surface, other };

  std::shared_ptr<platform::ui::CollectionViewCell> weatherCell(platform::ui::CollectionView& view,
                                                                const platform::ui::IndexPath& path,
                                                                const VXSessionDetailData& row,
                                                                WeatherKind kind) const;
  // The picker shows the session's weather and temperature; the editor takes what it chooses.
  std::shared_ptr<platform::ui::CollectionViewCell> pickerCell(platform::ui::CollectionView& view,
                                                               const platform::ui::IndexPath& path,
                                                               VXDatabaseSession* session,
                                                               VXAnnotationEditor& editor) const;
  // `widened`: a chooser is open, so none draws the list's top separator.
  std::shared_ptr<VXExpandCollectionViewCell> chooserCell(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path,
      const VXSessionDetailData& row,
      ChooserKind kind,
      bool widened,
      const std::shared_ptr<VXExpandCollectionViewCellDelegate>& delegate) const;
  std::shared_ptr<VXAdditionalInfoNoteCell> noteCell(platform::ui::CollectionView& view,
                                                     const platform::ui::IndexPath& path) const;
};
