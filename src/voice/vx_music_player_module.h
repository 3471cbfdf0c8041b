/*
 * Declares the control surface for session music, while the playing is left to the VXMusicPlayer
 * objects it holds. Commands go in through the public methods, and the players report back through
 * the VXMusicPlayerProtocol overrides. State shared between calls sits in three player pointers
 * and a handful of flags covering the power song, interruptions and automatic play. The inline
 * accessors only read or write that state and start or stop nothing themselves.
 */
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/foundation/value.h"
#include "platform/media/media_item.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/voice/vx_music_player.h"

// Controls music during a session: one active player at a time, the system music player or
// the power song, which interrupts the music and gives it back where it stopped. Queues
// playlists and albums, finds them by persistent id and announces every change. Main thread.
class VXMusicPlayerModule : public VXFrameworkModule, public VXMusicPlayerProtocol {
  VX_MODULE(VXMusicPlayerModule)

 public:
  // The largest 64-bit value stands for "no item", which leaves 0 free to be an ordinary id.
  // lastItem_ starts with it.
  static constexpr std::uint64_t kNoItem = std::numeric_limits<std::uint64_t>::max();

  VXMusicPlayerModule();
  ~VXMusicPlayerModule() override;
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }
  void initializeAfterDelegateHaveBeenSet() override;

  // Playback.
  bool isPlaying() const;
  bool isUsingPowerSongPlayer() const;
  std::shared_ptr<platform::MediaItem> nowPlayingItem() const;
  // Asks for the item anew at each call. Code that goes on to use the item should fetch it once
  // and test that pointer, since a second fetch may answer differently.
  bool hasNowPlayingItem() const { return nowPlayingItem() != nullptr; }
  std::int64_t shuffleMode() const;
  void togglePlaybackState();
  void play();
  void pause();
  void stop();
  void skipToNext();
  void skipToPrevious();
  void seekForward();
  void seekBackward();
  void toggleShuffleMode();
  void setShuffleMode(std::int64_t mode);
  void setPlaybackProgress(float progress);
  float currentPlaybackProgress();
  std::string currentPlaybackTimeAsString();
  std::string remainingTimeAsString();
  std::string totalPlayTimeAsString();

  // Power song.
  void setPowerSong(const std::shared_ptr<platform::MediaItem>& song);
  bool playPowersong();
  void cancelPowersong();
  bool isPowerSongSet() const;
  // nullptr when none is set or it left the library.
  std::shared_ptr<platform::MediaItem> powerSong() const;

  // Queue.
  void setQueueWithItemCollection(const std::shared_ptr<platform::MediaItemCollection>& collection);
  bool autoPlayMusicAfterChoosingItemCollection() const { return autoPlay_; }
  void setAutoPlayMusicAfterChoosingItemCollection(bool autoPlay) { autoPlay_ = autoPlay; }

  // Library; nullptr when nothing matches.
  std::shared_ptr<platform::MediaPlaylist> playlistCollectionForPersistentIdValue(
      const platform::Value& id) const;
  std::shared_ptr<platform::MediaItemCollection> albumCollectionForPersistentIdValue(
      const platform::Value& id) const;
  std::shared_ptr<platform::MediaItem> mediaItemForPersistentIdValue(
      const platform::Value& id) const;
  // Static, so it works from its arguments alone and needs no module instance or active player.
  static bool isSongKindOfCollection(
      const std::shared_ptr<platform::MediaItem>& song,
      const std::shared_ptr<platform::MediaItemCollection>& collection,
      const std::string& property);

  // Interruptions.
  void registerNotifications();
  void audioSessionBeganInterruption();
  void audioSessionEndInterruption();
  // Answers the flag and clears it.
  bool hadRecentInterruption();
  void setHadRecentInterruption(bool had) { hadRecentInterruption_ = had; }
  bool wasPowersongPlayingBeforeInterruption() const {
    return wasPowersongPlayingBeforeInterruption_;
  }
  // The value stays until the next set: the getter is const and, unlike hadRecentInterruption(),
  // clears nothing.
  void setWasPowersongPlayingBeforeInterruption(bool was) {
    wasPowersongPlayingBeforeInterruption_ = was;
  }

  // Player reports.
  void musicPlayerDidChangeNowPlayingItem(
      VXMusicPlayer& player,
      const std::shared_ptr<platform::MediaItem>& item) override;
  void musicPlayerDidChangePlaybackState(VXMusicPlayer& player, std::int64_t state) override;
  void musicPlayerDidChangeShuffleMode(VXMusicPlayer& player, std::int64_t mode) override;

  // These three return references to the module's own pointers, so a kept reference follows later
  // reassignments. Copy the shared_ptr to hold on to one particular player.
  const std::shared_ptr<VXMusicPlayer>& activeMusicPlayer() const { return activeMusicPlayer_; }
  const std::shared_ptr<VXMusicPlayer>& iPodMusicPlayer() const { return iPodMusicPlayer_; }
  const std::shared_ptr<VXMusicPlayer>& powerSongPlayer() const { return powerSongPlayer_; }
  // Reads the stored flag without asking a player, so it is only as current as the last write to
  // isPlayingPowerSong_.
  bool isPlayingPowerSong() const { return isPlayingPowerSong_; }

 private:
  void musicPlayerUpdate();
  // Notifications without a payload can leave out userObject, which then is an empty Value.
  void post(const char* name, platform::Value userObject = {});

  std::shared_ptr<VXMusicPlayer> activeMusicPlayer_;
  std::shared_ptr<VXMusicPlayer> iPodMusicPlayer_;
  std::shared_ptr<VXMusicPlayer> powerSongPlayer_;
  bool isNextItem_ = true;
  bool isPlayingPowerSong_ = false;
  std::uint64_t lastItem_ = kNoItem;
  bool wasPlayingBeforePowerSong_ = false;
  bool autoPlay_ = true;
  bool wasPowersongPlayingBeforeInterruption_ = false;
  bool hadRecentInterruption_ = false;
};
