#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_sink.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace platform::testing_audio {

// Sound as the speakers would get it: the null sink on the virtual clock, with the
// timeline of what sounded.
class NullSinkTest : public testing::Test {
 protected:
  // {source, start, stop (-1 while it sounds), gain * 10}, in ms from the test's start.
  using Entries = std::vector<std::tuple<std::string, std::int64_t, std::int64_t, int>>;

  void SetUp() override {
    AudioSession::sharedInstance()->resetForTesting();
    sink_ = makeNullAudioSink(AudioMixer::shared());
    AudioMixer::shared().setSink(sink_);
    AudioMixer::shared().clearTimeline();
    origin_ = static_cast<std::int64_t>(std::llround(clock_->monotonic() * 1000));
  }
  void TearDown() override {
    AudioMixer::shared().setSink(nullptr);
    AudioSession::sharedInstance()->resetForTesting();
  }

  void advance(double seconds) {
    clock_.advance(seconds);
    RunLoop::main().runUntilIdle();
  }

  Entries timeline() const {
    Entries out;
    for (const auto& e : AudioMixer::shared().timeline())
      out.emplace_back(e.source, e.startMillis - origin_,
                       e.stopMillis < 0 ? -1 : e.stopMillis - origin_,
                       static_cast<int>(std::lround(e.gain * 10)));
    return out;
  }

  ScopedVirtualClock clock_;
  std::shared_ptr<AudioSink> sink_;
  std::int64_t origin_ = 0;
};

// A quiet sine of the given shape.
inline PcmData tone(int rate, int channels, double seconds) {
  PcmData data;
  data.sampleRate = rate;
  data.channels = channels;
  const auto frames = static_cast<std::size_t>(std::llround(rate * seconds));
  data.samples.resize(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      data.samples[i * channels + c] = 0.25f * std::sin(static_cast<float>(i) * 0.05f);
  return data;
}

}  // namespace platform::testing_audio
