#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_input_queue.h"

// Records the microphone line into three rotating one-second buffers of 16-bit PCM and hands
// each filled buffer to a sink on the input queue's own thread. Failures are printed, never
// returned: without a recording the receiver simply hears no beats.
class AQRecorder {
 public:
  // Samples of one channel, their count and the buffer's wall-clock time in milliseconds.
  using Sink = std::function<void(const std::int16_t*, std::uint32_t, std::uint64_t)>;

  explicit AQRecorder(Sink sink);
  ~AQRecorder();
  AQRecorder(const AQRecorder&) = delete;
  AQRecorder& operator=(const AQRecorder&) = delete;

  // Does nothing while recording. The file name is not used.
  void StartRecord(double sampleRate, const std::string& fileName);
  void StopRecord();
  bool IsRunning() const { return running_; }
  const platform::AudioStreamBasicDescription& DataFormat() const { return format_; }
  // How many input queues were made and are still alive (a stopped one is released at the
  // next start).
  int LiveQueueCount() const { return queue_ ? 1 : 0; }

  // "'abcd'" for four printable characters, "%d" for small numbers, else "0x%x".
  static std::string StatusText(std::int32_t status);

 private:
  // Throws a RecorderError for a non-zero status.
  static void Check(std::int32_t status, const char* message);
  void SetupAudioFormat(std::uint32_t formatId);
  std::uint32_t ComputeRecordBufferSize(const platform::AudioStreamBasicDescription& format,
                                        float seconds);
  void HandleInputBuffer(platform::AudioInputQueue& queue, platform::AudioQueueBuffer* buffer,
                         std::uint64_t startMillis, std::uint32_t packets);

  Sink sink_;
  std::unique_ptr<platform::AudioInputQueue> queue_;
  std::array<platform::AudioQueueBuffer*, 3> buffers_{};
  platform::AudioStreamBasicDescription format_{};
  std::atomic<bool> running_{false};
  double sampleRate_ = 0;
  std::vector<std::int16_t> channelZero_;
};

// Writes "Error: <message> (<status text>)" for a failed audio call to standard error.
void printRecorderError(const std::string& message, std::int32_t status);
