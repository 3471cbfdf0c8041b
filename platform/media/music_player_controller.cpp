/*
 * Plays a queue of songs through the shared audio mixer and keeps the playback state that
 * observers are told about. position_ points into order_, the play order, whose entries point into
 * queue_. Choosing a song runs moveTo, then load, which attaches audio already at hand or leaves a
 * decode in pending_; its landing on the main run loop attaches the song and starts it if the
 * state is still playing. So the state can be kPlaying while source_ is still null. Code that
 * changes songs must call unload first, since load takes an existing source_ as the current
 * song's.
 */
#include "platform/media/music_player_controller.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numeric>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/media_query.h"

namespace platform {

namespace {

// Caps the buffer load allocates for an item without a file: at one float per millisecond, three
// hours are 10,800,000 samples, about 43 MB.
constexpr std::int64_t kMaxSilenceMillis = 3 * 60 * 60 * 1000;
constexpr double kSeekTick = 0.25;  // seconds between seek steps
constexpr double kSeekSpeed = 2.0;  // times normal speed

using DecodedSong = Result<std::shared_ptr<const PcmData>>;

}  // namespace

// One song's decode on a global queue. The worker stores the outcome; the main thread
// takes it when it lands, or waits for it.
struct MusicPlayerController::Decode {
  // Compared by pointer in load and decodeAhead to tell whether this decode belongs to the wanted
  // queue entry.
  std::shared_ptr<MediaItem> item;
  std::mutex mutex;
  std::condition_variable done;
  // Guarded by mutex and set once by the worker; empty means the decode is still running. A failed
  // decode also sets it, so a waiter wakes in either case.
  std::optional<DecodedSong> outcome;

  bool finished() {
    std::lock_guard lock(mutex);
    return outcome.has_value();
  }
  // Blocks until the worker has stored its outcome, and returns at once if it already has. The
  // result is a copy, which shares the decoded samples through its shared_ptr instead of
  // duplicating them.
  DecodedSong wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return outcome.has_value(); });
    return *outcome;
  }
};

std::shared_ptr<MusicPlayerController> MusicPlayerController::systemMusicPlayer() {
  static const std::shared_ptr<MusicPlayerController> player = [] {
    // The constructor is private, so make_shared cannot reach it. Observing starts only after the
    // shared_ptr exists, because observeSession takes a weak pointer to the player.
    std::shared_ptr<MusicPlayerController> made(new MusicPlayerController());
    made->observeSession();
    return made;
  }();
  return player;
}

MusicPlayerController::MusicPlayerController() : random_(std::random_device{}()) {}

MusicPlayerController::~MusicPlayerController() {
  if (seekTimer_)
    seekTimer_->invalidate();
  unload();
}

// The callbacks hold the player weakly, so a registration never keeps it alive, and each one does
// nothing once the player is gone.
void MusicPlayerController::observeSession() {
  auto session = AudioSession::sharedInstance();
  std::weak_ptr<MusicPlayerController> weak = sharedAs<MusicPlayerController>();
  volumeListener_ = session->addOutputVolumeListener([weak](float) {
    if (auto self = weak.lock())
      self->post(kMPMusicPlayerControllerVolumeDidChangeNotification);
  });
  // A session that does not mix with others takes the output from the music.
  othersListener_ = session->addOtherAudioListener([weak](OtherAudioEffect effect) {
    auto self = weak.lock();
    if (self && effect == OtherAudioEffect::kPause &&
        self->playbackState() == MusicPlaybackState::kPlaying)
      self->pause();
  });
  interruption_ = NotificationCenter::defaultCenter().addObserver(
      kAVAudioSessionInterruptionNotification, nullptr, [weak](const Notification& note) {
        auto self = weak.lock();
        if (!self)
          return;
        const auto type = note.userInfo[kAVAudioSessionInterruptionTypeKey].integerValue();
        if (type == kAudioSessionInterruptionTypeBegan) {
          // Only music that was playing becomes interrupted. A paused or stopped player keeps its
          // state, so the end of the interruption does not start it.
          if (self->state_ != MusicPlaybackState::kPlaying)
            return;
          // Silences the source without pause(), which would set kPaused; the end of the
          // interruption resumes only from kInterrupted. A pause() during the interruption does
          // set kPaused, and the music then stays paused.
          self->stopSource();
          self->setState(MusicPlaybackState::kInterrupted);
        } else if (self->state_ == MusicPlaybackState::kInterrupted) {
          const auto options = note.userInfo[kAVAudioSessionInterruptionOptionKey].integerValue();
          if (options & kAudioSessionInterruptionOptionShouldResume)
            self->play();
          else
            self->setState(MusicPlaybackState::kPaused);
        }
      });
}

