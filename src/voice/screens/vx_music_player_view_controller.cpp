/*
 * Builds the music page in code, wires its buttons and slider to the playback controls and the
 * music module, and redraws it from the module's state. Layout, appearance and player
 * notifications meet in updateMusicDetails, the common refresh. A skip first runs
 * animateArtworkTo, which hides artWorkImg through its alpha; the refresh reads that alpha and
 * leaves the cover alone until the slide ends. checkMusicSelection loads the stored collection
 * into the player in a posted task and holds refreshes off with updateUILock_ while the queue
 * changes.
 */
#include "src/voice/screens/vx_music_player_view_controller.h"

#include <algorithm>

#include "platform/foundation/application.h"
#include "platform/foundation/log.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/vx_session_constants.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/voice/screens/vx_music_screen_helpers.h"
#include "src/voice/screens/vx_music_screen_services.h"
#include "src/voice/screens/vx_session_setup_music_view_controller.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

namespace {

// The tags let one touch-down handler serve both skip buttons: seekButtonTouchedDown seeks forward
// for kNextTag and backward for any other tag.
constexpr int kNextTag = 1;
constexpr int kPreviousTag = 2;
constexpr double kArtworkDuration = 0.4;

std::shared_ptr<VXMusicPlayerModule> playerModule() {
  return VXMusicPlayerModule::sharedModule();
}

// The comparison is strict: a screen exactly 568 points high keeps the plain images, and a higher
// one takes the "_big" set.
bool tallScreen() {
  return platform::ui::Screen::mainScreen().bounds().size.height > 568;
}

platform::graphics::Color greyDark() {
  return VXStyleSheet::globalStyleSheet()->colorGreyDark().value_or(
      platform::graphics::Color::blackColor());
}

// Null means "show a placeholder" to the callers. It comes back for a missing song, a song without
// artwork and an empty size, which is what an image view has before its first layout; the refresh
// after layout then asks again with the real size.
std::shared_ptr<const platform::graphics::Image> artworkImage(
    const std::shared_ptr<platform::MediaItem>& song,
    platform::graphics::Size size) {
  auto artwork = song ? song->artwork() : nullptr;
  if (!artwork || size.width <= 0 || size.height <= 0)
    return nullptr;
  return artwork->imageWithSize(size);
}

}  // namespace

// Slider.

VXMusicProgressSlider::VXMusicProgressSlider(const platform::graphics::Rect& frame)
    : platform::ui::Slider(frame) {
  initializeUI();
}

void VXMusicProgressSlider::initializeUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const auto black = sheet->colorBlack().value_or(platform::graphics::Color::blackColor());
  // Both sides of the thumb share one image, so the played part looks like the rest and the thumb
  // alone marks the position.
  auto track = vxMusicFilledImage({1, 7}, black.withAlphaComponent(0.15));
  setMinimumTrackImage(track, platform::ui::kControlStateNormal);
  setMaximumTrackImage(track, platform::ui::kControlStateNormal);
  setThumbImage(vxMusicFilledImage({2, 15}, sheet->tintColor().value_or(black)),
                platform::ui::kControlStateNormal);
}

platform::graphics::Rect VXMusicProgressSlider::trackRectForBounds(
    const platform::graphics::Rect& bounds) const {
  // The base class still decides x and width. The fixed y and height centre the track in the
  // 21-point frame set by viewDidLayoutSubviews: 7 above, 7 of track, 7 below. A change to that
  // frame height needs a change here.
  auto rect = platform::ui::Slider::trackRectForBounds(bounds);
  rect.origin.y = 7;
  rect.size.height = 7;
  return rect;
}

// Page.

VXMusicPlayerViewController::VXMusicPlayerViewController() = default;

VXMusicPlayerViewController::~VXMusicPlayerViewController() = default;

