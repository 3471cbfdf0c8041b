#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/pcm_data.h"

namespace platform {

class AudioSink;
class PcmStream;

// One sound in the mix: decoded audio (whole, or a stream decoded while it plays), a
// position and a gain. Owned by its player; the mixer holds it weakly, so a player that goes
// away simply falls silent.
class MixerSource {
 public:
  MixerSource(std::string label, std::shared_ptr<const PcmData> data);
  MixerSource(std::string label, std::shared_ptr<PcmStream> stream);
  const std::string& label() const { return label_; }
  // Whole audio only.
  const PcmData& data() const { return *data_; }
  // Nullptr for whole audio.
  const std::shared_ptr<PcmStream>& stream() const { return stream_; }
  int sampleRate() const;
  int channels() const;
  // A stream's count is its header's estimate until its end was decoded.
  std::int64_t frames() const;

 private:
  friend class AudioMixer;
  std::string label_;
  std::shared_ptr<const PcmData> data_;
  std::shared_ptr<PcmStream> stream_;
  double position = 0;  // source frames
  float gain = 1;
  double speed = 1;  // playback rate, 1 normal
  bool playing = false;
  bool ducked = false;  // counts as other audio: lowered while the session ducks others
  std::function<void()> onFinished;  // posted to the main run loop
};

// A stretch of time a source sounded at one gain, in clock milliseconds.
struct TimelineEntry {
  std::string source;
  std::int64_t startMillis = 0;
  std::int64_t stopMillis = -1;  // -1 while it still sounds
  float gain = 1;
};

// Mixes every playing source into 48 kHz stereo float for the one sink. The sink
// pulls render(); state changes first bring the sink up to the present (sync), so
// what the timeline records is exact to the frame.
class AudioMixer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  static AudioMixer& shared();

  void setSink(std::shared_ptr<AudioSink> sink);
  std::shared_ptr<AudioSink> sink() const;

  // Gain of sources marked as other audio (the system music player): 1, 0.3 or 0.
  void setOthersGain(float gain);
  float othersGain() const;
  // Master gain (the output volume when no sound server gives one).
  void setMasterGain(float gain);
  float masterGain() const;

  void add(const std::shared_ptr<MixerSource>& source);
  void setPlaying(MixerSource& source, bool playing);
  void setGain(MixerSource& source, float gain);
  void setPosition(MixerSource& source, double frames);
  // Playback rate (1 normal); must be above 0.
  void setSpeed(MixerSource& source, double speed);
  void setDucked(MixerSource& source, bool ducked);
  void setFinishedHandler(MixerSource& source, std::function<void()> handler);
  double position(const MixerSource& source) const;
  bool isPlaying(const MixerSource& source) const;
  bool anyPlaying() const;
  // Anything of the app's own playing (sources not marked as other audio).
  bool anyAppPlaying() const;

  // Fills `frames` frames of interleaved stereo; called by the sink. A null `out`
  // only lets the time pass (nothing plays).
  void render(float* out, std::size_t frames);

  // The timeline of what sounded (recorded while recording is on).
  void setRecordsTimeline(bool on, std::int64_t originMillis);
  std::vector<TimelineEntry> timeline() const;
  void clearTimeline();
  std::int64_t renderedFrames() const;

 private:
  AudioMixer() = default;
  void sync();
  // Mixes a stream's frames; the number of output frames it filled (fewer at its end, or
  // when a device outran the decoder). finished: the stream's audio is over.
  std::size_t renderStream(MixerSource& source,
                           float* out,
                           std::size_t frames,
                           float gain,
                           bool& finished);
  void openEntry(MixerSource& source);
  void closeEntry(MixerSource& source, std::int64_t frame);
  float effectiveGain(const MixerSource& source) const;
  std::int64_t millisAt(std::int64_t frame) const;
  void reopenAll();

  mutable std::recursive_mutex mutex_;
  std::shared_ptr<AudioSink> sink_;
  // The sink keeps virtual time: streams are waited for rather than skipped.
  bool waitForStreams_ = false;
  std::vector<float> streamScratch_;
  std::vector<std::weak_ptr<MixerSource>> sources_;
  float othersGain_ = 1;
  float masterGain_ = 1;
  std::int64_t rendered_ = 0;
  bool recording_ = false;
  std::int64_t originMillis_ = 0;
  std::vector<TimelineEntry> timeline_;
  std::vector<std::pair<const MixerSource*, std::size_t>> open_;  // source → timeline index
};

}  // namespace platform