// --- notifications

void MusicPlayerController::beginGeneratingPlaybackNotifications(const void* caller) {
  // A caller's first use creates its count at zero, so this makes it 1. A caller that begins twice
  // must end twice.
  ++generating_[caller];
}

void MusicPlayerController::endGeneratingPlaybackNotifications(const void* caller) {
  auto it = generating_.find(caller);
  if (it == generating_.end()) {
    logWarning("Ending music player notifications that this caller never began: ignored");
    return;
  }
  // Erasing at zero lets isGeneratingPlaybackNotifications simply test whether the map is empty.
  // With a count of 2, the first end leaves 1 and the entry stays.
  if (--it->second == 0)
    generating_.erase(it);
}

bool MusicPlayerController::isGeneratingPlaybackNotifications() const {
  return !generating_.empty();
}

void MusicPlayerController::post(const char* name) {
  if (!isGeneratingPlaybackNotifications())
    return;
  NotificationCenter::defaultCenter().post(name, sharedAs<MusicPlayerController>());
}

// Posts only when the current item's ID differs from the last one recorded, so callers may invoke
// it after any move, even one that ended on the same song. No item counts as ID 0, and
// postedAnyItem_ lets the very first call through even then.
void MusicPlayerController::postItemChange() {
  auto item = nowPlayingItem();
  const std::uint64_t id = item ? item->persistentID() : 0;
  if (postedAnyItem_ && id == lastPostedItem_)
    return;
  // Recorded even when post() drops the notification because nobody is listening. A caller that
  // begins later hears of the next change, not of the item already current.
  postedAnyItem_ = true;
  lastPostedItem_ = id;
  post(kMPMusicPlayerControllerNowPlayingItemDidChangeNotification);
}

void MusicPlayerController::setState(MusicPlaybackState state) {
  if (state == state_)
    return;
  // Stored before the session and the observers are told, so an observer that reads the state sees
  // the new one. Seeking counts as playing for the session because the source runs during it.
  state_ = state;
  AudioSession::sharedInstance()->deviceChangedOtherAudioPlaying(
      state == MusicPlaybackState::kPlaying || state == MusicPlaybackState::kSeekingForward ||
      state == MusicPlaybackState::kSeekingBackward);
  post(kMPMusicPlayerControllerPlaybackStateDidChangeNotification);
}

// --- the queue

std::shared_ptr<MediaItem> MusicPlayerController::nowPlayingItem() const {
  if (!position_)
    return nullptr;
  return queue_[order_[*position_]];
}

std::optional<std::size_t> MusicPlayerController::indexOfNowPlayingItem() const {
  return position_;
}

// Fills order_ with every queue index once, arranged by the shuffle mode, and sets position_ to
// its start, or to none for an empty queue. The current song is remembered as a queue index
// because positions in the old order mean nothing in the new one.
void MusicPlayerController::rebuildOrder(bool keepCurrent) {
  const std::optional<std::size_t> current =
      keepCurrent && position_ ? std::optional(order_[*position_]) : std::nullopt;
  order_.resize(queue_.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  if (shuffle_ == MusicShuffleMode::kSongs) {
    std::shuffle(order_.begin(), order_.end(), random_);
  } else if (shuffle_ == MusicShuffleMode::kAlbums) {
    // Albums in a random order, each album's songs in queue order.
    std::vector<std::uint64_t> albums;
    // Collects each album once. For songs of albums A, B, A, C the list is A, B, C; if it is
    // shuffled to C, A, B, the sort gives the order 3, 0, 2, 1. The sort must be stable to keep
    // songs 0 and 2 of album A in queue order.
    for (const auto& item : queue_) {
      if (std::find(albums.begin(), albums.end(), item->albumPersistentID()) == albums.end())
        albums.push_back(item->albumPersistentID());
    }
    std::shuffle(albums.begin(), albums.end(), random_);
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      auto rank = [&](std::size_t i) {
        return std::find(albums.begin(), albums.end(), queue_[i]->albumPersistentID()) -
               albums.begin();
      };
      return rank(a) < rank(b);
    });
  }
  if (current) {
    // The now-playing item stays and leads the new order.
    auto at = std::find(order_.begin(), order_.end(), *current);
    // Moves the one entry to the front and shifts those before it back by one: with song 2
    // current, the order 3, 0, 2, 1 becomes 2, 3, 0, 1.
    std::rotate(order_.begin(), at, at + 1);
    position_ = 0;
  } else {
    position_ = order_.empty() ? std::nullopt : std::optional<std::size_t>(0);
  }
}

