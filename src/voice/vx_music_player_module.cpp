/*
 * Directs music playback by pointing activeMusicPlayer_ at either the system player or the
 * power-song player and sending play, pause and seek calls there. playPowersong switches to the
 * power song and remembers whether music was playing; cancelPowersong switches back and resumes
 * it. As delegate of both players, the module turns their reports into notifications for the app.
 * initializeAfterDelegateHaveBeenSet must run first, since most playback calls use the players
 * without a null check. Lookups of songs, albums and playlists by persistent id are separate from
 * this state.
 */
#include "src/voice/vx_music_player_module.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/media/media_query.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

namespace fs = std::filesystem;

namespace {

// Minutes are not carried over into hours: 3725 seconds give "62:05".
std::string minutesSeconds(std::int64_t seconds, const char* prefix = "") {
  char text[32];
  std::snprintf(text, sizeof text, "%s%02d:%02d", prefix, static_cast<int>(seconds / 60),
                static_cast<int>(seconds % 60));
  return text;
}

std::shared_ptr<platform::MediaPropertyPredicate> equalTo(const platform::Value& value,
                                                          const char* property) {
  return platform::MediaPropertyPredicate::predicateWithValue(value, property);
}

}  // namespace

VXMusicPlayerModule::VXMusicPlayerModule() = default;

VXMusicPlayerModule::~VXMusicPlayerModule() {
  notifications::removeObserver(this);
}

void VXMusicPlayerModule::initializeAfterDelegateHaveBeenSet() {
  isNextItem_ = true;
  isPlayingPowerSong_ = false;
  lastItem_ = kNoItem;
  wasPlayingBeforePowerSong_ = false;
  autoPlay_ = true;
  // Lists an older version kept; nothing writes them any more.
  const fs::path folder = fs::path(platform::documentsDirectory()) / "kestravon" / "musicplayer";
  // The overloads taking an error code do not throw on a file system error, so a failed cleanup
  // cannot stop the start-up.
  std::error_code ignored;
  if (fs::exists(folder / "playlist.plist", ignored))
    fs::remove(folder / "playlist.plist", ignored);
  if (fs::exists(folder / "missing.plist", ignored))
    fs::remove(folder / "missing.plist", ignored);
  auto self = std::weak_ptr<VXMusicPlayerProtocol>(sharedAs<VXMusicPlayerModule>());
  iPodMusicPlayer_ = VXMusicPlayer::iPodMusicPlayer();
  iPodMusicPlayer_->setDelegate(self);
  powerSongPlayer_ = VXMusicPlayer::powerSongMusicPlayer();
  powerSongPlayer_->setDelegate(self);
  hadRecentInterruption_ = false;
  wasPowersongPlayingBeforeInterruption_ = false;
  // Needs both players to be set, and their delegates too, so that changes made during the update
  // are already reported.
  musicPlayerUpdate();
  registerNotifications();
}

// Chooses the active player from what is playing now, then announces song, playback state and
// shuffle mode, so listeners start from a full picture. The shuffle setting is applied only when
// the system player is chosen.
void VXMusicPlayerModule::musicPlayerUpdate() {
  if (powerSongPlayer_->isPlaying()) {
    activeMusicPlayer_ = powerSongPlayer_;
  } else {
    activeMusicPlayer_ = iPodMusicPlayer_;
    if (VXSettings::settings()->get(settings::musicPlayerShuffleModeOn))
      iPodMusicPlayer_->setShuffleMode(2);
  }
  musicPlayerDidChangeNowPlayingItem(*activeMusicPlayer_, activeMusicPlayer_->nowPlayingItem());
  post(kNotifyVXMusicPlayerPlaybackStateDidChange,
       platform::Value(activeMusicPlayer_->playbackState()));
  post(kNotifyVXMusicPlayerShuffleModeDidChange,
       platform::Value(activeMusicPlayer_->shuffleMode()));
}

void VXMusicPlayerModule::post(const char* name, platform::Value userObject) {
  notifications::postNotificationName(name, sharedAs<platform::Object>(), std::move(userObject));
}

// Playback.

bool VXMusicPlayerModule::isPlaying() const {
  if (isPlayingPowerSong_)
    return powerSongPlayer_->isPlaying();
  // Asks the system player for its rate, not its state, so any movement through a song counts as
  // playing.
  return iPodMusicPlayer_ && iPodMusicPlayer_->systemPlayer()->currentPlaybackRate() != 0;
}

bool VXMusicPlayerModule::isUsingPowerSongPlayer() const {
  return activeMusicPlayer_ && activeMusicPlayer_ == powerSongPlayer_;
}

