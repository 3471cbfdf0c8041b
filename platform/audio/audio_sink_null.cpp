/*
 * Consumes the mix without a device, at the pace of the current clock. sync() works out how many
 * frames are due since a base time and renders that many into a scratch buffer nobody hears.
 * wake() starts a repeating timer that calls sync() and ends itself once nothing plays.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_sink.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace platform {

namespace {

class NullAudioSink final : public AudioSink, public std::enable_shared_from_this<NullAudioSink> {
 public:
  explicit NullAudioSink(AudioMixer& mixer) : mixer_(mixer) { restart(); }
  ~NullAudioSink() override {
    if (timer_)
      timer_->invalidate();
  }

  std::string name() const override { return "null"; }
  bool mayWaitForData() const override { return true; }

  void sync() override {
    // A call that arrives from inside render() returns at once; otherwise the same frames would be
    // rendered twice.
    if (busy_)
      return;
    busy_ = true;
    const Clock& clock = Clock::current();
    // A replaced clock, or one that went back, makes the old count meaningless, so counting starts
    // afresh from now.
    if (&clock != clock_ || clock.monotonic() < base_)
      restart();
    // Measured from base_ and not per tick, so late or uneven timer ticks do not add up to drift.
    const auto due = static_cast<std::int64_t>(
        std::floor((clock.monotonic() - base_) * AudioMixer::kSampleRate + 1e-6));
    while (consumed_ < due) {
      // Silence passes in one step, however long the clock jumped.
      if (!mixer_.anyPlaying()) {
        mixer_.render(nullptr, static_cast<std::size_t>(due - consumed_));
        consumed_ = due;
        break;
      }
      // buffer_ holds kChunk frames, so 10000 due frames go as 4800, 4800 and 400, with
      // anyPlaying() asked again before each.
      const auto frames = static_cast<std::size_t>(std::min<std::int64_t>(due - consumed_, kChunk));
      mixer_.render(buffer_.data(), frames);
      consumed_ += static_cast<std::int64_t>(frames);
    }
    busy_ = false;
  }

  void wake() override {
    if (timer_ && timer_->isValid())
      return;
    // shared_from_this() needs a shared_ptr owner, which makeNullAudioSink() provides; the
    // constructor must not call wake().
    std::weak_ptr<NullAudioSink> weak = shared_from_this();
    timer_ = RunLoop::main().scheduleTimer(0.01, true, [weak](Timer& timer) {
      auto self = weak.lock();
      if (!self) {
        timer.invalidate();
        return;
      }
      self->sync();
      if (!self->mixer_.anyPlaying())
        timer.invalidate();
    });
  }

 private:
  static constexpr std::int64_t kChunk = 4800;

  void restart() {
    clock_ = &Clock::current();
    base_ = clock_->monotonic();
    consumed_ = 0;
    // The timeline starts at the clock's time in milliseconds: a base_ of 1.5 s gives 1500.
    mixer_.setRecordsTimeline(true, static_cast<std::int64_t>(std::llround(base_ * 1000)));
  }

  AudioMixer& mixer_;
  const Clock* clock_ = nullptr;
  double base_ = 0;
  std::int64_t consumed_ = 0;
  bool busy_ = false;
  std::vector<float> buffer_ = std::vector<float>(kChunk * AudioMixer::kChannels);
  std::shared_ptr<Timer> timer_;
};

}  // namespace

std::shared_ptr<AudioSink> makeNullAudioSink(AudioMixer& mixer) {
  return std::make_shared<NullAudioSink>(mixer);
}

}  // namespace platform
