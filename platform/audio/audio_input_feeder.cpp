/*
 * Plays the part of a microphone: it fills the buffers of an AudioInputQueue with 16-bit samples
 * from a file or a generator, at the pace real recording would have. start() posts a timer on the
 * main run loop; when it fires, one buffer is filled and delivered and the next timer is posted.
 * The shared State is guarded by its mutex, and the timers hold it weakly, so the chain ends once
 * the feeder is gone.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/audio_input_queue.h"
#include "platform/audio/pcm_data.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace platform {

struct AudioInputFeeder::State {
  double rate = 44100;
  std::uint32_t channels = 1;
  // Silence until a generator or a file is set.
  std::function<std::int16_t(std::uint64_t)> generator = [](std::uint64_t) { return 0; };
  std::vector<std::int16_t> file;
  // One sample counter for all queues: two queues fed together get successive stretches, not the
  // same samples. Changing the source does not reset it.
  std::uint64_t next = 0;
  std::mutex mutex;
  std::map<std::string, std::int32_t> failures;
  // An entry also marks the queue as running; a timer that finds none does nothing.
  std::map<AudioInputQueue*, std::uint64_t> timers;  // queue → run-loop token
};

AudioInputFeeder::AudioInputFeeder(double sampleRate, std::uint32_t channels)
    : state_(std::make_shared<State>()) {
  state_->rate = sampleRate;
  state_->channels = channels;
}

void AudioInputFeeder::setGenerator(std::function<std::int16_t(std::uint64_t)> generator) {
  std::lock_guard lock(state_->mutex);
  state_->generator = std::move(generator);
  // A non-empty file wins over the generator, so it has to go for the new one to be heard.
  state_->file.clear();
}

bool AudioInputFeeder::setFile(const std::filesystem::path& path) {
  // Decoded before the lock is taken, so running feeds are not held up. On failure the former
  // source stays.
  auto data = decodeAudioFile(path);
  if (!data || (*data)->frames() == 0)
    return false;
  std::lock_guard lock(state_->mutex);
  state_->file.clear();
  const int channels = (*data)->channels;
  for (std::int64_t i = 0; i < (*data)->frames(); ++i) {
    // Takes the first channel only. The clamp keeps the result within 16 bits: 1.5 becomes 32767,
    // and 0.25 becomes 8192.
    const float v = std::clamp((*data)->samples[static_cast<std::size_t>(i * channels)], -1.0f, 1.0f);
    state_->file.push_back(static_cast<std::int16_t>(std::lrint(v * 32767.0f)));
  }
  return true;
}

void AudioInputFeeder::failCall(const std::string& call, std::int32_t status) {
  std::lock_guard lock(state_->mutex);
  // Status 0 means no failure, which is also what failureFor() returns for a call without an
  // entry.
  if (status == 0)
    state_->failures.erase(call);
  else
    state_->failures[call] = status;
}

std::int32_t AudioInputFeeder::failureFor(const std::string& call) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->failures.find(call);
  return it == state_->failures.end() ? 0 : it->second;
}

// Replaces only the rate and channel count; the other fields stay as the caller wanted them.
AudioStreamBasicDescription AudioInputFeeder::actualFormat(const AudioStreamBasicDescription& wanted) {
  AudioStreamBasicDescription actual = wanted;
  actual.mSampleRate = state_->rate;
  actual.mChannelsPerFrame = state_->channels;
  return actual;
}

namespace {

// A buffer-length after the previous one, fills the oldest enqueued buffer with the
// samples of that time and hands it to the queue; then waits for the next.
void scheduleFeed(const std::shared_ptr<AudioInputFeeder::State>& state, AudioInputQueue* queue,
                  std::uint32_t lastCapacity) {
  // Two bytes per sample: mono at 44100 Hz makes 88200 bytes a second, so a buffer of 8820 bytes
  // is due after 0.1 s.
  const double bytesPerSecond = state->rate * 2 * state->channels;
  const std::uint32_t capacity = queue->nextBufferCapacity();
  // With no buffer waiting, the last one's size keeps the pace; before the first there is none,
  // and the queue is looked at every 10 ms.
  const std::uint32_t bytes = capacity ? capacity : lastCapacity;
  const double wait = bytes ? bytes / bytesPerSecond : 0.01;  // nothing enqueued yet
  std::weak_ptr<AudioInputFeeder::State> weak = state;
  // Held while posting and storing the token, so a timer firing on another thread cannot look for
  // its entry before it is there.
  std::lock_guard lock(state->mutex);
  state->timers[queue] = RunLoop::main().postAfter(wait, [weak, queue, lastCapacity] {
    auto state = weak.lock();
    if (!state)
      return;
    {
      std::lock_guard lock(state->mutex);
      if (!state->timers.count(queue))
        return;
    }
    std::uint32_t used = lastCapacity;
    if (AudioQueueBuffer* buffer = queue->takeEnqueuedBuffer()) {
      // Rounds down to whole frames: 4410 bytes in stereo hold 1102 frames, and the size reported
      // below is 4408.
      const std::uint32_t frames = buffer->mAudioDataBytesCapacity / (2 * state->channels);
      auto* samples = static_cast<std::int16_t*>(buffer->mAudioData);
      {
        // The generator runs under this lock, so it must not call the feeder's locking methods.
        // The lock is released before deliver(), which leaves code run from there free to take it.
        std::lock_guard lock(state->mutex);
        for (std::uint32_t f = 0; f < frames; ++f) {
          const std::uint64_t n = state->next++;
          // The remainder makes the file start over at its end. The sample then goes to every
          // channel alike.
          const std::int16_t v =
              state->file.empty() ? state->generator(n) : state->file[n % state->file.size()];
          for (std::uint32_t c = 0; c < state->channels; ++c)
            samples[f * state->channels + c] = v;
        }
      }
      buffer->mAudioDataByteSize = frames * 2 * state->channels;
      used = buffer->mAudioDataBytesCapacity;
      queue->deliver(buffer, static_cast<std::uint64_t>(Clock::current().nowMillis()));
    }
    scheduleFeed(state, queue, used);
  });
}

}  // namespace

std::int32_t AudioInputFeeder::start(AudioInputQueue& queue) {
  // 0 stands for no earlier buffer.
  scheduleFeed(state_, &queue, 0);
  return kAudioQueueNoErr;
}

void AudioInputFeeder::stop(AudioInputQueue& queue) {
  std::lock_guard lock(state_->mutex);
  // Stopping a queue that is not being fed does nothing.
  const auto it = state_->timers.find(&queue);
  if (it == state_->timers.end())
    return;
  if (it->second)
    RunLoop::main().cancel(it->second);
  // Without the entry, a timer that was already past cancelling returns before it touches the
  // queue.
  state_->timers.erase(it);
}

}  // namespace platform