std::shared_ptr<platform::MediaItem> VXMusicPlayerModule::nowPlayingItem() const {
  return activeMusicPlayer_ ? activeMusicPlayer_->nowPlayingItem() : nullptr;
}

// The mode is taken from the system player even during a power song, and is 0 before
// initialization.
std::int64_t VXMusicPlayerModule::shuffleMode() const {
  return iPodMusicPlayer_ ? iPodMusicPlayer_->shuffleMode() : 0;
}

void VXMusicPlayerModule::togglePlaybackState() {
  if (isPlaying())
    pause();
  else
    play();
}

void VXMusicPlayerModule::play() {
  activeMusicPlayer_->play();
}

void VXMusicPlayerModule::pause() {
  activeMusicPlayer_->pause();
}

// A power song is ended through cancelPowersong, so the system player becomes active again and
// resumes if it was playing before.
void VXMusicPlayerModule::stop() {
  if (isPlayingPowerSong_)
    cancelPowersong();
  else
    activeMusicPlayer_->stop();
}

void VXMusicPlayerModule::skipToNext() {
  isNextItem_ = true;
  if (isPlayingPowerSong_) {
    // The queue moves on before the power song is cancelled, so the music that resumes is already
    // the next song. skipToPrevious leaves the queue alone and returns to the song that was
    // interrupted.
    iPodMusicPlayer_->skipToNext();
    cancelPowersong();
  } else {
    activeMusicPlayer_->skipToNext();
  }
}

void VXMusicPlayerModule::skipToPrevious() {
  isNextItem_ = false;
  if (isPlayingPowerSong_)
    cancelPowersong();
  else
    activeMusicPlayer_->skipToPrevious();
}

void VXMusicPlayerModule::seekForward() {
  activeMusicPlayer_->seekForward();
}

void VXMusicPlayerModule::seekBackward() {
  activeMusicPlayer_->seekBackward();
}

// Mode 1 becomes 2, and every other mode becomes 1.
void VXMusicPlayerModule::toggleShuffleMode() {
  setShuffleMode(iPodMusicPlayer_->shuffleMode() == 1 ? 2 : 1);
}

void VXMusicPlayerModule::setShuffleMode(std::int64_t mode) {
  iPodMusicPlayer_->setShuffleMode(mode);
}

void VXMusicPlayerModule::setPlaybackProgress(float progress) {
  activeMusicPlayer_->setPlaybackProgress(progress);
}

// The current position is at most the duration, so with nothing loaded this is 0/0, which fails
// both comparisons and gives 0. Reading the position in the last 300 ms can end the power song and
// empty its player; the duration is then 0, the quotient infinite and the result 1. The local copy
// keeps both readings on the same player.
float VXMusicPlayerModule::currentPlaybackProgress() {
  auto player = activeMusicPlayer_;
  const auto current = static_cast<double>(player->currentTimeMillis());
  const auto duration = static_cast<double>(player->durationMillis());
  const double p = current / duration;
  if (p > 1)
    return 1;
  if (p > 0)
    return static_cast<float>(p);
  return 0;
}

std::string VXMusicPlayerModule::currentPlaybackTimeAsString() {
  auto player = activeMusicPlayer_;
  return minutesSeconds(player->currentTimeMillis() / 1000);
}

std::string VXMusicPlayerModule::totalPlayTimeAsString() {
  return minutesSeconds(activeMusicPlayer_->durationMillis() / 1000);
}

std::string VXMusicPlayerModule::remainingTimeAsString() {
  auto player = activeMusicPlayer_;
  // The position is cut to whole seconds so that elapsed and remaining time add up to the total.
  // At 61900 of 200500 ms the elapsed text is "01:01", 139500 ms remain and show as "-02:19", and
  // the total is "03:20".
  const std::int64_t current = player->currentTimeMillis() / 1000 * 1000;
  const std::int64_t duration = player->durationMillis();
  const std::int64_t remaining = std::clamp<std::int64_t>(duration - current, 0, duration);
  return minutesSeconds(remaining / 1000, "-");
}

// Power song.

void VXMusicPlayerModule::setPowerSong(const std::shared_ptr<platform::MediaItem>& song) {
  // Only loads the song; playPowersong starts it. A null song is ignored and the previous one
  // stays.
  powerSongPlayer_->setQueueWithMPMediaItem(song);
}

