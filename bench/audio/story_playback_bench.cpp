// A 40-minute story as a 44.1 kHz stereo MP3, made once when the program starts (no large
// file is kept in the repository):
//   BM_StoryTimeToFirstSound  from making the player to the first audible sample it mixes;
//                             "first_sound_ms" and "rss_growth_mb" (resident memory it added)
//   BM_StoryStreamedThrough   the whole story mixed as fast as it is decoded;
//                             "peak_rss_growth_mb" is the most resident memory it added on
//                             the way
//   BM_StoryDecodedWhole      for comparison, decoding the whole file first (as players did
//                             before they streamed): its time and the memory it holds
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_data.h"
#include "platform/audio/player.h"
#include "platform/foundation/run_loop.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStoryRate = 44100;
constexpr double kStoryMinutes = 40;

// Resident memory of the process in megabytes.
double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The story file, written on first use (in ten-second slices, so making it holds no whole
// story either) and removed at exit.
const fs::path& storyFile() {
  // Kept until exit: the clean-up registered below runs after static objects are destroyed.
  static const fs::path& path = *new fs::path([] {
    const fs::path folder =
        fs::temp_directory_path() / ("kv-story-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "story_run_bench_en.mp3";
    SF_INFO info{};
    info.samplerate = kStoryRate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) {
      std::fprintf(stderr, "story_playback_bench: %s could not be written\n", file.c_str());
      return file;
    }
    const auto total = static_cast<std::int64_t>(kStoryRate * kStoryMinutes * 60);
    std::vector<float> slice(static_cast<std::size_t>(kStoryRate) * 10 * 2);
    for (std::int64_t done = 0; done < total;) {
      const auto n = std::min<std::int64_t>(total - done, kStoryRate * 10);
      for (std::int64_t i = 0; i < n; ++i) {
        // A voice-like warble, never silent.
        const double t = static_cast<double>(done + i) / kStoryRate;
        const auto v = static_cast<float>(
            0.2 * std::sin(2 * 3.141592653589793 * (180 + 40 * std::sin(t * 3)) * t) + 0.05);
        slice[static_cast<std::size_t>(2 * i)] = v;
        slice[static_cast<std::size_t>(2 * i + 1)] = v;
      }
      sf_writef_float(out, slice.data(), n);
      done += n;
    }
    sf_close(out);
    std::atexit([] { fs::remove_all(storyFile().parent_path()); });
    return file;
  }());
  return path;
}

// A sink the benchmark pulls itself. Pulled faster than real time, it lets the mix wait for
// the decoder, as the null sink of the tests does; a device's would play silence instead.
class PulledSink : public platform::AudioSink {
 public:
  explicit PulledSink(bool waits) : waits_(waits) {}
  std::string name() const override { return "bench"; }
  bool mayWaitForData() const override { return waits_; }

 private:
  bool waits_;
};

bool audible(const std::vector<float>& out) {
  return std::any_of(out.begin(), out.end(), [](float s) { return std::fabs(s) > 1e-4f; });
}

void BM_StoryTimeToFirstSound(benchmark::State& state) {
  const auto url = platform::URL::fileURL(storyFile().string());
  auto& mixer = platform::AudioMixer::shared();
  mixer.setSink(std::make_shared<PulledSink>(false));             // pulled as a device pulls
  std::vector<float> out(480 * platform::AudioMixer::kChannels);  // 10 ms
  double firstSound = 0, growth = 0;
  for (auto _ : state) {
    const double before = residentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    auto player = platform::Player::playerWithURL(url);
    player->play();
    platform::RunLoop::main().runUntil(
        [&] { return player->status() != platform::PlayerStatus::kUnknown; }, 120);
    for (int i = 0; i < 100000; ++i) {
      std::fill(out.begin(), out.end(), 0.0f);
      mixer.render(out.data(), 480);
      if (audible(out))
        break;
    }
    firstSound +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    growth += residentMegabytes() - before;
    player->pause();
    player.reset();
  }
  mixer.setSink(nullptr);
  const auto n = static_cast<double>(state.iterations());
  state.counters["first_sound_ms"] = firstSound / n;
  state.counters["rss_growth_mb"] = growth / n;
}
BENCHMARK(BM_StoryTimeToFirstSound)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StoryStreamedThrough(benchmark::State& state) {
  const auto url = platform::URL::fileURL(storyFile().string());
  auto& mixer = platform::AudioMixer::shared();
  mixer.setSink(std::make_shared<PulledSink>(true));
  std::vector<float> out(platform::AudioMixer::kSampleRate / 10 * platform::AudioMixer::kChannels);
  double peak = 0, seconds = 0;
  for (auto _ : state) {
    const double before = residentMegabytes();
    auto player = platform::Player::playerWithURL(url);
    player->play();
    platform::RunLoop::main().runUntil(
        [&] { return player->status() != platform::PlayerStatus::kUnknown; }, 120);
    int ends = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kAVPlayerItemDidPlayToEndTimeNotification, nullptr,
        [&](const platform::Notification&) { ++ends; });
    for (long block = 0; ends == 0 && block < 10 * 60 * 60; ++block) {
      mixer.render(out.data(), out.size() / platform::AudioMixer::kChannels);
      if (block % 100 == 0) {
        peak = std::max(peak, residentMegabytes() - before);
        platform::RunLoop::main().runUntilIdle();
      }
    }
    seconds += player->currentTime().seconds();
    player.reset();
  }
  mixer.setSink(nullptr);
  state.counters["peak_rss_growth_mb"] = peak;
  state.counters["audio_minutes"] = seconds / static_cast<double>(state.iterations()) / 60;
}
BENCHMARK(BM_StoryStreamedThrough)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StoryDecodedWhole(benchmark::State& state) {
  double growth = 0;
  for (auto _ : state) {
    const double before = residentMegabytes();
    auto decoded = platform::decodeAudioFile(storyFile());
    growth += residentMegabytes() - before;
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["rss_growth_mb"] = growth / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StoryDecodedWhole)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
