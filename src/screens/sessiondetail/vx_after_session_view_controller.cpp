#include "src/screens/sessiondetail/vx_after_session_view_controller.h"

#include <cmath>
#include <mutex>

#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/metrics/hydration/vx_hydration_module.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_keyboard_scrolling.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_parameter.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_icon_picker_view.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/user/health/vx_health_kit_handler.h"
#include "src/user/vx_user_module.h"

using platform::Value;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;

namespace {

constexpr int kAfterSessionPickerItem = 4;

void afterSessionLog(const std::string& message) {
  std::fprintf(stderr, "after-session: %s\n", message.c_str());
}

platform::ui::NibContents buildAfterSessionScreen(const std::shared_ptr<platform::Object>&) {
  auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  auto layout = VXBackgroundBoxCollectionViewFlowLayout::init();
  auto collection = std::make_shared<CollectionView>(view->bounds(), layout);
  collection->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  view->addSubview(collection);
  platform::ui::NibContents contents;
  contents.view = view;
  contents.outlets = {{"collectionView", collection}};
  return contents;
}

std::string heartRateText(long value) {
  return value < 1 ? std::string("-") : std::to_string(value);
}

}  // namespace

VXAfterSessionViewController::VXAfterSessionViewController() : VXKestravonBaseViewController() {}

VXAfterSessionViewController::~VXAfterSessionViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  VXRuleEngine::defaultEngine()->clearRuleGroup(kScreenName);
}

void VXAfterSessionViewController::loadView() {
  // Its cells come from nibs of their own: whoever opens the screen first has them.
  VXRegisterSessionDetailNibs();
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildAfterSessionScreen);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  collectionView_ = contents->outlet<CollectionView>("collectionView");
}

void VXAfterSessionViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string(kScreenName));
  setLocalyticsScreenName(std::string("Activity - After Session"));
  setupRulez();
  initialize();
  initializeUI();
  view()->setBackgroundColor(VXStyleSheet::globalStyleSheet()->bgColorMain());
  std::weak_ptr<VXAfterSessionViewController> weak = sharedAs<VXAfterSessionViewController>();
  VXObserveKeyboard(
      this,
      [weak](const Value& info) {
        if (auto self = weak.lock())
          self->keyboardWasShown(info);
      },
      [weak](const Value& info) {
        if (auto self = weak.lock())
          self->keyboardWillBeHidden(info);
      });
}

void VXAfterSessionViewController::initialize() {
  editor_->setHost(
      std::static_pointer_cast<VXAnnotationEditorHost>(sharedAs<VXAfterSessionViewController>()));
  editor_->setSession(session_);
  weatherIcons_ = VXAdditionalInfoIconHelper::weatherIcons();
  auto settings = VXSettings::settings();
  temperatureFormatter_ = std::make_shared<VXTemperatureFormatter>(
      1, settings->get(settings::isCelsius), platform::Locale::current(), true);
  if (!session_)
    return;
  // Every annotation value starts from the session, so a second visit keeps what
  // the first one stored.
  if (auto info = session_->additionInfo()) {
    feeling = info->feeling();
    surface = info->surface();
    weather = info->weather();
    const Value t = info->temperature();
    if (t.isNumber())
      temperature = t.doubleValue();
    const std::string text = info->note();
    if (!text.empty())
      note = text;
    editor_->setNote(text);
  }
  if (auto heart = session_->heartRateInfo()) {
    avgHeartRate = heart->avgHeartRate();
    maxHeartRate = heart->maxHeartRate();
  }
}

