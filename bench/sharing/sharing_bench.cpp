// The share flow's hot spots: the status bar's 5 x 5 sample of a phone screen at scale 2
// (kept under 5 ms) and the JPEG a tweet carries for a 12-megapixel photo, with the peak
// memory the encoding adds ("peak_rss_growth_mb").
#include <benchmark/benchmark.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/image_io.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"
#include "src/sharing/core/vx_share_status_bar.h"
#include "tests/support/process_memory.h"

namespace {

namespace gfx = platform::graphics;

// A screen with some content: a coloured bar, a few labels and a photo-sized view.
std::shared_ptr<platform::ui::View> phoneScreen() {
  auto screen = std::make_shared<platform::ui::View>(gfx::Rect(0, 0, 375, 667));
  screen->setBackgroundColor(gfx::Color::rgba(0.1, 0.3, 0.6));
  for (int i = 0; i < 12; ++i) {
    auto label = std::make_shared<platform::ui::Label>(gfx::Rect(16, 80 + 44 * i, 340, 30));
    label->setText("Row " + std::to_string(i) + " of the history list");
    screen->addSubview(label);
  }
  auto photo = std::make_shared<platform::ui::View>(gfx::Rect(0, 64, 375, 200));
  photo->setBackgroundColor(gfx::Color::rgba(0.8, 0.5, 0.2));
  screen->addSubview(photo);
  return screen;
}

void BM_StatusBarScreenSample(benchmark::State& state) {
  gfx::setMainScreenScale(2);
  auto screen = phoneScreen();
  for (auto _ : state)
    benchmark::DoNotOptimize(VXShareStatusBar::sampleScreenColor(*screen));
}
BENCHMARK(BM_StatusBarScreenSample)->Unit(benchmark::kMillisecond);

void BM_JpegOfA12MegapixelPhoto(benchmark::State& state) {
  gfx::Bitmap bitmap(4000, 3000);
  for (int y = 0; y < 3000; ++y)
    for (int x = 0; x < 4000; ++x)
      bitmap.setPixel(x, y,
                      0xff000000u | static_cast<std::uint32_t>((x * 7) & 0xff) << 16 |
                          static_cast<std::uint32_t>((y * 5) & 0xff) << 8 |
                          static_cast<std::uint32_t>((x ^ y) & 0xff));
  auto photo = gfx::Image::withBitmap(std::move(bitmap));
  kv::test::resetPeakResident();
  const long before = kv::test::peakResidentKB();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto jpeg = gfx::JPEGRepresentation(*photo, 1.0);
    bytes = jpeg.size();
    benchmark::DoNotOptimize(jpeg.data());
  }
  state.counters["jpeg_mb"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["peak_rss_growth_mb"] =
      static_cast<double>(kv::test::peakResidentKB() - before) / 1024.0;
}
BENCHMARK(BM_JpegOfA12MegapixelPhoto)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
