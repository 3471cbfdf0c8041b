/*
 * Puts the system music player and an app-owned player for a single power song behind one set of
 * calls, with most methods branching on powerSong_. The system branch forwards to controller_ and
 * learns of changes through notifications; the power-song branch drives avPlayer_, reports to the
 * delegate itself and counts its use of the audio session. Reading the position has a side effect:
 * close to the end of the power song it calls the music player module, which stops this player
 * again. Repeat and shuffle modes are shared by both wrappers.
 */
#include "src/voice/vx_music_player.h"

#include <cmath>
#include <mutex>

#include "platform/audio/media_time.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_music_player_module.h"

namespace {

// One value for both wrappers.
std::int64_t& classRepeatMode() {
  static std::int64_t mode = 0;
  return mode;
}
std::int64_t& classShuffleMode() {
  static std::int64_t mode = 0;
  return mode;
}

// The slot is allocated once and not freed, so no static destructor tears the wrapper down at
// program exit.
std::shared_ptr<VXMusicPlayer>& iPodSlot() {
  static auto* slot = new std::shared_ptr<VXMusicPlayer>();
  return *slot;
}
std::shared_ptr<VXMusicPlayer>& powerSongSlot() {
  static auto* slot = new std::shared_ptr<VXMusicPlayer>();
  return *slot;
}

// Times without a numeric value count as 0. Others are rescaled to milliseconds: 45 at scale 30
// becomes 1500.
std::int64_t toMillis(const platform::MediaTime& time) {
  if (!time.isNumeric())
    return 0;
  return time.convertScale(1000).value;
}

void activateAudioSession(bool active) {
  if (auto session = VXAudioSessionModule::sharedModule())
    active ? session->setActive() : session->setInActive();
}

}  // namespace

std::shared_ptr<VXMusicPlayer> VXMusicPlayer::iPodMusicPlayer() {
  static std::once_flag once;
  // Registration follows construction because it takes a weak pointer to the wrapper, which must
  // already have an owner.
  std::call_once(once, [] {
    iPodSlot() = std::shared_ptr<VXMusicPlayer>(new VXMusicPlayer(false));
    iPodSlot()->registerForMPMusicPlayerControllerNotifications();
  });
  return iPodSlot();
}

std::shared_ptr<VXMusicPlayer> VXMusicPlayer::powerSongMusicPlayer() {
  static std::once_flag once;
  std::call_once(once, [] {
    powerSongSlot() = std::shared_ptr<VXMusicPlayer>(new VXMusicPlayer(true));
    powerSongSlot()->registerForMPMusicPlayerControllerNotifications();
  });
  return powerSongSlot();
}

// Each wrapper creates just one of the two players and leaves the other pointer null, so
// powerSong_ decides which may be used. The shared modes start with the values of the system
// player.
VXMusicPlayer::VXMusicPlayer(bool powerSong) : powerSong_(powerSong) {
  if (powerSong_) {
    avPlayer_ = platform::Player::create();
  } else {
    controller_ = platform::MusicPlayerController::iPodMusicPlayer();
    controller_->beginGeneratingPlaybackNotifications(this);
    classRepeatMode() = static_cast<std::int64_t>(controller_->repeatMode());
    classShuffleMode() = static_cast<std::int64_t>(controller_->shuffleMode());
  }
}

VXMusicPlayer::~VXMusicPlayer() {
  tokens_.clear();
  if (controller_)
    controller_->endGeneratingPlaybackNotifications(this);
}

void VXMusicPlayer::resetForTesting() {
  auto ipod = iPodMusicPlayer();
  auto power = powerSongMusicPlayer();
  // The delegate is dropped before stop(), so the report of the stop reaches nobody and cannot set
  // off a return to the system player.
  power->delegate_.reset();
  power->stop();
  power->nowPlayingItem_.reset();
  power->volume_ = 0;
  ipod->delegate_.reset();
  ipod->controller_ = platform::MusicPlayerController::iPodMusicPlayer();
  ipod->controller_->beginGeneratingPlaybackNotifications(ipod.get());
  classRepeatMode() = static_cast<std::int64_t>(ipod->controller_->repeatMode());
  classShuffleMode() = static_cast<std::int64_t>(ipod->controller_->shuffleMode());
}

