// A whole screen rendered off-screen at scale 2 through the screen compositor,
// as the phone would show it: the status bar, the translucent navigation bar with
// the content starting below it, a table with a header.
//
// The reference pictures allow 3 levels per channel: anti-aliased glyph and curve
// edges differ by a level or two between Cairo, Pango and FreeType builds. The
// layout itself is asserted exactly.
#include <gtest/gtest.h>

#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/application.h"
#include "platform/ui/window_host.h"
#include "tests/platform/ui/composed_screen.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

graphics::Bitmap cropPoints(const graphics::Bitmap& b, Rect points, double scale) {
  int x0 = static_cast<int>(points.minX() * scale), y0 = static_cast<int>(points.minY() * scale);
  int w = static_cast<int>(points.width() * scale), h = static_cast<int>(points.height() * scale);
  graphics::Bitmap out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.setPixel(x, y, b.pixel(x0 + x, y0 + y));
  return out;
}

struct ScreenCompositionTest : test::UiTest {
  // The status bar shows 22:13: German time, UTC.
  ScopedCurrentLocale german{"de_DE"};
  ScreenCompositionTest() {
    TimeZone::setDefault(TimeZone::gmt());
    clock->setWallTime(1700000000);
  }
  void TearDown() override {
    TimeZone::setDefault(std::nullopt);
    UiTest::TearDown();
  }
};

TEST_F(ScreenCompositionTest, NavigationScreenWithATableUnderATranslucentBar) {
  test::ComposedScreen screen;
  test::drainRunLoop();
  auto& table = screen.list->table();
  // The table fills the screen and its content starts below the bar.
  EXPECT_EQ(table.frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(table.contentInset().top, 64);
  EXPECT_EQ(table.contentOffset().y, -64);
  Rect label = screen.list->label()->convertRectToView(screen.list->label()->bounds(), nullptr);
  EXPECT_EQ(label.minY(), 64 + 10);

  ScreenCompositor compositor;
  compositor.render();
  const auto& frame = compositor.bitmap();
  ASSERT_EQ(frame.width(), 750);
  ASSERT_EQ(frame.height(), 1334);
  // Status bar, bar, header with the German label, the first rows.
  EXPECT_TRUE(test::matchesReference(cropPoints(frame, Rect(0, 0, 375, 300), 2),
                                     "composed_screen_top.png"));

  // Scrolled: rows pass under the bar, which lets them show through a little.
  table.setContentOffset(Point{0, 150});
  test::drainRunLoop();
  compositor.render();
  EXPECT_TRUE(test::matchesReference(cropPoints(compositor.bitmap(), Rect(0, 0, 375, 120), 2),
                                     "composed_screen_scrolled_bar.png"));

  // The scroll indicator runs along the trailing edge below the bar.
  table.flashScrollIndicators();
  test::drainRunLoop();
  compositor.render();
  Rect bar = table.verticalScrollIndicator()->frame().offsetBy(0, -150);
  EXPECT_EQ(bar.minX(), 375 - 3 - 2.5);
  EXPECT_GT(bar.minY(), 64 + 3);
  EXPECT_TRUE(test::matchesReference(cropPoints(compositor.bitmap(), Rect(345, 150, 30, 310), 2),
                                     "composed_screen_indicator.png"));
}

}  // namespace
}  // namespace platform::ui