void VXMusicPlayerViewController::loadView() {
  auto root = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 568));
  artworkBackgroundImg = std::make_shared<platform::ui::ImageView>();
  artWorkImg = std::make_shared<platform::ui::ImageView>();
  trackTitleLabel = std::make_shared<platform::ui::Label>();
  artistNameLabel = std::make_shared<platform::ui::Label>();
  currentTimeLabel = std::make_shared<platform::ui::Label>();
  endTimeLabel = std::make_shared<platform::ui::Label>();
  progressSlider = std::make_shared<VXMusicProgressSlider>();
  playPauseButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  prevSongButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  nextSongButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  musicLibraryButton = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  hairlineView = std::make_shared<VXHairlineView>();
  // A light veil over the blurred artwork: the titles and times read on any cover.
  auto veil = std::make_shared<platform::ui::View>(root->bounds());
  veil->setBackgroundColor(platform::graphics::Color::white(1, 0.65));
  veil->setUserInteractionEnabled(false);
  veil->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  // List order is stacking order, back to front. The veil must follow the background and precede
  // the rest, or it would wash out the cover and the texts. animateArtworkTo relies on this too
  // when it inserts its sliding backgrounds just above artworkBackgroundImg and so below the veil.
  for (const auto& view : std::vector<std::shared_ptr<platform::ui::View>>{
           artworkBackgroundImg, veil, artWorkImg, trackTitleLabel, artistNameLabel,
           currentTimeLabel, endTimeLabel, progressSlider, hairlineView, prevSongButton,
           playPauseButton, nextSongButton, musicLibraryButton})
    root->addSubview(view);
  artworkBackgroundImg->setClipsToBounds(true);
  setView(root);
}

void VXMusicPlayerViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  // updateMusicDetails creates this button and adds it to the page only while the pointer is null,
  // so a pointer kept from an earlier view would leave a new view without it.
  invisibleLibraryButton.reset();
  // Pictures only: each control says what it does.
  progressSlider->setAccessibilityLabel(VXAccessibilityText("Song Position"));
  playPauseButton->setAccessibilityLabel(VXAccessibilityText("Play/Pause"));
  prevSongButton->setAccessibilityLabel(VXAccessibilityText("Previous Song"));
  nextSongButton->setAccessibilityLabel(VXAccessibilityText("Next Song"));
  musicLibraryButton->setAccessibilityLabel(VXAccessibilityText("Music Library"));
  nextSongButton->setTag(kNextTag);
  prevSongButton->setTag(kPreviousTag);
  artWorkImg->layer()->setBorderColor(platform::graphics::Color::whiteColor());
  artWorkImg->layer()->setBorderWidth(2);

  std::weak_ptr<VXMusicPlayerViewController> weak = sharedAs<VXMusicPlayerViewController>();
  // Wraps a handler so that it runs only while the page exists. The page owns the controls and the
  // controls keep these closures, so a strong pointer here would form a cycle and the page would
  // never be freed.
  auto on = [weak](auto method) {
    return [weak, method](platform::ui::Control& sender, const platform::ui::Event*) {
      if (auto self = weak.lock())
        method(*self, sender);
    };
  };
  playPauseButton->addTarget(on([](auto& self, auto&) { self.playPauseMusic(); }),
                             platform::ui::kControlEventTouchUpInside);
  nextSongButton->addTarget(on([](auto& self, auto&) { self.nextSong(); }),
                            platform::ui::kControlEventTouchUpInside);
  prevSongButton->addTarget(on([](auto& self, auto&) { self.prevSong(); }),
                            platform::ui::kControlEventTouchUpInside);
  // Touch-down arms the seek timer, and the release arrives at nextSong or prevSong, which skip
  // only if no seek tick has come. A finger that leaves the button or a cancelled touch sends no
  // touch-up-inside, so those two events must stop the timer themselves or seeking would go on
  // after the release.
  for (const auto& button : {nextSongButton, prevSongButton}) {
    button->addTarget(on([](auto& self, platform::ui::Control& sender) {
                        self.seekButtonTouchedDown(static_cast<platform::ui::Button&>(sender));
                      }),
                      platform::ui::kControlEventTouchDown);
    button->addTarget(
        on([](auto& self, auto&) { self.stopSeeking(); }),
        platform::ui::kControlEventTouchUpOutside | platform::ui::kControlEventTouchCancel);
  }
  progressSlider->addTarget(on([](auto& self, auto&) { self.progressSliderValueChanged(); }),
                            platform::ui::kControlEventValueChanged);
  musicLibraryButton->addTarget(on([](auto& self, auto&) { self.showMusicLibrary(); }),
                                platform::ui::kControlEventTouchUpInside);
  styleUI();
  // This starts the progress timer only if music is already playing; otherwise the playback-state
  // observer starts it later.
  playbackControls_->followProgress();
  registerNotifications();
}

void VXMusicPlayerViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const std::string suffix = tallScreen() ? "_big" : "";
  prevSongButton->setImage(vxMusicImage("ic_music_rewind" + suffix, greyDark()),
                           platform::ui::kControlStateNormal);
  nextSongButton->setImage(vxMusicImage("ic_music_forward" + suffix, greyDark()),
                           platform::ui::kControlStateNormal);
  setPlayPauseImages();
  playPauseButton->setImage(playImage_, platform::ui::kControlStateNormal);
  musicLibraryButton->setImage(vxMusicImage("ic_music_playlist", greyDark()),
                               platform::ui::kControlStateNormal);
  // The cast gives null for any other kind of style sheet. The page then falls back to an alpha of
  // 0.65 and the sheet's fontH2 for the title.
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  const double alpha = kestravon ? kestravon->musicIconAlpha() : 0.65;
  for (const auto& button : {prevSongButton, nextSongButton, playPauseButton, musicLibraryButton})
    button->setAlpha(alpha);
  setStyleSheetFont(*trackTitleLabel,
                    kestravon ? kestravon->musicTitleLabelFont() : sheet->fontH2());
  setStyleSheetFont(*artistNameLabel, sheet->fontBodyText());
  setStyleSheetFont(*currentTimeLabel, VXStyleRecolor(sheet->fontSubline(), greyDark()));
  setStyleSheetFont(*endTimeLabel, VXStyleRecolor(sheet->fontSubline(), greyDark()));
  for (const auto& label : {trackTitleLabel, artistNameLabel})
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
  endTimeLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
  const auto black = sheet->colorBlack().value_or(platform::graphics::Color::blackColor());
  hairlineView->setHairlineColor(black.withAlphaComponent(0.15));
}

void VXMusicPlayerViewController::setPlayPauseImages() {
  // The pair is kept once both images exist. While either is missing, each call loads both again.
  // The cached images keep the colour they were loaded with, so a later change of the grey does
  // not reach them.
  if (playImage_ && pauseImage_)
    return;
  const std::string suffix = tallScreen() ? "_big" : "";
  auto play = vxMusicImage("ic_music_play" + suffix, greyDark());
  auto pause = vxMusicImage("ic_music_pause" + suffix, greyDark());
  if (tallScreen()) {
    if (play)
      play = resizedImageWithSize(*play, {35, 35});
    if (pause)
      pause = resizedImageWithSize(*pause, {35, 35});
  }
  playImage_ = play;
  pauseImage_ = pause;
}

void VXMusicPlayerViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // The check only posts its work, so the refresh after it draws the player as it stands now. If
  // the posted task changes the queue, it refreshes the page again itself.
  checkMusicSelection();
  updateMusicDetails();
}

void VXMusicPlayerViewController::setContentTopInset(double inset) {
  if (inset == contentTopInset_)
    return;
  contentTopInset_ = inset;
  // Forgetting the size makes the next layout pass count as a new one. The inset can change the
  // artwork's side while the page size stays equal, and the cover has to be fetched again for its
  // new frame.
  laidOutSize_ = {};
  if (isViewLoaded())
    view()->setNeedsLayout();
}