void MusicPlayerController::setQueueWithItemCollection(
    const std::shared_ptr<MediaItemCollection>& collection) {
  // Seeking ends and the source goes while the old queue is still in place, because endSeeking
  // posts a state change and its observers may ask for the current item.
  if (seekTimer_)
    endSeeking();
  unload();
  failedInRow_ = 0;
  queue_ = collection ? collection->items() : std::vector<std::shared_ptr<MediaItem>>{};
  // Null entries go before the order is built, since later code dereferences queue items without
  // checking.
  std::erase(queue_, nullptr);
  position_.reset();
  rebuildOrder(false);
  setState(MusicPlaybackState::kStopped);
  postItemChange();
}

void MusicPlayerController::setQueueWithQuery(const std::shared_ptr<MediaQuery>& query) {
  setQueueWithItemCollection(query ? MediaItemCollection::collectionWithItems(query->items())
                                   : nullptr);
}

// Looks for the item by persistent ID in play order, so the first match wins if the song is queued
// twice. Playing music goes on with the new item, at once or when its decode lands.
void MusicPlayerController::setNowPlayingItem(std::shared_ptr<MediaItem> item) {
  if (!item)
    return;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (queue_[order_[i]]->persistentID() == item->persistentID()) {
      const bool playing = state_ == MusicPlaybackState::kPlaying;
      unload();
      if (moveTo(i) && playing)
        startSource();
      postItemChange();
      return;
    }
  }
  // Read before the queue is replaced, because that sets the state to stopped.
  const bool playing = state_ == MusicPlaybackState::kPlaying;
  setQueueWithItemCollection(MediaItemCollection::collectionWithItems({std::move(item)}));
  if (playing)
    play();
}

void MusicPlayerController::setShuffleMode(MusicShuffleMode mode) {
  if (mode == shuffle_)
    return;
  shuffle_ = mode;
  rebuildOrder(true);
  // Without a source there is nothing to do yet: attach calls decodeAhead itself once the current
  // song is loaded.
  if (source_)
    decodeAhead();  // another song comes next now
}

// --- loading and the mixer

MusicPlayerController::Load MusicPlayerController::load(bool wait, bool landed) {
  // Does not check which item source_ belongs to. A caller that moves to another item without
  // unload() would leave the old song playing under the new position.
  if (source_)
    return Load::kLoaded;
  auto item = nowPlayingItem();
  if (!item)
    return Load::kFailed;
  if (!item->assetURL()) {
    // Nothing to decode (a cloud or scripted item): its length of silence.
    auto silence = std::make_shared<PcmData>();
    // At 1000 frames per second and one channel, one sample is one millisecond: an item of 180000
    // ms gets 180000 zeros. The lower bound of 1 keeps the buffer from being empty when no
    // duration is known.
    silence->sampleRate = 1000;
    silence->channels = 1;
    silence->samples.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(
                                item->playbackDuration(), 1, kMaxSilenceMillis)),
                            0.0f);
    attach(item, std::move(silence));
    return Load::kLoaded;
  }
  // A decode that is under way finishes through its landing (or a wait), which starts the song
  // when it should play; only a decode done ahead is taken at once when it has finished.
  bool takenAhead = false;
  if (!pending_ || pending_->item != item) {
    // A file that cannot be opened is skipped at once; only its decode waits.
    if (!wait) {
      // Probing catches an unreadable file now, so moveTo can go on to the next item in the same
      // call. With `wait` the full decode is about to report the failure anyway.
      if (auto probed = probeAudioFile(item->assetURL()->path()); !probed) {
        logWarning("The music player skips \"" + item->title() +
                   "\": " + probed.error().localizedDescription());
        return Load::kFailed;
      }
    }
    // Takes over the decode begun while the previous song was current, finished or not, so the
    // file is not decoded twice.
    if (ahead_ && ahead_->item == item) {
      pending_ = std::move(ahead_);
      takenAhead = true;
    } else {
      pending_ = startDecode(item);
    }
  }
  // Returning early loses no landing: the worker stores its outcome before it posts to the main
  // loop, and that post cannot run until this main-thread call is over, when pending_ is set.
  if (!wait && !landed && !(takenAhead && pending_->finished()))
    return Load::kPending;
  auto decoded = pending_->wait();
  // Cleared before the outcome is examined, so a landing still queued for this decode no longer
  // matches pending_ and is ignored.
  pending_.reset();
  if (!decoded) {
    logWarning("The music player skips \"" + item->title() +
               "\": " + decoded.error().localizedDescription());
    return Load::kFailed;
  }
  attach(item, *decoded);
  return Load::kLoaded;
}

