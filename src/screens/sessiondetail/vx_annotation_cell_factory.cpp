/*
 * Builds the collection view cells that show weather values, the weather and temperature picker,
 * the option choosers and the note. Each method dequeues a reusable cell, casts it to the class it
 * needs and returns null when the cast fails, so callers must check the result. A reused cell
 * still carries the look of its former row, which is why settings are written even when they only
 * clear something. The methods are const and store nothing: the row data, session, editor and
 * delegate all come from the caller.
 */
#include "src/screens/sessiondetail/vx_annotation_cell_factory.h"

#include <algorithm>

#include "platform/foundation/value.h"
#include "platform/graphics/image.h"
#include "platform/ui/lists/collection_view.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_expand_collection_view_cell.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using Factory = VXAnnotationCellFactory;

// The kind decides what the row shows. Weather gives an untinted 35 by 35 picture and no text,
// wind and humidity give a tinted 25 by 25 picture with the value, and temperature gives the value
// alone.
std::shared_ptr<platform::ui::CollectionViewCell> Factory::weatherCell(
    CollectionView& view,
    const IndexPath& path,
    const VXSessionDetailData& row,
    WeatherKind kind) const {
  auto cell = std::dynamic_pointer_cast<VXSessionDetailWeatherSectionCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXSessionDetailWeatherSectionCell::kNibName, path));
  if (!cell)
    return cell;
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Null when the active style sheet is of another class; the tint below then falls back to plain
  // blue.
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  cell->setBackgroundColor(Color::clearColor());
  // Stays null for temperature, for a row without an image name and for a name that yields no
  // image. It is still passed to setImage, which removes a picture left from the cell's former
  // row.
  std::shared_ptr<const Image> image;
  if (kind == WeatherKind::weather && row.valueImageName) {
    if (auto plain = Image::imageNamed(*row.valueImageName))
      image = resizedImageWithSize(*plain, Size{35, 35});
  } else if ((kind == WeatherKind::wind || kind == WeatherKind::humidity) && row.valueImageName) {
    const Color tint =
        kind == WeatherKind::wind
            ? annotationColor(sheet->colorBlueLight(), Color::blueColor())
            : annotationColor(kestravon ? kestravon->sessionDetailWindColor() : std::nullopt,
                              Color::blueColor());
    if (auto tinted = imageNamed(*row.valueImageName, tint))
      image = resizedImageWithSize(*tinted, Size{25, 25});
  }
  cell->setImage(image);
  cell->setShowSeparator(kind == WeatherKind::temperature || kind == WeatherKind::wind);
  // The weather row drops its text even when valueString is set, so the picture stands alone.
  cell->setText(kind == WeatherKind::weather ? std::nullopt : row.valueString);
  // Pictures and bare values: the cell says what it shows.
  cell->setAccessibilityLabel(
      kind == WeatherKind::weather       ? sessionDetailLocalized("Weather", "weather row")
      : kind == WeatherKind::temperature ? sessionDetailLocalized("Temperature", "temperature row")
      : kind == WeatherKind::wind        ? sessionDetailLocalized("Wind", "wind row")
                                         : sessionDetailLocalized("Humidity", "humidity row"));
  // Bounds, not frame: the content view is placed in the cell's own coordinates, and the cell's
  // frame would shift it by the cell's position in the list.
  cell->contentView()->setFrame(cell->bounds());
  return cell;
}

