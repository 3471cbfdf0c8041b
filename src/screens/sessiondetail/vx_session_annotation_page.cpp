/*
 * Runs an annotation page from loading its view to leaving the screen. Loading connects the
 * session, editor, data source, rows, cells and photo strip, and the order matters because later
 * steps use what earlier ones set. Appearing and laying out keep the banner, the parallax strip
 * and the note's size up to date. On leaving, the note being typed is ended first; then, if
 * markedForUpload_ is set, the session is saved and a sync is started. Where reportsChanges() is
 * false there is no banner and the page's appearance is not reported.
 */
#include "src/screens/sessiondetail/vx_session_annotation_page.h"

// The annotation pages' life cycle and banner. The lists, the editing and the
// photo strip have files of their own.

#include <algorithm>
#include <array>

#include "platform/foundation/application.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/rules/ads/vx_ad_utils.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_keyboard_scrolling.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"
#include "src/screens/sessiondetail/vx_session_geo_images_loader.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/parallax/vx_parallax_effect.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::Value;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;

namespace {}  // namespace

// Builds the view tree in code and hands over the list and the banner container as named outlets.
// The argument is not used.
platform::ui::NibContents buildAnnotationPage(const std::shared_ptr<platform::Object>&) {
  auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  auto layout = VXBackgroundBoxCollectionViewFlowLayout::init();
  auto collection = std::make_shared<CollectionView>(view->bounds(), layout);
  collection->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  view->addSubview(collection);
  // Starts at y = 667, just below the 667-high view, so the banner is out of sight at first. The
  // flexible top margin keeps it at the bottom edge when the view's height changes.
  auto banner = std::make_shared<platform::ui::View>(Rect(0, 667, 375, 50));
  banner->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleTopMargin);
  view->addSubview(banner);
  platform::ui::NibContents contents;
  contents.view = view;
  contents.outlets = {{"collectionView", collection}, {"bannerViewContainer", banner}};
  return contents;
}

// Observers are registered under this page's address, so they are removed before that address
// becomes invalid.
VXSessionAnnotationPage::~VXSessionAnnotationPage() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The session has to be set before the view loads: it is handed to the editor, hint, rows and
// cells here, while setSession only replaces session_.
void VXSessionAnnotationPage::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  markedForUpload_ = false;
  // The constructor gives the editor an empty host because a shared pointer to the page is not
  // available until construction has finished.
  editor_->setHost(
      std::static_pointer_cast<VXAnnotationEditorHost>(sharedAs<VXSessionAnnotationPage>()));
  editor_->setSession(session_);
  if (auto info = session_ ? session_->additionInfo() : nullptr)
    editor_->setNote(info->note());
  photoHint_->session = session_;
  if (reportsChanges())
    photoHint_->addRule();
  loadSessionImages();
  // Without a session isIndoorSportType_ keeps its default of false.
  if (session_) {
    const auto indoor = VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(true);
    isIndoorSportType_ =
        std::find(indoor.begin(), indoor.end(), session_->sportType()) != indoor.end();
  }
  auto sheet = VXStyleSheet::globalStyleSheet();
  view()->setBackgroundColor(annotationColor(sheet->bgColorMain(), Color::whiteColor()));

  auto self = sharedAs<VXSessionAnnotationPage>();
  dataSource_ = std::make_shared<VXReuseableCollectionViewDataSource>();
  // The data source refers to the list and the page through weak pointers. The page owns the data
  // source, so strong ones would form a cycle that keeps the page alive.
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

  // Has to come before the hint, the frame and the parallax effect below, which all use
  // picturesView_.
  initializePicturesView();
  photoHint_->strip = picturesView_;
  auto settings = VXSettings::settings();
  picturesView_->setFrame(Rect(0, 0, annotationScreenWidth(), kAnnotationStripHeight));
  VXParallaxEffect::addParallaxBackgroundView(*collectionView_, picturesView_,
                                              kAnnotationStripHeight, Tools::screenHeight(),
                                              VXParallaxAdjustmentModeStretchCentered);
  collectionView_->setContentInset(contentInsets());

  // The rows get their data source and the picker's place before they load the session, and
  // buildSections, which each concrete page supplies, comes last so that it can use the loaded
  // rows.
  rows_.setDataSource(dataSource_);
  rows_.setPickerSection(sections_.picker, sections_.pickerIndex);
  rows_.load(session_.get());
  buildSections();

  // The cells need their session, chooser delegate and registrations before reloadData, because
  // the reload makes the list ask for cells.
  cells_.session = session_;
  cells_.chooserDelegate = std::static_pointer_cast<VXExpandCollectionViewCellDelegate>(self);
  VXAnnotationPageCells::registerCells(*collectionView_);
  collectionView_->reloadData();
  noteKeyboard_.resetNoteSize(annotationScreenWidth());
  noteKeyboard_.updateNoteSize(annotationScreenWidth());
  // The note's size was set after the reload, so the layout is invalidated to pick up the new
  // height.
  collectionView_->collectionViewLayout()->invalidateLayout();

  // The callbacks below capture the page weakly. The page owns noteKeyboard_, so a strong capture
  // there would keep the page alive through its own member; a callback that finds the page gone
  // does nothing.
  std::weak_ptr<VXSessionAnnotationPage> weak = self;
  noteKeyboard_.setDismiss([weak] {
    if (auto page = weak.lock())
      page->dismissKeyboard();
  });

  // bannerSlot_ stays null on a page that does not report changes or has no container, which is
  // why the later methods test it before use.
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