void VXAfterSessionViewController::initializeUI() {
  setupToolbar();
  auto item = navigationItem();
  item->hidesBackButton = true;
  std::weak_ptr<VXAfterSessionViewController> weak = sharedAs<VXAfterSessionViewController>();
  if (!VXSettings::settings()->get(settings::showShareViewAutomatically)) {
    auto share = std::make_shared<platform::ui::BarButtonItem>(
        "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
          if (auto self = weak.lock())
            self->shareButtonTapped();
        });
    share->image = platform::graphics::Image::imageNamed("ic_share");
    share->title = share->image ? "" : sessionDetailLocalized("Share", "share button");
    share->accessibilityLabel = sessionDetailLocalized("Share", "share button");
    item->setLeftBarButtonItem(share);
  }
  auto& view = *collectionView_;
  view.registerClassForCellWithReuseIdentifier<VXVisualOptionViewCell>(
      VXVisualOptionViewCell::kReuseIdentifier);
  view.registerClassForCellWithReuseIdentifier<VXPickerCollectionViewCell>(
      VXPickerCollectionViewCell::kAfterSessionIdentifier);
  for (const char* nib :
       {VXAfterSessionSmallCell::kNibName, VXAdditionalInfoNoteCell::kAfterSessionNibName,
        VXAfterSessionGeoImageCell::kNibName})
    view.registerNibForCellWithReuseIdentifier(nib, nib);
  auto layout = VXBackgroundBoxCollectionViewFlowLayout::init();
  layout->setSectionInset(EdgeInsets{});
  view.setCollectionViewLayout(layout);
  view.setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(
      sharedAs<VXAfterSessionViewController>()));
  view.setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(
      sharedAs<VXAfterSessionViewController>()));
  pickerStatus_ = kPickerNone;
  updateAdditionalInfoNoteCellSize();
}

void VXAfterSessionViewController::setupToolbar() {
  std::weak_ptr<VXAfterSessionViewController> weak = sharedAs<VXAfterSessionViewController>();
  doneButton_ = std::make_shared<platform::ui::BarButtonItem>(
      sessionDetailLocalized("Done", "Done"), platform::ui::BarButtonItemStyle::Done,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->onDoneButtonTapped();
      });
  navigationItem()->setRightBarButtonItem(doneButton_);
  if (!session_)
    return;
  auto settings = VXSettings::settings();
  const bool metric = settings->get(settings::isMetric);
  VXDistanceFormatter distance(1, metric, platform::Locale::current(), true);
  // A short run is still told in kilometres or miles ("0.23 mi"), never in metres or feet.
  distance.setShowInLargeUnitOnly(true);
  VXDurationFormatter duration(1, metric, platform::Locale::current(), true);
  const auto distanceText = distance.stringForObjectValue(Value(session_->distance()));
  const auto durationText =
      duration.stringForObjectValue(Value(static_cast<std::int64_t>(session_->duration() / 1000)));
  setTitle(distanceText.value_or("") + " " + durationText.value_or(""));
}

void VXAfterSessionViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) {
    nav->setNavigationBarHidden(hideToolbar, false);
    nav->setDelegate(std::static_pointer_cast<platform::ui::NavigationControllerDelegate>(
        sharedAs<VXAfterSessionViewController>()));
  }
  VXActivityServices::setDrawerSlidingEnabled(false);
}

void VXAfterSessionViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  hideAddPhotoBubble();
}

// Add-photo hint: once, at the second appearance of this screen ever, while no photo
// was ever added here and the session has none.
void VXAfterSessionViewController::setupRulez() {
  auto engine = VXRuleEngine::defaultEngine();
  std::weak_ptr<VXAfterSessionViewController> weak = sharedAs<VXAfterSessionViewController>();
  auto rule = VXHitRule::hitRuleWithName(
      std::string(kScreenName) + ".showGeotagHint",
      "Shows the user to add a photo on after session screen after the screen shows up the 2nd "
      "time ever.",
      VXRuleEngine::eventIdentifierForScreen(kScreenName), 2,
      [weak](const std::shared_ptr<VXRuleEvent>&) {
        auto self = weak.lock();
        if (!self ||
            VXRuleEngine::defaultEngine()->didEventEverOccur(kAfterSessionScreenGeoTagAddedEvent))
          return false;
        auto overlays = VXOverlayManager::sharedInstance();
        if (overlays && !overlays->canShowOverlay())
          return false;
        return VXAnnotationEditor::sessionHasNoPhotos(self->session_.get());
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->showAddPhotoBubble();
      });
  engine->addRule(rule, kScreenName);
}

void VXAfterSessionViewController::showAddPhotoBubble() {
  if (!geoImageCell_ || !view()->window())
    return;
  const Rect cell = geoImageCell_->frame();
  const Point anchor =
      collectionView_->convertPointToView({cell.midX(), cell.midY() + 88}, nullptr);
  editor_->showPhotoHint(Rect(anchor.x, anchor.y, 1, 1));
}