std::shared_ptr<platform::ui::CollectionViewCell> Factory::pickerCell(
    CollectionView& view,
    const IndexPath& path,
    VXDatabaseSession* session,
    VXAnnotationEditor& editor) const {
  auto cell = std::dynamic_pointer_cast<VXPickerCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXPickerCollectionViewCell::cellIdentifier(), path));
  if (!cell)
    return cell;
  // Keeps a picker taller than its row from drawing over the neighbouring rows.
  cell->setClipsToBounds(true);
  cell->setType(0);
  auto picker = std::dynamic_pointer_cast<VXWeatherAndTemperaturePickerView>(cell->pickerView());
  // A cell holding some other kind of picker is returned as it is, without being attached to the
  // editor.
  if (!picker)
    return cell;
  auto info = session ? session->additionInfo() : nullptr;
  // A missing session or missing info leads to an empty value here and to weather 0 in the next
  // call.
  const Value t = info ? info->temperature() : Value();
  // Only a number counts as a temperature. A stored 21.5 is passed on as 21.5 and a stored 0 as a
  // real zero, while anything else becomes nullopt, so an unset temperature is not mistaken for 0
  // degrees.
  editor.attachWeatherPicker(*picker, info ? info->weather() : 0,
                             t.isNumber() ? std::optional<double>(t.doubleValue()) : std::nullopt);
  return cell;
}

std::shared_ptr<VXExpandCollectionViewCell> Factory::chooserCell(
    CollectionView& view,
    const IndexPath& path,
    const VXSessionDetailData& row,
    ChooserKind kind,
    bool widened,
    const std::shared_ptr<VXExpandCollectionViewCellDelegate>& delegate) const {
  auto cell = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath("VXExpandCollectionViewCell", path));
  if (!cell)
    return cell;
  // Keeps the order of optionImageNames. The names passed along below come from the helper
  // instead, so both lists must follow the same order for each option to be announced correctly.
  std::vector<VXExpandCollectionViewCell::ImagePair> images;
  for (const auto& pair : row.optionImageNames)
    images.push_back({Image::imageNamed(pair[0]), Image::imageNamed(pair[1])});
  // Folded with nothing chosen, the row shows that nothing is set.
  cell->setUnsetImage(
      Image::imageNamed(VXAdditionalInfoIconHelper::feelingImageNameForFeeling(0, true)));
  cell->setImages(images, row.selectedOption,
                  kind == ChooserKind::feeling
                      ? VXAdditionalInfoIconHelper::arrayOfFeelingNamesForOptionViews()
                  : kind == ChooserKind::surface
                      ? VXAdditionalInfoIconHelper::arrayOfSurfaceNamesForOptionViews()
                      : std::vector<std::string>{});
  cell->setDelegate(delegate);
  // The tag holds the item alone, without the section, so rows with the same item number in
  // different sections get the same tag.
  cell->setTag(path.item());
  // The options say their names; the row says what they choose.
  cell->setAccessibilityLabel(kind == ChooserKind::feeling   ? VXAccessibilityText("Feeling")
                              : kind == ChooserKind::surface ? VXAccessibilityText("Surface")
                                                             : std::string());
  cell->setDeselectable(false);
  const Color separator = annotationColor(
      VXStyleSheet::globalStyleSheet()->tableCellSeparatorColor(), Color::lightGrayColor());
  // Only the first row, while not widened, has a separator: item 0 folded gets the colour, while
  // item 0 widened or item 1 gets nullopt, which also clears a colour left by reuse.
  cell->setSeperatorColor(path.item() == 0 && !widened ? std::optional<Color>(separator)
                                                       : std::nullopt);
  cell->setBackgroundColor(Color::clearColor());
  return cell;
}

// Sets only the look and the accessibility label. The note's text is left to the caller, who gets
// the concrete cell type for that purpose.
std::shared_ptr<VXAdditionalInfoNoteCell> Factory::noteCell(CollectionView& view,
                                                            const IndexPath& path) const {
  auto cell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(VXAdditionalInfoNoteCell::kNibName,
                                                              path));
  if (!cell)
    return cell;
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The light grey applies when the style sheet gives no separator colour; the background below
  // falls back to white in the same way.
  cell->setSeparatorColor(
      annotationColor(sheet->tableCellSeparatorColor(), Color::lightGrayColor()));
  cell->setAccessibilityLabel(VXAccessibilityText("Note"));
  cell->setBackgroundColor(annotationColor(sheet->bgColorGrey(), Color::whiteColor()));
  return cell;
}
