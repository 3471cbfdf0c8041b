// The built app in a real window under Xvfb, driven by clicks and keys as a user drives it.
#include <gtest/gtest.h>

#include "tests/support/app_window.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

TEST(AppWindowTest, TheWindowShowsAScreenTracesItAndClosesLikeThePhonesTermination) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  AppWindow app(dir.path() / "home");
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitUntil([&] { return !app.screens().empty(); }))
      << "nothing traced; app said: " << app.process().errors();

  auto picture = app.grab();
  ASSERT_TRUE(picture);
  EXPECT_GT(picture->width, 0);
  EXPECT_GT(picture->height, 0);

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// The window opens with the start-up placeholder drawn (the launch picture and its spinner) and
// keeps it while the app starts: its first frame, never an empty black window.
TEST(AppWindowTest, TheWindowOpensWithTheStartUpPlaceholderDrawn) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  AppWindow app(dir.path() / "home");
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  // Taken as soon as the window shows, whichever screen it shows by then.
  const auto first = app.grab();
  ASSERT_TRUE(first);
  ASSERT_TRUE(app.waitUntil([&] { return !app.screenHistory().empty(); })) << app.report();
  EXPECT_EQ(app.screenHistory().front(), "VXStartupViewController");
  size_t black = 0;
  for (const auto pixel : first->pixels)
    black += (pixel & 0xFFFFFF) == 0;
  EXPECT_LT(black, first->pixels.size() / 20) << "the window showed black";
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
