#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/lists/collection_view.h"
#include "src/screens/sessiondetail/vx_after_session_annotation.h"

class VisualOptionViewDelegate;
class VXAnnotationEditor;
class VXBasePickerViewDelegate;
class VXTemperatureFormatter;

// Fills the after-session screen's choice and value cells from the annotation being edited: the
// feeling and surface options, the heart-rate and weather tiles, and the picker open under them.
class VXAfterSessionCellBuilder {
 public:
  static constexpr std::uint64_t kHeartRatePicker = 1;
  static constexpr std::uint64_t kWeatherPicker = 2;

  // Temperatures in the unit set now.
  VXAfterSessionCellBuilder();

  std::shared_ptr<platform::ui::CollectionViewCell> optionsCell(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path,
      const VXAfterSessionAnnotation& annotation,
      const std::weak_ptr<VisualOptionViewDelegate>& delegate) const;
  std::shared_ptr<platform::ui::CollectionViewCell> tileCell(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path,
      const VXAfterSessionAnnotation& annotation) const;
  std::shared_ptr<platform::ui::CollectionViewCell> pickerCell(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path,
      std::uint64_t pickerStatus,
      const VXAfterSessionAnnotation& annotation,
      const std::weak_ptr<VXBasePickerViewDelegate>& heartRateDelegate,
      VXAnnotationEditor& editor) const;

 private:
  std::vector<std::shared_ptr<const platform::graphics::Image>> weatherIcons_;
  std::shared_ptr<VXTemperatureFormatter> temperatureFormatter_;
};
