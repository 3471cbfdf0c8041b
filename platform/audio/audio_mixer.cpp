/*
 * Mixes sources into interleaved stereo and, while recording is on, logs when each one sounded.
 * The sink pulls blocks through render(), which resamples by linear interpolation, adds each
 * playing source into the output and advances a running frame count. Setters that alter the sound
 * first call sync(), so frames up to now are rendered with the old state and the change lands at
 * the current frame. That can end a source, so its state has to be read again afterwards. The
 * mutex is recursive because sync() can reenter render() with the lock held.
 */
#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_stream.h"
#include "platform/foundation/run_loop.h"

namespace platform {

MixerSource::MixerSource(std::string label, std::shared_ptr<const PcmData> data)
    : label_(std::move(label)), data_(std::move(data)) {}

MixerSource::MixerSource(std::string label, std::shared_ptr<PcmStream> stream)
    : label_(std::move(label)), stream_(std::move(stream)) {}

int MixerSource::sampleRate() const {
  return stream_ ? stream_->sampleRate() : data_->sampleRate;
}

int MixerSource::channels() const {
  return stream_ ? stream_->channels() : data_->channels;
}

std::int64_t MixerSource::frames() const {
  return stream_ ? stream_->frames() : data_->frames();
}

AudioMixer& AudioMixer::shared() {
  // Never deleted, so it stays usable while static objects are destroyed at exit.
  static AudioMixer* mixer = new AudioMixer();
  return *mixer;
}

void AudioMixer::setSink(std::shared_ptr<AudioSink> sink) {
  std::shared_ptr<AudioSink> old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(sink_, std::move(sink));
    waitForStreams_ = sink_ && sink_->mayWaitForData();
  }
  // Closed outside the lock: a device sink waits for its callback, which may be
  // waiting for the lock in render().
  old.reset();
}

std::shared_ptr<AudioSink> AudioMixer::sink() const {
  std::lock_guard lock(mutex_);
  return sink_;
}

void AudioMixer::sync() {
  // The sink renders through render(), which takes the same (recursive) lock.
  if (sink_)
    sink_->sync();
}

void AudioMixer::setOthersGain(float gain) {
  std::lock_guard lock(mutex_);
  if (gain == othersGain_)
    return;
  sync();
  othersGain_ = gain;
  // Timeline entries hold a single gain, so ducked sources that are playing get a new entry from
  // here on.
  reopenAll();
}

float AudioMixer::othersGain() const {
  std::lock_guard lock(mutex_);
  return othersGain_;
}

void AudioMixer::setMasterGain(float gain) {
  std::lock_guard lock(mutex_);
  sync();
  masterGain_ = std::clamp(gain, 0.0f, 1.0f);
}

float AudioMixer::masterGain() const {
  std::lock_guard lock(mutex_);
  return masterGain_;
}

void AudioMixer::add(const std::shared_ptr<MixerSource>& source) {
  std::lock_guard lock(mutex_);
  std::erase_if(sources_, [](const auto& weak) { return weak.expired(); });
  // A second entry for the same source would mix it in twice.
  for (const auto& weak : sources_) {
    if (weak.lock() == source)
      return;
  }
  sources_.push_back(source);
}

void AudioMixer::setPlaying(MixerSource& source, bool playing) {
  std::shared_ptr<AudioSink> sink;
  {
    std::lock_guard lock(mutex_);
    if (source.playing == playing)
      return;
    // May itself end the source and close its entry; the closeEntry below then finds nothing to
    // close.
    sync();
    source.playing = playing;
    if (playing)
      openEntry(source);
    else
      closeEntry(source, rendered_);
    // The copy keeps the sink alive for wake(), which runs after this lock is released.
    sink = sink_;
  }
  if (playing && sink)
    sink->wake();
}

void AudioMixer::setGain(MixerSource& source, float gain) {
  std::lock_guard lock(mutex_);
  gain = std::clamp(gain, 0.0f, 1.0f);
  if (gain == source.gain)
    return;
  sync();
  source.gain = gain;
  // Tested after sync(), which may have ended the source; a finished one must not get a new entry.
  if (source.playing) {
    closeEntry(source, rendered_);
    openEntry(source);
  }
}

void AudioMixer::setPosition(MixerSource& source, double frames) {
  std::lock_guard lock(mutex_);
  sync();
  source.position = std::clamp(frames, 0.0, static_cast<double>(source.frames()));
  // The fraction stays in position while the stream seeks to the whole frame: 100.5 seeks to 100,
  // where the next renderStream() starts reading.
  if (source.stream_)
    source.stream_->seek(static_cast<std::int64_t>(std::floor(source.position)));
}

