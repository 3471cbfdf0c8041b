#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/media_time.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"

namespace platform {

namespace http_detail {
class Transfer;
}

class DispatchQueue;
class MixerSource;
class PcmStream;
class Player;
class Timer;
struct PcmData;

// Posted on the main run loop with the item as object when its audio reached the end.
inline constexpr const char* kAVPlayerItemDidPlayToEndTimeNotification =
    "AVPlayerItemDidPlayToEndTimeNotification";
// Posted instead when the audio broke off because the file is damaged; the item's status is
// failed and its error says why.
inline constexpr const char* kAVPlayerItemFailedToPlayToEndTimeNotification =
    "AVPlayerItemFailedToPlayToEndTimeNotification";

enum class PlayerStatus : std::int64_t { kUnknown = 0, kReadyToPlay = 1, kFailed = 2 };

enum class PlayerActionAtItemEnd : std::int64_t { kAdvance = 0, kPause = 1, kNone = 2 };

// One piece of audio for a Player: a file, decoded while it plays with a bounded buffer
// (ready once its header is read, whatever its length), or an HTTP(S) address whose body
// is fetched into Caches (at most maximumDownloadBytes) and decoded before the item turns
// ready. Loading starts when the item is made; the status changes on the main run loop.
// Main thread.
class PlayerItem : public Object {
 public:
  static constexpr std::uint64_t kDefaultMaximumDownloadBytes = 32ull << 20;

  static std::shared_ptr<PlayerItem> playerItemWithURL(const URL& url);
  ~PlayerItem() override;
  std::string className() const override { return "AVPlayerItem"; }

  const URL& url() const { return url_; }
  PlayerStatus status() const { return status_; }
  // Why the item failed (names the file or address).
  const std::optional<Error>& error() const { return error_; }
  // Why its audio breaks off (the file is damaged) as soon as the decoder met the damage, also
  // before the playback got there and the status turned failed; none for audio that is whole
  // as far as it was decoded.
  std::optional<Error> damage() const;
  // Indefinite until the audio can be read; then in ticks of the sample rate: for a file,
  // its header's length (an estimate for some formats) until the end was decoded, from then
  // on the length the file really holds.
  MediaTime duration() const;
  MediaTime currentTime() const;
  // Moves to the time (kept inside the item). The completion comes on the main
  // run loop: true when the seek took place, false when the item is not ready or
  // a later seek replaced this one.
  void seekToTime(const MediaTime& time, std::function<void(bool finished)> completion = {});

  // Called on the main run loop when the status changes; dropping the token stops it.
  using StatusObserver = std::function<void(PlayerStatus)>;
  [[nodiscard]] std::shared_ptr<void> addStatusObserver(StatusObserver observer);

  // The largest body an HTTP item takes (32 MB unless changed); larger ones fail.
  static void setMaximumDownloadBytes(std::uint64_t bytes);
  static std::uint64_t maximumDownloadBytes();

 private:
  friend class Player;
  struct Loader;
  explicit PlayerItem(URL url);
  void start();
  void loaded(Result<std::shared_ptr<const PcmData>> data);
  void opened(Result<std::shared_ptr<PcmStream>> stream);
  void becomeReady(std::shared_ptr<MixerSource> source);
  // After the audio stopped: a stream that broke off turns the item failed (true).
  bool failIfDamaged();
  void setStatus(PlayerStatus status);
  std::int32_t timescale() const;

  URL url_;
  PlayerStatus status_ = PlayerStatus::kUnknown;
  std::optional<Error> error_;
  std::shared_ptr<MixerSource> source_;
  std::shared_ptr<Loader> loader_;
  std::shared_ptr<http_detail::Transfer> transfer_;
  std::uint64_t seekGeneration_ = 0;
  std::vector<std::weak_ptr<StatusObserver>> statusObservers_;
  std::weak_ptr<Player> player_;
};

// Plays one item at a time through the shared mixer, with a rate (0 paused),
// seeking, periodic time observers and an end-of-item action. Its status follows
// its item's (unknown without one). A rate set before the item is ready takes
// effect once it is. Main thread; callbacks on the main run loop unless a queue
// is given.
class Player : public Object {
 public:
  static std::shared_ptr<Player> create();
  static std::shared_ptr<Player> playerWithURL(const URL& url);
  static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
  ~Player() override;
  std::string className() const override { return "AVPlayer"; }

  const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
  void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);

  PlayerStatus status() const;
  std::optional<Error> error() const;
  [[nodiscard]] std::shared_ptr<void> addStatusObserver(PlayerItem::StatusObserver observer);

  float rate() const { return rate_; }
  // 0 pauses; a rate above 0 plays at that speed. Negative rates are not supported
  // and are ignored.
  void setRate(float rate);
  void play() { setRate(1); }
  void pause() { setRate(0); }

  // Zero without an item.
  MediaTime currentTime() const;
  void seekToTime(const MediaTime& time, std::function<void(bool finished)> completion = {});

  PlayerActionAtItemEnd actionAtItemEnd() const { return actionAtItemEnd_; }
  void setActionAtItemEnd(PlayerActionAtItemEnd action) { actionAtItemEnd_ = action; }

  float volume() const { return volume_; }
  void setVolume(float volume);

  // Calls block every interval of playback (while the rate is not 0 and the item
  // plays), and once whenever playback starts, stops or a seek completes, with the
  // current time; on queue, or the main run loop when queue is null. Null for an
  // interval that is not above zero. Ends with removeTimeObserver (or the player).
  using TimeObserver = std::function<void(MediaTime)>;
  std::shared_ptr<void> addPeriodicTimeObserverForInterval(const MediaTime& interval,
                                                           std::shared_ptr<DispatchQueue> queue,
                                                           TimeObserver block);
  void removeTimeObserver(const std::shared_ptr<void>& token);

 private:
  friend class PlayerItem;
  struct PeriodicObserver;
  Player();
  void attach();
  void itemStatusChanged(PlayerStatus status);
  void itemDidPlayToEnd();
  void applyRate();
  void updateObservers(bool report);
  void report(const std::shared_ptr<PeriodicObserver>& observer);

  std::shared_ptr<PlayerItem> item_;
  std::shared_ptr<void> itemStatusToken_;
  float rate_ = 0;
  float volume_ = 1;
  PlayerActionAtItemEnd actionAtItemEnd_ = PlayerActionAtItemEnd::kPause;
  std::vector<std::shared_ptr<PeriodicObserver>> timeObservers_;
  std::vector<std::weak_ptr<PlayerItem::StatusObserver>> statusObservers_;
  ObserverToken interruption_;
  bool interrupted_ = false;
};

}  // namespace platform
