// The bar's session items: the power-song button with its progress ring and the camera button.
#include "platform/media/music_player_controller.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/session/vx_session_module.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/readymade/vx_circular_progress_view.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_badge_bar_button_item.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// The 12-point stop icon is drawn in the middle of the 30-point ring, which leaves 9 points on
// each side for the progress stroke.
constexpr double kPowersongRingSize = 30;
constexpr double kPowersongStopIconSize = 12;
// Passed to the repeating timer that drives updatePowersongProgressState. A larger value makes the
// ring move in visible jumps.
constexpr double kPowersongRingInterval = 0.1;

// Counterpart of pauseStoryRun. playPowerSong pauses the story run, and both ways a song ends (a
// tap on stop, or the change found in notifyMusicDidChange) resume it through here. Without a
// story module nothing happens.
void playStoryRun() {
  if (auto stories = VXStoryRunningModule::sharedModule())
    stories->play();
}

void pauseStoryRun() {
  if (auto stories = VXStoryRunningModule::sharedModule())
    stories->pause();
}

}  // namespace

// Power song ----------------------------------------------------------------------------------

void VXMainPageViewController::setupPowersongBarButtonItem() {
  // A fresh item has no ring, so replacing the item during playback would lose the progress
  // display and its stop tap. That is why the method leaves early while the power song player is
  // in use.
  auto music = VXMusicPlayerModule::sharedModule();
  // While the song plays the button keeps its ring.
  if (powersongBarButtonItem && music && music->isUsingPowerSongPlayer())
    return;
  // The controller holds the item and the item holds this handler. A strong capture would close
  // that loop and keep both alive, so the handler locks a weak pointer on each tap.
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  auto item = VXBadgeBarButtonItem::initWithImage(barIcon("ic_music_powersong"), nullptr,
                                                  [weak](platform::ui::BarButtonItem&) {
                                                    if (auto self = weak.lock())
                                                      self->powersongButtonTapped();
                                                  });
  if (item) {
    item->tag = 1;
    item->accessibilityLabel = VXAccessibilityText("Power Song");
    // The badged button is an object of its own inside the item, so the label is set on both.
    if (item->badgedButton())
      item->badgedButton()->setAccessibilityLabel(item->accessibilityLabel);
  }
  powersongBarButtonItem = item;
}

// Acts as a toggle and serves both the plain bar item and the ring that covers it during playback.
// A tap stops a running power song, otherwise plays the stored one, otherwise opens the picker.
void VXMainPageViewController::powersongButtonTapped() {
  hideHintBubbles();
  cancelSessionSetupIndicatorAnimation();
  auto music = VXMusicPlayerModule::sharedModule();
  if (!music)
    return;
  if (music->isUsingPowerSongPlayer()) {
    // Cancelling comes before the observers are dropped, so a now-playing change posted during the
    // cancel can still reach notifyMusicDidChange, which removes the ring and its timer.
    music->cancelPowersong();
    playStoryRun();
    stopObservingSongChanges();
    return;
  }
  auto store = VXSettings::settings();
  const auto id = store->get(settings::powerSongId);
  // A stored id is not enough, because the song must still resolve in the library. If the lookup
  // yields null, control falls through to the picker.
  if (!id.isNull())
    if (auto song = music->mediaItemForPersistentIdValue(id)) {
      playPowerSong(song);
      return;
    }
  // No song chosen yet, or it left the library: choose one.
  store->remove(settings::powerSongId);
  auto picker = std::make_shared<VXMusicPickerViewController>(
      VXMusicPickerOptionAlbum, store->get(settings::powerSongId),
      store->get(settings::musicPlayerShuffleModeOn), true);
  // This page is the delegate, so the choice comes back through musicPickerDidFinishWithMediaItem,
  // which stores the id and starts the song.
  picker->setDelegate(
      std::static_pointer_cast<VXMusicPickerDelegate>(sharedAs<VXMainPageViewController>()));
  auto nav = std::make_shared<platform::ui::NavigationController>();
  nav->setViewControllers({picker}, false);
  // Presents from the enclosing navigation controller when there is one. dismissPresentedPicker
  // asks the presented controller who presented it, so it works for either case.
  if (auto* own = navigationController())
    own->presentViewController(nav, true, {});
  else
    presentViewController(nav, true, {});
}