void VXAfterSessionViewController::hideAddPhotoBubble() {
  editor_->hidePhotoHint();
}

Value VXAfterSessionViewController::additionalTrackingParameters() const {
  return Value::dictionary({{"session", Value(session_)}});
}

// Done.

bool VXAfterSessionViewController::writeAnnotation() {
  auto info = session_->additionInfo();
  auto heart = session_->heartRateInfo();
  if (!info || !heart) {
    afterSessionLog("the session's annotation records could not be read; nothing was written");
    return false;
  }
  info->setFeeling(feeling);
  info->setSurface(surface);
  info->setWeather(weather);
  info->setTemperature(temperature ? Value(*temperature) : Value());
  info->setNote(note.value_or(""));
  heart->setAvgHeartRate(static_cast<float>(avgHeartRate));
  heart->setMaxHeartRate(static_cast<std::int32_t>(maxHeartRate));
  if (session_->dehydration().isNull() || shouldRecalculateDehydration) {
    if (auto hydration = VXHydrationModule::sharedModule())
      hydration->updateDehydrationForSession(session_);
  }
  session_->markForReUpload();
  if (auto st = session_->save(); !st) {
    afterSessionLog("the session could not be saved: " + st.error().localizedDescription());
    return false;
  }
  if (session_->manuallyEntered()) {
    auto users = VXUserModule::sharedModule();
    if (auto user = users ? users->currentUser() : nullptr) {
      user->sessionInfo()->addSession(*session_);
      if (auto st = user->save(); !st)
        afterSessionLog("the user's session list could not be saved: " +
                        st.error().localizedDescription());
    }
  }
  return true;
}

// Once the annotation is stored, it is not written again: a second write would sync, report and
// store to Apple Health twice.
bool VXAfterSessionViewController::storeAnnotationOnce() {
  if (saved_ || !session_)
    return true;
  auto sync = VXSessionSyncModule::sharedModule();
  if (sync && sync->isSyncing())
    sync->stopSync();
  if (!writeAnnotation()) {
    // The screen stays, with the user's values, for another try.
    platform::ui::AlertView::create(
        "",
        sessionDetailLocalized("Your activity could not be saved. Please try again.",
                               "after-session save failed"),
        {}, sessionDetailLocalized("OK", "OK"))
        ->show();
    return false;
  }
  saved_ = true;
  if (sync)
    sync->startSync();
  VXRuleEngine::defaultEngine()->reportEvent(kSessionCompletedEvent);
  notifications::postNotificationName(
      kNotifyVXAfterSessionViewControllerDoneButtonTapped,
      Value(platform::Date(static_cast<double>(session_->startUnixTimestamp() / 1000))));
  if (auto health = VXHealthKitHandler::sharedInstance())
    health->storeSessionDataInHealthKit(session_);
  return true;
}

void VXAfterSessionViewController::onDoneButtonTapped() {
  if (!session_) {
    closeThroughDelegate(nullptr);
    return;
  }
  if (!storeAnnotationOnce())
    return;
  auto reachability = VXInternetReachabilityModule::sharedModule();
  if (VXSettings::settings()->get(settings::showShareViewAutomatically) && reachability &&
      reachability->isInternetReachable()) {
    shareButtonTapped();
    return;
  }
  closeThroughDelegate(nullptr);
}

void VXAfterSessionViewController::closeThroughDelegate(std::function<void()> completion) {
  if (auto d = delegate.lock())
    d->afterSessionScreenClosedWithSession(*this, session_, std::move(completion));
}

