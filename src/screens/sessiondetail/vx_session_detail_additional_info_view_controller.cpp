#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/application.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/analytics/vx_analytics_notification_names.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/metrics/hydration/vx_hydration_module.h"
#include "src/rules/ads/vx_ad_utils.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_detail_cells.h"
#include "src/screens/sessiondetail/vx_geotagging_controller.h"
#include "src/screens/sessiondetail/vx_keyboard_scrolling.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/screens/sessiondetail/vx_session_geo_images_loader.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/parallax/vx_parallax_effect.h"
#include "src/uikit/pickers/vx_icon_picker_view.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using Page = VXSessionAnnotationPage;
using PicturesPage = VXSessionDetailAdditionalInfoViewController;
using ManualPage = VXSessionDetailManualViewController;

namespace {

constexpr double kStripHeight = 180;
constexpr double kTileHeight = 75;
constexpr double kPickerHeight = 162;
constexpr double kMinNoteHeight = 35;

void pageLog(const std::string& message) {
  std::fprintf(stderr, "pictures page: %s\n", message.c_str());
}

double screenWidth() {
  return platform::ui::Screen::mainScreen().bounds().size.width;
}

std::shared_ptr<VXSessionDetailData> rowOf(const Value& item) {
  return item.asObjectOf<VXSessionDetailData>();
}

std::string countText(const Value& v) {
  if (!v.isNumber())
    return "-";
  return std::to_string(static_cast<long long>(v.doubleValue()));
}

Color styleColor(const std::optional<Color>& c, const Color& fallback) {
  return c.value_or(fallback);
}

platform::ui::NibContents buildPage(const std::shared_ptr<platform::Object>&) {
  auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  auto layout = VXBackgroundBoxCollectionViewFlowLayout::init();
  auto collection = std::make_shared<CollectionView>(view->bounds(), layout);
  collection->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  view->addSubview(collection);
  auto banner = std::make_shared<platform::ui::View>(Rect(0, 667, 375, 50));
  banner->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleTopMargin);
  view->addSubview(banner);
  platform::ui::NibContents contents;
  contents.view = view;
  contents.outlets = {{"collectionView", collection}, {"bannerViewContainer", banner}};
  return contents;
}

std::vector<std::array<std::string, 2>> optionPairs(bool feeling) {
  static constexpr std::int64_t kFeelings[] = {1, 5, 2, 3, 4};
  static constexpr std::int64_t kSurfaces[] = {1, 4, 2, 3, 5};
  std::vector<std::array<std::string, 2>> pairs;
  for (std::int64_t code : feeling ? kFeelings : kSurfaces) {
    if (feeling)
      pairs.push_back({VXAdditionalInfoIconHelper::feelingImageNameForFeeling(code, false),
                       VXAdditionalInfoIconHelper::feelingImageNameForFeeling(code, true)});
    else
      pairs.push_back({VXAdditionalInfoIconHelper::surfaceImageNameForSurface(code, false),
                       VXAdditionalInfoIconHelper::surfaceImageNameForSurface(code, true)});
  }
  return pairs;
}

}  // namespace

Page::~VXSessionAnnotationPage() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto engine = VXRuleEngine::defaultEngine())
    engine->clearRuleGroup(kRuleGroup);
  if (loader_)
    loader_->cancel();
}

void Page::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  markedForUpload_ = false;
  if (reportsChanges())
    setupRulez();
  loader_ = std::make_shared<VXSessionGeoImagesLoader>();
  loadSessionImages();
  if (session_) {
    const auto indoor = VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(true);
    isIndoorSportType_ =
        std::find(indoor.begin(), indoor.end(), session_->sportType()) != indoor.end();
  }
  auto sheet = VXStyleSheet::globalStyleSheet();
  view()->setBackgroundColor(styleColor(sheet->bgColorMain(), Color::whiteColor()));

  auto self = sharedAs<Page>();
  dataSource_ = std::make_shared<VXReuseableCollectionViewDataSource>();
  dataSource_->collectionView = collectionView_;
  dataSource_->delegate =
      std::static_pointer_cast<VXReuseableCollectionViewDataSourceDelegate>(self);
  collectionView_->setDelegate(
      std::static_pointer_cast<platform::ui::CollectionViewDelegate>(self));
  collectionView_->setDataSource(dataSource_);
  collectionView_->setUserInteractionEnabled(true);
  collectionView_->setScrollEnabled(true);
  collectionView_->setBackgroundColor(Color::clearColor());
  collectionView_->setShowsVerticalScrollIndicator(false);

  initializePicturesView();
  auto settings = VXSettings::settings();
  temperatureFormatter_ = std::make_shared<VXTemperatureFormatter>(
      1, settings->get(settings::isCelsius), platform::Locale::current(), true);
  picturesView_->setFrame(Rect(0, 0, screenWidth(), kStripHeight));
  VXParallaxEffect::addParallaxBackgroundView(*collectionView_, picturesView_, kStripHeight,
                                              Tools::screenHeight(),
                                              VXParallaxAdjustmentModeStretchCentered);
  collectionView_->setContentInset(contentInsets());

  setupAnnotationRows();
  buildSections();

  VXRegisterSessionDetailNibs();
  VXRegisterAfterSessionCellNibs();
  VXRegisterDetailCellNibs();
  for (const char* nib :
       {VXSessionDetailWeatherSectionCell::kNibName, VXSessionDetailCheersSectionCell::kNibName,
        VXAdditionalInfoNoteCell::kNibName, VXSmallDataCollectionViewCell::kNibName,
        VXDataRowCollectionViewCell::kNibName})
    collectionView_->registerNibForCellWithReuseIdentifier(nib, nib);
  collectionView_->registerClassForCellWithReuseIdentifier<VXExpandCollectionViewCell>(
      "VXExpandCollectionViewCell");
  collectionView_->registerClassForCellWithReuseIdentifier<VXPickerCollectionViewCell>(
      VXPickerCollectionViewCell::cellIdentifier());
  collectionView_->registerClassForSupplementaryViewOfKind<VXParallaxCollectionViewHeader>(
      platform::ui::kCollectionElementKindSectionHeader, "VXParallaxCollectionViewHeader");
  collectionView_->reloadData();
  noteSize_ = Size{screenWidth(), kMinNoteHeight};
  updateAdditionalInfoNoteCellSize();
  collectionView_->collectionViewLayout()->invalidateLayout();

  std::weak_ptr<Page> weak = self;
  keyboardDismissTapRecognizer_ = std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer&) {
        if (auto page = weak.lock())
          page->dismissKeyboard();
      });
  keyboardDismissTapRecognizer_->setCancelsTouchesInView(true);

  if (reportsChanges() && bannerViewContainer_)
    bannerSlot_ = VXSessionDetailBannerSlot::install(
        bannerViewContainer_,
        settings->get(settings::kBannerAdUnitIdSessionDetailAdditionalInfo).value_or(""),
        sharedAs<platform::ui::ViewController>());

  VXObserveKeyboard(
      this,
      [weak](const Value& info) {
        if (auto page = weak.lock())
          page->keyboardWasShown(info);
      },
      [weak](const Value& info) {
        if (auto page = weak.lock())
          page->keyboardWillBeHidden(info);
      });
  auto& center = platform::NotificationCenter::defaultCenter();
  // A note being typed when the app quits is stored as typed.
  center.addObserver(this, platform::kUIApplicationWillTerminateNotification, nullptr,
                     [weak](const platform::Notification&) {
                       if (auto page = weak.lock())
                         page->dismissKeyboard();
                     });
}

