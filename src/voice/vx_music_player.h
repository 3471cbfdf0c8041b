#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/player.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/media/media_item.h"
#include "platform/media/music_player_controller.h"

class VXMusicPlayer;

// Reports of a music player wrapper.
class VXMusicPlayerProtocol {
 public:
  virtual ~VXMusicPlayerProtocol() = default;
  virtual void musicPlayerDidChangeNowPlayingItem(
      VXMusicPlayer& player,
      const std::shared_ptr<platform::MediaItem>& item) {}
  virtual void musicPlayerDidChangeShuffleMode(VXMusicPlayer& player, std::int64_t mode) {}
  virtual void musicPlayerDidChangePlaybackState(VXMusicPlayer& player, std::int64_t state) {}
  virtual void musicPlayerDidChangeRepeatMode(VXMusicPlayer& player, std::int64_t mode) {}
  virtual void musicPlayerDidChangeVolume(VXMusicPlayer& player, float volume) {}
};

// One interface over the two music players: the system music player (the user's queue)
// and the power-song player (one song of the library, played by the app itself). Each
// exists once. Positions are whole milliseconds inside; the power song ends through the
// music player module when its position is read within 300 ms of its end. Main thread.
class VXMusicPlayer : public platform::Object {
 public:
  static constexpr std::int64_t kPowerSongEndMillis = 300;

  static std::shared_ptr<VXMusicPlayer> iPodMusicPlayer();
  static std::shared_ptr<VXMusicPlayer> powerSongMusicPlayer();
  ~VXMusicPlayer() override;
  std::string className() const override { return "VXMusicPlayer"; }

  bool isPowerSongPlayer() const;
  void setDelegate(std::weak_ptr<VXMusicPlayerProtocol> delegate) {
    delegate_ = std::move(delegate);
  }

  // 0 stopped, 1 playing, 2 paused (the system player also 3 to 5).
  std::int64_t playbackState() const;
  bool isPlaying() const { return playbackState() == 1; }
  // Seconds, between 0 and duration(); may end the power song.
  double currentTime();
  void setCurrentTime(double seconds);
  double duration() const;
  // The same in whole milliseconds.
  std::int64_t currentTimeMillis();
  std::int64_t durationMillis() const;

  std::shared_ptr<platform::MediaItem> nowPlayingItem() const;
  void setNowPlayingItem(std::shared_ptr<platform::MediaItem> item);
  bool hasNowPlayingItem() const { return nowPlayingItem() != nullptr; }

  void play();
  void pause();
  void stop();
  void seekForward();
  void seekBackward();
  void skipToNext();
  void skipToPrevious();
  void setPlaybackProgress(float progress);

  float volume() const;
  void setVolume(float volume);
  void setMediaItem(const std::shared_ptr<platform::MediaItem>& item, float volume);
  void setQueueWithMPMediaItem(const std::shared_ptr<platform::MediaItem>& item);
  void setQueueWithMPMediaItemCollection(
      const std::shared_ptr<platform::MediaItemCollection>& collection);

  std::int64_t repeatMode() const;
  void setRepeatMode(std::int64_t mode);
  std::int64_t shuffleMode() const;
  void setShuffleMode(std::int64_t mode);

  // The wrapped players.
  const std::shared_ptr<platform::MusicPlayerController>& systemPlayer() const {
    return controller_;
  }
  const std::shared_ptr<platform::Player>& powerSongAVPlayer() const { return avPlayer_; }

  // Both wrappers back to their first state (tests): the power song dropped, the class-wide
  // modes taken from the system player again.
  static void resetForTesting();

 private:
  explicit VXMusicPlayer(bool powerSong);
  void registerForMPMusicPlayerControllerNotifications();
  void notifyNowPlayingItemDidChange(const platform::Notification& n);
  void notifyPlaybackStateDidChange(const platform::Notification& n);
  std::int64_t rawTimeMillis(bool* numeric) const;

  bool powerSong_;
  std::weak_ptr<VXMusicPlayerProtocol> delegate_;
  std::shared_ptr<platform::MusicPlayerController> controller_;
  std::shared_ptr<platform::Player> avPlayer_;
  std::shared_ptr<platform::MediaItem> nowPlayingItem_;
  std::shared_ptr<void> pendingSeek_;
  float volume_ = 0;
  std::vector<platform::ObserverToken> tokens_;
};