void VXAfterSessionViewController::shareButtonTapped() {
  auto parameter = VXShareParameter::initWithControllerClass(
      VXShareControllerSessionCompleted::controllerClass());
  parameter->set(share_parameter::session, session_);
  parameter->set(share_parameter::ignoreWorkout, true);
  auto handler = VXShareHandler::sharedInstance();
  auto shareScreen = handler
                         ? handler->createShareViewControllerWithParameter(
                               parameter, std::static_pointer_cast<VXShareViewControllerDelegate>(
                                              sharedAs<VXAfterSessionViewController>()))
                         : nullptr;
  auto controller = shareScreen ? shareScreen->viewController() : nullptr;
  auto nav = navigationController();
  if (!controller || !nav) {
    // No share screen (sharing off, one already open, or not in this build): nothing
    // to push; a Done that wanted one closes instead.
    if (saved_)
      closeThroughDelegate(nullptr);
    return;
  }
  nav->pushViewController(controller, true);
  postViewControllerFinishedNotificationWithScreenName(*this, screenName(), localyticsScreenName(),
                                                       googleAnalyticsScreenName(),
                                                       additionalTrackingParameters());
}

void VXAfterSessionViewController::shareViewControllerWantsToCancel(VXShareScreen&) {
  auto handler = VXShareHandler::sharedInstance();
  if (VXSettings::settings()->get(settings::showShareViewAutomatically)) {
    closeThroughDelegate([handler] {
      if (handler)
        handler->cancelSharing();
    });
    return;
  }
  if (auto nav = navigationController())
    nav->popToViewController(this, true);
  if (handler)
    handler->cancelSharing();
}

// Posting ends the after-session screen as Done does: the user's annotation is stored first (with
// automatic sharing Done already did). A store that fails keeps the screen and posts nothing.
void VXAfterSessionViewController::shareViewControllerWantsToDismiss(VXShareScreen&) {
  auto handler = VXShareHandler::sharedInstance();
  if (!storeAnnotationOnce()) {
    if (auto nav = navigationController())
      nav->popToViewController(this, true);
    if (handler)
      handler->cancelSharing();
    return;
  }
  closeThroughDelegate([handler] {
    if (handler)
      handler->startSharing();
  });
}

void VXAfterSessionViewController::navigationControllerDidShowViewController(
    platform::ui::NavigationController&,
    platform::ui::ViewController& shown,
    bool) {
  if (shown.className() != "VXShareViewController")
    return;
  if (auto handler = VXShareHandler::sharedInstance())
    handler->fetchPredefinedText();
}

// Collection view.

int VXAfterSessionViewController::collectionViewNumberOfItemsInSection(CollectionView&,
                                                                       int section) {
  if (section == 1)
    return pickerStatus_ == kPickerNone ? 4 : 5;
  return section == 0 || section == 2 ? 1 : 0;
}

std::optional<Size> VXAfterSessionViewController::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  const double width = view.bounds().size.width;
  if (path.section == 0 && path.row == 0)
    return Size{width, 180};
  if (path.section == 1) {
    switch (path.row) {
      case 0:
        return Size{width, 75};
      case 1:
        return Size{width, 90};
      case 2:
      case 3:
        return Size{width / 2, 75};
      case kAfterSessionPickerItem:
        if (pickerStatus_ != kPickerNone)
          return Size{width, 170};
        break;
      default:
        break;
    }
  }
  if (path.section == 2 && path.row == 0)
    return Size{width, noteHeight_};
  return Size{0, 0};
}