void Page::setupAnnotationRows() {
  auto info = session_ ? session_->additionInfo() : nullptr;
  const std::int64_t weather = info ? info->weather() : 0;
  const Value temperature = info ? info->temperature() : Value();
  weatherRow_ = VXSessionDetailData::initWithValueImageName(
      VXAdditionalInfoIconHelper::weatherImageNameForWeather(weather, true));
  temperatureRow_ = VXSessionDetailData::initWithValueString(
      temperatureFormatter_->stringForObjectValue(temperature).value_or("-"));
  const Value wind = info ? info->windSpeedInKph() : Value();
  std::string windText = "-";
  if (wind.isNumber()) {
    VXSpeedFormatter speed(1, VXSettings::settings()->get(settings::isMetric),
                           platform::Locale::current(), true);
    windText = speed.stringForObjectValue(Value(wind.doubleValue() / 3.6)).value_or("-");
  }
  windRow_ = VXSessionDetailData::initWithValueString(windText, "ic_wind");
  const Value humidity = info ? info->humidityInPercent() : Value();
  humidityRow_ = VXSessionDetailData::initWithValueString(
      humidity.isNumber() ? countText(humidity) + "%" : std::string("-"), "ic_humidity");
  feelingRow_ = VXSessionDetailData::initWithOptionImageNames(
      optionPairs(true), static_cast<long>(VXAdditionalInfoIconHelper::feelingIndexForFeeling(
                             info ? info->feeling() : 0)));
  surfaceRow_ = VXSessionDetailData::initWithOptionImageNames(
      optionPairs(false), static_cast<long>(VXAdditionalInfoIconHelper::surfaceIndexForSurface(
                              info ? info->surface() : 0)));
  noteRow_ = VXSessionDetailData::initWithValueString(info ? info->note() : std::string());
  auto live = session_ ? session_->liveTrackingInfo() : nullptr;
  cheersRow_ = VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
      sessionDetailLocalized("Cheers", "cheers tile"),
      countText(live ? live->numberOfCheers() : Value()), "ic_cheers");
  friendsRow_ = VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
      sessionDetailLocalized("Friends", "friends tile"),
      countText(live ? live->numberOfFriends() : Value()), "ic_user_male");
}

void Page::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  if (bannerSlot_)
    bannerSlot_->pageWillAppear();
}

void Page::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  if (!reportsChanges())
    return;
  if (auto engine = VXRuleEngine::defaultEngine())
    engine->reportEvent(kSessionDetailOpenedAdditionalInfosEvent);
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailViewedAdditionalInfo);
}

void Page::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  // Another tab or screen takes over mid-typing: the note ends there, stored with its last key.
  dismissKeyboard();
}

void Page::viewDidDisappear(bool animated) {
  hideTakePhotoHint();
  if (bannerSlot_)
    bannerSlot_->pageDidDisappear(view()->bounds());
  if (markedForUpload_ && session_) {
    session_->markForUpload();
    if (auto st = session_->save(); !st)
      pageLog("the session could not be saved: " + st.error().localizedDescription());
    if (auto sync = VXSessionSyncModule::sharedModule())
      sync->startSync();
  }
  markedForUpload_ = false;
  VXKestravonBaseViewController::viewDidDisappear(animated);
}

void Page::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  if (collectionView_)
    if (auto effect = VXParallaxEffect::parallaxEffect(*collectionView_))
      effect->updateParallaxBackgroundFrames();
  layoutBanner();
  const Size before = noteSize_;
  updateAdditionalInfoNoteCellSize();
  // Layout must not dirty layout again: only a changed note size asks for another pass.
  if (collectionView_ && (before.width != noteSize_.width || before.height != noteSize_.height))
    collectionView_->collectionViewLayout()->invalidateLayout();
}

void Page::layoutBanner() {
  if (bannerSlot_ && isViewLoaded())
    bannerSlot_->layoutInBounds(view()->bounds());
}

double Page::bannerViewContainerBottom() const {
  return bannerSlot_ ? bannerSlot_->bottom() : -VXAdBannerView::bannerSize().height;
}

