/*
 * Tests the recording queue with a feeder that makes up the samples in place of a microphone. The
 * test allocates buffers, enqueues them and starts the queue, and the queue hands each one to the
 * callback when it is full. A buffer is used again only after the callback enqueues it. The
 * callback runs on the queue's own thread, so the deliveries are kept under a mutex, and a virtual
 * clock decides how much sound has passed.
 */
#include "platform/audio/audio_input_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace platform {
namespace {

// A packet is one frame of one 16-bit sample, 2 bytes, so packet, frame and sample counts are the
// same number here.
AudioStreamBasicDescription pcm16(double rate) {
  AudioStreamBasicDescription f;
  f.mSampleRate = rate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
  f.mBitsPerChannel = 16;
  f.mChannelsPerFrame = 1;
  f.mFramesPerPacket = 1;
  f.mBytesPerFrame = f.mBytesPerPacket = 2;
  return f;
}

struct Delivery {
  AudioQueueBuffer* buffer;
  std::uint64_t millis;
  std::uint32_t packets;
  std::int16_t first;
  std::thread::id thread;
};

class AudioInputQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    feeder_ = std::make_shared<AudioInputFeeder>(44100, 1);
    // The whole-number division makes each sample hold its second: samples 0 to 44099 are 0, and
    // sample 44100 is 1. The first sample of a buffer thus tells which second it holds.
    feeder_->setGenerator([](std::uint64_t n) { return static_cast<std::int16_t>(n / 44100); });
    AudioInputQueue::setBackend(feeder_);
  }
  void TearDown() override { AudioInputQueue::setBackend(nullptr); }

  // Advances the clock one second and waits for the queue thread to report.
  void second(std::size_t expectDeliveries) {
    clock_.advance(1.0);
    RunLoop::main().runUntilIdle();
    std::unique_lock lock(mutex_);
    // The ten seconds are real time and only bound a failure. A failed ASSERT leaves this helper,
    // not the test that called it.
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return deliveries_.size() >= expectDeliveries; }));
  }

  ScopedVirtualClock clock_;
  std::shared_ptr<AudioInputFeeder> feeder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Delivery> deliveries_;
};

TEST_F(AudioInputQueueTest, ThreeOneSecondBuffersRotateOnlyWhenEnqueuedAgain) {
  std::unique_ptr<AudioInputQueue> queue;
  int handed = 0;
  ASSERT_EQ(AudioInputQueue::newInput(
                pcm16(44100),
                [&](AudioInputQueue& q, AudioQueueBuffer* buffer, std::uint64_t millis,
                    std::uint32_t packets) {
                  std::lock_guard lock(mutex_);
                  // The first sample is copied before the buffer is enqueued again, because from
                  // then on the queue may overwrite it.
                  deliveries_.push_back({buffer, millis, packets,
                                         static_cast<std::int16_t*>(buffer->mAudioData)[0],
                                         std::this_thread::get_id()});
                  // The fourth buffer is kept: it must not come back.
                  if (++handed != 4) {
                    EXPECT_EQ(q.enqueueBuffer(buffer), kAudioQueueNoErr);
                  }
                  changed_.notify_all();
                },
                &queue),
            kAudioQueueNoErr);
  AudioStreamBasicDescription actual;
  ASSERT_EQ(queue->actualFormat(&actual), kAudioQueueNoErr);
  EXPECT_EQ(actual.mSampleRate, 44100);
  EXPECT_EQ(actual.mBytesPerFrame, 2u);
  std::uint32_t maxPacket = 0;
  ASSERT_EQ(queue->maximumPacketSize(&maxPacket), kAudioQueueNoErr);
  EXPECT_EQ(maxPacket, 2u);
  AudioQueueBuffer* buffers[3];
  for (auto*& b : buffers) {
    // 44100 frames of 2 bytes are 88200 bytes, exactly one second, so each step of the clock fills
    // one buffer.
    ASSERT_EQ(queue->allocateBuffer(44100 * 2, &b), kAudioQueueNoErr);
    ASSERT_EQ(queue->enqueueBuffer(b), kAudioQueueNoErr);
  }
  EXPECT_EQ(queue->enqueueBuffer(buffers[0]), kAudioQueueErrInvalidBuffer);  // twice
  const std::uint64_t start = static_cast<std::uint64_t>(Clock::current().nowMillis());
  ASSERT_EQ(queue->start(), kAudioQueueNoErr);
  // Each step waits for its delivery before the clock moves on. The callback enqueues and notifies
  // under the same lock, so the buffer is back in the queue before the next second begins.
  for (std::size_t i = 1; i <= 8; ++i)
    second(i);
  ASSERT_EQ(queue->stop(true), kAudioQueueNoErr);
  std::lock_guard lock(mutex_);
  ASSERT_EQ(deliveries_.size(), 8u);
  // The fourth delivery (A) is kept by the caller, so only B and C rotate after it.
  const std::vector<AudioQueueBuffer*> order = {buffers[0], buffers[1], buffers[2], buffers[0],
                                                buffers[1], buffers[2], buffers[1], buffers[2]};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(deliveries_[i].buffer, order[i]);
    EXPECT_EQ(deliveries_[i].packets, 44100u);
    // The time is that of the buffer's end: the first buffer carries start + 1000 ms. The virtual
    // clock makes an exact comparison possible.
    EXPECT_EQ(deliveries_[i].millis, start + 1000 * (i + 1));
    // The values 0 to 7 without a gap show that no second was lost or repeated, even after one
    // buffer left the rotation.
    EXPECT_EQ(deliveries_[i].first, static_cast<std::int16_t>(i));  // consecutive seconds
    EXPECT_NE(deliveries_[i].thread, std::this_thread::get_id());
  }
}

TEST_F(AudioInputQueueTest, InjectedFailuresAndBadFormatsReturnTheirStatus) {
  std::unique_ptr<AudioInputQueue> queue;
  auto ignore = [](AudioInputQueue&, AudioQueueBuffer*, std::uint64_t, std::uint32_t) {};
  auto bad = pcm16(44100);
  bad.mBitsPerChannel = 24;
  EXPECT_EQ(AudioInputQueue::newInput(bad, ignore, &queue), kAudioFormatUnsupportedDataFormatError);
  bad = pcm16(1e12);
  EXPECT_EQ(AudioInputQueue::newInput(bad, ignore, &queue), kAudioFormatUnsupportedDataFormatError);
  feeder_->failCall("new", -50);
  EXPECT_EQ(AudioInputQueue::newInput(pcm16(44100), ignore, &queue), -50);
  // Status 0 withdraws the injected failure, so the next call goes through.
  feeder_->failCall("new", 0);
  ASSERT_EQ(AudioInputQueue::newInput(pcm16(44100), ignore, &queue), kAudioQueueNoErr);
  feeder_->failCall("start", -66681);
  EXPECT_EQ(queue->start(), -66681);
  EXPECT_FALSE(queue->isRunning());
  AudioQueueBuffer* foreign = nullptr;
  AudioQueueBuffer other;
  // This buffer was not allocated by the queue, so it is refused even though the queue is still
  // usable.
  EXPECT_EQ(queue->enqueueBuffer(&other), kAudioQueueErrInvalidBuffer);
  ASSERT_EQ(queue->allocateBuffer(100, &foreign), kAudioQueueNoErr);
  EXPECT_EQ(queue->dispose(true), kAudioQueueNoErr);
  // After dispose the queue reports its own state, whichever buffer it is given.
  EXPECT_EQ(queue->enqueueBuffer(foreign), kAudioQueueErrDisposed);
}

}  // namespace
}  // namespace platform