void MusicPlayerController::attach(const std::shared_ptr<MediaItem>& item,
                                   std::shared_ptr<const PcmData> data) {
  failedInRow_ = 0;
  // Set before the pending seek is applied below, so setCurrentPlaybackTime finds a source and
  // does not start loading again.
  source_ = std::make_shared<MixerSource>("music: " + item->title(), std::move(data));
  auto& mixer = AudioMixer::shared();
  mixer.add(source_);
  mixer.setDucked(*source_, true);
  std::weak_ptr<MusicPlayerController> weak = sharedAs<MusicPlayerController>();
  mixer.setFinishedHandler(*source_, [weak] {
    if (auto self = weak.lock())
      self->itemEnded();
  });
  // The exchange empties the stored seek as it reads it, so it is applied once.
  if (auto millis = std::exchange(pendingSeekMillis_, std::nullopt))
    setCurrentPlaybackTime(*millis);
  decodeAhead();
}

std::shared_ptr<MusicPlayerController::Decode> MusicPlayerController::startDecode(
    const std::shared_ptr<MediaItem>& item) {
  auto decode = std::make_shared<Decode>();
  decode->item = item;
  std::weak_ptr<MusicPlayerController> weak = sharedAs<MusicPlayerController>();
  // The worker shares ownership of the Decode, so it can finish after the player has dropped it.
  // The player is held weakly and locked only on the main loop. The path is copied here, so the
  // worker does not have to read the item.
  DispatchQueue::global()->async([decode, weak, path = item->assetURL()->path()] {
    auto decoded = decodeAudioFile(path);
    {
      std::lock_guard lock(decode->mutex);
      decode->outcome = std::move(decoded);
    }
    decode->done.notify_all();
    RunLoop::main().post([decode, weak] {
      if (auto self = weak.lock())
        self->decodeLanded(decode);
    });
  });
  return decode;
}

void MusicPlayerController::decodeAhead() {
  if (!position_ || order_.size() < 2)
    return;
  // The modulo makes the first song follow the last. That suits both repeating and not, since
  // advance goes back to the first item at the end of the queue in either case.
  const auto& next = queue_[order_[(*position_ + 1) % order_.size()]];
  if (!next->assetURL() || (ahead_ && ahead_->item == next) || next == nowPlayingItem())
    return;
  // Replacing ahead_ does not cancel an earlier decode. It runs to its end, and its landing is
  // ignored because it is not pending_.
  ahead_ = startDecode(next);
}

void MusicPlayerController::decodeLanded(const std::shared_ptr<Decode>& decode) {
  if (decode != pending_)
    return;  // taken already, or the item changed meanwhile
  const bool playing = state_ == MusicPlaybackState::kPlaying;
  if (load(false, true) == Load::kLoaded) {
    if (playing)
      startSource();
    return;
  }
  // Undecodable after all: on to the next items, as if it had failed at once.
  if (++failedInRow_ >= order_.size() || !moveTo((*position_ + 1) % order_.size())) {
    setState(MusicPlaybackState::kStopped);
    postItemChange();
    return;
  }
  if (playing)
    startSource();
  postItemChange();
}

