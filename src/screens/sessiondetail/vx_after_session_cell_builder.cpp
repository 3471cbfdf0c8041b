/*
 * Fills reused collection cells from the annotation being edited and hands them to the collection
 * view's data source. Each call dequeues a cell and sets it up from the current values, so
 * reloading an item is enough to show a change. The annotation is read here and not changed; the
 * user's choices travel back through the delegates and the editor passed in. Option views and
 * pickers carry tags, by which the callbacks tell whose choice arrived.
 */
#include "src/screens/sessiondetail/vx_after_session_cell_builder.h"

#include <cmath>

#include "platform/foundation/locale.h"
#include "platform/foundation/text.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_visual_option_view.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::Value;
using platform::ui::CollectionView;
using platform::ui::IndexPath;

namespace {

// Anything below 1 counts as no heart rate and shows a dash: 0 gives "-", 142 gives "142".
std::string afterSessionHeartRateText(long value) {
  return value < 1 ? std::string("-") : std::to_string(value);
}

}  // namespace

// The icons and the formatter are made once and shared by every tile fill. The Celsius setting is
// read here, so a change to it shows once a new builder is made.
VXAfterSessionCellBuilder::VXAfterSessionCellBuilder()
    : weatherIcons_(VXAdditionalInfoIconHelper::weatherIcons()),
      temperatureFormatter_(
          std::make_shared<VXTemperatureFormatter>(1,
                                                   VXSettings::settings()->get(settings::isCelsius),
                                                   platform::Locale::current(),
                                                   true)) {}

// Row 0 becomes the feeling options and any other row the surface options. One cell class serves
// both, so names, tag and selection are set on each call.
std::shared_ptr<platform::ui::CollectionViewCell> VXAfterSessionCellBuilder::optionsCell(
    CollectionView& view,
    const IndexPath& path,
    const VXAfterSessionAnnotation& annotation,
    const std::weak_ptr<VisualOptionViewDelegate>& delegate) const {
  const auto separatorColor = VXStyleSheet::globalStyleSheet()->tableCellSeparatorColor();
  auto cell = std::dynamic_pointer_cast<VXVisualOptionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXVisualOptionViewCell::kReuseIdentifier, path));
  auto& options = *cell->visualOptionView();
  const bool isFeeling = path.row == 0;
  // A cell reused from the other row still holds that row's options.
  options.setDelegate({});
  options.clearVisualOptionView();
  cell->layoutIfNeeded();
  // The screen's selection callback reads this tag: 1 stores a feeling, 2 a surface.
  options.setTag(isFeeling ? 1 : 2);
  if (isFeeling) {
    options.setNormalOptionImageNames(
        VXAdditionalInfoIconHelper::arrayOfFeelingImageNamesForOptionViews(),
        VXAdditionalInfoIconHelper::arrayOfSelectedFeelingImageNamesForOptionViews(),
        VXAdditionalInfoIconHelper::arrayOfFeelingNamesForOptionViews());
    // The annotation stores a feeling value, not a position, so the helper turns it into the index
    // of its option; the callback makes the reverse step with feelingForIndex.
    options.setSelectedIndex(static_cast<std::int32_t>(
        VXAdditionalInfoIconHelper::feelingIndexForFeeling(annotation.feeling)));
  } else {
    options.setNormalOptionImageNames(
        VXAdditionalInfoIconHelper::arrayOfSurfaceImageNamesForOptionViews(),
        VXAdditionalInfoIconHelper::arrayOfSelectedSurfaceImageNamesForOptionViews(),
        VXAdditionalInfoIconHelper::arrayOfSurfaceNamesForOptionViews());
    options.setSelectedIndex(static_cast<std::int32_t>(
        VXAdditionalInfoIconHelper::surfaceIndexForSurface(annotation.surface)));
  }
  // The delegate comes back after the stored choice is selected, so filling the cell cannot reach
  // the screen as a tap that changes the annotation and closes the picker.
  options.setDelegate(delegate);
  // The options say their names; the row says what they choose.
  cell->setAccessibilityLabel(VXAccessibilityText(isFeeling ? "Feeling" : "Surface"));
  cell->separatorView()->setHairlineColor(separatorColor);
  cell->separatorView()->setBackgroundColor(separatorColor);
  return cell;
}

