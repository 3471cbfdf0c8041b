/*
 * Switches the sound of a session between the story run and the power song, and the bar button
 * between an icon and a progress ring. A tap stops a playing song, plays the saved one or opens
 * the picker. playPowerSong() subscribes to music changes before it starts the song, and those
 * notifications bring notifyMusicDidChange() to build the ring or take it down. A repeating timer
 * feeds the ring its progress while it is up.
 */
#include "src/screens/activity/vx_main_page_power_song.h"
#include "src/screens/activity/vx_main_page_bar.h"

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

constexpr double kPowersongRingSize = 30;
constexpr double kPowersongStopIconSize = 12;
constexpr double kPowersongRingInterval = 0.1;

void playStoryRun() {
  if (auto stories = VXStoryRunningModule::sharedModule())
    stories->play();
}

void pauseStoryRun() {
  if (auto stories = VXStoryRunningModule::sharedModule())
    stories->pause();
}

}  // namespace

VXMainPagePowerSong::~VXMainPagePowerSong() {
  // The run loop could otherwise go on firing a repeating timer whose callback no longer finds its
  // owner.
  if (powersongTimer_)
    powersongTimer_->invalidate();
}

void VXMainPagePowerSong::setupPowersongBarButtonItem() {
  auto music = VXMusicPlayerModule::sharedModule();
  // While the song plays the button keeps its ring.
  if (powersongBarButtonItem && music && music->isUsingPowerSongPlayer())
    return;
  // The item is kept by this object and holds the tap handler, so the handler gets only a weak
  // reference.
  std::weak_ptr<VXMainPagePowerSong> weak = sharedAs<VXMainPagePowerSong>();
  auto item = VXBadgeBarButtonItem::initWithImage(VXMainPageBar::barIcon("ic_music_powersong"),
                                                  nullptr, [weak](platform::ui::BarButtonItem&) {
                                                    if (auto self = weak.lock())
                                                      self->powersongButtonTapped();
                                                  });
  if (item) {
    item->tag = 1;
    item->accessibilityLabel = VXAccessibilityText("Power Song");
    if (item->badgedButton())
      item->badgedButton()->setAccessibilityLabel(item->accessibilityLabel);
  }
  powersongBarButtonItem = item;
}

void VXMainPagePowerSong::powersongButtonTapped() {
  auto page = page_.lock();
  if (page) {
    page->hideHintBubbles();
    page->prompts()->cancelSessionSetupIndicatorAnimation();
  }
  auto music = VXMusicPlayerModule::sharedModule();
  if (!music)
    return;
  // The same handler serves the icon and the ring, so what the player is doing decides between
  // stopping and starting.
  if (music->isUsingPowerSongPlayer()) {
    music->cancelPowersong();
    playStoryRun();
    stopObservingSongChanges();
    return;
  }
  auto store = VXSettings::settings();
  const auto id = store->get(settings::powerSongId);
  // A saved id alone is not enough: the song must still be found in the library, otherwise control
  // falls through to the picker.
  if (!id.isNull())
    if (auto song = music->mediaItemForPersistentIdValue(id)) {
      playPowerSong(song);
      return;
    }
  // No song chosen yet, or it left the library: choose one.
  store->remove(settings::powerSongId);
  // The id is read again after its removal, so the picker is not handed the one that could not be
  // found.
  auto picker = std::make_shared<VXMusicPickerViewController>(
      VXMusicPickerOptionAlbum, store->get(settings::powerSongId),
      store->get(settings::musicPlayerShuffleModeOn), true);
  picker->setDelegate(
      std::static_pointer_cast<VXMusicPickerDelegate>(sharedAs<VXMainPagePowerSong>()));
  auto nav = std::make_shared<platform::ui::NavigationController>();
  nav->setViewControllers({picker}, false);
  // Without a page there is nothing to present from, and the picker just built is dropped.
  if (!page)
    return;
  // Either presenter will do for closing later, because dismissPresentedPicker() asks the picker's
  // side who presented it.
  if (auto* own = page->navigationController())
    own->presentViewController(nav, true, {});
  else
    page->presentViewController(nav, true, {});
}

void VXMainPagePowerSong::playPowerSong(const std::shared_ptr<platform::MediaItem>& song) {
  // Subscribing comes before playing, so that the change of song caused by playPowersong() is
  // heard and can bring up the ring.
  observeSongChanges();
  pauseStoryRun();
  auto music = VXMusicPlayerModule::sharedModule();
  if (!music)
    return;
  music->setPowerSong(song);
  music->playPowersong();
}

void VXMainPagePowerSong::observeSongChanges() {
  // Starting from an empty list keeps a second song from registering the three observers twice,
  // which would run the handler twice for each change.
  stopObservingSongChanges();
  std::weak_ptr<VXMainPagePowerSong> weak = sharedAs<VXMainPagePowerSong>();
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const char* name :
       {kNotifyVXMusicPlayerDidSkipToNextItem, kNotifyVXMusicPlayerDidSkipToPreviousItem,
        platform::kMPMusicPlayerControllerNowPlayingItemDidChangeNotification})
    songObservers_.push_back(
        center.addObserver(name, nullptr, [weak](const platform::Notification&) {
          if (auto self = weak.lock())
            self->notifyMusicDidChange();
        }));
}

