/*
 * Sets up a picture strip on a page in a window, with drawn landscapes for photos, and gives tests
 * control over time and a record of notifications. showStrip does the wiring and must run before
 * presentedViewer, which reads the page. StripPictures is the strip's delegate, and tests can
 * change its pictures while the strip is on screen. The main screen is shared, so its size is
 * saved in SetUp and put back in TearDown.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"
#include "tests/support/notification_names.h"

namespace kv::test {

// A landscape of a size in pixels: sky, a hill and a lake, tinted by `hue`.
inline std::shared_ptr<platform::graphics::Image> landscapePicture(int width,
                                                                   int height,
                                                                   double hue,
                                                                   double scale = 1) {
  platform::graphics::Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    const double fy = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width;
      // The sine keeps this between 0.37 and 0.73, always above the lake's edge at 0.8, so sky,
      // hill and lake all have a share of the height. The hue also shifts the hill line, so
      // pictures differ in shape as well as in colour.
      const double hill = 0.55 - 0.18 * std::sin(fx * 3.1 + hue * 6);
      platform::graphics::Color c =
          fy < hill  ? platform::graphics::Color::hsba(hue, 0.35, 0.95 - fy * 0.4)
          : fy < 0.8 ? platform::graphics::Color::hsba(0.3, 0.55, 0.55 - (fy - hill) * 0.4)
                     : platform::graphics::Color::hsba(0.58, 0.6, 0.7);
      bitmap.setPixel(x, y, c.premultipliedArgb());
    }
  }
  return platform::graphics::Image::withBitmap(std::move(bitmap), scale);
}

// A strip's source: pictures by index, nullptr while one "loads".
class StripPictures : public VXPicturesViewDelegate {
 public:
  std::vector<VXPictureImage> pictures;
  // Counts how often the strip asks for its number of items, which lets a test see when it
  // reloads.
  int countCalls = 0;
  std::optional<std::int32_t> picturesViewNumberOfItemsInView(VXPicturesView&) override {
    ++countCalls;
    return static_cast<std::int32_t>(pictures.size());
  }
  VXPictureImage picturesViewImageForItemAtIndex(VXPicturesView&, std::int32_t i) override {
    // An index out of range gets the same nullptr as a picture still loading, so a strip asking
    // too far never reads past the vector.
    return i >= 0 && i < static_cast<std::int32_t>(pictures.size()) ? pictures[i] : nullptr;
  }
};

// A phone-sized window holding a page with the strip at its top; the screen is
// set to the window's size.
class StripTest : public SessionDetailTest {
 protected:
  void SetUp() override {
    SessionDetailTest::SetUp();
    savedScreen = platform::ui::Screen::mainScreen().bounds().size;
  }
  void TearDown() override {
    // Dropping the tokens with the names leaves nothing recorded for the next test.
    names.clear();
    tokens.clear();
    SessionDetailTest::TearDown();
    platform::ui::Screen::mainScreen().setSize(savedScreen);
  }
  std::shared_ptr<VXPicturesView> showStrip(int pictureCount,
                                            platform::graphics::Size screen = {375, 667},
                                            double stripHeight = 180) {
    // Set before the window and the strip are made, so that anything reading the screen size while
    // they are built gets the right one.
    platform::ui::Screen::mainScreen().setSize(screen);
    page = std::make_shared<platform::ui::ViewController>();
    window = std::make_shared<platform::ui::Window>(
        platform::graphics::Rect(0, 0, screen.width, screen.height));
    window->setRootViewController(page);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    page->view()->setBackgroundColor(VXStyleSheet::globalStyleSheet()->bgColorGrey());
    strip = VXPicturesView::make(platform::graphics::Rect(0, 0, screen.width, stripHeight));
    // Appends to the source, so a second call in the same test adds to the earlier pictures. Each
    // is 750 by 500 pixels at scale 2, that is 375 by 250 points.
    for (int i = 0; i < pictureCount; ++i)
      source->pictures.push_back(landscapePicture(750, 500, 0.1 * i + 0.5, 2));
    strip->delegate = source;
    strip->closeIcon = imageNamed("ic_close_x", platform::graphics::Color::whiteColor());
    strip->parentViewController = page;
    page->view()->addSubview(strip);
    // Comes after the delegate is set, since the strip gets its count and pictures from there.
    strip->reloadData();
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
    // Recording starts once the strip has loaded and the run loop is idle, so names holds what the
    // test causes and not what the setup posts.
    tokens = recordNotificationNames(
        names, {kNotifySessionDetailPicturesScrolled, kNotifySessionDetailViewedPicture});
    return strip;
  }
  int count(const char* name) const {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }
  // Virtual time in frame steps, the run loop turning after each.
  void advance(double seconds) {
    auto& loop = platform::RunLoop::main();
    const double end = clock->monotonic() + seconds;
    // Lets work that is already queued run at the old time, before the clock moves.
    loop.runUntilIdle();
    // The small margin absorbs rounding from adding up sixtieths, which could otherwise cause one
    // more tiny step. The last step is cut to fit: 0.02 s is one full frame and then about 0.0033
    // s.
    while (clock->monotonic() + 1e-9 < end) {
      clock.advance(std::min(1.0 / 60, end - clock->monotonic()));
      loop.runUntilIdle();
    }
  }
  // Is nullptr when nothing is presented and also when the presented controller is of another
  // class.
  std::shared_ptr<VXFullscreenPicturesViewController> presentedViewer() const {
    return std::dynamic_pointer_cast<VXFullscreenPicturesViewController>(
        page->presentedViewController());
  }

  platform::graphics::Size savedScreen;
  std::shared_ptr<platform::ui::ViewController> page;
  std::shared_ptr<StripPictures> source = std::make_shared<StripPictures>();
  std::shared_ptr<VXPicturesView> strip;
  std::vector<std::string> names;
  std::vector<platform::ObserverToken> tokens;
};

}  // namespace kv::test