// One cell class serves both tiles: row 2 shows average and maximum heart rate with captions, any
// other row the weather's name over the temperature. The second description label is a caption in
// one and a value in the other, so its font is set in both branches.
std::shared_ptr<platform::ui::CollectionViewCell> VXAfterSessionCellBuilder::tileCell(
    CollectionView& view,
    const IndexPath& path,
    const VXAfterSessionAnnotation& annotation) const {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const auto separatorColor = sheet->tableCellSeparatorColor();
  auto cell = std::dynamic_pointer_cast<VXAfterSessionSmallCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(VXAfterSessionSmallCell::kNibName,
                                                              path));
  const auto grey = sheet->fontColorGrey().value_or(platform::graphics::Color::grayColor());
  const auto dark = sheet->fontColorGreyDark().value_or(platform::graphics::Color::blackColor());
  auto description = sheet->fontWithSize(1, 2, grey);
  auto value = sheet->fontWithSize(1, 3, dark);
  auto first = cell->firstLineDescriptionLabel.lock();
  auto firstValue = cell->firstLineValueLabel.lock();
  auto second = cell->secondLineDescriptionLabel.lock();
  auto secondValue = cell->secondLineValueLabel.lock();
  auto image = cell->imageView.lock();
  // The row opens its picker: named for it, as its icon and values do not say it.
  cell->setAccessibilityLabel(path.row == 2 ? sessionDetailLocalized("Heart Rate", "heart rate row")
                                            : sessionDetailLocalized("Weather", "weather row"));
  if (path.row == 2) {
    const auto bpm = sessionDetailLocalized("bpm", "unit bpm (beats per minute)");
    setStyleSheetFont(*first, description);
    setStyleSheetFont(*second, description);
    setStyleSheetFont(*firstValue, value);
    setStyleSheetFont(*secondValue, value);
    first->setText(platform::text::uppercased(sessionDetailLocalized("avg", "average")));
    second->setText(platform::text::uppercased(sessionDetailLocalized("max", "maximum")));
    // The average is rounded before the test for a dash: 141.6 shows as 142, while 0.4 becomes 0
    // and so a dash.
    firstValue->setText(afterSessionHeartRateText(std::lround(annotation.avgHeartRate)) + " " +
                        bpm);
    secondValue->setText(afterSessionHeartRateText(static_cast<long>(annotation.maxHeartRate)) +
                         " " + bpm);
    const auto red = sheet->colorRed().value_or(platform::graphics::Color::redColor());
    image->setImage(imageNamed("ic_values_heartrate", red));
  } else {
    setStyleSheetFont(*first, description);
    setStyleSheetFont(*second, value);
    // The weather value doubles as the index into the loaded icons. A value outside the vector,
    // such as -1, falls back to an image looked up by name.
    image->setImage(annotation.weather >= 0 &&
                            annotation.weather < static_cast<std::int64_t>(weatherIcons_.size())
                        ? weatherIcons_[static_cast<size_t>(annotation.weather)]
                        : platform::graphics::Image::imageNamed(
                              VXAdditionalInfoIconHelper::weatherImageNameForWeather(
                                  annotation.weather, true)));
    // Weather 0, the value of a fresh annotation, shows a dash, as does a value the helper has no
    // name for.
    first->setText(
        annotation.weather != 0
            ? VXAdditionalInfoIconHelper::weatherStringForWeather(annotation.weather).value_or("-")
            : "-");
    second->setText(temperatureFormatter_
                        ->stringForObjectValue(
                            annotation.temperature ? Value(*annotation.temperature) : Value())
                        .value_or("-"));
  }
  if (auto s = cell->separatorView.lock())
    s->setHairlineColor(separatorColor);
  cell->setNeedsLayout();
  return cell;
}

// Puts a new picker of the wanted kind into the cell and starts it on the annotation's values. A
// status that matches neither constant leaves the cell as it was dequeued, apart from the
// clipping.
std::shared_ptr<platform::ui::CollectionViewCell> VXAfterSessionCellBuilder::pickerCell(
    CollectionView& view,
    const IndexPath& path,
    std::uint64_t pickerStatus,
    const VXAfterSessionAnnotation& annotation,
    const std::weak_ptr<VXBasePickerViewDelegate>& heartRateDelegate,
    VXAnnotationEditor& editor) const {
  auto cell = std::dynamic_pointer_cast<VXPickerCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXPickerCollectionViewCell::kAfterSessionIdentifier, path));
  // The wheels' rows reach past the wheel; the cell ends where the next section starts.
  cell->setClipsToBounds(true);
  auto settings = VXSettings::settings();
  if (pickerStatus == kHeartRatePicker) {
    // The type comes first: setType replaces the picker, so a delegate set before it would belong
    // to the discarded one.
    cell->setType(2);
    auto picker = std::dynamic_pointer_cast<VXHeartRatePickerView>(cell->pickerView());
    picker->setDelegate(heartRateDelegate);
    picker->setIsMetric(settings->get(settings::isMetric));
    // A rate below 1 is left out, and the wheel stays where a new picker starts. The cast drops
    // the fraction for the test alone: 0.9 counts as no rate, 1.2 is passed on unrounded.
    if (static_cast<long>(annotation.avgHeartRate) >= 1)
      picker->setCurrentAvgHeartRate(annotation.avgHeartRate);
    if (static_cast<long>(annotation.maxHeartRate) >= 1)
      picker->setCurrentMaxHeartRate(annotation.maxHeartRate);
    // The screen's value callback accepts tag 0 and ignores other pickers, so these wheels need
    // it.
    picker->setTag(0);
  } else if (pickerStatus == kWeatherPicker) {
    cell->setType(0);
    auto picker = std::dynamic_pointer_cast<VXWeatherAndTemperaturePickerView>(cell->pickerView());
    // Tag 0 is the heart rate's.
    editor.attachWeatherPicker(*picker, annotation.weather, annotation.temperature, 1);
  }
  return cell;
}