void VXMainPageViewController::playPowerSong(const std::shared_ptr<platform::MediaItem>& song) {
  // Observing starts before playback because the now-playing notification is what makes
  // notifyMusicDidChange put up the ring. Registering after playPowersong could miss it.
  observeSongChanges();
  pauseStoryRun();
  auto music = VXMusicPlayerModule::sharedModule();
  if (!music)
    return;
  music->setPowerSong(song);
  music->playPowersong();
}

void VXMainPageViewController::observeSongChanges() {
  // Drops earlier registrations first. Playing a second song without this would leave six
  // observers instead of three, and one notification would be handled twice.
  stopObservingSongChanges();
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  auto& center = platform::NotificationCenter::defaultCenter();
  // The three notifications share one handler, which decides from the player's current state and
  // not from the name it was called for.
  for (const char* name :
       {kNotifyVXMusicPlayerDidSkipToNextItem, kNotifyVXMusicPlayerDidSkipToPreviousItem,
        platform::kMPMusicPlayerControllerNowPlayingItemDidChangeNotification})
    songObservers_.push_back(
        center.addObserver(name, nullptr, [weak](const platform::Notification&) {
          if (auto self = weak.lock())
            self->notifyMusicDidChange();
        }));
}

void VXMainPageViewController::stopObservingSongChanges() {
  songObservers_.clear();
}

// Brings the button in line with the player. If the power song player is no longer in use, the
// ring, timer and observers go and the story run resumes; if it is in use and no ring exists yet,
// one is built and its timer started.
void VXMainPageViewController::notifyMusicDidChange() {
  auto music = VXMusicPlayerModule::sharedModule();
  if (!music || !music->isUsingPowerSongPlayer()) {
    if (powersongTimer_) {
      powersongTimer_->invalidate();
      powersongTimer_.reset();
    }
    if (powersongProgressView_) {
      powersongProgressView_->removeFromSuperview();
      powersongProgressView_.reset();
    }
    stopObservingSongChanges();
    playStoryRun();
    // Rebuilt last, once the ring is gone and the player is known to be out of use. In that state
    // setupPowersongBarButtonItem creates a plain item instead of keeping the old one.
    setupRightBarButtonItems();
    return;
  }
  // Further notifications during the same playback end here. The timer moves the existing ring, so
  // a second one is not needed.
  if (powersongProgressView_)
    return;
  auto sheet = activitySheet();
  const Color white = activityColor(sheet->colorWhite(), Color::whiteColor());
  auto ring =
      std::make_shared<VXCircularProgressView>(Rect(0, 0, kPowersongRingSize, kPowersongRingSize));
  ring->setTintColor(white);
  // The song's end takes the ring away: no completed look at 100 %.
  ring->setFillOnComplete(false);
  ring->setCheckmarkOnComplete(false);
  if (auto stop = imageNamed("ic_music_stop", white))
    ring->setCenterImage(
        resizedImageWithSize(*stop, Size(kPowersongStopIconSize, kPowersongStopIconSize)));
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  // The ring becomes the item's custom view and has to take the tap itself. It leads to the same
  // method, which then finds the player in use and stops the song.
  ring->setTapHandler([weak] {
    if (auto self = weak.lock())
      self->powersongButtonTapped();
  });
  // Set before the ring is shown, so a song already under way does not appear at zero until the
  // first timer tick.
  ring->setProgress(music->currentPlaybackProgress());
  powersongProgressView_ = ring;
  if (powersongBarButtonItem)
    powersongBarButtonItem->customView = ring;
  // A timer left from an earlier ring would otherwise tick alongside the new one.
  if (powersongTimer_)
    powersongTimer_->invalidate();
  powersongTimer_ = platform::RunLoop::main().scheduleTimer(
      kPowersongRingInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->updatePowersongProgressState();
      });
  refreshBar();
}

void VXMainPageViewController::updatePowersongProgressState() {
  auto music = VXMusicPlayerModule::sharedModule();
  if (!music)
    return;
  // Asking for the position may find the song over and take the ring away meanwhile.
  const float progress = music->currentPlaybackProgress();
  if (powersongProgressView_)
    powersongProgressView_->setProgress(progress);
}

void VXMainPageViewController::setPowersongButtonItemVisible(bool visible) {
  if (!powersongBarButtonItem)
    return;
  // Visibility goes through the item's custom view, which is the ring during playback. An item
  // without a custom view is left as it is.
  if (auto view = powersongBarButtonItem->customView)
    view->setHidden(!visible);
  refreshBar();
}

