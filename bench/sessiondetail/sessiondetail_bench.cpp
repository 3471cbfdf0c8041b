#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/helpers/geotag.h"
#include "src/screens/sessiondetail/vx_geotagging_controller.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

// A photo of the pixel size with some structure, so scaling and encoding work.
std::shared_ptr<Image> benchPhoto(int width, int height, double scale, unsigned seed) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = bitmap.row(y);
    for (int x = 0; x < width; ++x)
      row[x] =
          0xff000000u | (((x + seed * 40) & 0xff) << 16) | ((y & 0xff) << 8) | ((x ^ y) & 0xff);
  }
  return Image::withBitmap(std::move(bitmap), scale);
}

class BenchPictures : public VXPicturesViewDelegate {
 public:
  std::vector<VXPictureImage> pictures;
  std::optional<std::int32_t> picturesViewNumberOfItemsInView(VXPicturesView&) override {
    return static_cast<std::int32_t>(pictures.size());
  }
  VXPictureImage picturesViewImageForItemAtIndex(VXPicturesView&, std::int32_t i) override {
    return pictures[i];
  }
};

// One frame of a drag through a strip of ten screen-sized photos (scale 2): the
// offset moves, the gap layout runs, the window is drawn.
void BM_StripPagingFrame(benchmark::State& state) {
  VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
  const auto screen = platform::ui::Screen::mainScreen().bounds().size;
  auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, screen.width, screen.height));
  auto page = std::make_shared<platform::ui::ViewController>();
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  auto source = std::make_shared<BenchPictures>();
  for (unsigned i = 0; i < 10; ++i)
    source->pictures.push_back(
        benchPhoto(static_cast<int>(screen.width * 2), static_cast<int>(screen.height * 2), 2, i));
  auto strip = VXPicturesView::make(Rect(0, 0, screen.width, 180));
  strip->delegate = source;
  page->view()->addSubview(strip);
  strip->reloadData();
  platform::ui::Renderer renderer(screen, 2);
  window->layoutIfNeeded();
  renderer.render(*window->layer());
  double x = 0;
  const double end = 9 * screen.width;
  for (auto _ : state) {
    x += 23;
    if (x > end)
      x = 0;
    strip->scrollView()->setContentOffset(Point{x, 0});
    platform::ui::Window::layoutAllWindows();
    benchmark::DoNotOptimize(renderer.render(*window->layer()));
  }
  window->setHidden(true);
  VXStyleSheet::setGlobalStyleSheet(nullptr);
}
BENCHMARK(BM_StripPagingFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

class BenchViewerSource : public VXFullscreenPicturesViewControllerDelegate {
 public:
  VXPictureImage picture;
  std::optional<std::int64_t> fullscreenPicturesViewControllerNumberOfItemsInView(
      VXFullscreenPicturesViewController&) override {
    return 1;
  }
  VXPictureImage fullscreenPicturesViewControllerImageForItemAtIndex(
      VXFullscreenPicturesViewController&,
      std::int32_t) override {
    return picture;
  }
};

// One frame of a zoom in the full-screen viewer on a 3000 x 2000 photo: the zoom
// scale changes and the window is drawn.
void BM_ViewerZoomFrame(benchmark::State& state) {
  VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
  const auto screen = platform::ui::Screen::mainScreen().bounds().size;
  auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, screen.width, screen.height));
  auto source = std::make_shared<BenchViewerSource>();
  source->picture = benchPhoto(3000, 2000, 1, 3);
  auto viewer = std::make_shared<VXFullscreenPicturesViewController>(0);
  viewer->delegate = source;
  window->setRootViewController(viewer);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  platform::RunLoop::main().runUntilIdle();
  auto& page = *viewer->datasource().at(0);
  platform::ui::Renderer renderer(screen, 2);
  renderer.render(*window->layer());
  const double low = page.minimumZoomScale(), high = page.maximumZoomScale();
  // Arg 0: a sweep from fitting to the maximum; otherwise frames around zoom arg/100.
  const double around = state.range(0) / 100.0;
  int step = 0;
  for (auto _ : state) {
    const double f = (step++ % 30) / 29.0;
    page.setZoomScale(around > 0 ? around * (1 + 0.05 * f) : low + (high - low) * f * f);
    platform::ui::Window::layoutAllWindows();
    benchmark::DoNotOptimize(renderer.render(*window->layer()));
  }
  window->setHidden(true);
  VXStyleSheet::setGlobalStyleSheet(nullptr);
}
BENCHMARK(BM_ViewerZoomFrame)
    ->Arg(0)
    ->Arg(15)
    ->Arg(50)
    ->Arg(190)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A 12-megapixel camera photo handed to the geotagging controller until its
// completion: resized to 800 pixels, written as the session's photo and saved, off
// the main thread.
void BM_StoreCameraPhoto(benchmark::State& state) {
  kv::test::TempDir home("kv-bench-home");
  platform::setAppHome(home.path().string());
  VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  VXSavedPhotosAlbum::setFolder((home.path() / "Photos").string());
  auto session = VXDatabaseSession::createObject();
  (void)session->save();
  VXGeotaggingEnvironment environment;
  environment.maxGeoImageSize = [] { return 800; };
  auto photo = benchPhoto(4000, 3000, 1, 5);
  for (auto _ : state) {
    // From the library: the camera's full-size copy runs beside it and is measured
    // on its own below.
    VXGeotaggingController controller(environment);
    controller.sourceType = VXGeotaggingController::SourceType::PhotoLibrary;
    bool done = false;
    controller.resizeAndSaveGeotaggingPhoto(photo, std::nullopt, session,
                                            [&](const auto&) { done = true; });
    platform::RunLoop::main().runUntil([&] { return done; }, 120);
  }
  VXSavedPhotosAlbum::setFolder({});
  VXDatabase::reset();
}
BENCHMARK(BM_StoreCameraPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The camera path's library copy alone: the 12-megapixel original as a JPEG of
// quality 1.0 into the photo library (no fix: the plain save).
void BM_LibraryCopyOfCameraPhoto(benchmark::State& state) {
  kv::test::TempDir home("kv-bench-home");
  VXSavedPhotosAlbum::setFolder((home.path() / "Photos").string());
  auto photo = benchPhoto(4000, 3000, 1, 6);
  for (auto _ : state)
    geotaggingSaveToLibrary(*photo, std::nullopt);
  VXSavedPhotosAlbum::setFolder({});
}
BENCHMARK(BM_LibraryCopyOfCameraPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

namespace {

// The resize step alone: a 12-megapixel photo fitted into 800 pixels.
void BM_ResizeTwelveMegapixels(benchmark::State& state) {
  auto photo = benchPhoto(4000, 3000, 1, 7);
  for (auto _ : state)
    benchmark::DoNotOptimize(geotaggingResizedImage(*photo, 800));
}
BENCHMARK(BM_ResizeTwelveMegapixels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace
