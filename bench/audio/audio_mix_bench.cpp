// Mixing three players of different rates and channel counts into the 48 kHz stereo
// output. "realtime" is seconds of audio mixed per second of one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio_mixer.h"

namespace {

// The samples are interleaved and the sine runs over the sample index, not the frame, so the two
// channels of a stereo tone hold neighbouring points of one wave. Thirty seconds at 44100 Hz
// stereo make 2,646,000 samples.
std::shared_ptr<const platform::PcmData> tone(int rate, int channels, double seconds) {
  auto data = std::make_shared<platform::PcmData>();
  data->sampleRate = rate;
  data->channels = channels;
  const auto frames = static_cast<std::size_t>(rate * seconds);
  data->samples.resize(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < data->samples.size(); ++i)
    data->samples[i] = 0.2f * std::sin(static_cast<float>(i) * 0.01f);
  return data;
}

void BM_MixThreePlayers(benchmark::State& state) {
  auto& mixer = platform::AudioMixer::shared();
  std::vector<std::shared_ptr<platform::MixerSource>> sources = {
      std::make_shared<platform::MixerSource>("word", tone(22050, 1, 30)),
      std::make_shared<platform::MixerSource>("music", tone(44100, 2, 30)),
      std::make_shared<platform::MixerSource>("story", tone(48000, 2, 30)),
  };
  for (auto& s : sources) {
    mixer.add(s);
    mixer.setGain(*s, 0.7f);
  }
  mixer.setDucked(*sources[1], true);
  std::vector<float> out(platform::AudioMixer::kSampleRate * platform::AudioMixer::kChannels);
  for (auto _ : state) {
    // A tone lasts 30 s and a pass mixes one second, so sources run out during a long run.
    // Rewinding and restarting them before the render keeps three players in each measured mix.
    for (auto& s : sources) {
      if (!mixer.isPlaying(*s)) {
        mixer.setPosition(*s, 0);
        mixer.setPlaying(*s, true);
      }
    }
    mixer.render(out.data(), platform::AudioMixer::kSampleRate);  // one second
    benchmark::DoNotOptimize(out.data());
  }
  // One iteration is one second of audio, and kIsRate divides the count by the CPU time: 500
  // iterations in 2 s give 250.
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The mixer is shared and outlives this function, so its sources are stopped here.
  for (auto& s : sources)
    mixer.setPlaying(*s, false);
}
BENCHMARK(BM_MixThreePlayers)->Unit(benchmark::kMillisecond);

}  // namespace
