/*
 * Drives the current item's mixer source from a rate, a volume and the time observers. A new item,
 * rate or item status is passed to the mixer by applyRate(), and updateObservers() then starts or
 * stops the timers to match. News comes back from the item and the mixer through callbacks that
 * hold weak pointers and end in itemStatusChanged() or itemDidPlayToEnd(). An item may have no
 * source until it is ready, so source_ is tested before the mixer is touched. There is no lock:
 * the state belongs to the main thread.
 */
#include "platform/audio/player.h"

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"

namespace platform {

struct Player::PeriodicObserver {
  double interval = 0;
  // Null means the main run loop.
  std::shared_ptr<DispatchQueue> queue;
  TimeObserver block;
  // Null until playback first runs; after a stop the invalidated timer stays here until
  // updateObservers() replaces it.
  std::shared_ptr<Timer> timer;
};

std::shared_ptr<Player> Player::create() {
  std::shared_ptr<Player> player(new Player());
  std::weak_ptr<Player> weak = player;
  player->interruption_ = observeAudioInterruptions([weak](bool began, std::uint32_t) {
    auto self = weak.lock();
    if (!self)
      return;
    self->interrupted_ = began;  // after the end, resuming is the caller's decision
    // Only the start of an interruption touches the rate: a player at rate 1 drops to 0 and is
    // still at 0 when the interruption ends.
    if (began && self->rate_ != 0) {
      self->rate_ = 0;
      self->applyRate();
      self->updateObservers(true);
    }
  });
  return player;
}

std::shared_ptr<Player> Player::playerWithURL(const URL& url) {
  return playerWithPlayerItem(PlayerItem::playerItemWithURL(url));
}

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  auto player = create();
  player->replaceCurrentItemWithPlayerItem(std::move(item));
  return player;
}

Player::Player() = default;

Player::~Player() {
  for (auto& observer : timeObservers_) {
    if (observer->timer)
      observer->timer->invalidate();
  }
  // Others may still hold the item, so its source is stopped and unhooked here instead of being
  // left to the item's lifetime.
  if (item_) {
    if (item_->source_) {
      AudioMixer::shared().setPlaying(*item_->source_, false);
      AudioMixer::shared().setFinishedHandler(*item_->source_, nullptr);
    }
    item_->player_.reset();
  }
}

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  if (item == item_)
    return;
  // Taken before the swap, to compare with the new item's status at the end.
  const PlayerStatus before = status();
  itemStatusToken_.reset();
  if (item_) {
    if (item_->source_) {
      AudioMixer::shared().setPlaying(*item_->source_, false);
      AudioMixer::shared().setFinishedHandler(*item_->source_, nullptr);
    }
    item_->player_.reset();
  }
  item_ = std::move(item);
  if (item_) {
    // An item plays in one player at a time.
    if (auto other = item_->player_.lock(); other && other.get() != this)
      other->replaceCurrentItemWithPlayerItem(nullptr);
    // Must follow the other player's release, which clears the item's player_ and finished handler
    // and would otherwise undo this.
    attach();
  }
  applyRate();
  updateObservers(true);
  AudioSession::sharedInstance()->appPlayingChanged();
  // Observers hear of a swap only if the status differs: ready to ready is silent, ready to no
  // item reports kUnknown.
  if (status() != before)
    itemStatusChanged(status());
}

// Runs again for an item that was still loading when it was set: the first pass finds no source to
// hook, the second comes from itemStatusChanged(). Assigning the token drops the earlier status
// observer, so they do not pile up.
void Player::attach() {
  std::weak_ptr<Player> weak = sharedAs<Player>();
  item_->player_ = weak;
  itemStatusToken_ = item_->addStatusObserver([weak](PlayerStatus status) {
    if (auto self = weak.lock())
      self->itemStatusChanged(status);
  });
  if (item_->source_) {
    std::weak_ptr<PlayerItem> weakItem = item_;
    AudioMixer::shared().setFinishedHandler(*item_->source_, [weak, weakItem] {
      auto self = weak.lock();
      auto item = weakItem.lock();
      // An end that arrives after the item was replaced must not act on its successor.
      if (self && item && self->item_ == item)
        self->itemDidPlayToEnd();
    });
  }
}

PlayerStatus Player::status() const {
  return item_ ? item_->status() : PlayerStatus::kUnknown;
}

std::optional<Error> Player::error() const {
  return item_ ? item_->error() : std::nullopt;
}

// The caller's token is the only lasting strong reference; once it is dropped the entry expires,
// and the next status change sweeps it out.
std::shared_ptr<void> Player::addStatusObserver(PlayerItem::StatusObserver observer) {
  auto holder = std::make_shared<PlayerItem::StatusObserver>(std::move(observer));
  statusObservers_.push_back(holder);
  return holder;
}

void Player::itemStatusChanged(PlayerStatus status) {
  if (status == PlayerStatus::kReadyToPlay && item_ && item_->source_) {
    attach();  // the source exists now: hook its end
    // Gives effect to a rate set while the item had no source, when applyRate() returned early.
    applyRate();
    updateObservers(rate_ != 0);
    AudioSession::sharedInstance()->appPlayingChanged();
  }
  std::erase_if(statusObservers_, [](const auto& weak) { return weak.expired(); });
  const auto snapshot = statusObservers_;  // observers may remove themselves
  for (const auto& weak : snapshot) {
    if (auto observer = weak.lock())
      (*observer)(status);
  }
}

