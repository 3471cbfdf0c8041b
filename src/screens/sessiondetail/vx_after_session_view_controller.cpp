/*
 * Runs the screen on which the user completes a finished session. Loading copies the session's
 * values into the annotation; options, wheels and the note then change that copy. These values
 * reach the session when Done, or posting from the share screen, stores them once, after which the
 * delegate is told to close. The picker status drives both the item count and the picker cell, so
 * it changes together with the matching insert, delete or reload. A factory at the end makes the
 * screens and routes a close to the callback given for that screen.
 */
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
#include "src/screens/sessiondetail/vx_after_session_layout.h"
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

// Builds the screen's view tree in code. The outlet's name must match the one loadView asks for,
// or the screen has no list.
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

}  // namespace

VXAfterSessionViewController::VXAfterSessionViewController() : VXKestravonBaseViewController() {}

// The keyboard observers are registered under this pointer and the hint rule under the screen's
// name, so each is removed by the same key.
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

// The order matters: initialize creates the cell builder and fills the annotation, and
// initializeUI then installs this screen as data source, after which the list may ask for cells
// that need both.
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

// Gives the editor its host and makes the cell builder even without a session, since the list
// still asks for cells; the annotation then keeps its defaults.
void VXAfterSessionViewController::initialize() {
  editor_->setHost(
      std::static_pointer_cast<VXAnnotationEditorHost>(sharedAs<VXAfterSessionViewController>()));
  editor_->setSession(session_);
  cells_ = std::make_unique<VXAfterSessionCellBuilder>();
  if (!session_)
    return;
  annotation.readFromSession(*session_);
  if (session_->additionInfo())
    editor_->setNote(annotation.note.value_or(""));
}

void VXAfterSessionViewController::initializeUI() {
  setupToolbar();
  auto item = navigationItem();
  item->hidesBackButton = true;
  std::weak_ptr<VXAfterSessionViewController> weak = sharedAs<VXAfterSessionViewController>();
  // With automatic sharing on, Done opens the share screen itself, so a separate Share button is
  // added just when that setting is off.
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
  // The new layout has no section inset of its own; this screen answers for each section through
  // the inset callback.
  auto layout = VXBackgroundBoxCollectionViewFlowLayout::init();
  layout->setSectionInset(EdgeInsets{});
  view.setCollectionViewLayout(layout);
  view.setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(
      sharedAs<VXAfterSessionViewController>()));
  view.setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(
      sharedAs<VXAfterSessionViewController>()));
  pickerStatus_ = kPickerNone;
  noteKeyboard_.resetNoteSize(view.bounds().width());
}

// Sets up Done and, for a session, a title from its distance and duration, joined by a space; a
// value that yields no text is left empty.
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
  // The duration is divided by 1000 and cut to a whole number: 1830500 reaches the formatter as
  // 1830.
  const auto durationText =
      duration.stringForObjectValue(Value(static_cast<std::int64_t>(session_->duration() / 1000)));
  setTitle(distanceText.value_or("") + " " + durationText.value_or(""));
}

// The navigation controller's delegate is claimed on each appearance, because its callback tells
// this screen when the share screen is on show.
void VXAfterSessionViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) {
    nav->setNavigationBarHidden(hideToolbar, false);
    nav->setDelegate(std::static_pointer_cast<platform::ui::NavigationControllerDelegate>(
        sharedAs<VXAfterSessionViewController>()));
  }
  VXActivityServices::setDrawerSlidingEnabled(false);
}

// The photo hint is anchored to a point of this screen, so it goes when the screen does.
void VXAfterSessionViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  hideAddPhotoBubble();
}