// Both wrappers observe without naming a sender. The system wrapper compares the sender with
// controller_ in its handlers, while the power-song wrapper has to hear about the system player.
void VXMusicPlayer::registerForMPMusicPlayerControllerNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXMusicPlayer> weak = sharedAs<VXMusicPlayer>();
  tokens_.push_back(
      center.addObserver(platform::kMPMusicPlayerControllerNowPlayingItemDidChangeNotification,
                         nullptr, [weak](const platform::Notification& n) {
                           if (auto self = weak.lock())
                             self->notifyNowPlayingItemDidChange(n);
                         }));
  tokens_.push_back(
      center.addObserver(platform::kMPMusicPlayerControllerPlaybackStateDidChangeNotification,
                         nullptr, [weak](const platform::Notification& n) {
                           if (auto self = weak.lock())
                             self->notifyPlaybackStateDidChange(n);
                         }));
}

bool VXMusicPlayer::isPowerSongPlayer() const {
  return powerSong_;
}

std::int64_t VXMusicPlayer::playbackState() const {
  if (!powerSong_)
    return static_cast<std::int64_t>(controller_->playbackState());
  if (!avPlayer_)
    return 0;
  // The state is derived, not stored: a rate other than 0 is playing, and a standing player is
  // stopped at position zero and paused anywhere else. A song paused before it has moved therefore
  // reads as stopped.
  if (avPlayer_->rate() != 0)
    return 1;
  return compare(avPlayer_->currentTime(), platform::MediaTime::zero()) == 0 ? 0 : 2;
}

// numeric tells a real position of 0 apart from having no position.
std::int64_t VXMusicPlayer::rawTimeMillis(bool* numeric) const {
  if (!powerSong_) {
    auto time = controller_->currentPlaybackTime();
    *numeric = time.has_value();
    return time.value_or(0);
  }
  if (!avPlayer_ || !avPlayer_->currentItem()) {
    *numeric = false;
    return 0;
  }
  const auto time = avPlayer_->currentTime();
  *numeric = time.isNumeric();
  return toMillis(time);
}

// Position and duration are both read before cancelPowersong, since that call empties the player.
// With a duration of 200000, a position of 199700 leaves 300, so the song is ended, yet 199700 is
// still returned. Without a numeric position the answer is the duration, which is 0 when nothing
// is loaded.
std::int64_t VXMusicPlayer::currentTimeMillis() {
  bool numeric = false;
  const std::int64_t raw = rawTimeMillis(&numeric);
  const std::int64_t duration = durationMillis();
  if (powerSong_ && numeric && duration != 0 && duration - raw <= kPowerSongEndMillis) {
    if (auto module = VXMusicPlayerModule::sharedModule())
      module->cancelPowersong();
  }
  const std::int64_t answer = numeric ? std::min(raw, duration) : duration;
  return answer > 0 ? answer : 0;
}

double VXMusicPlayer::currentTime() {
  return static_cast<double>(currentTimeMillis()) / 1000.0;
}

void VXMusicPlayer::setCurrentTime(double seconds) {
  // Rounded rather than cut off, so whole milliseconds survive the trip through seconds as a
  // double; 12.3456 becomes 12346.
  const auto millis = static_cast<std::int64_t>(std::llround(seconds * 1000.0));
  if (!powerSong_) {
    controller_->setCurrentPlaybackTime(millis);
    return;
  }
  if (!avPlayer_ || !avPlayer_->currentItem())
    return;
  const auto target = platform::MediaTime::make(millis, 1000);
  if (avPlayer_->status() == platform::PlayerStatus::kReadyToPlay) {
    avPlayer_->seekToTime(target);
    return;
  }
  // Not loaded yet: seek once it is.
  std::weak_ptr<platform::Player> weak = avPlayer_;
  // The callback holds the player weakly, so the stored observer does not keep a player alive that
  // stop() has replaced.
  pendingSeek_ = avPlayer_->addStatusObserver([weak, target](platform::PlayerStatus status) {
    if (auto player = weak.lock(); player && status == platform::PlayerStatus::kReadyToPlay)
      player->seekToTime(target);
  });
}

