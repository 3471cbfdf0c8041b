/*
 * Captures 16-bit PCM through an audio input queue and passes one channel of it to the sink.
 * StartRecord() settles the format, creates the queue, gives it three buffers and starts it; from
 * then on the queue calls HandleInputBuffer(), which feeds the sink and enqueues the buffer again
 * while running_ is set. Failed calls become a RecorderError through Check() and are caught and
 * printed inside the class, so callers learn the state from IsRunning(). A stopped queue is kept
 * until the next start or the destructor disposes of it.
 */
#include "src/sensors/receiver/aq_recorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/audio/audio_session.h"

namespace {

// A failed audio call: the message (at most 255 characters) and the status.
struct RecorderError {
  std::string message;
  std::int32_t status;
};

constexpr double kBufferSeconds = 1.0;

void printUnknownError() {
  std::fputs("An unknown error occurred\n", stderr);
}

}  // namespace

void printRecorderError(const std::string& message, std::int32_t status) {
  std::fprintf(stderr, "Error: %s (%s)\n", message.c_str(), AQRecorder::StatusText(status).c_str());
}

std::string AQRecorder::StatusText(std::int32_t status) {
  const auto bits = static_cast<std::uint32_t>(status);
  // Splits the status with its highest byte first, so 0x666d743f reads as 'fmt?'. A small negative
  // code such as -50 has unprintable bytes and falls through to the decimal form.
  const char chars[4] = {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                         static_cast<char>(bits >> 8), static_cast<char>(bits)};
  bool printable = true;
  for (char c : chars)
    printable = printable && std::isprint(static_cast<unsigned char>(c));
  char text[16];
  if (printable)
    return "'" + std::string(chars, 4) + "'";
  if (status > -200000 && status < 200000)
    std::snprintf(text, sizeof text, "%d", status);
  else
    std::snprintf(text, sizeof text, "0x%x", bits);
  return text;
}

void AQRecorder::Check(std::int32_t status, const char* message) {
  if (status != 0)
    throw RecorderError{std::string(message).substr(0, 255), status};
}

AQRecorder::AQRecorder(Sink sink) : sink_(std::move(sink)) {}

AQRecorder::~AQRecorder() {
  // The queue's callback captures this and uses channelZero_, so the queue has to be disposed of
  // before the members are destroyed.
  if (queue_)
    queue_->dispose(true);
}

void AQRecorder::SetupAudioFormat(std::uint32_t formatId) {
  format_ = {};
  auto session = platform::AudioSession::sharedInstance();
  // The options already set are kept and mixing is added to them.
  const auto mixed = session->setCategory(
      session->category(),
      session->categoryOptions() | platform::kAudioSessionCategoryOptionMixWithOthers);
  if (!mixed)
    Check(static_cast<std::int32_t>(mixed.error().code ? mixed.error().code : -1),
          "couldn't set mix with others");
  session->setPreferredSampleRate(sampleRate_);
  // The preferred rate is only a request; the format takes the rate the session really reports.
  format_.mSampleRate = session->sampleRate();
  if (format_.mSampleRate <= 0)
    Check(platform::kAudioQueueErrDeviceUnavailable, "couldn't get hardware sample rate");
  const std::int64_t channels = session->inputNumberOfChannels();
  if (channels < 1)
    Check(platform::kAudioQueueErrDeviceUnavailable, "couldn't get input channel count");
  format_.mChannelsPerFrame = static_cast<std::uint32_t>(channels);
  format_.mFormatID = formatId;
  if (formatId == platform::kAudioFormatLinearPCM) {
    format_.mFormatFlags =
        platform::kLinearPCMFormatFlagIsSignedInteger | platform::kLinearPCMFormatFlagIsPacked;
    format_.mBitsPerChannel = 16;
    // Interleaved samples of 2 bytes: stereo gives 4 bytes per frame, and in PCM a packet is one
    // frame.
    format_.mBytesPerPacket = format_.mBytesPerFrame = 2 * format_.mChannelsPerFrame;
    format_.mFramesPerPacket = 1;
  }
}