// Detaches the player from its current song but leaves position_, state_ and ahead_ alone, so a
// caller can still read where it was and whether it was playing.
void MusicPlayerController::unload() {
  pending_.reset();
  pendingSeekMillis_.reset();
  if (!source_)
    return;
  AudioMixer::shared().setPlaying(*source_, false);
  // Without this, the end of the abandoned source could still reach itemEnded and advance the
  // queue.
  AudioMixer::shared().setFinishedHandler(*source_, nullptr);
  source_.reset();
}

bool MusicPlayerController::moveTo(std::size_t position, bool wait) {
  // Try the items from there on in play order; undecodable ones are skipped.
  for (std::size_t tried = 0; tried < order_.size(); ++tried) {
    // Wraps round the order: from position 2 of four songs it tries 2, 3, 0, 1. A pending decode
    // ends the search, so a failure found later is handled by decodeLanded.
    position_ = (position + tried) % order_.size();
    if (load(wait) != Load::kFailed)
      return true;
  }
  // When nothing loads, the requested position is restored. The max only prevents a modulo by
  // zero; callers come here with a queue that is not empty.
  position_ = position % std::max<std::size_t>(order_.size(), 1);
  return false;
}

void MusicPlayerController::startSource() {
  // No source means the decode is still pending; decodeLanded calls this again if the state is
  // still playing.
  if (!source_)
    return;
  auto& mixer = AudioMixer::shared();
  // A source left at its end would have nothing more to play, so it starts over.
  if (mixer.position(*source_) >= static_cast<double>(source_->data().frames()))
    mixer.setPosition(*source_, 0);
  mixer.setPlaying(*source_, true);
}

void MusicPlayerController::stopSource() {
  if (source_)
    AudioMixer::shared().setPlaying(*source_, false);
}

std::int64_t MusicPlayerController::duration() const {
  // The decoded length wins over the library's figure, so seeks are clamped to the audio that
  // really exists.
  if (source_)
    return source_->data().durationMillis();
  auto item = nowPlayingItem();
  return item ? item->playbackDuration() : 0;
}

// --- transport

void MusicPlayerController::prepareToPlay() {
  if (position_ && !source_)
    moveTo(*position_);
}

bool MusicPlayerController::isPreparedToPlay() const {
  return source_ != nullptr;
}

void MusicPlayerController::play() {
  if (!position_)
    return;
  if (seekTimer_)
    endSeeking();
  // Checked before anything is loaded or changed, so a refused play() leaves the state as it was.
  if (AudioSession::sharedInstance()->othersGain() == 0.0f) {
    // The app's session does not let other audio play now.
    return;
  }
  // moveTo may skip undecodable songs, so the item is compared afterwards to see whether a change
  // must be posted.
  const auto before = nowPlayingItem();
  if (!source_ && !moveTo(*position_)) {
    setState(MusicPlaybackState::kStopped);
    postItemChange();
    return;
  }
  startSource();
  // Set even when the decode is still pending; this is what makes decodeLanded start the song.
  setState(MusicPlaybackState::kPlaying);
  if (nowPlayingItem() != before)
    postItemChange();
}

void MusicPlayerController::pause() {
  // Ending the seek first turns the state into kPlaying or kPaused, so the test below sees one of
  // the states it knows.
  if (seekTimer_)
    endSeeking();
  if (state_ != MusicPlaybackState::kPlaying && state_ != MusicPlaybackState::kInterrupted)
    return;
  stopSource();
  setState(MusicPlaybackState::kPaused);
}

void MusicPlayerController::stop() {
  if (seekTimer_)
    endSeeking();
  // The source stays loaded and is only rewound, so a later play() needs no new decode. A decode
  // still pending lands without starting, since the state is then kStopped.
  stopSource();
  if (source_)
    AudioMixer::shared().setPosition(*source_, 0);
  pendingSeekMillis_.reset();
  setState(MusicPlaybackState::kStopped);
}

std::optional<std::int64_t> MusicPlayerController::currentPlaybackTime() const {
  if (!position_)
    return std::nullopt;
  if (!source_)
    return pendingSeekMillis_.value_or(0);
  const double frames = AudioMixer::shared().position(*source_);
  // The small addition keeps a position a hair below a whole millisecond, through floating-point
  // error, from being floored to the one before.
  return static_cast<std::int64_t>(std::floor(frames * 1000.0 / source_->data().sampleRate + 1e-6));
}

