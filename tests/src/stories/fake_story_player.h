/*
 * Simulates story audio without any sound: the position is worked out from the virtual clock
 * whenever it is asked for, as a stored base plus the time since playback started. Playing,
 * pausing and seeking work by moving that base and start time. Status and damage come from the
 * test, which sets them by hand and can read the requested seeks back.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "src/stories/vx_story_audio_player.h"

namespace kv::test {

// A player that plays along the virtual clock: its position grows while it plays and stops at
// the item's end. Seeks complete on the main queue.
class FakeStoryPlayer : public VXStoryAudioPlayer {
 public:
  explicit FakeStoryPlayer(std::string path) : path(std::move(path)) {}

  platform::PlayerStatus status() const override { return status_; }
  void setStatusObserver(std::function<void(platform::PlayerStatus)> observer) override {
    observer_ = std::move(observer);
  }
  void play() override {
    if (!playing_)
      startedAt_ = now();
    playing_ = true;
  }
  void pause() override {
    // Must be read before the flag falls, or the time played since the last start would be lost.
    position_ = position();
    playing_ = false;
  }
  bool isPlaying() const override { return playing_; }
  platform::MediaTime currentTime() const override {
    return platform::MediaTime::makeWithSeconds(position(), 600);
  }
  platform::MediaTime duration() const override {
    return std::isnan(length) ? platform::MediaTime::indefinite()
                              : platform::MediaTime::makeWithSeconds(length, 600);
  }
  void seekToTime(const platform::MediaTime& time, std::function<void(bool)> completion) override {
    // Kept as asked for, before the clamp below: a seek to 2000 in the 1800 s item is recorded as
    // 2000 and lands on 1800.
    seeks.push_back(time.seconds());
    double target = std::max(0.0, time.seconds());
    if (!std::isnan(length))
      target = std::min(target, length);
    position_ = target;
    // Restarts the elapsed time, so a seek to 50 made 10 s into playing reads 50, not 60.
    startedAt_ = now();
    platform::RunLoop::main().post([completion] {
      if (completion)
        completion(true);
    });
  }

  std::optional<platform::Error> damage() const override { return damaged; }

  void becomeReady() { setStatus(platform::PlayerStatus::kReadyToPlay); }
  void fail() { setStatus(platform::PlayerStatus::kFailed); }
  double position() const {
    double p = playing_ ? position_ + (now() - startedAt_) : position_;
    return std::isnan(length) ? p : std::min(p, length);
  }

  std::string path;
  double length = 1800;
  // What the decoder found wrong with the file, before the playback gets there.
  std::optional<platform::Error> damaged;
  std::vector<double> seeks;

 private:
  static double now() { return platform::Clock::current().monotonic(); }
  void setStatus(platform::PlayerStatus s) {
    // Stored first, so that an observer asking status() sees the new value.
    status_ = s;
    if (observer_)
      observer_(s);
  }
  platform::PlayerStatus status_ = platform::PlayerStatus::kUnknown;
  std::function<void(platform::PlayerStatus)> observer_;
  bool playing_ = false;
  double position_ = 0;
  double startedAt_ = 0;
};

}  // namespace kv::test
