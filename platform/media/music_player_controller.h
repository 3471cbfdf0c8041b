#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/media/media_item.h"

namespace platform {

class MediaQuery;
class MixerSource;
struct PcmData;
class Timer;

// Posted on the calling (main) thread with the player as object, and only while
// some caller generates playback notifications.
inline constexpr const char* kMPMusicPlayerControllerNowPlayingItemDidChangeNotification =
    "MPMusicPlayerControllerNowPlayingItemDidChangeNotification";
inline constexpr const char* kMPMusicPlayerControllerPlaybackStateDidChangeNotification =
    "MPMusicPlayerControllerPlaybackStateDidChangeNotification";
inline constexpr const char* kMPMusicPlayerControllerVolumeDidChangeNotification =
    "MPMusicPlayerControllerVolumeDidChangeNotification";

enum class MusicPlaybackState : std::int64_t {
  kStopped = 0,
  kPlaying = 1,
  kPaused = 2,
  kInterrupted = 3,
  kSeekingForward = 4,
  kSeekingBackward = 5,
};

enum class MusicRepeatMode : std::int64_t { kDefault = 0, kNone = 1, kOne = 2, kAll = 3 };
enum class MusicShuffleMode : std::int64_t { kDefault = 0, kOff = 1, kSongs = 2, kAlbums = 3 };

// The user's music player (the music app's player on the phone), one per process.
// It plays through the audio mixer as other audio, so the app's session ducks or
// pauses it and the null sink's timeline shows it. Main thread only.
//
// Items without a file (cloud items, scripted items) play as silence of their
// duration; an item whose file cannot be decoded is skipped (a warning names it).
//
// Songs are decoded on a global queue, never on the main thread. A song started from
// the queue (play, prepareToPlay, skips, a new now-playing item) plays once its decode
// lands on the main run loop; isPreparedToPlay() tells when. The song after the
// now-playing one is decoded ahead, and at the end of a song the next one follows
// without a gap (waiting for the rest of its decode should it still run).
class MusicPlayerController : public Object {
 public:
  static std::shared_ptr<MusicPlayerController> systemMusicPlayer();
  // The same player, by its older name.
  static std::shared_ptr<MusicPlayerController> iPodMusicPlayer() { return systemMusicPlayer(); }
  ~MusicPlayerController() override;
  std::string className() const override { return "MPMusicPlayerController"; }

  MusicPlaybackState playbackState() const { return state_; }
  // Milliseconds into the now-playing item; none without one.
  std::optional<std::int64_t> currentPlaybackTime() const;
  void setCurrentPlaybackTime(std::int64_t millis);
  // 1 while playing, 0 when not, 2 or -2 while seeking.
  float currentPlaybackRate() const;

  std::shared_ptr<MediaItem> nowPlayingItem() const;
  // An item of the queue becomes the now-playing one; any other item becomes the
  // whole queue.
  void setNowPlayingItem(std::shared_ptr<MediaItem> item);
  // Position in the play order; none without a queue.
  std::optional<std::size_t> indexOfNowPlayingItem() const;

  // A new queue stops playback and makes its first item (in play order) the
  // now-playing one. An empty or missing collection empties the queue.
  void setQueueWithItemCollection(const std::shared_ptr<MediaItemCollection>& collection);
  void setQueueWithQuery(const std::shared_ptr<MediaQuery>& query);

  void prepareToPlay();
  bool isPreparedToPlay() const;
  void play();
  void pause();
  // Stops and goes back to the start of the item.
  void stop();
  void skipToNextItem();
  void skipToBeginning();
  // The previous item (the start of the first one, unless repeating all).
  void skipToPreviousItem();
  // Seeking moves through the item at twice the normal speed until endSeeking.
  void beginSeekingForward();
  void beginSeekingBackward();
  void endSeeking();

  MusicRepeatMode repeatMode() const { return repeat_; }
  void setRepeatMode(MusicRepeatMode mode) { repeat_ = mode; }
  MusicShuffleMode shuffleMode() const { return shuffle_; }
  // Reorders the rest of the queue; the now-playing item stays.
  void setShuffleMode(MusicShuffleMode mode);

  // The output volume of the audio session.
  float volume() const;
  void setVolume(float volume);

  // Notifications are posted while any caller's count is above zero. Each caller
  // counts for itself, so one that ends what it never began (or ends twice)
  // cannot silence the notifications another caller asked for.
  void beginGeneratingPlaybackNotifications(const void* caller);
  void endGeneratingPlaybackNotifications(const void* caller);
  bool isGeneratingPlaybackNotifications() const;

  // What the music app (another process on the phone) does to this player:
  // queue music and play it, or pause it (tests). Playing it while the app's
  // session keeps other audio out interrupts that session first, as the phone does.
  void playAsAnotherApp(const std::shared_ptr<MediaItemCollection>& collection);
  void pauseAsAnotherApp();

  // Back to a fresh player: no queue, stopped, default modes, no notification
  // callers; `seed` fixes the shuffle order.
  void resetForTesting(std::uint32_t seed = 1);

 private:
  MusicPlayerController();
  void observeSession();
  void setState(MusicPlaybackState state);
  void postItemChange();
  void post(const char* name);
  void rebuildOrder(bool keepCurrent);
  struct Decode;
  enum class Load { kLoaded, kPending, kFailed };
  // Makes order_[position] the current item, loading it (skipping items that do
  // not decode); false when nothing could be loaded. A pending decode counts as
  // loaded: its item plays when it lands. With `wait` a running decode is waited for;
  // `landed`: the now-playing item's decode has landed.
  bool moveTo(std::size_t position, bool wait = false);
  Load load(bool wait, bool landed = false);
  void attach(const std::shared_ptr<MediaItem>& item, std::shared_ptr<const PcmData> data);
  std::shared_ptr<Decode> startDecode(const std::shared_ptr<MediaItem>& item);
  void decodeAhead();
  void decodeLanded(const std::shared_ptr<Decode>& decode);
  void unload();
  void startSource();
  void stopSource();
  void itemEnded();
  void seekTick();
  // `wait`: a song that ended hands over to the next without a gap.
  void advance(bool wrap, bool keepPlaying, bool wait = false);
  std::int64_t duration() const;

  std::vector<std::shared_ptr<MediaItem>> queue_;
  std::vector<std::size_t> order_;       // play order: indexes into queue_
  std::optional<std::size_t> position_;  // into order_
  std::shared_ptr<MixerSource> source_;
  std::shared_ptr<Decode> pending_;                // the now-playing item's, until it lands
  std::shared_ptr<Decode> ahead_;                  // the next item's
  std::optional<std::int64_t> pendingSeekMillis_;  // asked for before the item landed
  std::size_t failedInRow_ = 0;                    // decodes that failed after they were started
  std::uint64_t lastPostedItem_ = 0;
  bool postedAnyItem_ = false;
  MusicPlaybackState state_ = MusicPlaybackState::kStopped;
  MusicPlaybackState stateBeforeSeeking_ = MusicPlaybackState::kStopped;
  std::shared_ptr<Timer> seekTimer_;
  MusicRepeatMode repeat_ = MusicRepeatMode::kDefault;
  MusicShuffleMode shuffle_ = MusicShuffleMode::kDefault;
  std::mt19937 random_;
  std::map<const void*, int> generating_;
  std::shared_ptr<void> volumeListener_;
  std::shared_ptr<void> othersListener_;
  ObserverToken interruption_;
};

}  // namespace platform
