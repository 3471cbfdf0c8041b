#include "platform/ui/window_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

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
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    GTEST_SKIP() << "no display";
  std::string error;
  auto host = WindowHost::createDesktop(&error);
  if (!host)
    GTEST_SKIP() << "no desktop host: " << error;
  auto w = redWindow();
  EXPECT_TRUE(host->step());
  EXPECT_GE(host->framesDrawn(), 1);
  EXPECT_EQ(host->frame().pixel(100, 100), argb(255, 255, 0, 0));
}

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
