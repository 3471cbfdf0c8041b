#include "platform/ui/window_host.h"

#include <gtest/gtest.h>

#if KV_HAVE_SDL2
#include <SDL.h>
#endif

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/graphics/image_io.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform::ui {
namespace {

using WindowHostTest = test::UiTest;

using graphics::argb;

std::shared_ptr<Window> redWindow() {
  auto w = std::make_shared<Window>();
  w->setBackgroundColor(Color::redColor());
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  v->setBackgroundColor(Color::blueColor());
  w->addSubview(v);
  w->makeKeyAndVisible();
  return w;
}

// The desktop host, or why there is none here.
std::unique_ptr<WindowHost> desktopHost(std::string& why) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    why = "no display";
    return nullptr;
  }
  std::string error;
  auto host = WindowHost::createDesktop(&error);
  if (!host)
    why = "no desktop host: " + error;
  return host;
}

TEST_F(WindowHostTest, OffscreenHostDrawsTheKeyWindowAtTheScreenScale) {
  auto w = redWindow();
  auto host = WindowHost::createOffscreen();
  EXPECT_TRUE(host->step());
  EXPECT_EQ(host->framesDrawn(), 1);
  const auto& f = host->frame();
  EXPECT_EQ(f.width(), 750);
  EXPECT_EQ(f.height(), 1334);
  EXPECT_EQ(f.pixel(5, 5), argb(255, 0, 0, 255));
  EXPECT_EQ(f.pixel(100, 100), argb(255, 255, 0, 0));
  host->step();
  EXPECT_EQ(host->framesDrawn(), 1);  // nothing changed
  w->subviews().front()->setBackgroundColor(Color::greenColor());
  host->step();
  EXPECT_EQ(host->framesDrawn(), 2);
  EXPECT_EQ(host->frame().pixel(5, 5), argb(255, 0, 255, 0));
}

TEST_F(WindowHostTest, ScreenshotIsAPngOfTheScreen) {
  auto w = redWindow();
  kv::test::TempDir dir("ui-shot");
  std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(writeScreenshot(path));
  std::ifstream in(path, std::ios::binary);
  Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = graphics::decodePng(data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->bitmap.width(), 750);
  EXPECT_EQ(decoded->bitmap.pixel(700, 1300), argb(255, 255, 0, 0));
  EXPECT_FALSE(writeScreenshot((dir / "missing/dir/shot.png").string()));
}

TEST_F(WindowHostTest, DesktopHostStartsAndDrawsAFrame) {
  std::string why;
  auto host = desktopHost(why);
  if (!host)
    GTEST_SKIP() << why;
  auto w = redWindow();
  EXPECT_TRUE(host->step());
  EXPECT_GE(host->framesDrawn(), 1);
  EXPECT_EQ(host->frame().pixel(100, 100), argb(255, 255, 0, 0));
}

#if KV_HAVE_SDL2
// The window shows the frame at one pixel a point (a line across two pixels covers half of
// each), and a frame that changed a small area sends only that area. The screen's scale is the
// window's while it is open, and the phone's again after.
TEST_F(WindowHostTest, DesktopWindowShowsAPixelAPointAndOnlyWhereItChanged) {
  const double scale = Screen::mainScreen().scale();
  std::string why;
  auto host = desktopHost(why);
  if (!host)
    GTEST_SKIP() << why;
  auto w = std::make_shared<Window>();
  w->setBackgroundColor(Color::whiteColor());
  auto line = std::make_shared<View>(Rect(10.5, 40, 1, 10));  // half of two window pixels
  line->setBackgroundColor(Color::blueColor());
  auto dot = std::make_shared<View>(Rect(200, 300, 10, 10));
  dot->setBackgroundColor(Color::redColor());
  w->addSubview(line);
  w->addSubview(dot);
  w->makeKeyAndVisible();
  ASSERT_TRUE(host->step());
  // Showing the window exposes it, which redraws it whole once more: let that pass.
  for (int i = 0, before = -1; i < 10 && host->framesDrawn() != before; ++i) {
    before = host->framesDrawn();
    ASSERT_TRUE(host->step());
  }
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 100 && !window; ++id)
    window = SDL_GetWindowFromID(id);
  ASSERT_TRUE(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_TRUE(surface);
  ASSERT_EQ(surface->format->BytesPerPixel, 4);
  auto pixel = [&](int x, int y) -> std::uint32_t& {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                            y * surface->pitch)[x];
  };
  auto rgb = [&](int x, int y) {
    Uint8 r, g, b;
    SDL_GetRGB(pixel(x, y), surface->format, &r, &g, &b);
    return std::array<int, 3>{r, g, b};
  };
  EXPECT_EQ(rgb(10, 45), (std::array<int, 3>{127, 127, 255}));
  EXPECT_EQ(rgb(11, 45), (std::array<int, 3>{127, 127, 255}));
  EXPECT_EQ(rgb(12, 45), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb(205, 305), (std::array<int, 3>{255, 0, 0}));
  // A mark far from the change: only a frame drawn there would paint over it.
  pixel(100, 150) = SDL_MapRGB(surface->format, 1, 2, 3);
  dot->setBackgroundColor(Color::greenColor());
  ASSERT_TRUE(host->step());
  EXPECT_EQ(rgb(205, 305), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(rgb(100, 150), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(Screen::mainScreen().scale(), 1);
  EXPECT_EQ(host->frame().width(), 375);
  host.reset();
  EXPECT_EQ(Screen::mainScreen().scale(), scale);
}
#endif

// Without a display there is no desktop window to show (SDL would draw nowhere and
// poll for events): the app runs headless instead.
TEST_F(WindowHostTest, WithoutADisplayThereIsNoDesktopHost) {
  kv::test::ScopedEnv noX("DISPLAY", nullptr), noWayland("WAYLAND_DISPLAY", nullptr),
      noDriver("SDL_VIDEODRIVER", nullptr);
  if (std::filesystem::exists("/dev/dri"))
    GTEST_SKIP() << "a console display may show the window";
  std::string error;
  EXPECT_FALSE(WindowHost::createDesktop(&error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace platform::ui