void Player::setRate(float rate) {
  // Written as a negation so that NaN is turned away along with negative rates.
  if (!(rate >= 0) || rate == rate_)
    return;
  // Pausing still works. A refused play is not remembered, so the caller has to ask again
  // afterwards.
  if (rate > 0 && interrupted_)
    return;  // the system does not let the app play during an interruption
  rate_ = rate;
  applyRate();
  updateObservers(true);
  AudioSession::sharedInstance()->appPlayingChanged();
}

void Player::setVolume(float volume) {
  // Kept even without a source; applyRate() hands it over later.
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (item_ && item_->source_)
    AudioMixer::shared().setGain(*item_->source_, volume_);
}

void Player::applyRate() {
  if (!item_ || !item_->source_)
    return;
  auto& mixer = AudioMixer::shared();
  MixerSource& source = *item_->source_;
  // Gain and speed go in before the source starts, so its first audio already has them. At rate 0
  // the speed is left as it was.
  mixer.setGain(source, volume_);
  if (rate_ > 0)
    mixer.setSpeed(source, rate_);
  mixer.setPlaying(source, rate_ > 0);
}

MediaTime Player::currentTime() const {
  return item_ ? item_->currentTime() : MediaTime::zero();
}

void Player::seekToTime(const MediaTime& time, std::function<void(bool)> completion) {
  if (!item_) {
    RunLoop::main().post([completion = std::move(completion)] {
      if (completion)
        completion(false);
    });
    return;
  }
  item_->seekToTime(time, std::move(completion));
  // Playing on from the new place, also after the end was reached with the rate kept.
  applyRate();
  updateObservers(false);
}

void Player::itemDidPlayToEnd() {
  // Keeps the item for the notifications, since kAdvance empties item_.
  auto item = item_;
  if (item && item->failIfDamaged()) {
    // Broke off: the item failed (its observers know); nothing advances.
    rate_ = 0;
    updateObservers(true);
    AudioSession::sharedInstance()->appPlayingChanged();
    NotificationCenter::defaultCenter().post(
        kAVPlayerItemFailedToPlayToEndTimeNotification, item,
        Value::dictionary({{"error", Value(item->error()->localizedDescription())}}));
    return;
  }
  switch (actionAtItemEnd_) {
    case PlayerActionAtItemEnd::kPause:
      rate_ = 0;
      break;
    case PlayerActionAtItemEnd::kAdvance:
      // No next item is kept here, so advancing leaves the player empty, with currentTime() at
      // zero.
      rate_ = 0;
      replaceCurrentItemWithPlayerItem(nullptr);
      break;
    case PlayerActionAtItemEnd::kNone:
      break;
  }
  updateObservers(true);
  AudioSession::sharedInstance()->appPlayingChanged();
  // Comes last, so that a handler that plays again or sets another item is not overridden by the
  // steps above.
  NotificationCenter::defaultCenter().post(kAVPlayerItemDidPlayToEndTimeNotification, item);
}

std::shared_ptr<void> Player::addPeriodicTimeObserverForInterval(
    const MediaTime& interval,
    std::shared_ptr<DispatchQueue> queue,
    TimeObserver block) {
  const double seconds = interval.seconds();
  if (!(seconds > 0) || !block)
    return nullptr;
  auto observer = std::make_shared<PeriodicObserver>();
  observer->interval = seconds;
  // The main queue is folded into null, which leaves report() a single route to the main thread.
  observer->queue = queue == DispatchQueue::main() ? nullptr : std::move(queue);
  observer->block = std::move(block);
  timeObservers_.push_back(observer);
  // Starts ticking at once if playback is already running.
  updateObservers(false);
  return observer;
}

void Player::removeTimeObserver(const std::shared_ptr<void>& token) {
  for (auto it = timeObservers_.begin(); it != timeObservers_.end(); ++it) {
    if (*it == token) {
      if ((*it)->timer)
        (*it)->timer->invalidate();
      timeObservers_.erase(it);
      return;
    }
  }
}

void Player::report(const std::shared_ptr<PeriodicObserver>& observer) {
  // Read now, not when the block runs, so a busy queue still delivers the time of the tick.
  const MediaTime time = currentTime();
  std::weak_ptr<PeriodicObserver> weak = observer;
  auto call = [weak, time] {
    // Not after removeTimeObserver (the player held the only strong reference).
    if (auto live = weak.lock()) {
      auto block = live->block;  // the block may remove its own observer
      block(time);
    }
  };
  if (observer->queue)
    observer->queue->async(std::move(call));
  else
    RunLoop::main().post(std::move(call));
}

// Call after applyRate() when playback should start, because the mixer is asked whether the source
// plays. A valid timer is left alone while playback runs, so going from rate 1 to 2 does not
// restart its interval.
void Player::updateObservers(bool reportNow) {
  const bool running =
      rate_ > 0 && item_ && item_->source_ && AudioMixer::shared().isPlaying(*item_->source_);
  std::weak_ptr<Player> weakSelf = sharedAs<Player>();
  const auto snapshot = timeObservers_;
  for (const auto& observer : snapshot) {
    const bool ticking = observer->timer && observer->timer->isValid();
    if (running && !ticking) {
      std::weak_ptr<PeriodicObserver> weak = observer;
      observer->timer =
          RunLoop::main().scheduleTimer(observer->interval, true, [weakSelf, weak](Timer& timer) {
            auto self = weakSelf.lock();
            auto live = weak.lock();
            if (!self || !live) {
              timer.invalidate();
              return;
            }
            self->report(live);
          });
    } else if (!running && ticking) {
      observer->timer->invalidate();
    }
    if (reportNow)
      report(observer);
  }
}

}  // namespace platform