// Returns whether a power song is running afterwards: true if one already was, false if no song
// has been set.
bool VXMusicPlayerModule::playPowersong() {
  if (isPlayingPowerSong_ || !powerSongPlayer_->hasNowPlayingItem())
    return isPlayingPowerSong_;
  post(kNotifyVXMusicPlayerPowerSongWillPlay);
  isPlayingPowerSong_ = true;
  // Must be read before the pause below, as cancelPowersong uses it to decide whether to resume
  // the music.
  wasPlayingBeforePowerSong_ = iPodMusicPlayer_->isPlaying();
  // Switched before the system player is paused, so its report is dropped as coming from the
  // inactive player.
  activeMusicPlayer_ = powerSongPlayer_;
  iPodMusicPlayer_->pause();
  // Besides copying the volume, this reloads the song if an earlier stop() emptied the player, so
  // it has to come before play().
  powerSongPlayer_->setVolume(iPodMusicPlayer_->volume());
  activeMusicPlayer_->play();
  musicPlayerDidChangeNowPlayingItem(*powerSongPlayer_, powerSongPlayer_->nowPlayingItem());
  post(kNotifyVXMusicPlayerPowerSongDidPlay);
  return true;
}

void VXMusicPlayerModule::cancelPowersong() {
  if (!isPlayingPowerSong_)
    return;
  // Switched before stop(), which reports state 0. If the power song were still active,
  // musicPlayerDidChangePlaybackState would call this method again.
  activeMusicPlayer_ = iPodMusicPlayer_;
  powerSongPlayer_->stop();
  if (wasPlayingBeforePowerSong_)
    iPodMusicPlayer_->play();
  musicPlayerDidChangeNowPlayingItem(*iPodMusicPlayer_, iPodMusicPlayer_->nowPlayingItem());
  isPlayingPowerSong_ = false;
  wasPlayingBeforePowerSong_ = false;
}

bool VXMusicPlayerModule::isPowerSongSet() const {
  return VXSettings::settings()->get(settings::powerSongId).unsignedLongLongValue() != 0;
}

std::shared_ptr<platform::MediaItem> VXMusicPlayerModule::powerSong() const {
  const auto id = VXSettings::settings()->get(settings::powerSongId);
  if (id.isNull())
    return nullptr;
  platform::MediaQuery query({equalTo(platform::Value(id.unsignedLongLongValue()),
                                      platform::kMPMediaItemPropertyPersistentID)});
  query.setGroupingType(platform::MediaGrouping::kTitle);
  auto items = query.items();
  return items.empty() ? nullptr : items.front();
}

// Queue.

void VXMusicPlayerModule::setQueueWithItemCollection(
    const std::shared_ptr<platform::MediaItemCollection>& collection) {
  if (!collection || collection->count() == 0)
    return;
  // During a power song the system player only gets its new queue. It starts when the power song
  // ends, provided music was playing before.
  if (isPlayingPowerSong_) {
    iPodMusicPlayer_->setQueueWithMPMediaItemCollection(collection);
    return;
  }
  // Read before the queue is replaced, since that may change what the player is doing.
  const bool wasPlaying = isPlaying();
  activeMusicPlayer_->setQueueWithMPMediaItemCollection(collection);
  if (autoPlay_ || wasPlaying)
    activeMusicPlayer_->play();
}

// Library.

std::shared_ptr<platform::MediaPlaylist>
VXMusicPlayerModule::playlistCollectionForPersistentIdValue(const platform::Value& id) const {
  if (id.isNull())
    return nullptr;
  auto query = platform::MediaQuery::playlistsQuery();
  query->addFilterPredicate(equalTo(platform::Value(id.unsignedLongLongValue()),
                                    platform::kMPMediaPlaylistPropertyPersistentID));
  // The query returns general collections, so the first one that really is a playlist is taken.
  for (const auto& collection : query->collections())
    if (auto playlist = std::dynamic_pointer_cast<platform::MediaPlaylist>(collection))
      return playlist;
  return nullptr;
}

std::shared_ptr<platform::MediaItemCollection>
VXMusicPlayerModule::albumCollectionForPersistentIdValue(const platform::Value& id) const {
  if (id.isNull())
    return nullptr;
  auto query = platform::MediaQuery::albumsQuery();
  query->addFilterPredicate(equalTo(platform::Value(id.unsignedLongLongValue()),
                                    platform::kMPMediaItemPropertyAlbumPersistentID));
  auto collections = query->collections();
  return collections.empty() ? nullptr : collections.front();
}

std::shared_ptr<platform::MediaItem> VXMusicPlayerModule::mediaItemForPersistentIdValue(
    const platform::Value& id) const {
  if (id.isNull())
    return nullptr;
  auto query = platform::MediaQuery::songsQuery();
  query->addFilterPredicate(equalTo(platform::Value(id.unsignedLongLongValue()),
                                    platform::kMPMediaItemPropertyPersistentID));
  auto collections = query->collections();
  if (collections.empty() || !collections.front()->representativeItem())
    return nullptr;
  auto item = collections.front()->representativeItem();
  // Songs that exist only in the cloud are treated as not found; powerSong() makes no such check.
  return item->isCloudItem() ? nullptr : item;
}

