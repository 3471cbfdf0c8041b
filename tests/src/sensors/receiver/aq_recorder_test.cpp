/*
 * Checks the audio queue recorder: how it prints status codes, how it delivers buffers and what a
 * failed start leaves behind. The rig supplies virtual time and a feeder in place of the
 * microphone, and this fixture also turns recording on, without which there is no input channel.
 * Buffers arrive through the callback while the test moves the clock. The last test covers the
 * functions that name the audio route and tell whether a receiver is plugged in.
 */
#include "src/sensors/receiver/aq_recorder.h"

#include "src/sensors/receiver/vx_dongle_connection.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/src/sensors/receiver/receiver_fixture.h"

namespace {

TEST(AQRecorderStatusText, PrintableCharactersDecimalOrHex) {
  // Four printable bytes are shown as quoted characters, small numbers in decimal and the rest in
  // hex. 199999 is still decimal while -200000 becomes its two's complement 0xfffcf2c0; 0x01020304
  // has no printable bytes and is too large for decimal.
  const struct {
    std::int32_t status;
    const char* text;
  } cases[] = {
      {platform::kAudioFormatUnsupportedDataFormatError, "'fmt?'"},
      {-50, "-50"},
      {-66687, "-66687"},
      {199999, "199999"},
      {-200000, "0xfffcf2c0"},
      {0x01020304, "0x1020304"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AQRecorder::StatusText(c.status), c.text) << c.status;
}

class AQRecorderTest : public kv::test::ReceiverRig {
 protected:
  void SetUp() override {
    ReceiverRig::SetUp();
    audio->enableRecording(true);
  }
};

TEST_F(AQRecorderTest, RecordsOneSecondBuffersAtTheHardwareRate) {
  std::atomic<int> buffers{0};
  std::atomic<std::uint32_t> lastCount{0};
  AQRecorder recorder([&](const std::int16_t*, std::uint32_t count, std::uint64_t) {
    // The length is stored before the counter goes up, so whoever sees the new count also reads a
    // length at least that recent. Both are atomic because the callback need not run on the test's
    // thread.
    lastCount = count;
    ++buffers;
  });
  recorder.StartRecord(44100, "rawWave00.wav");
  ASSERT_TRUE(recorder.IsRunning());
  EXPECT_EQ(platform::AudioSession::sharedInstance()->preferredSampleRate(), 44100);
  const auto& format = recorder.DataFormat();
  EXPECT_EQ(format.mSampleRate, 44100);
  EXPECT_EQ(format.mFormatFlags, 12u);
  EXPECT_EQ(format.mBytesPerFrame, 2u);
  recorder.StartRecord(44100, "again.wav");  // running: nothing
  // Five seconds are more than the three buffers can hold, so each has to be queued again after
  // use. Waiting for the callback after every second keeps the clock from running ahead of the
  // recorder.
  for (int s = 0; s < 5; ++s) {
    const int before = buffers;
    clock.advance(1.0);
    platform::RunLoop::main().runUntil([&] { return buffers > before; }, 5.0);
  }
  EXPECT_EQ(buffers, 5);  // three buffers rotate without a gap
  EXPECT_EQ(lastCount, 44100u);
  recorder.StopRecord();
  EXPECT_FALSE(recorder.IsRunning());
}

TEST_F(AQRecorderTest, FailuresArePrintedAndLeaveTheRecorderStopped) {
  // Each row makes one step of the start fail, in the order new, allocate, enqueue, start, and
  // expects the message of that step and no other.
  const struct {
    const char* call;
    std::int32_t status;
    const char* printed;
  } cases[] = {
      {"new", platform::kAudioQueueErrDeviceUnavailable, "Error: AudioQueueNewInput failed (-66681)\n"},
      {"allocate", -50, "Error: AudioQueueAllocateBuffer failed (-50)\n"},
      {"enqueue", platform::kAudioQueueErrInvalidBuffer,
       "Error: AudioQueueEnqueueBuffer failed (-66687)\n"},
      {"start", platform::kAudioFormatUnsupportedDataFormatError,
       "Error: AudioQueueStart failed ('fmt?')\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    feeder->failCall(c.call, c.status);
    AQRecorder recorder([](const std::int16_t*, std::uint32_t, std::uint64_t) {});
    testing::internal::CaptureStderr();
    recorder.StartRecord(44100, "rawWave00.wav");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
    // Status 0 takes the failure back, so the next row meets only its own.
    feeder->failCall(c.call, 0);
  }
  // Without the recording category there is no input channel.
  audio->enableRecording(false);
  AQRecorder recorder([](const std::int16_t*, std::uint32_t, std::uint64_t) {});
  testing::internal::CaptureStderr();
  recorder.StartRecord(44100, "rawWave00.wav");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: couldn't get input channel count (-66681)\n");
  EXPECT_FALSE(recorder.IsRunning());
}

}  // namespace

namespace {

TEST_F(AQRecorderTest, RouteNamesAndTheReceiver) {
  using Ports = std::vector<std::string>;
  // A wired microphone beside headphones counts as a headset, and beside the speaker it gives the
  // route its name. The built-in microphone never does; headphones alone still count as a
  // receiver. Empty lists give an empty name.
  const struct {
    Ports outputs, inputs;
    const char* name;
    bool receiver;
  } cases[] = {
      {{"HeadsetInOut"}, {"HeadsetInOut"}, "HeadsetInOut", true},
      {{"Headphone"}, {"MicrophoneWired"}, "HeadsetInOut", true},
      {{"Headphone"}, {"MicrophoneBuiltIn"}, "Headphone", true},
      {{"Speaker"}, {"MicrophoneWired"}, "MicrophoneWired", true},  // the receiver alone
      {{"Speaker"}, {"MicrophoneBuiltIn"}, "Speaker", false},
      {{}, {}, "", false},
  };
  auto session = platform::AudioSession::sharedInstance();
  for (const auto& c : cases) {
    session->deviceChangedRoute(c.outputs, c.inputs,
                                platform::AudioRouteChangeReason::kNewDeviceAvailable);
    EXPECT_EQ(currentAudioRouteName(), c.name);
    EXPECT_EQ(dongleConnected(), c.receiver) << c.name;
  }
}

}  // namespace