std::int64_t VXMusicPlayer::durationMillis() const {
  if (!powerSong_) {
    auto item = controller_->nowPlayingItem();
    return item ? item->playbackDuration() : 0;
  }
  if (!avPlayer_ || !avPlayer_->currentItem())
    return 0;
  return toMillis(avPlayer_->currentItem()->duration());
}

double VXMusicPlayer::duration() const {
  return static_cast<double>(durationMillis()) / 1000.0;
}

std::shared_ptr<platform::MediaItem> VXMusicPlayer::nowPlayingItem() const {
  return powerSong_ ? nowPlayingItem_ : controller_->nowPlayingItem();
}

void VXMusicPlayer::setNowPlayingItem(std::shared_ptr<platform::MediaItem> item) {
  if (powerSong_)
    nowPlayingItem_ = std::move(item);
  else
    controller_->setNowPlayingItem(std::move(item));
}

void VXMusicPlayer::play() {
  if (!powerSong_) {
    controller_->play();
    return;
  }
  // The session is taken only when the song is not playing yet. Repeated play() calls count once,
  // and a single pause() or stop() gives it back.
  if (playbackState() != 1)
    activateAudioSession(true);
  avPlayer_->play();
  if (auto delegate = delegate_.lock())
    delegate->musicPlayerDidChangePlaybackState(*this, 1);
}

void VXMusicPlayer::pause() {
  if (!powerSong_) {
    controller_->pause();
    return;
  }
  // Has to be checked before pausing: afterwards the state is no longer 1 and the session use
  // would stay counted.
  if (playbackState() == 1)
    activateAudioSession(false);
  avPlayer_->pause();
  if (auto delegate = delegate_.lock())
    delegate->musicPlayerDidChangePlaybackState(*this, 2);
}

void VXMusicPlayer::stop() {
  if (!powerSong_) {
    controller_->stop();
    return;
  }
  if (playbackState() == 1)
    activateAudioSession(false);
  if (avPlayer_)
    avPlayer_->pause();
  // With avPlayer_ empty, playbackState() already answers 0 when the delegate is told. The module
  // may respond through cancelPowersong, which calls stop() again; that inner call sees state 0,
  // releases no second session use and returns before this one creates its new player.
  avPlayer_.reset();
  pendingSeek_.reset();
  if (auto delegate = delegate_.lock())
    delegate->musicPlayerDidChangePlaybackState(*this, 0);
  avPlayer_ = platform::Player::create();
}

// At 100 s of a 200 s song this jumps to 115 s. At 190 s less than 15 s remain, so it skips
// instead, which for the power song means stopping.
void VXMusicPlayer::seekForward() {
  const std::int64_t t = currentTimeMillis();
  if (durationMillis() > t + 15000)
    setCurrentTime(static_cast<double>(t + 15000) / 1000.0);
  else
    skipToNext();
}

// Goes from 40 s to 25 s; at 15 s or earlier it returns to the start of the same song.
void VXMusicPlayer::seekBackward() {
  const std::int64_t t = currentTimeMillis();
  if (t - 15000 > 0) {
    setCurrentTime(static_cast<double>(t - 15000) / 1000.0);
  } else if (powerSong_) {
    if (avPlayer_ && avPlayer_->currentItem())
      avPlayer_->seekToTime(platform::MediaTime::zero());
  } else {
    controller_->skipToBeginning();
  }
}

void VXMusicPlayer::skipToNext() {
  if (powerSong_)
    stop();
  else
    controller_->skipToNextItem();
}

void VXMusicPlayer::skipToPrevious() {
  if (powerSong_)
    stop();
  else
    controller_->skipToPreviousItem();
}

// progress is a fraction of the duration: 0.25 of a 200 s song seeks to 50 s.
void VXMusicPlayer::setPlaybackProgress(float progress) {
  setCurrentTime(static_cast<double>(progress) * duration());
}

float VXMusicPlayer::volume() const {
  return powerSong_ ? volume_ : controller_->volume();
}

void VXMusicPlayer::setVolume(float volume) {
  if (powerSong_) {
    volume_ = volume;
    // stop() leaves an empty player but keeps nowPlayingItem_, so this call also loads the song
    // again. playPowersong relies on that.
    if (nowPlayingItem_)
      setMediaItem(nowPlayingItem_, volume);
  } else {
    controller_->setVolume(volume);
  }
  if (auto delegate = delegate_.lock())
    delegate->musicPlayerDidChangeVolume(*this, volume);
}

