// The picker's first screen of thumbnails over a library of 1,000 12-MP JPEGs:
// from opening the picker (listing the folder) until every thumbnail on screen
// is decoded and handed to the grid.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image_io.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPictures = 1000;
constexpr int kWidth = 4000, kHeight = 3000;

// A 12-MP picture with photo-like detail: smooth colour fields and fine texture.
platform::graphics::Bitmap photo(int variant) {
  platform::graphics::Bitmap b(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::uint32_t* row = b.row(y);
    for (int x = 0; x < kWidth; ++x) {
      unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u ^ unsigned(variant)) >> 28;
      unsigned r = (x * 255 / kWidth + noise * 3) & 0xff;
      unsigned g = (y * 255 / kHeight + variant * 40 + noise * 2) & 0xff;
      unsigned bl = ((x ^ y) / 16 + noise * 4) & 0xff;
      row[x] = 0xff000000u | r << 16 | g << 8 | bl;
    }
  }
  return b;
}

// The library, written once per run: four distinct pictures, each named 250 times
// through hard links, so the run does not write gigabytes to the disk.
const fs::path& library() {
  static kv::test::TempDir dir("kv-thumbs");
  static fs::path folder = [] {
    fs::path pictures = dir / "Pictures";
    fs::create_directories(pictures);
    std::vector<fs::path> originals;
    for (int v = 0; v < 4; ++v) {
      auto bytes = *platform::graphics::encodeJpeg(photo(v), 0.85);
      originals.push_back(dir / ("original" + std::to_string(v) + ".jpg"));
      std::ofstream(originals.back(), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    for (int i = 0; i < kPictures; ++i)
      fs::create_hard_link(originals[size_t(i) % originals.size()],
                           pictures / ("IMG_" + std::to_string(10000 + i) + ".jpg"));
    return pictures;
  }();
  return folder;
}

double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_FirstThumbnailScreen1000Photos(benchmark::State& state) {
  // The library setting goes to an app home of the benchmark's own.
  static kv::test::TempDir home("kv-thumbs-home");
  ::setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setObject(library().string(), platform::imagepicker::kLibraryFolderSettingKey);
  size_t shown = 0;
  // The process's CPU time, every thread: far steadier than the wall time on a
  // busy machine, which only says how much of it the decodes got.
  double cpuBefore = processCpuSeconds();
  for (auto _ : state) {
    auto picker = std::make_shared<platform::imagepicker::ImagePickerController>();
    if (!platform::RunLoop::main().runUntil([&] { return picker->pendingThumbnails() == 0; }, 60))
      state.SkipWithError("thumbnails did not arrive");
    shown = picker->items().size();
  }
  double cpu = processCpuSeconds() - cpuBefore;
  defaults->removeObjectForKey(platform::imagepicker::kLibraryFolderSettingKey);
  state.counters["pictures"] = double(shown);
  state.counters["process_cpu_ms"] =
      benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstThumbnailScreen1000Photos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

}  // namespace

namespace {

// The part of the first screen spent listing the folder (headers only).
void BM_ListLibrary1000Photos(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::imagepicker::listLibrary(library().string()));
}
BENCHMARK(BM_ListLibrary1000Photos)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thumbnail of a 12-MP JPEG, decoded at a fraction of its size.
void BM_OneThumbnailOf12MP(benchmark::State& state) {
  auto items = *platform::imagepicker::listLibrary(library().string());
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::imagepicker::loadLibraryThumbnail(items[0], 186));
}
BENCHMARK(BM_OneThumbnailOf12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