std::optional<EdgeInsets> VXAfterSessionViewController::collectionViewLayoutInsetForSectionAtIndex(
    CollectionView&,
    platform::ui::CollectionViewLayout&,
    int section) {
  return EdgeInsets{section == 0 ? 0.0 : 5.0, 0, 5, 0};
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXAfterSessionViewController::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                                   const IndexPath& path) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const auto separatorColor = sheet->tableCellSeparatorColor();
  if (path.section == 0) {
    if (!geoImageCell_) {
      geoImageCell_ = std::dynamic_pointer_cast<VXAfterSessionGeoImageCell>(
          view.dequeueReusableCellWithReuseIdentifierForIndexPath(
              VXAfterSessionGeoImageCell::kNibName, path));
      if (geoImageCell_) {
        geoImageCell_->setParentViewController(sharedAs<VXAfterSessionViewController>());
        geoImageCell_->delegate = std::static_pointer_cast<VXAfterSessionGeoImageCellDelegate>(
            sharedAs<VXAfterSessionViewController>());
        geoImageCell_->setSession(session_);
        geoImageCell_->setAccessibilityLabel(VXAccessibilityText("Photos"));
        // Photos picked here join the cell's strip.
        editor_->setPhotos(geoImageCell_->photos());
      }
    }
    return geoImageCell_;
  }
  if (path.section == 1 && path.row <= 1) {
    auto cell = std::dynamic_pointer_cast<VXVisualOptionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            VXVisualOptionViewCell::kReuseIdentifier, path));
    auto& options = *cell->visualOptionView();
    const bool isFeeling = path.row == 0;
    // A cell reused from the other row still holds that row's options.
    options.setDelegate({});
    options.clearVisualOptionView();
    cell->layoutIfNeeded();
    options.setTag(isFeeling ? 1 : 2);
    if (isFeeling) {
      options.setNormalOptionImageNames(
          VXAdditionalInfoIconHelper::arrayOfFeelingImageNamesForOptionViews(),
          VXAdditionalInfoIconHelper::arrayOfSelectedFeelingImageNamesForOptionViews(),
          VXAdditionalInfoIconHelper::arrayOfFeelingNamesForOptionViews());
      options.setSelectedIndex(
          static_cast<std::int32_t>(VXAdditionalInfoIconHelper::feelingIndexForFeeling(feeling)));
    } else {
      options.setNormalOptionImageNames(
          VXAdditionalInfoIconHelper::arrayOfSurfaceImageNamesForOptionViews(),
          VXAdditionalInfoIconHelper::arrayOfSelectedSurfaceImageNamesForOptionViews(),
          VXAdditionalInfoIconHelper::arrayOfSurfaceNamesForOptionViews());
      options.setSelectedIndex(
          static_cast<std::int32_t>(VXAdditionalInfoIconHelper::surfaceIndexForSurface(surface)));
    }
    options.setDelegate(std::static_pointer_cast<VisualOptionViewDelegate>(
        sharedAs<VXAfterSessionViewController>()));
    // The options say their names; the row says what they choose.
    cell->setAccessibilityLabel(VXAccessibilityText(isFeeling ? "Feeling" : "Surface"));
    cell->separatorView()->setHairlineColor(separatorColor);
    cell->separatorView()->setBackgroundColor(separatorColor);
    return cell;
  }
  if (path.section == 1 && (path.row == 2 || path.row == 3)) {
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
    cell->setAccessibilityLabel(path.row == 2
                                    ? sessionDetailLocalized("Heart Rate", "heart rate row")
                                    : sessionDetailLocalized("Weather", "weather row"));
    if (path.row == 2) {
      const auto bpm = sessionDetailLocalized("bpm", "unit bpm (beats per minute)");
      setStyleSheetFont(*first, description);
      setStyleSheetFont(*second, description);
      setStyleSheetFont(*firstValue, value);
      setStyleSheetFont(*secondValue, value);
      first->setText(platform::text::uppercased(sessionDetailLocalized("avg", "average")));
      second->setText(platform::text::uppercased(sessionDetailLocalized("max", "maximum")));
      firstValue->setText(heartRateText(std::lround(avgHeartRate)) + " " + bpm);
      secondValue->setText(heartRateText(static_cast<long>(maxHeartRate)) + " " + bpm);
      const auto red = sheet->colorRed().value_or(platform::graphics::Color::redColor());
      image->setImage(imageNamed("ic_values_heartrate", red));
    } else {
      setStyleSheetFont(*first, description);
      setStyleSheetFont(*second, value);
      image->setImage(
          weather >= 0 && weather < static_cast<std::int64_t>(weatherIcons_.size())
              ? weatherIcons_[static_cast<size_t>(weather)]
              : platform::graphics::Image::imageNamed(
                    VXAdditionalInfoIconHelper::weatherImageNameForWeather(weather, true)));
      first->setText(
          weather != 0 ? VXAdditionalInfoIconHelper::weatherStringForWeather(weather).value_or("-")
                       : "-");
      second->setText(
          temperatureFormatter_->stringForObjectValue(temperature ? Value(*temperature) : Value())
              .value_or("-"));
    }
    if (auto s = cell->separatorView.lock())
      s->setHairlineColor(separatorColor);
    cell->setNeedsLayout();
    return cell;
  }
  if (path.section == 1 && path.row == kAfterSessionPickerItem)
    return pickerCell(view, path);
  auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(
      VXAdditionalInfoNoteCell::kAfterSessionNibName, path);
  if (auto noteCell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(cell)) {
    noteCell->setAccessibilityLabel(VXAccessibilityText("Note"));
    editor_->setNote(note.value_or(""));
    editor_->attachNoteTextView(noteCell->textView.lock());
    correctNoteTextViewEdgeInset(cell);
  }
  return cell;
}