std::int32_t Page::currentNoteCellIndex() const {
  return positionOf(sections_.note, noteRow_).value_or(-1);
}

std::shared_ptr<VXSessionDetailData> Page::getExpandableItemAtIndex(std::int32_t index) const {
  if (!dataSource_)
    return nullptr;
  return rowOf(dataSource_->itemForSectionIdentifier(sections_.choosers, index).value_or(Value()));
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
    if (rowOf((*items)[i]) == row)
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

// Rules and hint ----------------------------------------------------------------------------

void Page::setupRulez() {
  auto engine = VXRuleEngine::defaultEngine();
  if (!engine)
    return;
  std::weak_ptr<Page> weak = sharedAs<Page>();
  auto rule = VXHitRule::hitRuleWithName(
      std::string(kRuleGroup) + ".takePhotoHintBubble",
      "Show take photo hint bubble on 1st time and every 10th time if not taken any photos yet.",
      kSessionDetailOpenedAdditionalInfosEvent, VXHitModel::hitModelWithHitCount(1, 10, 0),
      [weak](const std::shared_ptr<VXRuleEvent>&) {
        auto page = weak.lock();
        if (!page || !page->session_)
          return false;
        auto images = page->session_->geoImageInfo();
        return !images || images->geoImages().empty();
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto page = weak.lock())
          page->showTakePhotoHint();
      });
  engine->addRule(rule, kRuleGroup);
}

void Page::showTakePhotoHint() {
  if (!picturesView_ || photoHintBubble_)
    return;
  const Rect strip = picturesView_->frame();
  photoHintBubble_ = VXHintBubble::initWithRectInWindow(
      Rect(strip.midX() - 45, strip.midY() + 26, 90, 90),
      sessionDetailLocalized("A picture's worth...", "take photo hint title"),
      sessionDetailLocalized("A thousand words! Remember to add pics to your activity.",
                             "take photo hint"),
      true, false);
  photoHintBubble_->setTag(kTakePhotoHintTag);
  photoHintBubble_->delegate = std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<Page>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(photoHintBubble_);
  photoHintBubble_->showHintBubble();
}

void Page::hideTakePhotoHint() {
  if (!photoHintBubble_)
    return;
  auto bubble = std::move(photoHintBubble_);
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(bubble);
  bubble->hideHintBubble();
}

void Page::hintBubbleDismissedOnTap(VXHintBubble& bubble, bool) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(bubble.sharedAs<platform::Object>());
  if (photoHintBubble_.get() == &bubble)
    photoHintBubble_.reset();
}

void Page::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
  hideTakePhotoHint();
}

// Banner ----------------------------------------------------------------------------------

void Page::adBannerShouldDisappear() {
  if (bannerSlot_ && isViewLoaded())
    bannerSlot_->pageDidDisappear(view()->bounds());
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
        row == windRow_ ? styleColor(sheet->colorBlueLight(), Color::blueColor())
                        : styleColor(kestravon ? kestravon->sessionDetailWindColor() : std::nullopt,
                                     Color::blueColor());
    if (auto tinted = imageNamed(*row->valueImageName, tint))
      image = resizedImageWithSize(*tinted, Size{25, 25});
  }
  cell->setImage(image);
  cell->setShowSeparator(row == temperatureRow_ || row == windRow_);
  cell->setText(row == weatherRow_ ? std::nullopt : row->valueString);
  cell->contentView()->setFrame(cell->bounds());
  return cell;
}

std::shared_ptr<platform::ui::CollectionViewCell> Page::collectionViewConfigureCellWithCellInfo(
    CollectionView& view,
    const Value& cellInfo,
    std::int64_t identifier,
    const IndexPath& path) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color separator = styleColor(sheet->tableCellSeparatorColor(), Color::lightGrayColor());
  auto row = rowOf(cellInfo);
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
    cell->setBackgroundColor(styleColor(sheet->bgColorGrey(), Color::whiteColor()));
    if (auto text = cell->textView.lock()) {
      text->setPlaceholderText(sessionDetailLocalized("Add a note...", "note placeholder"),
                               sheet->fontColorGrey(),
                               platform::graphics::Font::systemFontOfSize(14));
      auto info = session_ ? session_->additionInfo() : nullptr;
      text->setText(info ? info->note() : std::string());
      text->setDelegate(std::static_pointer_cast<platform::ui::TextViewDelegate>(sharedAs<Page>()));
      text->setScrollEnabled(false);
    }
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
    cell->setImages(images, row->selectedOption);
    cell->setDelegate(
        std::static_pointer_cast<VXExpandCollectionViewCellDelegate>(sharedAs<Page>()));
    cell->setTag(item);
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
  auto row =
      rowOf(dataSource_->itemForSectionIdentifier(*identifier, path.item()).value_or(Value()));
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
  return Size{view.bounds().width(), kStripHeight + padding / 2};
}

// Taps ------------------------------------------------------------------------------------

void Page::hideWeatherPickerIfVisible(std::function<void()> completion) {
  if (!dataSource_->sectionForIdentifier(sections_.picker)) {
    if (completion)
      completion();
    return;
  }
  const bool started =
      dataSource_->removeSectionWithIdentifer(sections_.picker, true, [completion](bool) {
        if (completion)
          completion();
      });
  if (!started && completion)
    completion();
}

