#include "src/screens/sessiondetail/vx_session_annotation_page.h"

// The pages' lists: their sections, cells and sizes.

#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_icon_picker_view.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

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
using Page = VXSessionAnnotationPage;

namespace {

constexpr double kPickerHeight = 162;

}  // namespace

std::int32_t Page::currentNoteCellIndex() const {
  return positionOf(sections_.note, noteRow_).value_or(-1);
}

std::shared_ptr<VXSessionDetailData> Page::getExpandableItemAtIndex(std::int32_t index) const {
  if (!dataSource_)
    return nullptr;
  return annotationRowOf(
      dataSource_->itemForSectionIdentifier(sections_.choosers, index).value_or(Value()));
}

void Page::addSection(std::int64_t identifier,
                      std::vector<std::shared_ptr<VXSessionDetailData>> rows) {
  auto items = std::make_shared<VXReuseableCollectionViewDataSource::Items>();
  for (auto& row : rows)
    if (row)
      items->push_back(Value(std::move(row)));
  dataSource_->addSection(items, identifier, false, {});
}

std::optional<std::int32_t> Page::positionOf(
    std::int64_t identifier,
    const std::shared_ptr<VXSessionDetailData>& row) const {
  auto items = dataSource_ ? dataSource_->sectionForIdentifier(identifier) : nullptr;
  if (!items || !row)
    return std::nullopt;
  for (std::size_t i = 0; i < items->size(); ++i)
    if (annotationRowOf((*items)[i]) == row)
      return static_cast<std::int32_t>(i);
  return std::nullopt;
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

std::shared_ptr<platform::ui::CollectionViewCell> Page::configureWeatherCell(
    CollectionView& view,
    const std::shared_ptr<VXSessionDetailData>& row,
    const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXSessionDetailWeatherSectionCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXSessionDetailWeatherSectionCell::kNibName, path));
  if (!cell || !row)
    return cell;
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  cell->setBackgroundColor(Color::clearColor());
  std::shared_ptr<const Image> image;
  if (row == weatherRow_ && row->valueImageName) {
    if (auto plain = Image::imageNamed(*row->valueImageName))
      image = resizedImageWithSize(*plain, Size{35, 35});
  } else if ((row == windRow_ || row == humidityRow_) && row->valueImageName) {
    const Color tint =
        row == windRow_
            ? annotationColor(sheet->colorBlueLight(), Color::blueColor())
            : annotationColor(kestravon ? kestravon->sessionDetailWindColor() : std::nullopt,
                              Color::blueColor());
    if (auto tinted = imageNamed(*row->valueImageName, tint))
      image = resizedImageWithSize(*tinted, Size{25, 25});
  }
  cell->setImage(image);
  cell->setShowSeparator(row == temperatureRow_ || row == windRow_);
  cell->setText(row == weatherRow_ ? std::nullopt : row->valueString);
  // Pictures and bare values: the cell says what it shows.
  cell->setAccessibilityLabel(
      row == weatherRow_       ? sessionDetailLocalized("Weather", "weather row")
      : row == temperatureRow_ ? sessionDetailLocalized("Temperature", "temperature row")
      : row == windRow_        ? sessionDetailLocalized("Wind", "wind row")
                               : sessionDetailLocalized("Humidity", "humidity row"));
  cell->contentView()->setFrame(cell->bounds());
  return cell;
}