std::shared_ptr<platform::ui::CollectionViewCell> VXAfterSessionViewController::pickerCell(
    CollectionView& view,
    const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXPickerCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXPickerCollectionViewCell::kAfterSessionIdentifier, path));
  // The wheels' rows reach past the wheel; the cell ends where the next section starts.
  cell->setClipsToBounds(true);
  auto settings = VXSettings::settings();
  auto self =
      std::static_pointer_cast<VXBasePickerViewDelegate>(sharedAs<VXAfterSessionViewController>());
  if (pickerStatus_ == kPickerHeartRate) {
    cell->setType(2);
    auto picker = std::dynamic_pointer_cast<VXHeartRatePickerView>(cell->pickerView());
    picker->setDelegate(self);
    picker->setIsMetric(settings->get(settings::isMetric));
    if (static_cast<long>(avgHeartRate) >= 1)
      picker->setCurrentAvgHeartRate(avgHeartRate);
    if (static_cast<long>(maxHeartRate) >= 1)
      picker->setCurrentMaxHeartRate(maxHeartRate);
    picker->setTag(0);
  } else if (pickerStatus_ == kPickerWeather) {
    cell->setType(0);
    auto picker = std::dynamic_pointer_cast<VXWeatherAndTemperaturePickerView>(cell->pickerView());
    auto icons = picker->weatherPicker();
    icons->setDelegate(self);
    icons->setTag(1);
    icons->setIconImages(VXIconPickerView::Images(weatherIcons_.begin(), weatherIcons_.end()));
    icons->setIsMetric(settings->get(settings::isMetric));
    // Code 0 has no row: the wheel shows the first weather until one is picked.
    icons->setCurrentValue(static_cast<double>(weather));
    icons->setMinValue(1);
    auto degrees = picker->temperaturePicker();
    degrees->setDelegate(self);
    degrees->setTag(2);
    degrees->setIsMetric(settings->get(settings::isCelsius));
    degrees->setMinValue(-60);
    degrees->setCurrentValue(temperature.value_or(0));
    degrees->setStepSize(1);
    degrees->setMaxValue(60);
  }
  return cell;
}

void VXAfterSessionViewController::collectionViewDidSelectItemAtIndexPath(CollectionView&,
                                                                          const IndexPath& path) {
  if (path.section != 1)
    return;
  hideAddPhotoBubble();
  if (path.row == 2 || path.row == 3)
    showOrHidePickerForCellIdentifier(path.row);
  else
    hideCurrentlyVisiblePicker();
}

void VXAfterSessionViewController::reloadItem(int item, int section) {
  if (collectionView_ && item < collectionView_->numberOfItemsInSection(section))
    (void)collectionView_->reloadItemsAtIndexPaths({IndexPath::forItem(item, section)});
}

void VXAfterSessionViewController::showOrHidePickerForCellIdentifier(std::int64_t item) {
  const std::uint64_t wanted = item == 2   ? kPickerHeartRate
                               : item == 3 ? kPickerWeather
                                           : kPickerNone;
  if (wanted == kPickerNone || !collectionView_)
    return;
  std::weak_ptr<VXAfterSessionViewController> weak = sharedAs<VXAfterSessionViewController>();
  const IndexPath pickerPath = IndexPath::forItem(kAfterSessionPickerItem, 1);
  (void)collectionView_->performBatchUpdates(
      [&] {
        if (pickerStatus_ != kPickerNone) {
          if (pickerStatus_ == wanted) {
            pickerStatus_ = kPickerNone;
            (void)collectionView_->deleteItemsAtIndexPaths({pickerPath});
          } else {
            pickerStatus_ = wanted;
            (void)collectionView_->reloadItemsAtIndexPaths({pickerPath});
          }
        } else {
          pickerStatus_ = wanted;
          (void)collectionView_->insertItemsAtIndexPaths({pickerPath});
        }
      },
      [weak, pickerPath](bool) {
        auto self = weak.lock();
        if (self && self->pickerStatus_ != kPickerNone && self->collectionView_)
          self->collectionView_->scrollToItemAtIndexPath(
              pickerPath, platform::ui::kCollectionViewScrollPositionCenteredVertically, true);
      });
}