void Page::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& path) {
  auto identifier = dataSource_->identifierForIndexPathSection(path.section);
  if (!identifier)
    return;
  auto row =
      rowOf(dataSource_->itemForSectionIdentifier(*identifier, path.item()).value_or(Value()));
  std::weak_ptr<Page> weak = sharedAs<Page>();
  const bool pickerOpen = dataSource_->sectionForIdentifier(sections_.picker) != nullptr;
  // A page without tiles of its own closes an open picker with any tap, and that is all.
  if (pickerOpen && (!reportsChanges() || opensPicker(*identifier, row))) {
    hideWeatherPickerIfVisible(nullptr);
    return;
  }
  if (visualOptionViewIsVisible_)
    return;
  if (opensPicker(*identifier, row)) {
    dataSource_->insertSection(
        std::make_shared<VXReuseableCollectionViewDataSource::Items>(
            VXReuseableCollectionViewDataSource::Items{Value::dictionary({})}),
        sections_.picker, sections_.pickerIndex, true, [weak](bool) {
          auto page = weak.lock();
          if (!page || !page->collectionView_)
            return;
          if (auto section =
                  page->dataSource_->indexPathSectionForIdentifer(page->sections_.picker))
            page->collectionView_->scrollToItemAtIndexPath(
                IndexPath::forItem(0, static_cast<int>(*section)),
                platform::ui::kCollectionViewScrollPositionCenteredVertically, true);
        });
    return;
  }
  if (!row || (row != noteRow_ && row != feelingRow_ && row != surfaceRow_))
    return;
  hideWeatherPickerIfVisible([weak, row] {
    auto page = weak.lock();
    if (!page)
      return;
    if (row == page->noteRow_) {
      auto cell = page->addNoteCell_.lock();
      if (auto text = cell ? cell->textView.lock() : nullptr)
        text->becomeFirstResponder();
      return;
    }
    page->widenChooser(row);
  });
}

void Page::widenChooser(const std::shared_ptr<VXSessionDetailData>& row) {
  if (visualOptionViewIsVisible_ || !row || (row != feelingRow_ && row != surfaceRow_))
    return;
  auto rows = rowsGivingWayTo(row);
  if (rows.empty())
    return;
  auto first = positionOf(sections_.choosers, rows.front());
  auto items = dataSource_->sectionForIdentifier(sections_.choosers);
  if (!first || !items)
    return;
  visualOptionViewIsVisible_ = true;
  hiddenFirstIndex_ = *first;
  hidden_ = rows;
  platform::ui::View::setAnimationsEnabled(false);
  collectionView_->setUserInteractionEnabled(false);
  const int section =
      static_cast<int>(dataSource_->indexPathSectionForIdentifer(sections_.choosers).value_or(0));
  std::vector<IndexPath> paths;
  for (std::size_t i = 0; i < rows.size(); ++i)
    paths.push_back(IndexPath::forItem(*first + static_cast<int>(i), section));
  std::weak_ptr<Page> weak = sharedAs<Page>();
  // One batch: the rows leave the model and the view together.
  const auto status = collectionView_->performBatchUpdates(
      [&] {
        items->erase(items->begin() + *first,
                     items->begin() + *first + static_cast<std::ptrdiff_t>(rows.size()));
        (void)collectionView_->deleteItemsAtIndexPaths(paths);
      },
      [weak](bool) {
        platform::ui::View::setAnimationsEnabled(true);
        if (auto page = weak.lock())
          page->collectionView_->setUserInteractionEnabled(true);
      });
  if (!status) {
    platform::ui::View::setAnimationsEnabled(true);
    collectionView_->setUserInteractionEnabled(true);
  }
}

void Page::collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& cell, long position) {
  auto it = chooserRows_.find(&cell);
  auto row = it == chooserRows_.end() ? nullptr : it->second.lock();
  auto info = session_ ? session_->additionInfo() : nullptr;
  auto& center = platform::NotificationCenter::defaultCenter();
  if (info && row && row == feelingRow_) {
    info->setFeeling(VXAdditionalInfoIconHelper::feelingForIndex(position));
    row->selectedOption = position;
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedMood);
  } else if (info && row && row == surfaceRow_) {
    info->setSurface(VXAdditionalInfoIconHelper::surfaceForIndex(position));
    row->selectedOption = position;
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedTerrain);
  }
  markSessionForUpload();
  visualOptionViewIsVisible_ = false;
  if (hidden_.empty())
    return;
  auto rows = std::move(hidden_);
  hidden_.clear();
  platform::ui::View::setAnimationsEnabled(false);
  collectionView_->setUserInteractionEnabled(false);
  std::weak_ptr<Page> weak = sharedAs<Page>();
  auto remaining = std::make_shared<std::size_t>(rows.size());
  auto restore = [weak, remaining](bool) {
    if (*remaining == 0 || --*remaining > 0)
      return;
    platform::ui::View::setAnimationsEnabled(true);
    if (auto page = weak.lock())
      page->collectionView_->setUserInteractionEnabled(true);
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!dataSource_->insertItem(Value(rows[i]), sections_.choosers,
                                 hiddenFirstIndex_ + static_cast<std::int32_t>(i), true, restore))
      restore(false);
}

void Page::pickerViewDidChangeCurrentValue(VXBasePickerView& picker, double value, int) {
  auto info = session_ ? session_->additionInfo() : nullptr;
  if (!info)
    return;
  auto& center = platform::NotificationCenter::defaultCenter();
  if (picker.tag() == 1) {
    info->setTemperature(Value(value));
    if (auto hydration = VXHydrationModule::sharedModule())
      hydration->updateDehydrationForSession(session_);
    markSessionForUpload();
    temperatureRow_->valueString =
        temperatureFormatter_->stringForObjectValue(Value(value)).value_or("-");
    if (auto position = positionOf(sections_.weather, temperatureRow_))
      reloadItem(sections_.weather, *position);
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedTemperature);
  } else if (picker.tag() == 0) {
    const auto weather = static_cast<std::int64_t>(VXPickerInteger(value));
    info->setWeather(weather);
    markSessionForUpload();
    weatherRow_->valueImageName =
        VXAdditionalInfoIconHelper::weatherImageNameForWeather(weather, true);
    if (auto position = positionOf(sections_.weather, weatherRow_))
      reloadItem(sections_.weather, *position);
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedWeather);
  }
}

