/*
 * Tests the choice of sound output, the mixer's sinks and recording through SDL. SDL's "dummy"
 * driver stands in for a device, and an unknown driver name stands for a machine without one. A
 * sink pulls frames from the shared mixer, so the tests follow the sound by its count of rendered
 * frames. The mixer, the log sink and the capture backend are process-wide, so each test that sets
 * one puts it back.
 */
#include "platform/audio/audio_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio_input_queue.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_sink.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "tests/support/scoped_env.h"

namespace platform {
namespace {

// Waits (bounded) for a device thread to have done something.
template <typename F>
bool eventually(F done) {
  // The deadline uses the steady clock and not the app's clock, which may be virtual and stand
  // still.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::yield();
  }
  return true;
}

// Arguments that belong to others, such as "--gpx", are passed over. An unknown sink is refused
// with its name in the message, "--audio" without a value is an error, and no option at all leaves
// the name empty, which lets the installation choose.
TEST(AudioOptionsTest, ReadsTheSinkAndNamesBadValues) {
  auto options = parseAudioOptions({"--gpx", "x.gpx", "--audio", "null"});
  ASSERT_TRUE(options.ok());
  EXPECT_EQ(options->sink, "null");
  auto bad = parseAudioOptions({"--audio", "alsa"});
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().localizedDescription().find("alsa"), std::string::npos);
  EXPECT_FALSE(parseAudioOptions({"--audio"}).ok());
  EXPECT_EQ(parseAudioOptions({})->sink, "");
}

TEST(AudioOutputTest, SdlPullsTheMixOnItsOwnThreadAndNullNeedsNoDevice) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto& mixer = AudioMixer::shared();
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
  auto sdl = installAudioOutput({"sdl"});
  setLogSink({});
  EXPECT_THAT(lines, testing::ElementsAre("sound output: SDL (--audio sdl)"));
  ASSERT_TRUE(sdl.ok()) << sdl.error().localizedDescription();
  EXPECT_EQ(*sdl, "sdl");
  EXPECT_EQ(mixer.sink()->name(), "sdl");
  const auto before = mixer.renderedFrames();
  // Nothing here asks for frames, so the count can only grow if the device thread pulls them.
  EXPECT_TRUE(eventually([&] { return mixer.renderedFrames() > before; }));
  // Replacing a device sink while its thread renders must not deadlock.
  auto null = installAudioOutput({"null"});
  ASSERT_TRUE(null.ok());
  EXPECT_EQ(mixer.sink()->name(), "null");
  mixer.setSink(nullptr);
}

// The null sink follows the app's clock: ten years of silence after a jump of the clock pass
// at once, not sample by sample.
TEST(AudioOutputTest, TheNullSinkPassesSilenceInOneStep) {
  ScopedVirtualClock clock;
  auto& mixer = AudioMixer::shared();
  ASSERT_TRUE(installAudioOutput({"null"}).ok());
  // Brings the sink up to the present first, so the count below holds only the jump.
  mixer.sink()->sync();
  const auto before = mixer.renderedFrames();
  constexpr double kTenYears = 86400.0 * 3652;
  clock->jump(kTenYears);
  mixer.sink()->sync();
  // 3652 days are 315,532,800 seconds, and the count must be that many times the sample rate. The
  // two frames of tolerance leave room for rounding at either end.
  EXPECT_NEAR(static_cast<double>(mixer.renderedFrames() - before),
              kTenYears * AudioMixer::kSampleRate, 2.0);
  mixer.setSink(nullptr);
}

TEST(AudioOutputTest, NoDeviceFallsBackToTheNullSinkUnlessSdlWasAskedFor) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // With a server address that leads nowhere, a PulseAudio server running on the machine cannot be
  // picked, so the result does not depend on where the test runs.
  kv::test::ScopedEnv noServer("PULSE_SERVER", "unix:/nonexistent/kestravon-test");
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
  auto best = installAudioOutput({""});
  setLogSink({});
  ASSERT_TRUE(best.ok());
  EXPECT_EQ(*best, "null");
  // The log says what plays the sound, and why the better outputs did not.
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 matches only at the start of the line, so this compares the prefix. The
  // reasons follow in the brackets.
  EXPECT_EQ(lines[0].rfind("sound output: none, the sound goes nowhere (", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("SDL: "), std::string::npos) << lines[0];
  if (pulseAudioSupported()) {
    EXPECT_NE(lines[0].find("PulseAudio: "), std::string::npos) << lines[0];
  }
  // An explicit choice has no fallback: the same lack of a device that gave the null sink above is
  // an error here.
  auto sdl = installAudioOutput({"sdl"});
  ASSERT_FALSE(sdl.ok());
  EXPECT_EQ(sdl.error().code, static_cast<std::int64_t>(AudioError::kNoDevice));
  AudioMixer::shared().setSink(nullptr);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(AudioInputSdlTest, CapturesWholeBuffersFromTheRecordingDevice) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ScopedVirtualClock clock;
  AudioInputQueue::setBackend(makeSdlCaptureBackend());
  AudioStreamBasicDescription format;
  format.mSampleRate = 16000;
  format.mFormatID = kAudioFormatLinearPCM;
  format.mBitsPerChannel = 16;
  format.mChannelsPerFrame = 1;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint32_t> packets;
  // Declared after the mutex, the condition and the list, so it is destroyed first, and its
  // callback cannot outlive what it refers to, even when an ASSERT ends the test early.
  std::unique_ptr<AudioInputQueue> queue;
  ASSERT_EQ(
      AudioInputQueue::newInput(
          format,
          [&](AudioInputQueue& q, AudioQueueBuffer* buffer, std::uint64_t, std::uint32_t count) {
            std::lock_guard lock(mutex);
            packets.push_back(count);
            // There are only two buffers, so four deliveries prove that buffers given back are
            // filled again. From the fourth on they are kept, and the recording runs dry.
            if (packets.size() < 4) {
              EXPECT_EQ(q.enqueueBuffer(buffer), kAudioQueueNoErr);
            }
            changed.notify_all();
          },
          &queue),
      kAudioQueueNoErr);
  for (int i = 0; i < 2; ++i) {
    AudioQueueBuffer* buffer = nullptr;
    // 1600 frames at 16000 per second, 2 bytes each, so every delivery must report 1600 packets.
    ASSERT_EQ(queue->allocateBuffer(1600 * 2, &buffer), kAudioQueueNoErr);  // 0.1 s
    ASSERT_EQ(queue->enqueueBuffer(buffer), kAudioQueueNoErr);
  }
  ASSERT_EQ(queue->start(), kAudioQueueNoErr);
  {
    // The lock ends with this block, before stop(), because a callback still running needs the
    // mutex to finish.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return packets.size() >= 4; }));
    for (auto count : packets)
      EXPECT_EQ(count, 1600u);
  }
  EXPECT_EQ(queue->stop(true), kAudioQueueNoErr);
  EXPECT_EQ(queue->dispose(true), kAudioQueueNoErr);
  AudioInputQueue::setBackend(nullptr);
}

}  // namespace
}  // namespace platform
