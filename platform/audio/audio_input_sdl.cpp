/*
 * Feeds input queues from a microphone through SDL. start() opens one device per queue and ties it
 * to a heap-allocated Capture; SDL's audio thread then calls captured(), which stages the bytes,
 * copies them into the queue's buffers and delivers each filled one. stop() and the destructor
 * take captures out of the map under the mutex and close them after releasing it. The audio thread
 * never touches that map, only its own Capture and the queue.
 */
#include <SDL.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/audio/audio_input_queue.h"
#include "platform/audio/audio_output.h"
#include "platform/foundation/clock.h"

namespace platform {

namespace {

// Captures from SDL's default recording device in the queue's own format (SDL
// converts). Samples gather in a staging area until they fill the oldest enqueued
// buffer, so a buffer leaves the queue only when it is handed over whole; with no
// buffer enqueued the samples are dropped, as a real queue does.
class SdlCaptureBackend final : public AudioInputBackend {
 public:
  ~SdlCaptureBackend() override {
    std::map<AudioInputQueue*, std::unique_ptr<Capture>> open;
    {
      std::lock_guard lock(mutex_);
      open.swap(captures_);
    }
    for (auto& [queue, capture] : open)
      close(*capture);
  }

  AudioStreamBasicDescription actualFormat(const AudioStreamBasicDescription& wanted) override {
    return wanted;
  }

  std::int32_t start(AudioInputQueue& queue) override {
    AudioStreamBasicDescription format;
    queue.actualFormat(&format);
    // SDL counts these calls, so each successful one is paired with an SDL_QuitSubSystem, here on
    // failure or later in close().
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
      return kAudioQueueErrDeviceUnavailable;
    auto capture = std::make_unique<Capture>();
    capture->queue = &queue;
    capture->bytesPerFrame = format.mBytesPerFrame;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.mSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.mChannelsPerFrame);
    want.samples = 1024;
    want.callback = [](void* user, Uint8* stream, int bytes) {
      static_cast<Capture*>(user)->captured(stream, static_cast<std::size_t>(bytes));
    };
    // SDL keeps this raw pointer; moving the unique_ptr into the map leaves the Capture's address
    // unchanged.
    want.userdata = capture.get();
    SDL_AudioSpec have{};
    // The 1 asks for a recording device, and the final 0 allows no format changes, so the callback
    // gets exactly the format in want.
    capture->device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (!capture->device) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return kAudioQueueErrDeviceUnavailable;
    }
    // Devices open paused; from here captured() may run, even before the map entry exists.
    SDL_PauseAudioDevice(capture->device, 0);
    std::lock_guard lock(mutex_);
    captures_[&queue] = std::move(capture);
    return kAudioQueueNoErr;
  }

  void stop(AudioInputQueue& queue) override {
    std::unique_ptr<Capture> capture;
    {
      std::lock_guard lock(mutex_);
      auto it = captures_.find(&queue);
      if (it == captures_.end())
        return;
      capture = std::move(it->second);
      captures_.erase(it);
    }
    close(*capture);
  }

 private:
  struct Capture {
    AudioInputQueue* queue = nullptr;
    SDL_AudioDeviceID device = 0;
    std::uint32_t bytesPerFrame = 2;
    std::vector<std::uint8_t> staged;
    std::uint64_t stagedSince = 0;

    // SDL's audio thread.
    void captured(const Uint8* stream, std::size_t bytes) {
      if (queue->nextBufferCapacity() < bytesPerFrame) {
        staged.clear();  // nothing to fill: dropped
        return;
      }
      if (staged.empty())
        stagedSince = static_cast<std::uint64_t>(Clock::current().nowMillis());
      staged.insert(staged.end(), stream, stream + bytes);
      for (;;) {
        const std::uint32_t capacity = queue->nextBufferCapacity();
        // Rounded down to whole frames: a 4099-byte buffer with 4-byte frames takes 4096. No
        // enqueued buffer gives 0 and ends the loop, leaving the rest staged.
        const std::size_t whole = capacity - capacity % bytesPerFrame;
        if (whole == 0 || staged.size() < whole)
          return;
        AudioQueueBuffer* buffer = queue->takeEnqueuedBuffer();
        // The queue may have been stopped since its capacity was read.
        if (!buffer)
          return;
        std::memcpy(buffer->mAudioData, staged.data(), whole);
        buffer->mAudioDataByteSize = static_cast<std::uint32_t>(whole);
        staged.erase(staged.begin(), staged.begin() + static_cast<std::ptrdiff_t>(whole));
        queue->deliver(buffer, stagedSince);
        // Leftover bytes are stamped with the present time; if none are left, the next callback
        // sets a new stamp.
        stagedSince = static_cast<std::uint64_t>(Clock::current().nowMillis());
      }
    }
  };

  static void close(Capture& capture) {
    SDL_CloseAudioDevice(capture.device);  // waits for a callback in progress
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  std::mutex mutex_;
  std::map<AudioInputQueue*, std::unique_ptr<Capture>> captures_;
};

}  // namespace

std::shared_ptr<AudioInputBackend> makeSdlCaptureBackend() {
  return std::make_shared<SdlCaptureBackend>();
}

}  // namespace platform