void AudioMixer::setSpeed(MixerSource& source, double speed) {
  std::lock_guard lock(mutex_);
  // Written this way round so that NaN is refused along with zero and negative speeds; render()
  // needs the position to move forward.
  if (!(speed > 0) || speed == source.speed)
    return;
  sync();
  source.speed = speed;
}

void AudioMixer::setDucked(MixerSource& source, bool ducked) {
  std::lock_guard lock(mutex_);
  sync();
  source.ducked = ducked;
}

void AudioMixer::setFinishedHandler(MixerSource& source, std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  source.onFinished = std::move(handler);
}

double AudioMixer::position(const MixerSource& source) const {
  std::lock_guard lock(mutex_);
  // Brings the sink up to now; otherwise the answer would date from the last rendered block.
  const_cast<AudioMixer*>(this)->sync();
  return source.position;
}

bool AudioMixer::isPlaying(const MixerSource& source) const {
  std::lock_guard lock(mutex_);
  const_cast<AudioMixer*>(this)->sync();
  return source.playing;
}

bool AudioMixer::anyPlaying() const {
  // Without a sync() this tells the state as of the last rendered block.
  std::lock_guard lock(mutex_);
  for (const auto& weak : sources_) {
    if (auto source = weak.lock(); source && source->playing)
      return true;
  }
  return false;
}

bool AudioMixer::anyAppPlaying() const {
  std::lock_guard lock(mutex_);
  const_cast<AudioMixer*>(this)->sync();
  for (const auto& weak : sources_) {
    if (auto source = weak.lock(); source && source->playing && !source->ducked)
      return true;
  }
  return false;
}

// Leaves out the master gain, which render() multiplies in, so timeline gains do not reflect the
// output volume.
float AudioMixer::effectiveGain(const MixerSource& source) const {
  return source.gain * (source.ducked ? othersGain_ : 1.0f);
}

void AudioMixer::render(float* out, std::size_t frames) {
  if (!out) {  // nothing sounds: time passes
    std::lock_guard lock(mutex_);
    // Positions stay where they are, even for a source marked as playing.
    rendered_ += static_cast<std::int64_t>(frames);
    return;
  }
  std::fill(out, out + frames * kChannels, 0.0f);
  std::vector<std::function<void()>> finished;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : sources_) {
      auto source = weak.lock();
      if (!source || !source->playing)
        continue;
      if (source->stream_) {
        const float gain = effectiveGain(*source) * masterGain_;
        bool ended = false;
        const std::size_t filled = renderStream(*source, out, frames, gain, ended);
        if (ended) {
          source->playing = false;
          // rendered_ still counts only the frames before this block, so adding the frames filled
          // gives the exact end.
          closeEntry(*source, rendered_ + static_cast<std::int64_t>(filled));
          if (source->onFinished)
            finished.push_back(source->onFinished);
        }
        continue;
      }
      const PcmData& data = source->data();
      const std::int64_t length = data.frames();
      const int channels = data.channels;
      // Mono feeds both sides; channels past the second are not mixed.
      const int right = channels > 1 ? 1 : 0;
      // Source frames per output frame: 24000 Hz at speed 1 gives 0.5. From position 10.5, index
      // is 10 and t 0.5, so the output lies halfway between frames 10 and 11.
      const double step = static_cast<double>(data.sampleRate) / kSampleRate * source->speed;
      const float gain = effectiveGain(*source) * masterGain_;
      const float* samples = data.samples.data();
      double position = source->position;
      std::size_t i = 0;
      for (; i < frames; ++i) {
        if (position >= static_cast<double>(length))
          break;
        const auto index = static_cast<std::int64_t>(position);
        const float t = static_cast<float>(position - static_cast<double>(index));
        // The last frame has no successor and is blended with itself.
        const std::int64_t next = std::min(index + 1, length - 1);
        const float* a = samples + index * channels;
        const float* b = samples + next * channels;
        out[i * 2] += gain * (a[0] + t * (b[0] - a[0]));
        out[i * 2 + 1] += gain * (a[right] + t * (b[right] - a[right]));
        position += step;
      }
      source->position = std::min(position, static_cast<double>(length));
      // The second test ends a source whose last frame fell on the end of this block, without
      // waiting for another.
      if (i < frames || source->position >= static_cast<double>(length)) {
        source->playing = false;
        closeEntry(*source, rendered_ + static_cast<std::int64_t>(i));
        if (source->onFinished)
          finished.push_back(source->onFinished);
      }
    }
    rendered_ += static_cast<std::int64_t>(frames);
  }
  for (auto& handler : finished)
    RunLoop::main().post(std::move(handler));
}