void VXMusicPlayerViewController::viewDidLayoutSubviews() {
  const auto bounds = view()->bounds();
  const double w = bounds.size.width;
  const double h = bounds.size.height;
  const double top = contentTopInset_;
  artworkBackgroundImg->setFrame(bounds);
  musicLibraryButton->setFrame({w - 50, top + 6, 44, 44});
  // The artwork gives way on a short page: the controls under it stay on the page.
  constexpr double kBelowArtwork = 16 + 54 + 52 + 8 + 60;
  const double side = std::max(0.0, std::min({w - 120, h * 0.4, h - top - 24 - kBelowArtwork}));
  artWorkImg->setFrame({(w - side) / 2, top + 24, side, side});
  double y = top + 24 + side + 16;
  trackTitleLabel->setFrame({20, y, w - 40, 22});
  artistNameLabel->setFrame({20, y + 24, w - 40, 18});
  y += 54;
  progressSlider->setFrame({20, y, w - 40, 21});
  currentTimeLabel->setFrame({20, y + 24, 80, 16});
  endTimeLabel->setFrame({w - 100, y + 24, 80, 16});
  y += 52;
  hairlineView->setFrame({0, y, w, 1});
  const double buttonY = y + 8;
  // The 60-point buttons are centred at w / 2 - 80, w / 2 and w / 2 + 80, which leaves 20 points
  // between neighbours.
  prevSongButton->setFrame({w / 2 - 110, buttonY, 60, 60});
  playPauseButton->setFrame({w / 2 - 30, buttonY, 60, 60});
  nextSongButton->setFrame({w / 2 + 50, buttonY, 60, 60});
  if (invisibleLibraryButton)
    invisibleLibraryButton->setFrame({0, top, w, buttonY - top});
  // The details depend on the frames (artwork sizes, the tap area); showing them changes
  // texts, which must not start another layout pass, so only a new size shows them again.
  if (laidOutSize_ != bounds.size) {
    // The size is recorded before the refresh, so a layout pass started from within it finds the
    // sizes equal and does not refresh again.
    laidOutSize_ = bounds.size;
    updateMusicDetails();
  }
}

// True only when no collection is stored and the player has neither a current item nor a power
// song. A stored collection with nothing loaded is therefore not empty: the page shows the
// playback state with its "No title" and "No artist" texts.
bool VXMusicPlayerViewController::isEmptyState() const {
  auto music = playerModule();
  return VXSettings::settings()->get(settings::selectedCollectionId).isNull() &&
         (!music || (!music->hasNowPlayingItem() && !music->isUsingPowerSongPlayer()));
}

void VXMusicPlayerViewController::updateMusicDetails() {
  // Notifications can lead here at any moment. The lock drops refreshes raised while
  // checkMusicSelection swaps the queue, which would draw a half-changed player, and the second
  // test covers calls made before the views exist.
  if (updateUILock_ || !isViewLoaded())
    return;
  auto music = playerModule();
  // Without a module there is nothing to control, so the page looks empty even if a collection is
  // stored.
  if (isEmptyState() || !music) {
    if (!invisibleLibraryButton) {
      invisibleLibraryButton =
          platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
      invisibleLibraryButton->setAccessibilityLabel(VXAccessibilityText("Select music"));
      // The button spans the page from the inset down to the play button, so a tap on the cover or
      // the titles opens the library. Before the first layout the play button's frame is still
      // empty and gives no usable height; viewDidLayoutSubviews sets the frame again.
      invisibleLibraryButton->setFrame({0, contentTopInset_, view()->bounds().size.width,
                                        playPauseButton->frame().origin.y - contentTopInset_});
      std::weak_ptr<VXMusicPlayerViewController> weak = sharedAs<VXMusicPlayerViewController>();
      invisibleLibraryButton->addTarget(
          [weak](platform::ui::Control&, const platform::ui::Event*) {
            if (auto self = weak.lock())
              self->showMusicLibrary();
          },
          platform::ui::kControlEventTouchUpInside);
      view()->addSubview(invisibleLibraryButton);
    }
    setPlayPauseImages();
    playPauseButton->setImage(playImage_, platform::ui::kControlStateNormal);
    for (const auto& button : {playPauseButton, nextSongButton, prevSongButton})
      button->setEnabled(false);
    artWorkImg->setImage(vxMusicPlainImage("img_music_default"));
    artworkBackgroundImg->setImage(vxMusicPlainImage("img_valley_blurred"));
    progressSlider->setValue(0);
    progressSlider->setEnabled(false);
    currentTimeLabel->setText("00:00");
    endTimeLabel->setText("-00:00");
    trackTitleLabel->setText(vxMusicLocalized("Select music", "Select music"));
    artistNameLabel->setText("");
  } else {
    for (const auto& button : {playPauseButton, nextSongButton, prevSongButton})
      button->setEnabled(true);
    auto song = music->nowPlayingItem();
    // The slider goes first: it sets the maximum to this song's length, and updateMusicProgress
    // multiplies by that maximum. In the other order the thumb would be placed on the previous
    // song's scale.
    setupSliderBySong(song);
    updateMusicProgress();
    setPlayPauseImages();
    playPauseButton->setImage(music->isPlaying() ? pauseImage_ : playImage_,
                              platform::ui::kControlStateNormal);
    trackTitleLabel->setText(song && !song->title().empty()
                                 ? song->title()
                                 : vxMusicLocalized("No title", "No Title available"));
    artistNameLabel->setText(song && !song->artist().empty()
                                 ? song->artist()
                                 : vxMusicLocalized("No artist", "No Artist available"));
    // An alpha below 1 means a slide is running. Setting the cover now would be wasted, as the
    // slide's completion sets it and restores the alpha.
    if (artWorkImg->alpha() == 1.0)
      showArtwork(song);
    if (invisibleLibraryButton) {
      invisibleLibraryButton->removeFromSuperview();
      invisibleLibraryButton.reset();
    }
  }
  view()->setNeedsDisplay();
}