void VXSessionAnnotationPage::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  if (bannerSlot_)
    bannerSlot_->pageWillAppear();
}

// Runs at each appearance, so returning to the page reports it again. Without a rule engine the
// event is skipped, but the notification is still posted.
void VXSessionAnnotationPage::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  if (!reportsChanges())
    return;
  if (auto engine = VXRuleEngine::defaultEngine())
    engine->reportEvent(kSessionDetailOpenedAdditionalInfosEvent);
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailViewedAdditionalInfo);
}

// Ending the note here, before viewDidDisappear reads markedForUpload_, lets a last edit still
// count towards the upload.
void VXSessionAnnotationPage::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  // Another tab or screen takes over mid-typing: the note ends there, stored with its last key.
  dismissKeyboard();
}

void VXSessionAnnotationPage::viewDidDisappear(bool animated) {
  photoHint_->hide();
  if (bannerSlot_)
    bannerSlot_->pageDidDisappear(view()->bounds());
  // Only a visit that changed something gets here. The session is marked and saved before the sync
  // starts; a failed save is logged and the sync is started all the same.
  if (markedForUpload_ && session_) {
    session_->markForUpload();
    if (auto st = session_->save(); !st)
      annotationPageLog("the session could not be saved: " + st.error().localizedDescription());
    if (auto sync = VXSessionSyncModule::sharedModule())
      sync->startSync();
  }
  // Cleared whatever happened above, so leaving again without a new change starts no sync.
  markedForUpload_ = false;
  VXKestravonBaseViewController::viewDidDisappear(animated);
}

void VXSessionAnnotationPage::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  // A layout pass may come before the list or its parallax effect is in place, so both are tested.
  if (collectionView_)
    if (auto effect = VXParallaxEffect::parallaxEffect(*collectionView_))
      effect->updateParallaxBackgroundFrames();
  layoutBanner();
  // Layout must not dirty layout again: only a changed note size asks for another pass.
  updateAdditionalInfoNoteCellSize();
}

// Needs both a slot to place and a loaded view whose bounds it is placed in; otherwise it does
// nothing.
void VXSessionAnnotationPage::layoutBanner() {
  if (bannerSlot_ && isViewLoaded())
    bannerSlot_->layoutInBounds(view()->bounds());
}

// Without a slot the answer is the same as for a banner waiting below the edge: a banner 50 high
// gives -50.
double VXSessionAnnotationPage::bannerViewContainerBottom() const {
  return bannerSlot_ ? bannerSlot_->bottom() : -VXAdBannerView::bannerSize().height;
}

// The hint bubble goes away as soon as the list is dragged, as it does when the page is left.
void VXSessionAnnotationPage::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
  photoHint_->hide();
}

// Banner ----------------------------------------------------------------------------------

void VXSessionAnnotationPage::adBannerShouldDisappear() {
  // Takes the same path through the slot as leaving the page, with the current bounds, although
  // the page itself may still be showing.
  if (bannerSlot_ && isViewLoaded())
    bannerSlot_->pageDidDisappear(view()->bounds());
}