std::size_t AudioMixer::renderStream(MixerSource& source,
                                     float* out,
                                     std::size_t frames,
                                     float gain,
                                     bool& finished) {
  finished = false;
  // The frames - 1 below is unsigned and would wrap round at 0.
  if (frames == 0)
    return 0;
  PcmStream& stream = *source.stream_;
  const int channels = stream.channels();
  const int right = channels > 1 ? 1 : 0;
  const double step = static_cast<double>(stream.sampleRate()) / kSampleRate * source.speed;
  double position = source.position;
  // The stretch of source frames this call reads, with the one after it for interpolation.
  const auto first = static_cast<std::int64_t>(std::floor(position));
  const auto last =
      static_cast<std::int64_t>(std::floor(position + step * static_cast<double>(frames - 1)));
  // From position 10.5 with step 0.5, 4 output frames end at 12, so first is 10, last 12 and
  // wanted 4: frames 10 to 13.
  const auto wanted = static_cast<std::size_t>(last - first) + 2;
  streamScratch_.resize(wanted * static_cast<std::size_t>(channels));
  const std::size_t got = stream.read(first, streamScratch_.data(), wanted, waitForStreams_);
  const bool ended = stream.reachedEnd();
  const auto length = static_cast<double>(stream.frames());
  const float* samples = streamScratch_.data();
  std::size_t i = 0;
  for (; i < frames; ++i) {
    if (ended && position >= length) {
      finished = true;
      break;
    }
    const auto index = static_cast<std::size_t>(static_cast<std::int64_t>(position) - first);
    if (index >= got && ended) {
      finished = true;  // the data stopped short of its length: a damaged file
      break;
    }
    // A device outran the decoder: silence now, the same place next time.
    if (index >= got || (index + 1 >= got && !ended))
      break;
    // Only after the stream's end can index be the last frame read; it is then blended with
    // itself.
    const std::size_t next = std::min(index + 1, got - 1);
    const float t = static_cast<float>(position - std::floor(position));
    const float* a = samples + index * static_cast<std::size_t>(channels);
    const float* b = samples + next * static_cast<std::size_t>(channels);
    out[i * 2] += gain * (a[0] + t * (b[0] - a[0]));
    out[i * 2 + 1] += gain * (a[right] + t * (b[right] - a[right]));
    position += step;
  }
  // Over as soon as the last frame sounded, as whole audio is.
  if (ended && position >= length)
    finished = true;
  // Before the end is decoded, the length is just an estimate and must not cap the position.
  source.position = ended ? std::min(position, length) : position;
  return i;
}

void AudioMixer::setRecordsTimeline(bool on, std::int64_t originMillis) {
  std::lock_guard lock(mutex_);
  recording_ = on;
  // Shifted so that millisAt() gives originMillis for the present frame: with 96000 frames
  // rendered and an origin of 5000, it stores 3000, and 3000 + 2000 is 5000 again.
  originMillis_ = originMillis - rendered_ * 1000 / kSampleRate;
}

std::vector<TimelineEntry> AudioMixer::timeline() const {
  std::lock_guard lock(mutex_);
  const_cast<AudioMixer*>(this)->sync();
  return timeline_;
}

void AudioMixer::clearTimeline() {
  std::lock_guard lock(mutex_);
  timeline_.clear();
  open_.clear();
  // The indices in open_ died with the old list, so sources still playing start anew at the
  // current frame.
  for (const auto& weak : sources_) {
    if (auto source = weak.lock(); source && source->playing)
      openEntry(*source);
  }
}

std::int64_t AudioMixer::renderedFrames() const {
  std::lock_guard lock(mutex_);
  return rendered_;
}

std::int64_t AudioMixer::millisAt(std::int64_t frame) const {
  return originMillis_ + frame * 1000 / kSampleRate;
}

void AudioMixer::openEntry(MixerSource& source) {
  if (!recording_)
    return;
  timeline_.push_back({source.label(), millisAt(rendered_), -1, effectiveGain(source)});
  open_.emplace_back(&source, timeline_.size() - 1);
}

// Does nothing without an open entry, as when recording was off at the start.
void AudioMixer::closeEntry(MixerSource& source, std::int64_t frame) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->first == &source) {
      timeline_[it->second].stopMillis = millisAt(frame);
      open_.erase(it);
      return;
    }
  }
}

void AudioMixer::reopenAll() {
  for (const auto& weak : sources_) {
    if (auto source = weak.lock(); source && source->playing && source->ducked) {
      closeEntry(*source, rendered_);
      openEntry(*source);
    }
  }
}

}  // namespace platform