void VXMusicPlayerViewController::showArtwork(const std::shared_ptr<platform::MediaItem>& song) {
  // The cover decides for both views, so the artwork and its background switch to the placeholders
  // together.
  auto cover = artworkImage(song, artWorkImg->frame().size);
  if (cover) {
    artWorkImg->setImage(cover);
    artworkBackgroundImg->setImage(artworkImage(song, artworkBackgroundImg->frame().size));
  } else {
    artWorkImg->setImage(vxMusicPlainImage("img_music_default"));
    artworkBackgroundImg->setImage(vxMusicPlainImage("img_valley_blurred"));
  }
}

void VXMusicPlayerViewController::setupSliderBySong(
    const std::shared_ptr<platform::MediaItem>& song) {
  auto music = playerModule();
  progressSlider->setEnabled(true);
  progressSlider->setMinimumValue(0);
  // The slider runs in seconds while the module's progress is a fraction. A playbackDuration of
  // 240000 gives a maximum of 240, and progress 0.25 puts the thumb at 60. Without a song the
  // maximum is 0, which progressSliderValueChanged tests before it divides.
  progressSlider->setMaximumValue(song ? static_cast<double>(song->playbackDuration()) / 1000.0
                                       : 0);
  progressSlider->setValue(progressSlider->maximumValue() *
                           (music ? music->currentPlaybackProgress() : 0));
}

// The playback controls call this on each tick of their progress timer and after each seek step.
// It leaves the slider's maximum alone, so setupSliderBySong must have run for the current song.
void VXMusicPlayerViewController::updateMusicProgress() {
  auto music = playerModule();
  if (!music)
    return;
  endTimeLabel->setText(music->remainingTimeAsString());
  currentTimeLabel->setText(music->currentPlaybackTimeAsString());
  progressSlider->setValue(progressSlider->maximumValue() * music->currentPlaybackProgress());
}

// Actions.

void VXMusicPlayerViewController::playPauseMusic() {
  playbackControls_->playPause();
}

void VXMusicPlayerViewController::nextSong() {
  playbackControls_->next();
}

void VXMusicPlayerViewController::prevSong() {
  playbackControls_->previous();
}

void VXMusicPlayerViewController::seekButtonTouchedDown(platform::ui::Button& button) {
  playbackControls_->holdToSeek(button.tag() == kNextTag);
}

void VXMusicPlayerViewController::stopSeeking() {
  playbackControls_->stopSeeking();
}

void VXMusicPlayerViewController::progressSliderValueChanged() {
  // The reverse of setupSliderBySong: a thumb at 60 of 240 sends 0.25. The update after it reads
  // the position back from the module, so the thumb and both times show what the player reports
  // rather than where the finger let go.
  if (auto music = playerModule(); music && progressSlider->maximumValue() > 0)
    music->setPlaybackProgress(
        static_cast<float>(progressSlider->value() / progressSlider->maximumValue()));
  updateMusicProgress();
}