void VXMusicPlayer::setMediaItem(const std::shared_ptr<platform::MediaItem>& item, float) {
  if (!powerSong_ || !item)
    return;
  // Playing state and position are taken before the item is replaced, because the replacement does
  // not carry them over; both are applied again further down.
  const bool wasPlaying = isPlaying();
  const std::int64_t time = currentTimeMillis();
  // A song without a file on the device (a cloud item) cannot be loaded: the player stays
  // empty and has nothing to play.
  if (!item->assetURL()) {
    avPlayer_->replaceCurrentItemWithPlayerItem(nullptr);
    return;
  }
  // The song's item is kept while it is loaded: decoding it again would only give the same
  // audio at the same place.
  const auto& current = avPlayer_->currentItem();
  // An item that failed to load is not kept, so choosing the same song again gives it a new
  // attempt.
  if (current && current->url() == *item->assetURL() &&
      current->status() != platform::PlayerStatus::kFailed)
    return;
  avPlayer_->replaceCurrentItemWithPlayerItem(
      platform::PlayerItem::playerItemWithURL(*item->assetURL()));
  if (time > 0)
    setCurrentTime(static_cast<double>(time) / 1000.0);
  if (wasPlaying)
    play();
}

void VXMusicPlayer::setQueueWithMPMediaItem(const std::shared_ptr<platform::MediaItem>& item) {
  if (!item)
    return;
  setQueueWithMPMediaItemCollection(platform::MediaItemCollection::collectionWithItems({item}));
}

void VXMusicPlayer::setQueueWithMPMediaItemCollection(
    const std::shared_ptr<platform::MediaItemCollection>& collection) {
  if (!collection || collection->count() == 0)
    return;
  if (powerSong_) {
    // The power song is a single song, so only the first item of the collection is used.
    nowPlayingItem_ = collection->items().front();
    setMediaItem(nowPlayingItem_, volume_);
  } else {
    controller_->setQueueWithItemCollection(collection);
    controller_->prepareToPlay();
  }
}

std::int64_t VXMusicPlayer::repeatMode() const {
  return classRepeatMode();
}

// The stored mode is common to both wrappers, but only the system wrapper passes it to a player
// and reports it.
void VXMusicPlayer::setRepeatMode(std::int64_t mode) {
  classRepeatMode() = mode;
  if (powerSong_)
    return;
  controller_->setRepeatMode(static_cast<platform::MusicRepeatMode>(mode));
  if (auto delegate = delegate_.lock())
    delegate->musicPlayerDidChangeRepeatMode(*this, mode);
}

std::int64_t VXMusicPlayer::shuffleMode() const {
  return classShuffleMode();
}

void VXMusicPlayer::setShuffleMode(std::int64_t mode) {
  classShuffleMode() = mode;
  if (powerSong_)
    return;
  controller_->setShuffleMode(static_cast<platform::MusicShuffleMode>(mode));
  if (auto delegate = delegate_.lock())
    delegate->musicPlayerDidChangeShuffleMode(*this, mode);
}

void VXMusicPlayer::notifyNowPlayingItemDidChange(const platform::Notification& n) {
  if (powerSong_ || n.object != controller_)
    return;
  if (auto delegate = delegate_.lock())
    delegate->musicPlayerDidChangeNowPlayingItem(*this, nowPlayingItem());
}

void VXMusicPlayer::notifyPlaybackStateDidChange(const platform::Notification& n) {
  if (!powerSong_ && n.object == controller_) {
    if (auto delegate = delegate_.lock())
      delegate->musicPlayerDidChangePlaybackState(
          *this, static_cast<std::int64_t>(controller_->playbackState()));
    return;
  }
  // Music started anywhere else ends the power song.
  auto sender = std::dynamic_pointer_cast<platform::MusicPlayerController>(n.object);
  // The pause that playPowersong sends to the system player can arrive here too, so the sender
  // must really be playing before the power song is given up.
  if (powerSong_ && isPlaying() && sender &&
      sender->playbackState() == platform::MusicPlaybackState::kPlaying)
    stop();
}