void Page::markSessionForUpload() {
  markedForUpload_ = true;
  if (!session_)
    return;
  // Marked before the save, so a kill after it still leaves the change to upload.
  session_->markForUpload();
  if (auto st = session_->save(); !st)
    pageLog("the session could not be saved: " + st.error().localizedDescription());
}

// Note ------------------------------------------------------------------------------------

void Page::textViewDidBeginEditing(platform::ui::TextView& textView) {
  hideTakePhotoHint();
  std::weak_ptr<platform::ui::TextView> weakText = textView.sharedAs<platform::ui::TextView>();
  platform::RunLoop::main().performAfterDelay(this, "moveCursorToEnd", 0.01, [weakText] {
    if (auto text = weakText.lock())
      text->setSelectedRange({text->text().size(), 0});
  });
  if (!tapAttached_) {
    view()->addGestureRecognizer(keyboardDismissTapRecognizer_);
    tapAttached_ = true;
  }
}

bool Page::textViewShouldChangeTextInRange(platform::ui::TextView& textView,
                                           platform::ui::TextRange,
                                           const std::string& text) {
  if (auto info = session_ ? session_->additionInfo() : nullptr)
    info->setNote(textView.text());
  noteRow_->valueString = textView.text();
  if (text == "\n") {
    textView.resignFirstResponder();
    return false;
  }
  return true;
}

void Page::textViewDidChange(platform::ui::TextView& textView) {
  // The note follows every key, so whatever ends the editing finds the text as shown.
  if (auto info = session_ ? session_->additionInfo() : nullptr)
    info->setNote(textView.text());
  noteRow_->valueString = textView.text();
  const Size before = noteSize_;
  updateAdditionalInfoNoteCellSize();
  // A keystroke that keeps the note's height leaves every row where it is: no new layout.
  if (collectionView_ && (before.width != noteSize_.width || before.height != noteSize_.height))
    collectionView_->collectionViewLayout()->invalidateLayout();
}

void Page::textViewDidEndEditing(platform::ui::TextView& textView) {
  if (auto info = session_ ? session_->additionInfo() : nullptr)
    info->setNote(textView.text());
  noteRow_->valueString = textView.text();
  markSessionForUpload();
  if (reportsChanges())
    platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailInfoAddedNote);
}

void Page::dismissKeyboard() {
  if (auto cell = addNoteCell_.lock())
    if (auto text = cell->textView.lock())
      text->resignFirstResponder();
  if (tapAttached_) {
    view()->removeGestureRecognizer(keyboardDismissTapRecognizer_.get());
    tapAttached_ = false;
  }
}

void Page::updateAdditionalInfoNoteCellSize() {
  auto cell = addNoteCell_.lock();
  auto text = cell ? cell->textView.lock() : nullptr;
  if (!text)
    return;
  cell->layoutIfNeeded();
  const double width = cell->initialTextViewWidth;
  const Size fitted = text->sizeThatFits(Size{width, 1e6});
  Rect frame = text->frame();
  const Rect wanted(frame.origin.x, frame.origin.y, width, fitted.height);
  if (frame != wanted)
    text->setFrame(wanted);
  noteSize_ = Size{screenWidth(), std::max(fitted.height + frame.origin.y, kMinNoteHeight)};
}

// Keyboard --------------------------------------------------------------------------------

void Page::keyboardWasShown(const Value& userInfo) {
  const VXKeyboardChange keyboard = VXKeyboardChangeFromUserInfo(userInfo);
  std::weak_ptr<Page> weak = sharedAs<Page>();
  hideWeatherPickerIfVisible([weak, keyboard] {
    auto page = weak.lock();
    if (!page || !page->collectionView_)
      return;
    auto view = page->collectionView_;
    page->offsetBeforeKb_ = view->contentOffset();
    const double height = keyboard.frame.size.height;
    const double extra = page->keyboardInsetExtra();
    const Point offset{0, view->contentSize().height - (height + 75)};
    VXAnimateContentForKeyboard(view, EdgeInsets{0, 0, height + extra, 0}, offset,
                                keyboard.duration);
  });
}

void Page::keyboardWillBeHidden(const Value& userInfo) {
  if (!collectionView_)
    return;
  VXAnimateContentForKeyboard(collectionView_, contentInsets(), offsetBeforeKb_,
                              VXKeyboardChangeFromUserInfo(userInfo).duration);
}

// Photos ----------------------------------------------------------------------------------

void Page::initializePicturesView() {
  picturesView_ = VXPicturesView::make(Rect(0, 0, screenWidth(), kStripHeight));
  picturesView_->loadingImage = Image::imageNamed("img_valley_blurred");
  const Color white =
      styleColor(VXStyleSheet::globalStyleSheet()->colorWhite(), Color::whiteColor());
  if (auto close = Image::imageNamed("ic_close_x"))
    picturesView_->closeIcon = colorWith(*close, white);
  std::weak_ptr<Page> weak = sharedAs<Page>();
  auto add = [weak] {
    if (auto page = weak.lock())
      page->addPictureViewPressed();
  };
  std::shared_ptr<const Image> addIcon;
  if (auto icon = Image::imageNamed("ic_add_photo_multi"))
    addIcon = resizedImageWithSize(*icon, Size{40, 40});
  picturesView_->addTargetToAddButton([add](auto&, auto) { add(); }, addIcon);
  auto placeholder = std::make_shared<VXAddPictureView>(picturesView_->bounds());
  placeholder->backgroundImageView()->setImage(Image::imageNamed("img_valley_blurred"));
  if (auto icon = Image::imageNamed("ic_add_photo_multi"))
    placeholder->imageView()->setImage(resizedImageWithSize(*icon, Size{68, 68}));
  placeholder->setImageViewCenterYAdjustment(22);
  placeholder->addTarget(add);
  placeholder->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                   platform::ui::kAutoresizingFlexibleHeight);
  picturesView_->placeHolderView = placeholder;
  addPictureView_ = placeholder;
  picturesView_->doneButtonTitle = sessionDetailLocalized("Done", "picture viewer done");
  double tabHeight = 0;
  if (auto tabs = slidingTabViewController.lock())
    tabHeight = tabs->tabViewHeight();
  picturesView_->loadingIndicatorCenterYAdjustment = static_cast<float>(tabHeight / 2);
  picturesView_->parentViewController = sharedAs<platform::ui::ViewController>();
  picturesView_->delegate = std::static_pointer_cast<VXPicturesViewDelegate>(sharedAs<Page>());
  picturesView_->reloadData();
}