// For a playlist the song must be one of its items. For any other property only the first item is
// compared, so the collection should be grouped by that property: a song with album id 7 matches
// if the first item also has 7. A missing value on either side is no match.
bool VXMusicPlayerModule::isSongKindOfCollection(
    const std::shared_ptr<platform::MediaItem>& song,
    const std::shared_ptr<platform::MediaItemCollection>& collection,
    const std::string& property) {
  if (!song || !collection || property.empty() || collection->count() == 0)
    return false;
  if (property == platform::kMPMediaPlaylistPropertyPersistentID) {
    for (const auto& item : collection->items())
      if (item->persistentID() == song->persistentID())
        return true;
    return false;
  }
  const auto mine = song->valueForProperty(property);
  const auto theirs = collection->items().front()->valueForProperty(property);
  return !mine.isNull() && !theirs.isNull() &&
         mine.unsignedLongLongValue() == theirs.unsignedLongLongValue();
}

// Interruptions.

void VXMusicPlayerModule::registerNotifications() {
  // Removing first keeps a second initialization from registering each handler twice.
  notifications::removeObserver(this);
  notifications::addObserver(
      this, kNotifyAudioSessionBeginInterruption,
      [this](const platform::Notification&) { audioSessionBeganInterruption(); });
  notifications::addObserver(
      this, kNotifyAudioSessionEndInterruption,
      [this](const platform::Notification&) { audioSessionEndInterruption(); });
}

void VXMusicPlayerModule::audioSessionBeganInterruption() {
  hadRecentInterruption_ = true;
  // Only a power song that was actually playing is remembered; one that was paused stays paused
  // after the interruption.
  wasPowersongPlayingBeforeInterruption_ = isPlayingPowerSong_ && isPlaying();
}

void VXMusicPlayerModule::audioSessionEndInterruption() {
  if (!wasPowersongPlayingBeforeInterruption_)
    return;
  // Cleared before playing, so another end notification without a new beginning starts nothing.
  wasPowersongPlayingBeforeInterruption_ = false;
  play();
}

// Reading clears the flag, so each interruption is seen by one caller only.
bool VXMusicPlayerModule::hadRecentInterruption() {
  return std::exchange(hadRecentInterruption_, false);
}

// Player reports.

void VXMusicPlayerModule::musicPlayerDidChangeNowPlayingItem(
    VXMusicPlayer& player,
    const std::shared_ptr<platform::MediaItem>& item) {
  // For the active player a song is announced only when its id differs from lastItem_, so repeated
  // reports of one song stay silent; no song counts as id 0. The backward direction set by
  // skipToPrevious holds for one change and then returns to forward. While a power song runs, a
  // change in the system player is announced as a next item but leaves lastItem_ alone.
  if (&player == activeMusicPlayer_.get()) {
    auto song = activeMusicPlayer_->nowPlayingItem();
    const std::uint64_t id = song ? song->persistentID() : 0;
    if (id != lastItem_) {
      if (isNextItem_) {
        post(kNotifyVXMusicPlayerDidSkipToNextItem,
             item ? platform::Value(item) : platform::Value());
      } else {
        isNextItem_ = true;
        post(kNotifyVXMusicPlayerDidSkipToPreviousItem,
             item ? platform::Value(item) : platform::Value());
      }
    }
    lastItem_ = id;
  } else if (isPlayingPowerSong_) {
    post(kNotifyVXMusicPlayerDidSkipToNextItem, item ? platform::Value(item) : platform::Value());
  }
}

void VXMusicPlayerModule::musicPlayerDidChangePlaybackState(VXMusicPlayer& player,
                                                            std::int64_t state) {
  if (&player != activeMusicPlayer_.get())
    return;
  // A power song that stops by itself is cleaned up here. cancelPowersong makes the system player
  // active, so the state posted below is that of the system player.
  if (player.isPowerSongPlayer() && state == 0)
    cancelPowersong();
  post(kNotifyVXMusicPlayerPlaybackStateDidChange,
       platform::Value(activeMusicPlayer_->playbackState()));
}

void VXMusicPlayerModule::musicPlayerDidChangeShuffleMode(VXMusicPlayer&, std::int64_t mode) {
  post(kNotifyVXMusicPlayerShuffleModeDidChange, platform::Value(mode));
}