void VXMusicPlayerViewController::showMusicLibrary() {
  std::shared_ptr<platform::ui::ViewController> choice;
  if (auto storyboard = platform::ui::Storyboard::storyboardWithName(
          VXSessionSetupMusicViewController::kStoryboardName))
    choice = storyboard->instantiateViewControllerWithIdentifier(
        VXSessionSetupMusicViewController::kStoryboardIdentifier);
  // The controller is built directly when the storyboard is missing or does not yield one, so a
  // choice screen exists either way.
  if (!choice)
    choice = std::make_shared<VXSessionSetupMusicViewController>();
  // The page holds the navigation controller, which holds the choice screen and its Done button. A
  // strong pointer in the button's closure would close that ring and keep them all alive.
  std::weak_ptr<VXMusicPlayerViewController> weak = sharedAs<VXMusicPlayerViewController>();
  choice->navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      vxMusicLocalized("Done", "Done"), platform::ui::BarButtonItemStyle::Done,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->musicPickerDidCancel();
      }));
  musicNavigationController_ = std::make_shared<platform::ui::NavigationController>(choice);
  musicNavigationController_->navigationBar()->setTranslucent(false);
  auto presenter = VXMusicScreenServices::modalPresenter();
  if (!presenter) {
    platform::logWarning("The music choice cannot open: no modal presentation is available");
    // Nothing was shown, so the pointer is dropped; musicPickerDidCancel would otherwise try to
    // close a controller that was never presented.
    musicNavigationController_.reset();
    return;
  }
  presenter->showModalViewController(musicNavigationController_, true, {});
}

void VXMusicPlayerViewController::musicPickerDidCancel() {
  if (auto presenter = VXMusicScreenServices::modalPresenter();
      presenter && musicNavigationController_)
    presenter->closeModalViewController(musicNavigationController_, true, {});
  musicNavigationController_.reset();
}

void VXMusicPlayerViewController::musicPickerDidFinishWithMusicCollection(
    VXMusicPickerViewController& picker,
    const std::shared_ptr<platform::MediaItemCollection>& collection,
    const platform::Value& selectedId,
    std::uint64_t option,
    bool shuffleEnabled) {
  vxMusicStoreCollectionChoice(collection, selectedId, option, shuffleEnabled);
  // Without a presenting controller there is nothing to dismiss, but the choice has been stored by
  // then.
  if (picker.presentingViewController())
    picker.presentingViewController()->dismissViewControllerAnimated(true);
}

void VXMusicPlayerViewController::checkMusicSelection() {
  auto store = VXSettings::settings();
  auto music = playerModule();
  // The posted task stops the player and replaces its queue. It is not started when nothing is
  // stored, when music is playing, after a recent interruption or while a story run is selected.
  if (!music || store->get(settings::selectedCollectionId).isNull() || music->isPlaying() ||
      music->hadRecentInterruption() || VXMusicScreenServices::hasSelectedStoryRun())
    return;
  std::weak_ptr<VXMusicPlayerViewController> weak = sharedAs<VXMusicPlayerViewController>();
  // The page or the module may be gone when the task runs, so both are looked up again. The id and
  // the collection type are also read then, so a choice changed in the meantime is the one that
  // loads.
  platform::RunLoop::main().post([weak] {
    auto self = weak.lock();
    auto music = playerModule();
    if (!self || !music)
      return;
    auto store = VXSettings::settings();
    const auto id = store->get(settings::selectedCollectionId);
    const bool album =
        store->get(settings::collectionType).integerValue() == VXMusicPickerOptionAlbum;
    std::shared_ptr<platform::MediaItemCollection> collection =
        album ? music->albumCollectionForPersistentIdValue(id)
              : std::static_pointer_cast<platform::MediaItemCollection>(
                    music->playlistCollectionForPersistentIdValue(id));
    // The album or playlist id property has to match the kind of collection fetched above. If the
    // current song already belongs to the collection, returning here keeps the queue and the
    // position within the song.
    if (VXMusicPlayerModule::isSongKindOfCollection(
            music->nowPlayingItem(), collection,
            album ? platform::kMPMediaItemPropertyAlbumPersistentID
                  : platform::kMPMediaPlaylistPropertyPersistentID))
      return;
    self->updateUILock_ = true;
    music->stop();
    music->setQueueWithItemCollection(collection);
    music->setShuffleMode(store->get(settings::musicPlayerShuffleModeOn) ? 2 : 1);
    store->set(settings::nowPlayingSelected, false);
    // The lock has to be released before the refresh, which would otherwise return at once and
    // leave the page showing the old queue.
    self->updateUILock_ = false;
    self->updateMusicDetails();
  });
}