void Page::loadSessionImages() {
  numberOfLoadedGeoImages_ = 0;
  hasStoryPicture_ = false;
  if (!session_)
    return;
  // A session run with a story starts the strip with the story's picture; a story the catalogue
  // does not know keeps its place without a picture.
  if (auto info = session_->storyRunInfo(); info && !info->storyRunKey().empty()) {
    hasStoryPicture_ = true;
    auto module = VXStoryRunningModule::sharedModule();
    auto story = module ? module->storyRunForKey(info->storyRunKey()) : nullptr;
    if (story)
      if (auto image = Image::imageNamed(story->imageFileName() + "_alert.jpg"))
        sessionImages_[kStoryPictureKey] = std::move(image);
  }
  loopRunning_ = true;
  std::weak_ptr<Page> weak = sharedAs<Page>();
  storedIds_ = loader_->loadSessionImages(
      session_,
      [weak](const std::string& id, std::shared_ptr<Image> image) {
        auto page = weak.lock();
        if (!page || !image)
          return;
        page->sessionImages_[id] = std::move(image);
        if (page->picturesView_)
          page->picturesView_->reloadData();
      },
      [weak] {
        auto page = weak.lock();
        if (!page)
          return;
        if (page->picturesView_)
          page->picturesView_->reloadData();
        page->loopRunning_ = false;
      });
  numberOfLoadedGeoImages_ =
      static_cast<std::int32_t>(storedIds_.size()) + (hasStoryPicture_ ? 1 : 0);
}

std::optional<std::int32_t> Page::picturesViewNumberOfItemsInView(VXPicturesView&) {
  return numberOfLoadedGeoImages_ + static_cast<std::int32_t>(added_.size());
}

VXPictureImage Page::picturesViewImageForItemAtIndex(VXPicturesView&, std::int32_t index) {
  if (index < 0)
    return nullptr;
  if (index < numberOfLoadedGeoImages_) {
    if (hasStoryPicture_ && index == 0) {
      auto it = sessionImages_.find(kStoryPictureKey);
      return it == sessionImages_.end() ? nullptr : it->second;
    }
    const std::int32_t stored = index - (hasStoryPicture_ ? 1 : 0);
    if (stored >= static_cast<std::int32_t>(storedIds_.size()))
      return nullptr;
    auto it = sessionImages_.find(storedIds_[static_cast<std::size_t>(stored)]);
    return it == sessionImages_.end() ? nullptr : it->second;
  }
  const auto at = static_cast<std::size_t>(index - numberOfLoadedGeoImages_);
  return at < added_.size() ? added_[at].image : nullptr;
}

void Page::addPictureViewPressed() {
  if (loopRunning_)
    return;
  photoSheet_ = platform::ui::ActionSheet::create(
      "", std::static_pointer_cast<platform::ui::ActionSheetDelegate>(sharedAs<Page>()),
      sessionDetailLocalized("Cancel", "Cancel"), std::nullopt,
      {sessionDetailLocalized("Take Photo", "action sheet"),
       sessionDetailLocalized("Choose Photo", "action sheet")});
  auto tabs = slidingTabViewController.lock();
  photoSheet_->showInView(tabs && tabs->isViewLoaded() ? tabs->view().get() : view().get());
}

void Page::actionSheetDidDismissWithButtonIndex(platform::ui::ActionSheet& sheet, int buttonIndex) {
  if (!geotaggingController_)
    geotaggingController_ = std::make_shared<VXGeotaggingController>();
  geotaggingController_->handleAddPhotoSheetButton(buttonIndex, sheet.firstOtherButtonIndex(),
                                                   sharedAs<Page>());
  photoSheet_.reset();
}

void Page::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::imagepicker::ImagePickerController& picker,
    const Value& info) {
  namespace ip = platform::imagepicker;
  auto image = info[picker.allowsEditing() ? ip::kImagePickerControllerEditedImage
                                           : ip::kImagePickerControllerOriginalImage]
                   .asObjectOf<Image>();
  if (!image) {
    pageLog("the picker gave no picture");
    dismissViewControllerAnimated(true);
    return;
  }
  if (!geotaggingController_)
    geotaggingController_ = std::make_shared<VXGeotaggingController>();
  const std::uint64_t id = nextAddedId_++;
  std::weak_ptr<Page> weak = sharedAs<Page>();
  geotaggingController_->resizeAndSaveGeotaggingPhoto(
      image, std::nullopt, session_, [weak, id](const std::shared_ptr<VXDatabaseGeoImage>& stored) {
        if (auto page = weak.lock())
          page->photoStored(id, stored != nullptr);
      });
  dismissViewControllerAnimated(true, [weak, image, id] {
    auto page = weak.lock();
    if (!page)
      return;
    auto& failed = page->failedBeforeShown_;
    if (auto it = std::find(failed.begin(), failed.end(), id); it != failed.end()) {
      failed.erase(it);
      return;
    }
    page->added_.push_back({id, image});
    if (page->picturesView_)
      page->picturesView_->reloadData();
    if (page->reportsChanges())
      platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailAddedPicture);
  });
}