std::shared_ptr<platform::ui::CollectionViewCell> Page::collectionViewConfigureCellWithCellInfo(
    CollectionView& view,
    const Value& cellInfo,
    std::int64_t identifier,
    const IndexPath& path) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color separator =
      annotationColor(sheet->tableCellSeparatorColor(), Color::lightGrayColor());
  auto row = annotationRowOf(cellInfo);
  const int item = path.item();
  if (identifier == sections_.picker) {
    auto cell = std::dynamic_pointer_cast<VXPickerCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            VXPickerCollectionViewCell::cellIdentifier(), path));
    if (!cell)
      return cell;
    cell->setClipsToBounds(true);
    cell->setType(0);
    auto picker = std::dynamic_pointer_cast<VXWeatherAndTemperaturePickerView>(cell->pickerView());
    if (!picker)
      return cell;
    auto settings = VXSettings::settings();
    auto self = std::static_pointer_cast<VXBasePickerViewDelegate>(sharedAs<Page>());
    auto info = session_ ? session_->additionInfo() : nullptr;
    if (weatherIcons_.empty())
      weatherIcons_ = VXAdditionalInfoIconHelper::weatherIcons();
    auto icons = picker->weatherPicker();
    icons->setTag(0);
    icons->setDelegate(self);
    icons->setIconImages(VXIconPickerView::Images(weatherIcons_.begin(), weatherIcons_.end()));
    icons->setIsMetric(settings->get(settings::isMetric));
    const std::int64_t weather = info ? info->weather() : 0;
    icons->setMinValue(1);
    // A weather that is not set has no row: show the first one without storing it.
    icons->setCurrentValue(static_cast<double>(std::max<std::int64_t>(weather, 1)));
    auto degrees = picker->temperaturePicker();
    degrees->setTag(1);
    degrees->setDelegate(self);
    degrees->setIsMetric(settings->get(settings::isCelsius));
    degrees->setMinValue(-60);
    const Value t = info ? info->temperature() : Value();
    degrees->setCurrentValue(t.isNumber() ? t.doubleValue() : 0);
    degrees->setStepSize(1);
    degrees->setMaxValue(60);
    return cell;
  }
  if (row && row == noteRow_) {
    auto cell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(VXAdditionalInfoNoteCell::kNibName,
                                                                path));
    if (!cell)
      return cell;
    cell->setSeparatorColor(separator);
    cell->setAccessibilityLabel(VXAccessibilityText("Note"));
    cell->setBackgroundColor(annotationColor(sheet->bgColorGrey(), Color::whiteColor()));
    editor_->attachNoteTextView(cell->textView.lock());
    addNoteCell_ = cell;
    updateAdditionalInfoNoteCellSize();
    return cell;
  }
  if (row && !row->optionImageNames.empty()) {
    auto cell = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath("VXExpandCollectionViewCell",
                                                                path));
    if (!cell)
      return cell;
    std::vector<VXExpandCollectionViewCell::ImagePair> images;
    for (const auto& pair : row->optionImageNames)
      images.push_back({Image::imageNamed(pair[0]), Image::imageNamed(pair[1])});
    // Folded with nothing chosen, the row shows that nothing is set.
    cell->setUnsetImage(
        Image::imageNamed(VXAdditionalInfoIconHelper::feelingImageNameForFeeling(0, true)));
    cell->setImages(
        images, row->selectedOption,
        row == feelingRow_   ? VXAdditionalInfoIconHelper::arrayOfFeelingNamesForOptionViews()
        : row == surfaceRow_ ? VXAdditionalInfoIconHelper::arrayOfSurfaceNamesForOptionViews()
                             : std::vector<std::string>{});
    cell->setDelegate(
        std::static_pointer_cast<VXExpandCollectionViewCellDelegate>(sharedAs<Page>()));
    cell->setTag(item);
    // The options say their names; the row says what they choose.
    cell->setAccessibilityLabel(row == feelingRow_   ? VXAccessibilityText("Feeling")
                                : row == surfaceRow_ ? VXAccessibilityText("Surface")
                                                     : std::string());
    cell->setDeselectable(false);
    cell->setSeperatorColor(
        item == 0 && !visualOptionViewIsVisible_ ? std::optional<Color>(separator) : std::nullopt);
    cell->setBackgroundColor(Color::clearColor());
    chooserRows_[cell.get()] = row;
    return cell;
  }
  if (row &&
      (row == weatherRow_ || row == temperatureRow_ || row == windRow_ || row == humidityRow_))
    return configureWeatherCell(view, row, path);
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
  auto row = annotationRowOf(
      dataSource_->itemForSectionIdentifier(*identifier, path.item()).value_or(Value()));
  if (*identifier == sections_.picker)
    return Size{width, kPickerHeight};
  if (row && row == noteRow_) {
    if (addNoteCell_.expired()) {
      std::weak_ptr<Page> weak = sharedAs<Page>();
      platform::RunLoop::main().performAfterDelay(this, "noteLayout", 0, [weak] {
        auto page = weak.lock();
        if (page && page->collectionView_ && !page->addNoteCell_.expired())
          page->collectionView_->collectionViewLayout()->invalidateLayout();
      });
    } else {
      updateAdditionalInfoNoteCellSize();
    }
    return noteSize_;
  }
  if (*identifier == sections_.choosers && visualOptionViewIsVisible_ && row &&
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