void VXAfterSessionViewController::hideCurrentlyVisiblePicker() {
  if (pickerStatus_ == kPickerNone || !collectionView_)
    return;
  (void)collectionView_->performBatchUpdates([&] {
    pickerStatus_ = kPickerNone;
    (void)collectionView_->deleteItemsAtIndexPaths(
        {IndexPath::forItem(kAfterSessionPickerItem, 1)});
  });
}

// Callbacks.

void VXAfterSessionViewController::visualOptionViewDidSelectIndex(VXVisualOptionView& view,
                                                                  std::int32_t index) {
  if (view.tag() == 1)
    feeling = VXAdditionalInfoIconHelper::feelingForIndex(index);
  else if (view.tag() == 2)
    surface = VXAdditionalInfoIconHelper::surfaceForIndex(index);
  hideCurrentlyVisiblePicker();
}

void VXAfterSessionViewController::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                                   double value,
                                                                   int component) {
  switch (picker.tag()) {
    case 0:
      (component == 0 ? avgHeartRate : maxHeartRate) = value;
      reloadItem(2, 1);
      break;
    case 1:
      weather = VXPickerInteger(value);
      reloadItem(3, 1);
      break;
    case 2:
      temperature = value;
      shouldRecalculateDehydration = true;
      reloadItem(3, 1);
      break;
    default:
      break;
  }
}

// Note.

void VXAfterSessionViewController::annotationNoteBegan() {
  // Done stays: it stores the note as typed.
  hideCurrentlyVisiblePicker();
}

void VXAfterSessionViewController::annotationNoteChanged(const std::string& text, bool ended) {
  // The note follows every key: Done or Share right after typing stores the text as shown.
  note = text;
  if (ended)
    return;
  updateAdditionalInfoNoteCellSize();
  if (collectionView_)
    collectionView_->collectionViewLayout()->invalidateLayout();
}

void VXAfterSessionViewController::updateAdditionalInfoNoteCellSize() {
  std::shared_ptr<platform::ui::CollectionViewCell> cell;
  if (collectionView_ && collectionView_->numberOfSections() > 2)
    cell = collectionView_->cellForItemAtIndexPath(IndexPath::forItem(0, 2));
  auto noteCell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(cell);
  auto text = noteCell ? noteCell->textView.lock() : nullptr;
  if (text) {
    text->sizeToFit();
    Rect frame = text->frame();
    frame.size.width = noteCell->initialTextViewWidth;
    text->setFrame(frame);
  }
  if (text && text->frame().size.height > 40) {
    noteHeight_ = text->frame().size.height;
    noteInsets_ = EdgeInsets{};
  } else {
    noteHeight_ = 50;
    noteInsets_ = EdgeInsets{8, 0, 0, 0};
  }
  correctNoteTextViewEdgeInset(cell);
}

void VXAfterSessionViewController::correctNoteTextViewEdgeInset(
    const std::shared_ptr<platform::ui::CollectionViewCell>& cell) {
  auto noteCell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(cell);
  auto text = noteCell ? noteCell->textView.lock() : nullptr;
  if (!text)
    return;
  // The text view does not scroll: the inset moves its text as the offset would.
  text->setTextContainerInset(noteInsets_);
}

// Keyboard.

void VXAfterSessionViewController::keyboardWasShown(const Value& userInfo) {
  if (!collectionView_)
    return;
  const VXKeyboardChange keyboard = VXKeyboardChangeFromUserInfo(userInfo);
  offsetBeforeKeyboard_ = collectionView_->contentOffset();
  const double height = keyboard.frame.size.height;
  double noteBottom = collectionView_->contentSize().height;
  if (collectionView_->numberOfSections() > 2)
    if (auto note = collectionView_->layoutAttributesForItemAtIndexPath(IndexPath::forItem(0, 2)))
      noteBottom = note->frame.maxY();
  const Point offset{0, VXAnnotationEditor::offsetShowingNote(
                            noteBottom, collectionView_->bounds().height(), height,
                            offsetBeforeKeyboard_.y, collectionView_->contentSize().height)};
  VXAnimateContentForKeyboard(collectionView_, EdgeInsets{0, 0, height, 0}, offset,
                              keyboard.duration);
}