void Page::photoStored(std::uint64_t id, bool stored) {
  if (stored) {
    markedForUpload_ = true;
    return;
  }
  // A photo that was not stored would vanish on the next visit: take it out now.
  pageLog("a picked photo could not be stored");
  auto it =
      std::find_if(added_.begin(), added_.end(), [id](const AddedImage& a) { return a.id == id; });
  if (it == added_.end()) {
    failedBeforeShown_.push_back(id);
    return;
  }
  added_.erase(it);
  if (picturesView_)
    picturesView_->reloadData();
}

void Page::imagePickerControllerDidCancel(platform::imagepicker::ImagePickerController&) {
  dismissViewControllerAnimated(true);
}

// The pictures tab ----------------------------------------------------------------------------

PicturesPage::VXSessionDetailAdditionalInfoViewController()
    : VXSessionAnnotationPage(
          Sections{kWeatherSection, kPickerSection, 1, kAnnotationSection, kAnnotationSection}) {}

void PicturesPage::buildSections() {
  setLocalyticsScreenName(std::string("Activity - Details - Mood and Picture"));
  // Indoors there is no surface to choose.
  if (isIndoorSportType_)
    surfaceRow_.reset();
  addSection(kWeatherSection, {weatherRow_, temperatureRow_, windRow_, humidityRow_});
  addSection(kAnnotationSection, {feelingRow_, surfaceRow_, noteRow_});
  addSection(kLiveTrackingSection, {cheersRow_, friendsRow_});
}

std::shared_ptr<platform::ui::CollectionViewCell> PicturesPage::configureOwnCell(
    CollectionView& view,
    const std::shared_ptr<VXSessionDetailData>& row,
    std::int64_t identifier,
    const IndexPath& path) {
  if (identifier != kLiveTrackingSection)
    return nullptr;
  auto cell = std::dynamic_pointer_cast<VXSessionDetailCheersSectionCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXSessionDetailCheersSectionCell::kNibName, path));
  if (!cell || !row)
    return cell;
  auto sheet = VXStyleSheet::globalStyleSheet();
  cell->setBackgroundColor(Color::clearColor());
  cell->setValue(row->valueString);
  cell->setText(row->descriptionString);
  cell->setImage(row->descriptionImageName
                     ? imageNamed(*row->descriptionImageName,
                                  styleColor(sheet->colorGreyLight(), Color::grayColor()))
                     : nullptr);
  cell->setShowSeparator(true);
  return cell;
}

Size PicturesPage::ownItemSize(std::int64_t identifier, std::int32_t, double width) {
  switch (identifier) {
    case kWeatherSection:
      return Size{width / 4, kTileHeight};
    case kAnnotationSection:
    case kLiveTrackingSection:
      return Size{width / 2, kTileHeight};
    default:
      return Size{0, 0};
  }
}

std::vector<std::shared_ptr<VXSessionDetailData>> PicturesPage::rowsGivingWayTo(
    const std::shared_ptr<VXSessionDetailData>& chooser) {
  // Outdoors the other chooser gives way; indoors the feeling chooser pushes the note out.
  if (chooser == feelingRow_)
    return {surfaceRow_ ? surfaceRow_ : noteRow_};
  if (chooser == surfaceRow_)
    return {feelingRow_};
  return {};
}

EdgeInsets PicturesPage::contentInsets() const {
  const int sizeClass = Tools::deviceSizeClass();
  const double bottom = sizeClass == 3 ? 220 : sizeClass == 2 ? 150 : 70;
  return EdgeInsets{0, 0, bottom, 0};
}

void PicturesPage::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildPage);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  collectionView_ = contents->outlet<CollectionView>("collectionView");
  bannerViewContainer_ = contents->outlet<platform::ui::View>("bannerViewContainer");
  layout_ = std::dynamic_pointer_cast<VXBackgroundBoxCollectionViewFlowLayout>(
      collectionView_->collectionViewLayout());
}

// The page of a session entered by hand -------------------------------------------------------

ManualPage::VXSessionDetailManualViewController()
    : VXSessionAnnotationPage(
          Sections{kAnnotationSection, kPickerSection, 2, kAnnotationSection, kNoteSection}) {}

void ManualPage::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildPage);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  collectionView_ = contents->outlet<CollectionView>("collectionView");
  layout_ = std::dynamic_pointer_cast<VXBackgroundBoxCollectionViewFlowLayout>(
      collectionView_->collectionViewLayout());
}