std::uint32_t AQRecorder::ComputeRecordBufferSize(
    const platform::AudioStreamBasicDescription& format, float seconds) {
  // Rounds up to whole frames. One second of mono at 44100 Hz gives 44100 frames of 2 bytes, so
  // 88200 bytes.
  const auto frames = static_cast<std::uint32_t>(std::ceil(seconds * format.mSampleRate));
  if (format.mBytesPerFrame > 0)
    return frames * format.mBytesPerFrame;
  std::uint32_t packetSize = format.mBytesPerPacket;
  // Formats without a fixed frame or packet size need the queue's own upper bound, so queue_ must
  // exist before this is called.
  if (packetSize == 0) {
    try {
      Check(queue_->maximumPacketSize(&packetSize),
            "couldn't get queue's maximum output packet size");
    } catch (const RecorderError& error) {
      printRecorderError(error.message, error.status);
      return 0;
    }
  }
  std::uint32_t packets = format.mFramesPerPacket > 0 ? frames / format.mFramesPerPacket : frames;
  if (packets == 0)
    packets = 1;
  return packets * packetSize;
}

void AQRecorder::StartRecord(double sampleRate, const std::string& /*fileName*/) {
  if (running_)
    return;
  try {
    sampleRate_ = sampleRate;
    SetupAudioFormat(platform::kAudioFormatLinearPCM);
    // A queue left from an earlier run is released before the next one is made.
    if (queue_) {
      queue_->dispose(true);
      queue_.reset();
      // These pointers came from the queue just disposed of and must not outlive it.
      buffers_ = {};
    }
    Check(platform::AudioInputQueue::newInput(
              format_,
              [this](platform::AudioInputQueue& queue, platform::AudioQueueBuffer* buffer,
                     std::uint64_t startMillis, std::uint32_t packets) {
                HandleInputBuffer(queue, buffer, startMillis, packets);
              },
              &queue_),
          "AudioQueueNewInput failed");
    // The queue may have adjusted the format, and both the buffer size and the channel split in
    // HandleInputBuffer() depend on the real one.
    Check(queue_->actualFormat(&format_), "couldn't get queue's format");
    const std::uint32_t bytes = ComputeRecordBufferSize(format_, kBufferSeconds);
    for (auto& buffer : buffers_) {
      Check(queue_->allocateBuffer(bytes, &buffer), "AudioQueueAllocateBuffer failed");
      Check(queue_->enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
    }
    // Set before start(), because a callback that finds running_ false does not give its buffer
    // back to the queue.
    running_ = true;
    Check(queue_->start(), "AudioQueueStart failed");
  } catch (const RecorderError& error) {
    printRecorderError(error.message, error.status);
  } catch (...) {
    printUnknownError();
  }
}

void AQRecorder::StopRecord() {
  if (!running_)
    return;
  try {
    // Cleared before stop(), so that callbacks arriving while the queue stops do not enqueue their
    // buffers again.
    running_ = false;
    Check(queue_->stop(true), "AudioQueueStop failed");
  } catch (const RecorderError& error) {
    printRecorderError(error.message, error.status);
  } catch (...) {
    printUnknownError();
  }
}

void AQRecorder::HandleInputBuffer(platform::AudioInputQueue& queue,
                                   platform::AudioQueueBuffer* buffer, std::uint64_t startMillis,
                                   std::uint32_t packets) {
  try {
    const auto* samples = static_cast<const std::int16_t*>(buffer->mAudioData);
    const std::uint32_t channels = format_.mChannelsPerFrame;
    // Never read past what was filled, whatever the packet count says.
    const std::uint32_t filled =
        channels ? buffer->mAudioDataByteSize / (2 * channels) : 0;
    // With two channels, 1000 filled bytes hold 250 frames, so a packet count of 300 is cut to
    // 250.
    const std::uint32_t frames = std::min(packets, filled);
    if (channels > 1) {
      // The receiver's line is the first channel.
      channelZero_.resize(frames);
      for (std::uint32_t f = 0; f < frames; ++f)
        channelZero_[f] = samples[f * channels];
      samples = channelZero_.data();
    }
    // For mono input this is the queue's own memory, which is enqueued again below, so the sink
    // has to copy whatever it wants to keep.
    if (sink_ && samples)
      sink_(samples, frames, startMillis);
  } catch (...) {
    printUnknownError();
  }
  if (running_) {
    try {
      Check(queue.enqueueBuffer(buffer), "AudioQueueEnqueueBuffer failed");
    } catch (const RecorderError& error) {
      printRecorderError(error.message, error.status);
    }
  }
}