void VXMainPagePowerSong::stopObservingSongChanges() {
  songObservers_.clear();
}

void VXMainPagePowerSong::notifyMusicDidChange() {
  auto music = VXMusicPlayerModule::sharedModule();
  // The player's own state is asked rather than the notification's name, so skips, track changes
  // and direct calls share this one path. A missing module counts as the song being over.
  if (!music || !music->isUsingPowerSongPlayer()) {
    if (powersongTimer_) {
      powersongTimer_->invalidate();
      powersongTimer_.reset();
    }
    if (powersongProgressView_) {
      powersongProgressView_->removeFromSuperview();
      powersongProgressView_.reset();
    }
    // Unsubscribing comes before the story run resumes; a music change set off by resuming would
    // otherwise be taken for another end of the song.
    stopObservingSongChanges();
    playStoryRun();
    // The old item still carries the ring as its custom view, so the bar is asked to set up its
    // right side again.
    if (auto page = page_.lock())
      page->bar()->setupRightBarButtonItems();
    return;
  }
  // One ring serves the whole song, so further notifications during playback leave it and its
  // timer alone.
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
  std::weak_ptr<VXMainPagePowerSong> weak = sharedAs<VXMainPagePowerSong>();
  // The ring takes the button's place in the bar, so it has to pass taps on itself; as the song is
  // playing, they end in the stopping branch.
  ring->setTapHandler([weak] {
    if (auto self = weak.lock())
      self->powersongButtonTapped();
  });
  // Sets the present position at once instead of showing an empty ring until the first tick.
  ring->setProgress(music->currentPlaybackProgress());
  powersongProgressView_ = ring;
  if (powersongBarButtonItem)
    powersongBarButtonItem->customView = ring;
  // An earlier timer is ended first, so that only one feeds the ring.
  if (powersongTimer_)
    powersongTimer_->invalidate();
  // Ticks ten times a second; the weak capture keeps the timer from holding this object alive.
  powersongTimer_ = platform::RunLoop::main().scheduleTimer(
      kPowersongRingInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->updatePowersongProgressState();
      });
  if (auto page = page_.lock())
    page->bar()->refreshBar();
}

void VXMainPagePowerSong::updatePowersongProgressState() {
  auto music = VXMusicPlayerModule::sharedModule();
  if (!music)
    return;
  // Asking for the position may find the song over and take the ring away meanwhile.
  const float progress = music->currentPlaybackProgress();
  if (powersongProgressView_)
    powersongProgressView_->setProgress(progress);
}

void VXMainPagePowerSong::setPowersongButtonItemVisible(bool visible) {
  if (!powersongBarButtonItem)
    return;
  // Hides the view inside the item and leaves the item itself in place, so showing it again needs
  // no new button. An item without a custom view only gets the bar refreshed.
  if (auto view = powersongBarButtonItem->customView)
    view->setHidden(!visible);
  if (auto page = page_.lock())
    page->bar()->refreshBar();
}

void VXMainPagePowerSong::musicPickerDidFinishWithMediaItem(
    VXMusicPickerViewController& picker,
    const std::shared_ptr<platform::MediaItem>& item) {
  if (item) {
    auto store = VXSettings::settings();
    // Saved before playing, so the next tap finds the id and plays the song without the picker.
    store->set(settings::powerSongId,
               platform::Value(static_cast<std::int64_t>(item->persistentID())));
    auto music = VXMusicPlayerModule::sharedModule();
    // While the power song player is not in use, this call takes the branch for a finished song:
    // the story run resumes and the right side of the bar is set up again. playPowerSong() below
    // then pauses the story run, so the order of the two calls matters.
    if (music && !music->isPlaying() && store->get(settings::selectedCollectionId).isNull())
      notifyMusicDidChange();
    playPowerSong(item);
  }
  dismissPresentedPicker(picker);
}

void VXMainPagePowerSong::musicPickerDidFinishWithMusicCollection(
    VXMusicPickerViewController& picker,
    const std::shared_ptr<platform::MediaItemCollection>&,
    const platform::Value&,
    std::uint64_t,
    bool) {
  // A whole collection cannot be a power song, so the choice is not stored and only the picker
  // closes.
  dismissPresentedPicker(picker);
}

void VXMainPagePowerSong::dismissPresentedPicker(platform::ui::ViewController& picker) {
  // The picker sits in a navigation controller presented from ours (or from the page).
  platform::ui::ViewController* presented = picker.navigationController();
  // A picker shown without a navigation controller was itself presented.
  if (!presented)
    presented = &picker;
  if (auto* presenting = presented->presentingViewController())
    presenting->dismissViewControllerAnimated(true);
}
