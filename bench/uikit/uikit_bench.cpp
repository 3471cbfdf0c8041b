/*
 * Times image work in the UI layer: refreshing a blur view, looking up tinted pictures and
 * decoding a JPEG. The tint pair shares one image cache and differs in whether the entry is there
 * when the clock runs. The JPEG pair decodes the same generated bytes, so the gap between them is
 * the cost of reading the file.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/framework/resources/vx_image_loader.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Rect;

// One refresh of a full-screen dynamic blur view at the default radius and
// passes: the snapshot of the screen beneath, the box blur, the new contents.
void BM_FullScreenDynamicBlurRefresh(benchmark::State& state) {
  auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  auto screen = std::make_shared<platform::ui::ViewController>();
  window->setRootViewController(screen);
  for (int i = 0; i < 12; ++i) {
    auto row = std::make_shared<platform::ui::View>(Rect(0, i * 56, 375, 50));
    row->setBackgroundColor(Color::hsba(i / 12.0, 0.6, 0.9));
    screen->view()->addSubview(row);
  }
  auto blur = std::make_shared<VXDynamicBlurView>(Rect(0, 0, 375, 667));
  // With dynamic off, the refreshes measured are the ones the loop asks for.
  blur->setDynamic(false);
  screen->view()->addSubview(blur);
  window->layoutIfNeeded();
  for (auto _ : state) {
    blur->updateAsynchronously(false, nullptr);
    benchmark::DoNotOptimize(blur->layer()->contents());
  }
  // Work the refreshes left on the main loop runs while the window and the blur view still exist.
  platform::RunLoop::main().runUntilIdle();
}
BENCHMARK(BM_FullScreenDynamicBlurRefresh)->Unit(benchmark::kMillisecond);

// The first lookup is outside the loop and fills the cache, so the timed ones find the same name
// and colour already there.
void BM_TintLookupHit(benchmark::State& state) {
  (void)imageNamed("ic_detail_disclosure", Color::rgba(0.2, 0.4, 0.6));
  for (auto _ : state)
    benchmark::DoNotOptimize(imageNamed("ic_detail_disclosure", Color::rgba(0.2, 0.4, 0.6)));
}
BENCHMARK(BM_TintLookupHit)->Unit(benchmark::kMicrosecond);

// Alpha goes from 1/256 to 250/256 and then repeats, so it is never fully clear or fully opaque.
void BM_TintLookupMiss(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // A new alpha every time: a new key, a new tinted picture.
    benchmark::DoNotOptimize(
        imageNamed("ic_detail_disclosure", Color::rgba(0.2, 0.4, 0.6, (i++ % 250 + 1) / 256.0)));
    // Emptying the cache keeps a repeated alpha, from iteration 251 on, from being a hit. The
    // timer is paused so that the clearing is not counted.
    state.PauseTiming();
    sharedImageCache().removeAllObjects();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TintLookupMiss)->Unit(benchmark::kMicrosecond);

// A photo-like JPEG of about 200 KB.
platform::Data photoJpeg() {
  // The fixed seed gives the same noise, and so the same picture, in every run.
  std::mt19937 random(3);
  Bitmap b(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Noise of 0 to 63 goes on top of a gradient, the same amount for all three channels. Sums
      // past 255 wrap: at x = 639 red can reach 213 + 63 = 276, which becomes 20.
      std::uint32_t n = random() & 0x3f;
      b.setPixel(x, y, platform::graphics::argb(255, (x / 3 + n) & 0xff, (y / 2 + n) & 0xff,
                                                (x + y + n) & 0xff));
    }
  return *platform::graphics::encodeJpeg(b, 0.95);
}

void BM_JpegLoadFromMemory(benchmark::State& state) {
  auto data = photoJpeg();
  state.counters["bytes"] = static_cast<double>(data.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(VXDecodeImageData(data));
  state.counters["loads/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegLoadFromMemory)->Unit(benchmark::kMillisecond);

// The file is written before the loop and read again inside it, so each timed load is a read plus
// a decode.
void BM_JpegLoadFromDisk(benchmark::State& state) {
  auto data = photoJpeg();
  std::string path = (std::filesystem::temp_directory_path() / "kv_uikit_bench.jpg").string();
  (void)platform::writeFileAtomically(path, data);
  for (auto _ : state) {
    auto read = platform::readFile(path);
    benchmark::DoNotOptimize(VXDecodeImageData(*read));
  }
  state.counters["loads/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_JpegLoadFromDisk)->Unit(benchmark::kMillisecond);

}  // namespace