void MusicPlayerController::setCurrentPlaybackTime(std::int64_t millis) {
  // moveTo also returns true for a pending decode, so source_ may still be null after this; the
  // time is then kept for attach.
  if (!position_ || (!source_ && !moveTo(*position_)))
    return;
  if (!source_) {
    pendingSeekMillis_ = std::max<std::int64_t>(millis, 0);
    return;
  }
  millis = std::clamp<std::int64_t>(millis, 0, duration());
  // Rounds up so that reading the time back gives the same value. At 44100 Hz, 1 ms is 44.1
  // frames: frame 45 reads back as 1 ms, but frame 44 would read as 0.
  const std::int64_t frame = (millis * source_->data().sampleRate + 999) / 1000;
  AudioMixer::shared().setPosition(*source_, static_cast<double>(frame));
}

float MusicPlayerController::currentPlaybackRate() const {
  switch (state_) {
    case MusicPlaybackState::kPlaying:
      return 1.0f;
    case MusicPlaybackState::kSeekingForward:
      return static_cast<float>(kSeekSpeed);
    case MusicPlaybackState::kSeekingBackward:
      return static_cast<float>(-kSeekSpeed);
    default:
      return 0.0f;
  }
}

// Unloads the current song and loads the one after it. keepPlaying decides whether it starts; if
// it is still pending, startSource does nothing and the landing starts it.
void MusicPlayerController::advance(bool wrap, bool keepPlaying, bool wait) {
  if (!position_)
    return;
  unload();
  std::size_t next = *position_ + 1;
  if (next >= order_.size()) {
    if (!wrap) {
      // The end of the queue: back to its first item, stopped.
      moveTo(0);
      setState(MusicPlaybackState::kStopped);
      postItemChange();
      return;
    }
    next = 0;
  }
  const bool loaded = moveTo(next, wait);
  if (loaded && keepPlaying)
    startSource();
  else if (!loaded)
    setState(MusicPlaybackState::kStopped);
  postItemChange();
}

void MusicPlayerController::skipToNextItem() {
  // Ends the seek before the state is read below, so a skip while seeking goes by the state that
  // endSeeking restores.
  if (seekTimer_)
    endSeeking();
  advance(repeat_ == MusicRepeatMode::kAll, state_ == MusicPlaybackState::kPlaying);
}

void MusicPlayerController::skipToPreviousItem() {
  if (!position_)
    return;
  if (seekTimer_)
    endSeeking();
  const bool playing = state_ == MusicPlaybackState::kPlaying;
  std::size_t previous = *position_;
  if (*position_ > 0)
    previous = *position_ - 1;
  else if (repeat_ == MusicRepeatMode::kAll)
    previous = order_.size() - 1;
  // Holds for the first song when not repeating all, and for a queue of one song even when
  // repeating all, where size - 1 is also 0.
  if (previous == *position_) {
    skipToBeginning();
    return;
  }
  unload();
  if (moveTo(previous) && playing)
    startSource();
  postItemChange();
}

void MusicPlayerController::skipToBeginning() {
  setCurrentPlaybackTime(0);
}

void MusicPlayerController::itemEnded() {
  if (seekTimer_) {
    // Seeking ran off the end: the next item, playing if the music played before.
    const bool wasPlaying = stateBeforeSeeking_ == MusicPlaybackState::kPlaying;
    endSeeking();
    advance(repeat_ == MusicRepeatMode::kAll, wasPlaying, true);
    return;
  }
  // An end reported after a pause, stop or interruption must not move the queue on.
  if (state_ != MusicPlaybackState::kPlaying)
    return;
  // Repeating one song applies only to a song that ends by itself; skipToNextItem goes to the next
  // item in this mode too. source_ is set here, because unload removes the handler that leads to
  // this method.
  if (repeat_ == MusicRepeatMode::kOne) {
    AudioMixer::shared().setPosition(*source_, 0);
    startSource();
    return;
  }
  advance(repeat_ == MusicRepeatMode::kAll, true, true);
}

