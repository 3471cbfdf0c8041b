// A desktop window showing the picture strip of a session with three photos, for
// the window test: the strip is reached in the app only from the detail tabs.
// Prints "page N" whenever the strip's page changes.
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"

// Outside any namespace: the screen trace names controllers by their type.
class VXPicturesStripHostViewController : public platform::ui::ViewController {
 public:
  std::string className() const override { return "VXPicturesStripHostViewController"; }
};

namespace {

class StripHostPictures : public VXPicturesViewDelegate {
 public:
  std::vector<VXPictureImage> pictures;
  std::optional<std::int32_t> picturesViewNumberOfItemsInView(VXPicturesView&) override {
    return static_cast<std::int32_t>(pictures.size());
  }
  VXPictureImage picturesViewImageForItemAtIndex(VXPicturesView&, std::int32_t i) override {
    return pictures.at(i);
  }
};

// Sky and a hill in a hue of its own, so pages tell apart.
std::shared_ptr<platform::graphics::Image> stripHostPicture(double hue) {
  platform::graphics::Bitmap bitmap(375, 250);
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 375; ++x) {
      const bool hill = y > 150 - 40 * std::sin(x / 60.0 + hue * 6);
      auto c = hill ? platform::graphics::Color::hsba(0.3, 0.5, 0.5)
                    : platform::graphics::Color::hsba(hue, 0.4, 0.9);
      bitmap.setPixel(x, y, c.premultipliedArgb());
    }
  return platform::graphics::Image::withBitmap(std::move(bitmap), 1);
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::string why;
  auto host = platform::ui::WindowHost::createDesktop(&why);
  if (!host) {
    std::fprintf(stderr, "strip host: no window (%s)\n", why.c_str());
    return 3;
  }
  VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
  const auto screen = platform::ui::Screen::mainScreen().bounds();
  auto window = std::make_shared<platform::ui::Window>(screen);
  auto page = std::make_shared<VXPicturesStripHostViewController>();
  page->view()->setBackgroundColor(platform::graphics::Color::white(0.95));
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  platform::ui::Application::shared().setDelegateWindow(window);

  auto source = std::make_shared<StripHostPictures>();
  for (double hue : {0.55, 0.0, 0.75})
    source->pictures.push_back(stripHostPicture(hue));
  auto strip = VXPicturesView::make(platform::graphics::Rect(0, 0, screen.size.width, 180));
  strip->delegate = source;
  strip->parentViewController = page;
  if (auto close = platform::graphics::Image::imageNamed("ic_close_x"))
    strip->closeIcon = colorWith(*close, platform::graphics::Color::whiteColor());
  page->view()->addSubview(strip);
  strip->reloadData();

  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionDetailPicturesScrolled, nullptr, [&strip](const platform::Notification&) {
        // Told before the strip takes the new page: print it once it has.
        platform::RunLoop::main().post([&strip] {
          std::printf("page %lld\n", static_cast<long long>(strip->currentIndex()));
          std::fflush(stdout);
        });
      });
  std::printf("strip host: ready\n");
  std::fflush(stdout);
  host->run();
  return 0;
}