// Notifications and the artwork slide.

void VXMusicPlayerViewController::registerNotifications() {
  tokens_.clear();
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXMusicPlayerViewController> weak = sharedAs<VXMusicPlayerViewController>();
  // The outer lambda captures by reference because it is used only within this method. The
  // callback it registers outlives the method, so that one copies the weak pointer and the
  // handler.
  auto observe =
      [&](const char* name,
          std::function<void(VXMusicPlayerViewController&, const platform::Notification&)> f) {
        tokens_.push_back(
            center.addObserver(name, nullptr, [weak, f](const platform::Notification& n) {
              if (auto self = weak.lock())
                f(*self, n);
            }));
      };
  // The cast gives null when the notification carries no media item; animateArtworkTo then slides
  // in the placeholder.
  auto item = [](const platform::Notification& n) {
    return std::dynamic_pointer_cast<platform::MediaItem>(notifications::userObject(n).asObject());
  };
  observe(kNotifyVXMusicPlayerDidSkipToNextItem, [item](auto& self, const auto& n) {
    // The slide must start before the refresh. It copies the old cover from artWorkImg and sets
    // the alpha to 0, which makes updateMusicDetails skip the artwork. In the other order the new
    // cover would appear at once and then slide out as the old one.
    self.animateArtworkTo(item(n), kArtworkNext);
    self.updateMusicDetails();
  });
  observe(kNotifyVXMusicPlayerDidSkipToPreviousItem, [item](auto& self, const auto& n) {
    self.animateArtworkTo(item(n), kArtworkPrevious);
    self.updateMusicDetails();
  });
  // followProgress replaces any running timer, so repeated changes do not add up to several. It
  // also ends seeking, so a change to playing cuts off a held button.
  observe(kNotifyVXMusicPlayerPlaybackStateDidChange, [](auto& self, const auto&) {
    self.updateMusicDetails();
    auto music = playerModule();
    if (music && music->isPlaying())
      self.playbackControls_->followProgress();
    else
      self.playbackControls_->stopFollowingProgress();
  });
  for (const char* name : {kNotifySessionDidStop, kNotifySessionDidReset})
    observe(name, [](auto&, const auto&) {
      // The handler does not touch the page, but it runs through the weak pointer like the others,
      // so the power song is cancelled here only while the page exists.
      auto music = playerModule();
      if (music && music->isUsingPowerSongPlayer())
        music->cancelPowersong();
    });
  observe(platform::kUIApplicationDidBecomeActiveNotification, [](auto& self, const auto&) {
    self.checkMusicSelection();
    self.updateMusicDetails();
  });
  collectionToken_ = VXSettings::settings()->addObserverForSetting(
      settings::selectedCollectionId,
      std::function<void(platform::Value)>([weak](platform::Value v) {
        // Only a cleared choice is handled, since that can turn the page empty. A newly stored
        // collection is drawn after checkMusicSelection has loaded it.
        if (auto self = weak.lock(); self && v.isNull())
          self->updateMusicDetails();
      }));
}