void VXAfterSessionViewController::keyboardWillBeHidden(const Value& userInfo) {
  if (!collectionView_)
    return;
  VXAnimateContentForKeyboard(collectionView_, EdgeInsets{}, offsetBeforeKeyboard_,
                              VXKeyboardChangeFromUserInfo(userInfo).duration);
}

bool VXAfterSessionViewController::afterSessionGeoImageCellWantsToAddGeoImage(
    VXAfterSessionGeoImageCell&) {
  editor_->addPhotoPressed();
  return true;
}

void VXAfterSessionViewController::annotationPhotoAdded() {
  VXRuleEngine::defaultEngine()->reportEvent(kAfterSessionScreenGeoTagAddedEvent);
}

std::shared_ptr<platform::ui::ViewController> VXAfterSessionViewController::annotationPresenter() {
  return sharedAs<platform::ui::ViewController>();
}

// Registration with the Activity screens.

namespace {

class AfterSessionScreenFactory : public VXAfterSessionScreenFactory,
                                  public VXAfterSessionViewControllerDelegate {
 public:
  std::shared_ptr<platform::ui::ViewController> afterSessionViewControllerForSession(
      const std::shared_ptr<VXDatabaseSession>& session,
      std::function<void(const std::shared_ptr<VXDatabaseSession>&, std::function<void()>)> closed)
      override {
    if (!session)
      return nullptr;
    auto screen = std::make_shared<VXAfterSessionViewController>();
    screen->setSession(session);
    screen->hideToolbar = false;
    closed_[screen.get()] = std::move(closed);
    screen->delegate = std::static_pointer_cast<VXAfterSessionViewControllerDelegate>(
        std::shared_ptr<AfterSessionScreenFactory>(self_));
    return screen;
  }
  void afterSessionScreenClosedWithSession(VXAfterSessionViewController& screen,
                                           const std::shared_ptr<VXDatabaseSession>& session,
                                           std::function<void()> completion) override {
    auto it = closed_.find(&screen);
    if (it == closed_.end())
      return;
    auto closed = std::move(it->second);
    closed_.erase(it);
    if (closed)
      closed(session, std::move(completion));
  }
  std::weak_ptr<AfterSessionScreenFactory> self_;

 private:
  std::map<const VXAfterSessionViewController*,
           std::function<void(const std::shared_ptr<VXDatabaseSession>&, std::function<void()>)>>
      closed_;
};

}  // namespace

namespace {

// The Activity bar's camera button stores its photos through a geotagging controller.
class ActivityGeotagging : public VXActivityGeotagging {
 public:
  bool allowsEditing() const override { return controller_->allowsEditing; }
  void setAllowsEditing(bool allows) override { controller_->allowsEditing = allows; }
  void takePhotoWithPresentingViewController(
      const std::shared_ptr<platform::ui::ViewController>& controller) override {
    controller_->takePhotoWithPresentingViewController(controller);
  }
  void resizeAndSaveGeotaggingPhoto(std::shared_ptr<const platform::graphics::Image> photo,
                                    const std::shared_ptr<VXDatabaseSession>& session) override {
    controller_->resizeAndSaveGeotaggingPhoto(std::move(photo), std::nullopt, session);
  }

 private:
  std::shared_ptr<VXGeotaggingController> controller_ = std::make_shared<VXGeotaggingController>();
};

}  // namespace

std::shared_ptr<VXAfterSessionScreenFactory> VXRegisterAfterSessionScreen() {
  // The cells the screens of a finished session dequeue by nib name.
  VXRegisterSessionDetailNibs();
  VXActivityServices::setGeotaggingFactory([] { return std::make_shared<ActivityGeotagging>(); });
  auto factory = std::make_shared<AfterSessionScreenFactory>();
  factory->self_ = factory;
  VXActivityServices::setAfterSessionScreens(factory);
  return factory;
}