// Add-photo hint: once, at the second appearance of this screen ever, while no photo
// was ever added here and the session has none.
void VXAfterSessionViewController::setupRulez() {
  auto engine = VXRuleEngine::defaultEngine();
  std::weak_ptr<VXAfterSessionViewController> weak = sharedAs<VXAfterSessionViewController>();
  // The first function decides and the second acts. The hint appears if the screen still exists,
  // no photo-added event was ever reported, overlays may show now and the session has no photos;
  // without an overlay manager that one check is passed over. Both functions hold the screen
  // weakly, so the rule does not keep it alive.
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

// Without a photo cell to point at, or a window to place the hint in, it is skipped.
void VXAfterSessionViewController::showAddPhotoBubble() {
  if (!geoImageCell_ || !view()->window())
    return;
  const Rect cell = geoImageCell_->frame();
  // The anchor lies 88 points below the cell's middle. For a cell 180 high at the top of the list
  // that is 90 + 88 = 178, just above its lower edge. Converting to a null view gives window
  // coordinates, so scrolling is accounted for.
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

// Once the annotation is stored, it is not written again: a second write would sync, report and
// store to Apple Health twice.
bool VXAfterSessionViewController::storeAnnotationOnce() {
  // Without a session there is nothing to store, and true lets the caller go on to close.
  if (saved_ || !session_)
    return true;
  // A running sync is stopped before the session's records are changed.
  auto sync = VXSessionSyncModule::sharedModule();
  if (sync && sync->isSyncing())
    sync->stopSync();
  if (!annotation.writeToSession(session_)) {
    // The screen stays, with the user's values, for another try.
    platform::ui::AlertView::create(
        "",
        sessionDetailLocalized("Your activity could not be saved. Please try again.",
                               "after-session save failed"),
        {}, sessionDetailLocalized("OK", "OK"))
        ->show();
    return false;
  }
  // Set after the write has succeeded, so a failed store can be tried again, and before the
  // reports below, so a listener that leads back here does not repeat them.
  saved_ = true;
  // Sync starts after the save, when the session already carries the upload mark set by
  // writeToSession. It starts whether or not one was running before.
  if (sync)
    sync->startSync();
  VXRuleEngine::defaultEngine()->reportEvent(kSessionCompletedEvent);
  // Listeners get the session's start divided by 1000: 1700000000000 is sent as the date
  // 1700000000.
  notifications::postNotificationName(
      kNotifyVXAfterSessionViewControllerDoneButtonTapped,
      Value(platform::Date(static_cast<double>(session_->startUnixTimestamp() / 1000))));
  if (auto health = VXHealthKitHandler::sharedInstance())
    health->storeSessionDataInHealthKit(session_);
  return true;
}

// Done stores first and then leaves one of two ways: to the share screen when automatic sharing is
// on and the internet is reachable, otherwise straight to the close. A failed store ends the
// method with the screen still open.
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

// Hands the completion to the delegate, which passes it on with the close. The delegate is held
// weakly; once it is gone this does nothing and the completion is not run.
void VXAfterSessionViewController::closeThroughDelegate(std::function<void()> completion) {
  if (auto d = delegate.lock())
    d->afterSessionScreenClosedWithSession(*this, session_, std::move(completion));
}

// Reached from the Share button, where the annotation may not be stored yet, and from Done, where
// it is. The saved_ flag tells the two apart when no share screen can be opened.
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

// There are two ways back. With automatic sharing the annotation was stored by Done, so the whole
// screen closes; otherwise the user returns here and can go on editing.
void VXAfterSessionViewController::shareViewControllerWantsToCancel(VXShareScreen&) {
  auto handler = VXShareHandler::sharedInstance();
  if (VXSettings::settings()->get(settings::showShareViewAutomatically)) {
    // The completion captures the handler and not the screen, which may be gone when the
    // completion is run.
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
  // Sharing starts in the completion, so whoever receives the close settles when posting begins.
  closeThroughDelegate([handler] {
    if (handler)
      handler->startSharing();
  });
}

void VXAfterSessionViewController::navigationControllerDidShowViewController(
    platform::ui::NavigationController&,
    platform::ui::ViewController& shown,
    bool) {
  // The navigation controller reports other controllers too, this screen among them, so the class
  // name picks out the share screen; its text is fetched once it is on show.
  if (shown.className() != "VXShareViewController")
    return;
  if (auto handler = VXShareHandler::sharedInstance())
    handler->fetchPredefinedText();
}

// Collection view.

int VXAfterSessionViewController::collectionViewNumberOfItemsInSection(CollectionView&,
                                                                       int section) {
  return VXAfterSessionLayout::numberOfItemsInSection(section, pickerStatus_ != kPickerNone);
}

std::optional<Size> VXAfterSessionViewController::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  return VXAfterSessionLayout::sizeForItem(path, view.bounds().size.width,
                                           pickerStatus_ != kPickerNone,
                                           noteKeyboard_.noteSize().height);
}

std::optional<EdgeInsets> VXAfterSessionViewController::collectionViewLayoutInsetForSectionAtIndex(
    CollectionView&,
    platform::ui::CollectionViewLayout&,
    int section) {
  return VXAfterSessionLayout::insetForSection(section);
}

// Chooses the cell by section and row: the photo strip, two option rows, two tiles, the open
// picker, and for whatever remains the note.
std::shared_ptr<platform::ui::CollectionViewCell>
VXAfterSessionViewController::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                                   const IndexPath& path) {
  if (path.section == 0) {
    // The photo cell is dequeued once and kept, because the editor shares its photos and the hint
    // is placed by its frame. Another cell would have a collection of its own, without the photos
    // added here.
    if (!geoImageCell_) {
      geoImageCell_ = std::dynamic_pointer_cast<VXAfterSessionGeoImageCell>(
          view.dequeueReusableCellWithReuseIdentifierForIndexPath(
              VXAfterSessionGeoImageCell::kNibName, path));
      if (geoImageCell_) {
        // The parent comes first: setting it makes the strip, which setSession then reloads.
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
  if (path.section == 1 && path.row <= 1)
    return cells_->optionsCell(view, path, annotation,
                               std::static_pointer_cast<VisualOptionViewDelegate>(
                                   sharedAs<VXAfterSessionViewController>()));
  if (path.section == 1 && (path.row == 2 || path.row == 3))
    return cells_->tileCell(view, path, annotation);
  if (path.section == 1 && path.row == VXAfterSessionLayout::kPickerItem)
    return cells_->pickerCell(view, path, pickerStatus_, annotation,
                              std::static_pointer_cast<VXBasePickerViewDelegate>(
                                  sharedAs<VXAfterSessionViewController>()),
                              *editor_);
  auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(
      VXAdditionalInfoNoteCell::kAfterSessionNibName, path);
  if (auto noteCell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(cell)) {
    noteCell->setAccessibilityLabel(VXAccessibilityText("Note"));
    // A dequeued note cell gets the text as typed so far, since the annotation follows every key.
    // The editor is told the text before it is given the text view.
    editor_->setNote(annotation.note.value_or(""));
    editor_->attachNoteTextView(noteCell->textView.lock());
    noteKeyboard_.setNoteCell(noteCell);
    noteKeyboard_.applyNoteInset(*noteCell);
  }
  return cell;
}

// A tap on a tile toggles its picker; a tap elsewhere in section 1 closes an open one. Either way
// the photo hint goes.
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

// An item past the section's present count is skipped, so the list is not asked to reload one it
// does not have.
void VXAfterSessionViewController::reloadItem(int item, int section) {
  if (collectionView_ && item < collectionView_->numberOfItemsInSection(section))
    (void)collectionView_->reloadItemsAtIndexPaths({IndexPath::forItem(item, section)});
}

// Both pickers share item 4, which gives three cases: tapping the open picker's tile deletes the
// item, tapping the other tile reloads it with the new kind, and with none open it is inserted.
// From a closed state, tapping heart rate, weather and weather again takes section 1 to 5, 5 and 4
// items.
void VXAfterSessionViewController::showOrHidePickerForCellIdentifier(std::int64_t item) {
  const std::uint64_t wanted = item == 2   ? kPickerHeartRate
                               : item == 3 ? kPickerWeather
                                           : kPickerNone;
  if (wanted == kPickerNone || !collectionView_)
    return;
  std::weak_ptr<VXAfterSessionViewController> weak = sharedAs<VXAfterSessionViewController>();
  const IndexPath pickerPath = IndexPath::forItem(VXAfterSessionLayout::kPickerItem, 1);
  (void)collectionView_->performBatchUpdates(
      [&] {
        // The status changes inside the update block, next to its list operation. The item count
        // is worked out from the status, and its change across the block has to match the inserts
        // and deletes.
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
        // When the update has finished the picker may be closed again or the screen gone, so both
        // are checked before the picker is scrolled to the middle.
        auto self = weak.lock();
        if (self && self->pickerStatus_ != kPickerNone && self->collectionView_)
          self->collectionView_->scrollToItemAtIndexPath(
              pickerPath, platform::ui::kCollectionViewScrollPositionCenteredVertically, true);
      });
}

// Does nothing when no picker is open, so callers need not check. Otherwise the status and the
// deletion go into one batch, as in the toggle.
void VXAfterSessionViewController::hideCurrentlyVisiblePicker() {
  if (pickerStatus_ == kPickerNone || !collectionView_)
    return;
  (void)collectionView_->performBatchUpdates([&] {
    pickerStatus_ = kPickerNone;
    (void)collectionView_->deleteItemsAtIndexPaths(
        {IndexPath::forItem(VXAfterSessionLayout::kPickerItem, 1)});
  });
}

// Callbacks.

void VXAfterSessionViewController::visualOptionViewDidSelectIndex(VXVisualOptionView& view,
                                                                  std::int32_t index) {
  // The tags come from optionsCell. The index is a position in the option view, which the helper
  // turns into the value the annotation stores.
  if (view.tag() == 1)
    annotation.feeling = VXAdditionalInfoIconHelper::feelingForIndex(index);
  else if (view.tag() == 2)
    annotation.surface = VXAdditionalInfoIconHelper::surfaceForIndex(index);
  hideCurrentlyVisiblePicker();
}

void VXAfterSessionViewController::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                                   double value,
                                                                   int component) {
  // Only the heart rate's wheels (tag 0) are the screen's; the editor has the weather's.
  if (picker.tag() != 0)
    return;
  (component == 0 ? annotation.avgHeartRate : annotation.maxHeartRate) = value;
  // Reloads the tile and leaves the picker item alone; reloading that would replace the wheels the
  // user is turning with new ones.
  reloadItem(2, 1);
}

void VXAfterSessionViewController::annotationWeatherChosen(std::int64_t weather) {
  annotation.weather = weather;
  reloadItem(3, 1);
}

// Unlike the weather, the temperature also asks for dehydration to be worked out again when the
// annotation is stored. The flag matters for a session that already has a value; one without gets
// it calculated regardless.
void VXAfterSessionViewController::annotationTemperatureChosen(double temperature) {
  annotation.temperature = temperature;
  annotation.shouldRecalculateDehydration = true;
  reloadItem(3, 1);
}

// Note.

void VXAfterSessionViewController::annotationNoteBegan() {
  // Done stays: it stores the note as typed.
  hideCurrentlyVisiblePicker();
}

void VXAfterSessionViewController::annotationNoteChanged(const std::string& text, bool ended) {
  // The note follows every key: Done or Share right after typing stores the text as shown.
  annotation.note = text;
  if (ended)
    return;
  // The new height is worked out first, because invalidating the layout makes the list ask for
  // item sizes again, and the note's size is read from there.
  updateAdditionalInfoNoteCellSize();
  if (collectionView_)
    collectionView_->collectionViewLayout()->invalidateLayout();
}

void VXAfterSessionViewController::updateAdditionalInfoNoteCellSize() {
  noteKeyboard_.updateNoteSize(collectionView_ ? collectionView_->bounds().width() : 0);
}

// Keyboard.

void VXAfterSessionViewController::keyboardWasShown(const Value& userInfo) {
  // The note is item 0 of section 2; its path is passed along with the keyboard's height and
  // duration so the list can be adjusted for that item.
  const VXKeyboardChange keyboard = VXKeyboardChangeFromUserInfo(userInfo);
  noteKeyboard_.keyboardShown(collectionView_, keyboard.frame.size.height, IndexPath::forItem(0, 2),
                              keyboard.duration);
}

void VXAfterSessionViewController::keyboardWillBeHidden(const Value& userInfo) {
  noteKeyboard_.keyboardHidden(collectionView_, EdgeInsets{},
                               VXKeyboardChangeFromUserInfo(userInfo).duration);
}

// The editor runs the photo choice and reports a stored one through annotationPhotoAdded. True
// tells the cell that the press was handled.
bool VXAfterSessionViewController::afterSessionGeoImageCellWantsToAddGeoImage(
    VXAfterSessionGeoImageCell&) {
  editor_->addPhotoPressed();
  return true;
}

// From the first report on, the hint rule's condition finds this event and answers false, for
// later sessions too.
void VXAfterSessionViewController::annotationPhotoAdded() {
  VXRuleEngine::defaultEngine()->reportEvent(kAfterSessionScreenGeoTagAddedEvent);
}

std::shared_ptr<platform::ui::ViewController> VXAfterSessionViewController::annotationPresenter() {
  return sharedAs<platform::ui::ViewController>();
}

// Registration with the Activity screens.

namespace {

// Makes the screens and is their delegate too. Each close callback waits in a map under its
// screen's address, which serves as a key and is not followed.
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
    // A shared pointer made from an empty or expired weak one throws, so self_ must be set before
    // a screen is asked for; registration sees to that.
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
    // The callback is taken out and its entry erased before the call. A second close of the same
    // screen then finds nothing, and a callback that asks for a new screen meets a map already in
    // order.
    auto closed = std::move(it->second);
    closed_.erase(it);
    if (closed)
      closed(session, std::move(completion));
  }
  // Weak, because a shared pointer to itself would keep the factory alive for good.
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
  // Each instance owns one controller, which the editing flag and both photo calls share.
  std::shared_ptr<VXGeotaggingController> controller_ = std::make_shared<VXGeotaggingController>();
};

}  // namespace

// Makes the screens reachable for the Activity code. The factory's self pointer is set before the
// factory is handed over, since the first request for a screen needs it. Screens hold the factory
// weakly as their delegate, so a close arrives just as long as somebody still owns it.
std::shared_ptr<VXAfterSessionScreenFactory> VXRegisterAfterSessionScreen() {
  // The cells the screens of a finished session dequeue by nib name.
  VXRegisterSessionDetailNibs();
  VXActivityServices::setGeotaggingFactory([] { return std::make_shared<ActivityGeotagging>(); });
  auto factory = std::make_shared<AfterSessionScreenFactory>();
  factory->self_ = factory;
  VXActivityServices::setAfterSessionScreens(factory);
  return factory;
}