void VXMainPageViewController::musicPickerDidFinishWithMediaItem(
    VXMusicPickerViewController& picker,
    const std::shared_ptr<platform::MediaItem>& item) {
  // A null item means nothing was chosen: the stored id stays untouched and the picker is just
  // dismissed.
  if (item) {
    auto store = VXSettings::settings();
    // Stored as a signed 64-bit value. powersongButtonTapped later hands the stored value to the
    // library lookup, so the next tap can play without the picker.
    store->set(settings::powerSongId,
               platform::Value(static_cast<std::int64_t>(item->persistentID())));
    auto music = VXMusicPlayerModule::sharedModule();
    // Must come before playPowerSong. When the power song player is not in use, this call drops
    // the observers and resumes the story run, and playPowerSong then sets up the opposite of
    // both.
    if (music && !music->isPlaying() && store->get(settings::selectedCollectionId).isNull())
      notifyMusicDidChange();
    playPowerSong(item);
  }
  dismissPresentedPicker(picker);
}

void VXMainPageViewController::musicPickerDidFinishWithMusicCollection(
    VXMusicPickerViewController& picker,
    const std::shared_ptr<platform::MediaItemCollection>&,
    const platform::Value&,
    std::uint64_t,
    bool) {
  // A whole collection cannot be a power song, so the choice is ignored and the stored id is kept.
  dismissPresentedPicker(picker);
}

void VXMainPageViewController::dismissPresentedPicker(platform::ui::ViewController& picker) {
  // The picker sits in a navigation controller presented from ours (or from the page).
  platform::ui::ViewController* presented = picker.navigationController();
  if (!presented)
    presented = &picker;
  // Dismissal is asked of the presenter, which takes down the navigation controller together with
  // the picker inside it.
  if (auto* presenting = presented->presentingViewController())
    presenting->dismissViewControllerAnimated(true);
}

// Camera --------------------------------------------------------------------------------------

void VXMainPageViewController::leftBarButtonItemTapped() {
  hideHintBubbles();
  auto module = VXSessionModule::sharedModule();
  // The button has two roles: without an active session it opens the drawer, and during one it
  // opens the camera.
  if (!module || !module->sessionIsActive()) {
    if (auto shell = VXActivityServices::shell())
      shell->setDrawerOpen(true, true);
    else
      VXActivityLogInfo("drawer: not available");
    return;
  }
  // Created on the first photo and then kept, because the picker callbacks below still need it to
  // store the picture. With editing off, they take the original image.
  if (!geotaggingController_) {
    geotaggingController_ = VXActivityServices::makeGeotagging();
    if (!geotaggingController_)
      return;
    geotaggingController_->setAllowsEditing(false);
  }
  if (!platform::imagepicker::ImagePickerController::isSourceTypeAvailable(
          platform::imagepicker::ImagePickerControllerSourceType::Camera)) {
    VXActivityLogInfo("camera: not available");
    return;
  }
  geotaggingController_->takePhotoWithPresentingViewController(
      sharedAs<VXMainPageViewController>());
}

void VXMainPageViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::imagepicker::ImagePickerController& picker,
    const platform::Value& info) {
  namespace ip = platform::imagepicker;
  const bool edited = geotaggingController_ && geotaggingController_->allowsEditing();
  // The edited picture is looked up only when editing is allowed. If it is missing, the original
  // below takes its place, so an absent edit does not lose the photo.
  auto image =
      edited ? info[ip::kImagePickerControllerEditedImage].asObjectOf<platform::graphics::Image>()
             : nullptr;
  if (!image)
    image = info[ip::kImagePickerControllerOriginalImage].asObjectOf<platform::graphics::Image>();
  auto module = VXSessionModule::sharedModule();
  // The session may be null here, for instance if the module has none by the time the photo
  // arrives, and it is passed on as such.
  if (image && geotaggingController_)
    geotaggingController_->resizeAndSaveGeotaggingPhoto(
        image, module ? module->currentSession() : nullptr);
  else
    VXActivityLogInfo("camera: no photo to store");
  // Runs whether or not a photo was stored, so the camera does not stay open after a failure.
  if (auto* presenting = picker.presentingViewController())
    presenting->dismissViewControllerAnimated(true);
}

void VXMainPageViewController::imagePickerControllerDidCancel(
    platform::imagepicker::ImagePickerController& picker) {
  if (auto* presenting = picker.presentingViewController())
    presenting->dismissViewControllerAnimated(true);
}