void VXMusicPlayerViewController::animateArtworkTo(const std::shared_ptr<platform::MediaItem>& song,
                                                   ArtworkMode mode) {
  if (!isViewLoaded())
    return;
  const bool empty = isEmptyState();
  // The 20 x 20 image is only a probe for whether the song has artwork; it is never shown. A fixed
  // size keeps the answer independent of the current frames.
  std::shared_ptr<const platform::graphics::Image> source =
      empty ? nullptr : artworkImage(song, {20, 20});
  const bool placeholder = !source;
  const auto backgroundFrame = artworkBackgroundImg->frame();
  const auto artworkFrame = artWorkImg->frame();
  const double direction = mode == kArtworkNext ? 1 : -1;
  // The slide shows the valley for a song without artwork; the artwork view then settles on
  // the default cover.
  const std::string placeholderArtwork = empty ? "img_music_default" : "img_valley_blurred";

  auto newBackground = std::make_shared<platform::ui::ImageView>(backgroundFrame);
  newBackground->setImage(placeholder ? vxMusicPlainImage("img_valley_blurred")
                                      : artworkImage(song, backgroundFrame.size));
  // The new background waits one page width to the side and both backgrounds then move together.
  // On a 320-point page going to the next song, the new one travels from centre 480 to 160 and the
  // old one from 160 to -160. For the previous song the signs flip.
  newBackground->setCenter({newBackground->center().x + direction * backgroundFrame.size.width,
                            newBackground->center().y});
  auto oldBackground = std::make_shared<platform::ui::ImageView>(backgroundFrame);
  oldBackground->setImage(artworkBackgroundImg->image());

  auto newArtwork = std::make_shared<platform::ui::ImageView>(artworkFrame);
  newArtwork->setAlpha(0);
  newArtwork->layer()->setBorderColor(platform::graphics::Color::whiteColor());
  newArtwork->layer()->setBorderWidth(2);
  newArtwork->setImage(placeholder ? vxMusicPlainImage(placeholderArtwork)
                                   : artworkImage(song, artworkFrame.size));
  // The new cover comes from the side opposite to the background: for the next song a 200-point
  // cover centred at 160 starts at -40 and moves right.
  newArtwork->setCenter(
      {newArtwork->center().x - direction * artworkFrame.size.width, newArtwork->center().y});
  auto oldArtwork = std::make_shared<platform::ui::ImageView>(artworkFrame);
  oldArtwork->layer()->setBorderColor(platform::graphics::Color::whiteColor());
  oldArtwork->layer()->setBorderWidth(2);
  oldArtwork->setImage(artWorkImg->image());

  view()->addSubview(newArtwork);
  // Each insert lands directly above artworkBackgroundImg, so the second one pushes the first up.
  // From the back the order is the real background, the old copy, the new one, then the veil.
  view()->insertSubviewAboveSubview(newBackground, artworkBackgroundImg.get());
  view()->insertSubviewAboveSubview(oldBackground, artworkBackgroundImg.get());
  view()->insertSubviewAboveSubview(oldArtwork, artWorkImg.get());
  // Hides the real view behind the copies and also marks the slide as running for
  // updateMusicDetails.
  artWorkImg->setAlpha(0);

  std::weak_ptr<VXMusicPlayerViewController> weak = sharedAs<VXMusicPlayerViewController>();
  const double width = backgroundFrame.size.width;
  const double artworkWidth = artworkFrame.size.width;
  platform::ui::View::animateWithDuration(
      kArtworkDuration, 0, platform::ui::kAnimationOptionCurveLinear,
      [=] {
        oldArtwork->setTransform(platform::graphics::AffineTransform::makeScale(0.001, 0.001));
        for (const auto& background : {newBackground, oldBackground})
          background->setCenter(
              {background->center().x - direction * width, background->center().y});
        // The cover's animation has its own completion because it is given a delay of 0.2. Each
        // completion removes just the copies it moved, so neither takes away views the other still
        // animates.
        platform::ui::View::animateWithDuration(
            kArtworkDuration, 0.2, platform::ui::kAnimationOptionCurveLinear,
            [=] {
              newArtwork->setAlpha(1);
              newArtwork->setCenter(
                  {newArtwork->center().x + direction * artworkWidth, newArtwork->center().y});
            },
            [weak, newArtwork, oldArtwork, placeholder, song](bool) {
              if (auto self = weak.lock()) {
                // The image is replaced while the view is still transparent, so the old cover does
                // not flash when the alpha returns to 1. The frame is read again because a layout
                // pass may have resized it during the slide.
                self->artWorkImg->setImage(
                    placeholder ? vxMusicPlainImage("img_music_default")
                                : artworkImage(song, self->artWorkImg->frame().size));
                self->artWorkImg->setAlpha(1);
              }
              newArtwork->removeFromSuperview();
              oldArtwork->removeFromSuperview();
            });
      },
      [weak, newBackground, oldBackground, placeholder, song](bool) {
        // The real background takes the new picture while the copies still cover it, so removing
        // them shows no change. They are removed even if the page is gone, as the closures hold
        // them strongly.
        if (auto self = weak.lock())
          self->artworkBackgroundImg->setImage(
              placeholder ? vxMusicPlainImage("img_valley_blurred")
                          : artworkImage(song, self->artworkBackgroundImg->frame().size));
        newBackground->removeFromSuperview();
        oldBackground->removeFromSuperview();
      });
}