void ManualPage::buildSections() {
  setLocalyticsScreenName(std::string("Activity - Details - Manual Activity"));
  std::vector<std::shared_ptr<VXSessionDetailData>> values;
  std::vector<std::shared_ptr<VXSessionDetailData>> details;
  if (session_) {
    auto& session = *session_;
    const bool metric = VXSettings::settings()->get(settings::isMetric);
    const auto locale = platform::Locale::current();
    const auto L = [](const char* key) { return sessionDetailLocalized(key, key); };
    const std::int64_t sport = session.sportType();
    const bool hasDistance = VXSportTypesHelper::isDeprecatedSportType(sport) ||
                             !VXSportTypesHelper::isDistanceIrrelevantSportType(sport);
    if (hasDistance) {
      VXDistanceFormatter distance(2, metric, locale, false);
      distance.setShowInLargeUnitOnly(true);
      const Value metres(static_cast<double>(session.distance()));
      values.push_back(VXSessionDetailData::initWithDescriptionString(
          L("Distance") + " (" + distance.unit(metres).value_or("") + ")",
          distance.stringForObjectValue(metres).value_or("-")));
    }
    VXDurationFormatter duration(0, metric);
    values.push_back(VXSessionDetailData::initWithDescriptionString(
        L("Duration"),
        duration.stringForObjectValue(Value(static_cast<std::int64_t>(session.duration() / 1000)))
            .value_or("-")));
    VXCaloriesFormatter calories(1, metric, locale);
    values.push_back(VXSessionDetailData::initWithDescriptionString(
        L("Calories"), calories.stringForObjectValue(Value(session.calories())).value_or("-")));

    platform::DateFormatter clock;
    clock.setDateFormat("HH:mm");
    // Whole seconds: the milliseconds of the start are dropped, not rounded.
    const std::int64_t startSeconds = session.startUnixTimestamp() / 1000;
    details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
        L("Start time"), clock.stringFromDate(platform::Date(static_cast<double>(startSeconds))),
        "ic_values_time"));
    details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
        L("Sport Type"), VXSportTypesHelper::stringForSportType(sport),
        Tools::imageNameForSportType(sport)));
    if (hasDistance) {
      VXPaceFormatter pace(0, metric, true);
      auto speed = session.speedInfo();
      details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
          L("Average Pace"),
          pace.stringForObjectValue(Value(speed ? speed->avgPace() : 0.0f)).value_or("-"),
          "ic_values_pace_avg"));
    }
    auto heart = session.heartRateInfo();
    if (heart && heart->avgHeartRate() != 0) {
      const std::string bpm = " " + sessionDetailLocalized("bpm", "unit bpm (beats per minute)");
      details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
          L("Average Heart Rate"),
          std::to_string(std::lround(static_cast<double>(heart->avgHeartRate()))) + bpm,
          "ic_values_heartrate_avg"));
      details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
          L("Max. Heart Rate"), std::to_string(heart->maxHeartRate()) + bpm,
          "ic_values_heartrate_max"));
    }
    const Value dehydration = session.dehydration();
    if (dehydration.isNumber()) {
      VXLiquidFormatter liquid(0, metric, locale, true);
      details.push_back(VXSessionDetailData::initWithDescriptionStringDescriptionImageName(
          L("Dehydration"), liquid.stringForObjectValue(dehydration).value_or("-"),
          "ic_values_dehydration"));
    }
  }
  addSection(kValuesSection, std::move(values));
  // Indoors as outdoors: the manual page always offers the surface.
  addSection(kAnnotationSection, {feelingRow_, weatherRow_, temperatureRow_, surfaceRow_});
  addSection(kDetailsSection, std::move(details));
  addSection(kNoteSection, {noteRow_});
}

std::shared_ptr<platform::ui::CollectionViewCell> ManualPage::configureOwnCell(
    CollectionView& view,
    const std::shared_ptr<VXSessionDetailData>& row,
    std::int64_t identifier,
    const IndexPath& path) {
  if (!row)
    return nullptr;
  auto items = dataSource_->sectionForIdentifier(identifier);
  const bool last = items && path.item() + 1 == static_cast<int>(items->size());
  if (identifier == kValuesSection) {
    auto cell = std::dynamic_pointer_cast<VXSmallDataCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            VXSmallDataCollectionViewCell::kNibName, path));
    if (cell) {
      cell->setBackgroundColor(Color::clearColor());
      cell->fillWithData(*row, last);
    }
    return cell;
  }
  if (identifier == kDetailsSection) {
    auto cell = std::dynamic_pointer_cast<VXDataRowCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            VXDataRowCollectionViewCell::kNibName, path));
    if (cell) {
      cell->setBackgroundColor(Color::clearColor());
      cell->fillWithData(*row, last);
      cell->contentView()->setFrame(cell->bounds());
    }
    return cell;
  }
  return nullptr;
}

Size ManualPage::ownItemSize(std::int64_t identifier, std::int32_t, double width) {
  switch (identifier) {
    case kValuesSection: {
      auto items = dataSource_->sectionForIdentifier(kValuesSection);
      const double count = items && !items->empty() ? static_cast<double>(items->size()) : 1;
      return Size{width / count, 56};
    }
    case kAnnotationSection:
      return Size{width / 4, 56};
    case kDetailsSection:
      return Size{width, 56};
    default:
      return Size{0, 0};
  }
}

std::vector<std::shared_ptr<VXSessionDetailData>> ManualPage::rowsGivingWayTo(
    const std::shared_ptr<VXSessionDetailData>& chooser) {
  if (chooser == feelingRow_)
    return {weatherRow_, temperatureRow_, surfaceRow_};
  if (chooser == surfaceRow_)
    return {feelingRow_, weatherRow_, temperatureRow_};
  return {};
}

EdgeInsets ManualPage::contentInsets() const {
  return EdgeInsets{0, 0, Tools::screenHeight() <= 568 ? 70.0 : 150.0, 0};
}

void VXRegisterSessionDetailManualPage() {
  VXSessionDetailPages::registerPage(ManualPage::kNibName,
                                     [](const std::shared_ptr<VXDatabaseSession>& session,
                                        const std::shared_ptr<VXSlidingTabViewController>& tabs)
                                         -> std::shared_ptr<platform::ui::ViewController> {
                                       auto page = std::make_shared<ManualPage>();
                                       page->slidingTabViewController = tabs;
                                       page->setSession(session);
                                       return page;
                                     });
}

void VXRegisterSessionDetailAdditionalInfoPage() {
  VXSessionDetailPages::registerPage(PicturesPage::kNibName,
                                     [](const std::shared_ptr<VXDatabaseSession>& session,
                                        const std::shared_ptr<VXSlidingTabViewController>& tabs)
                                         -> std::shared_ptr<platform::ui::ViewController> {
                                       auto page = std::make_shared<PicturesPage>();
                                       page->slidingTabViewController = tabs;
                                       page->setSession(session);
                                       return page;
                                     });
}
