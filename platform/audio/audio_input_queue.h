#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Status codes of the input queue calls (0 is success).
inline constexpr std::int32_t kAudioQueueNoErr = 0;
inline constexpr std::int32_t kAudioQueueErrInvalidBuffer = -66687;
inline constexpr std::int32_t kAudioQueueErrBufferEmpty = -66686;
inline constexpr std::int32_t kAudioQueueErrDisposed = -66671;
inline constexpr std::int32_t kAudioQueueErrInvalidParameter = -66683;
inline constexpr std::int32_t kAudioQueueErrDeviceUnavailable = -66681;
inline constexpr std::int32_t kAudioFormatUnsupportedDataFormatError = 1718449215;  // 'fmt?'

inline constexpr std::uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
inline constexpr std::uint32_t kLinearPCMFormatFlagIsSignedInteger = 0x4;
inline constexpr std::uint32_t kLinearPCMFormatFlagIsPacked = 0x8;

struct AudioStreamBasicDescription {
  double mSampleRate = 0;
  std::uint32_t mFormatID = 0;
  std::uint32_t mFormatFlags = 0;
  std::uint32_t mBytesPerPacket = 0;
  std::uint32_t mFramesPerPacket = 0;
  std::uint32_t mBytesPerFrame = 0;
  std::uint32_t mChannelsPerFrame = 0;
  std::uint32_t mBitsPerChannel = 0;
};

struct AudioQueueBuffer {
  std::uint32_t mAudioDataBytesCapacity = 0;
  void* mAudioData = nullptr;
  std::uint32_t mAudioDataByteSize = 0;
};

class AudioInputQueue;

// Where captured samples come from.
class AudioInputBackend {
 public:
  virtual ~AudioInputBackend() = default;
  // The format it delivers for a request (rate and channels may differ).
  virtual AudioStreamBasicDescription actualFormat(const AudioStreamBasicDescription& wanted) = 0;
  // Status injected for a call ("new", "allocate", "enqueue", "start", "stop"), 0 if none.
  virtual std::int32_t failureFor(const std::string& call) { return 0; }
  virtual std::int32_t start(AudioInputQueue& queue) = 0;
  virtual void stop(AudioInputQueue& queue) = 0;
};

// A microphone input queue: 16-bit linear PCM only. Filled buffers go to the callback
// on the queue's own thread (with the clock's time in milliseconds since 1970 and
// the frame count); a buffer is filled again only after it was enqueued again.
class AudioInputQueue {
 public:
  using Callback = std::function<void(AudioInputQueue& queue, AudioQueueBuffer* buffer,
                                      std::uint64_t startMillis, std::uint32_t packets)>;

  // Uses the installed back end (the feeder in tests, else SDL capture when built).
  static std::int32_t newInput(const AudioStreamBasicDescription& format, Callback callback,
                               std::unique_ptr<AudioInputQueue>* queue);
  static void setBackend(std::shared_ptr<AudioInputBackend> backend);
  ~AudioInputQueue();

  std::int32_t actualFormat(AudioStreamBasicDescription* format) const;
  std::int32_t maximumPacketSize(std::uint32_t* bytes) const;
  std::int32_t allocateBuffer(std::uint32_t bytes, AudioQueueBuffer** buffer);
  std::int32_t enqueueBuffer(AudioQueueBuffer* buffer);
  std::int32_t start();
  // Stops at once: buffers not yet delivered stay with the queue.
  std::int32_t stop(bool immediate = true);
  std::int32_t dispose(bool immediate = true);
  bool isRunning() const;

  // For back ends: the oldest enqueued buffer (or nullptr) and its hand-back.
  AudioQueueBuffer* takeEnqueuedBuffer();
  std::uint32_t nextBufferCapacity() const;  // 0 when none is enqueued
  void deliver(AudioQueueBuffer* buffer, std::uint64_t startMillis);

 private:
  AudioInputQueue(std::shared_ptr<AudioInputBackend> backend, AudioStreamBasicDescription format,
                  Callback callback);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Test back end: delivers synthetic samples or a WAV file's samples, one buffer per
// buffer-length of clock time (virtual in tests), driven by the main run loop.
class AudioInputFeeder : public AudioInputBackend {
 public:
  AudioInputFeeder(double sampleRate = 44100, std::uint32_t channels = 1);
  // Sample n of the stream (all channels alike).
  void setGenerator(std::function<std::int16_t(std::uint64_t n)> generator);
  // Samples of a file (loops at the end); false when it cannot be read.
  bool setFile(const std::filesystem::path& path);
  void failCall(const std::string& call, std::int32_t status);

  AudioStreamBasicDescription actualFormat(const AudioStreamBasicDescription& wanted) override;
  std::int32_t failureFor(const std::string& call) override;
  std::int32_t start(AudioInputQueue& queue) override;
  void stop(AudioInputQueue& queue) override;

 struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