void MusicPlayerController::beginSeekingForward() {
  // Seeking moves through decoded audio: not before the song has landed.
  if (!position_ || (!source_ && !moveTo(*position_)) || !source_)
    return;
  // Only the first call records the state. When the direction changes during a seek, state_ is
  // already a seeking state and must not become the one to return to.
  if (!seekTimer_)
    stateBeforeSeeking_ = state_;
  // Playing on at normal speed while the timer adds the rest of the seek speed.
  startSource();
  setState(MusicPlaybackState::kSeekingForward);
  if (!seekTimer_) {
    std::weak_ptr<MusicPlayerController> weak = sharedAs<MusicPlayerController>();
    seekTimer_ = RunLoop::main().scheduleTimer(kSeekTick, true, [weak](Timer&) {
      if (auto self = weak.lock())
        self->seekTick();
    });
  }
}

void MusicPlayerController::beginSeekingBackward() {
  beginSeekingForward();
  setState(MusicPlaybackState::kSeekingBackward);
}

// With 250 ms ticks, forward from 10000 jumps to 10250 and normal play adds 250 before the next
// tick: 500 ms per tick, twice the speed. Backward jumps to 9250 and plays up to 9500, a net 500
// ms back.
void MusicPlayerController::seekTick() {
  if (!source_)
    return;
  const auto now = currentPlaybackTime().value_or(0);
  const auto tick = static_cast<std::int64_t>(kSeekTick * 1000);
  // Forward: one more tick on top of normal play; backward: back three ticks' worth
  // of the tick just played forward and two more.
  const std::int64_t target = state_ == MusicPlaybackState::kSeekingForward
                                  ? now + static_cast<std::int64_t>((kSeekSpeed - 1) * tick)
                                  : now - static_cast<std::int64_t>((kSeekSpeed + 1) * tick);
  setCurrentPlaybackTime(std::max<std::int64_t>(target, 0));
}

void MusicPlayerController::endSeeking() {
  if (!seekTimer_)
    return;
  // The timer is gone before the state changes, so an observer that calls play() or pause() from
  // the notification does not end the seek a second time.
  seekTimer_->invalidate();
  seekTimer_.reset();
  // Seeking started the source whatever the state was, so it must be silenced unless music was
  // playing before. A seek begun while stopped or interrupted therefore ends as paused.
  if (stateBeforeSeeking_ != MusicPlaybackState::kPlaying)
    stopSource();
  setState(stateBeforeSeeking_ == MusicPlaybackState::kPlaying ? MusicPlaybackState::kPlaying
                                                               : MusicPlaybackState::kPaused);
}

// --- volume

float MusicPlayerController::volume() const {
  return AudioSession::sharedInstance()->outputVolume();
}

// The player keeps no volume of its own. The change notification comes from the session listener
// set up in observeSession.
void MusicPlayerController::setVolume(float volume) {
  AudioSession::sharedInstance()->setOutputVolume(volume);
}

// --- another app

void MusicPlayerController::playAsAnotherApp(
    const std::shared_ptr<MediaItemCollection>& collection) {
  if (collection)
    setQueueWithItemCollection(collection);
  // Music that starts in another app takes the output from an app session that
  // does not mix: the app is interrupted, as on the phone.
  if (AudioSession::sharedInstance()->othersGain() == 0.0f)
    AudioSession::sharedInstance()->deviceBeganInterruption();
  // Comes after the interruption, because play() returns without effect while the session's gain
  // for other audio is zero.
  play();
}

void MusicPlayerController::pauseAsAnotherApp() {
  pause();
}

void MusicPlayerController::resetForTesting(std::uint32_t seed) {
  // Cancels the timer directly, and state_ is assigned below without setState, so a reset posts no
  // notifications.
  if (seekTimer_) {
    seekTimer_->invalidate();
    seekTimer_.reset();
  }
  unload();
  ahead_.reset();
  failedInRow_ = 0;
  queue_.clear();
  order_.clear();
  position_.reset();
  state_ = MusicPlaybackState::kStopped;
  repeat_ = MusicRepeatMode::kDefault;
  shuffle_ = MusicShuffleMode::kDefault;
  generating_.clear();
  postedAnyItem_ = false;
  lastPostedItem_ = 0;
  random_.seed(seed);
}

}  // namespace platform
