/*
 * Checks how the accordion bar lays out its items and swaps them on a tap. Item 0 starts in the
 * wide main place on the left and the others in 45-point cells at the right; a tapped cell fades
 * out with the main item, trades contents with it and fades back in. The tag of each place tells
 * which list index it holds at the moment. Layout cases use a bare bar, while tap cases put it in
 * a window with shownBar, tap through tapCell and move the animation on with advance, since the
 * fades run on the test's clock.
 */
#include <gtest/gtest.h>

#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/screens/sessiondetail/vx_accordion_view.h"
#include "src/screens/sessiondetail/vx_session_detail_style.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"
#include "tests/support/idle_probe.h"

using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace kv::test {
namespace {

const char* const kAccordionIcons[] = {"ic_values_distance", "ic_routes", "ic_workout_goal",
                                       "ic_calendar", "ic_music"};

// Builds new item objects on each call, so tests compare titles or icons across calls and not
// pointers. The flag indexes the title pair, false giving column 0 and true column 1. n may be at
// most 5, the length of both tables.
std::vector<std::shared_ptr<VXAccordionItem>> accordionItems(int n, bool german = false) {
  const char* titles[][2] = {{"Running, 10.2 km", "Laufen, 10,2 km"},
                             {"Lakeside loop", "Runde um den See"},
                             {"Interval workout: 6 x 400 m", "Intervalltraining: 6 x 400 m"},
                             {"Tuesday, 14 July", "Dienstag, 14. Juli"},
                             {"Power songs", "Power-Songs"}};
  std::vector<std::shared_ptr<VXAccordionItem>> items;
  for (int i = 0; i < n; ++i)
    items.push_back(std::make_shared<VXAccordionItem>(Image::imageNamed(kAccordionIcons[i]),
                                                      titles[i][german]));
  return items;
}

class AccordionTest : public SessionDetailTest {
 protected:
  // The bar at the bottom of a map-coloured page in a shown window.
  std::shared_ptr<VXAccordionView> shownBar(int items, double width = 320, bool german = false) {
    auto controller = std::make_shared<platform::ui::ViewController>();
    show(controller);
    auto page = controller->view();
    page->setBackgroundColor(platform::graphics::Color::rgba(0.78, 0.86, 0.74));
    auto bar = std::make_shared<VXAccordionView>(Rect(0, 200, width, 35));
    bar->setSeparatorColor(
        sessionDetailStyleSheet()->sessionDetailAccordionHairlineColor().value());
    bar->setDatasource(accordionItems(items, german));
    page->addSubview(bar);
    window->layoutIfNeeded();
    return bar;
  }
  void tapCell(const VXAccordionView& bar, double x) {
    // The bar is 35 points high, so 17 below its top is mid-height: y 217 for a bar from shownBar.
    // x is in window points, for example 275 + 22 for the middle of the last cell of a 320-point
    // bar.
    platform::ui::TouchSynthesizer(*window).tap(Point{x, bar.frame().origin.y + 17});
    platform::RunLoop::main().runUntilIdle();
  }
  // Virtual time in frame steps, the run loop turning after each.
  void advance(double seconds) {
    auto& loop = platform::RunLoop::main();
    const double end = clock->monotonic() + seconds;
    // The small slack keeps a floating-point remainder from adding one more tiny step.
    while (clock->monotonic() + 1e-9 < end) {
      // The last step is cut to what is left: 0.29 s is 17 frames and then about 0.0067 s, so a
      // check just before the end of a fade doesn't overshoot it.
      clock.advance(std::min(1.0 / 60, end - clock->monotonic()));
      loop.runUntilIdle();
    }
  }
};

TEST_F(AccordionTest, ItemFramesFromTheRight) {
  struct Case {
    int items;
    double width;
    // The width left by the 45-point cells: 320 - 2 * 45 = 230 for three items, 375 - 4 * 45 = 195
    // for five. The first cell begins where the main item ends.
    double mainWidth;
    std::vector<double> cellXs;
  };
  const Case cases[] = {
      {1, 320, 320, {}}, {3, 320, 230, {230, 275}}, {5, 375, 195, {195, 240, 285, 330}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    VXAccordionView bar(Rect(0, 0, c.width, 35));
    bar.setDatasource(accordionItems(c.items));
    ASSERT_TRUE(bar.mainItem());
    EXPECT_EQ(bar.mainItem()->frame(), Rect(0, 0, c.mainWidth, 35));
    EXPECT_EQ(bar.mainItem()->tag(), 0);
    EXPECT_FALSE(bar.mainItem()->isSeparatorHidden());
    EXPECT_EQ(bar.mainItem()->title(), accordionItems(1)[0]->title);
    auto cells = bar.iconCells();
    ASSERT_EQ(cells.size(), c.cellXs.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(cells[i]->frame(), Rect(c.cellXs[i], 0, 45, 35));
      // Cell i holds item i + 1, because item 0 is in the main place.
      EXPECT_EQ(cells[i]->tag(), static_cast<int>(i) + 1);
      // Only the right-most cell goes without a line.
      EXPECT_EQ(cells[i]->separatorView()->isHidden(), i + 1 == cells.size());
    }
  }
}

// Two items go in first, so that the empty list has to remove views that exist.
TEST_F(AccordionTest, EmptyListShowsAnEmptyBar) {
  VXAccordionView bar(Rect(0, 0, 320, 35));
  bar.setDatasource(accordionItems(2));
  bar.setDatasource({});
  EXPECT_FALSE(bar.mainItem());
  EXPECT_TRUE(bar.itemViewContainer()->subviews().empty());
  bar.setSeparatorColor(platform::graphics::Color::whiteColor());  // rebuilds without item 0
  EXPECT_FALSE(bar.mainItem());
}

TEST_F(AccordionTest, TapSwapsWithTheMainItemAndBack) {
  auto bar = shownBar(3);
  auto items = bar->datasource();
  tapCell(*bar, 275 + 22);  // item 2
  EXPECT_TRUE(bar->animationInProgress());
  advance(0.29);
  EXPECT_TRUE(bar->animationInProgress());
  advance(1.0 / 30);  // the fade-out's last frame
  EXPECT_FALSE(bar->animationInProgress());
  EXPECT_EQ(bar->mainItem()->icon(), items[2]->icon);
  EXPECT_EQ(bar->mainItem()->title(), items[2]->title);
  EXPECT_EQ(bar->mainItem()->tag(), 2);
  // This cell is kept through the second swap and read again at the end: a swap changes the
  // contents of the cell in place and makes no new one.
  auto cell = bar->iconCells()[1];
  EXPECT_EQ(cell->icon(), items[0]->icon);
  EXPECT_EQ(cell->tag(), 0);
  advance(0.2);
  EXPECT_DOUBLE_EQ(bar->mainItem()->titleLabel()->alpha(), 1);
  EXPECT_DOUBLE_EQ(cell->iconView()->alpha(), 1);
  tapCell(*bar, 275 + 22);
  advance(0.5);
  EXPECT_EQ(bar->mainItem()->title(), items[0]->title);
  EXPECT_EQ(bar->mainItem()->tag(), 0);
  EXPECT_EQ(cell->icon(), items[2]->icon);
}

TEST_F(AccordionTest, TapsDuringTheFadeOutAreIgnored) {
  auto bar = shownBar(3);
  auto items = bar->datasource();
  tapCell(*bar, 230 + 22);  // item 1
  advance(0.2);
  tapCell(*bar, 275 + 22);  // ignored: still fading out
  // 0.3 s after the first tap its swap is done, and the ignored tap has left item 2 in its cell.
  advance(0.1);
  EXPECT_EQ(bar->mainItem()->title(), items[1]->title);
  EXPECT_EQ(bar->iconCells()[1]->icon(), items[2]->icon);
  advance(0.05);  // fading in now: a tap counts
  tapCell(*bar, 275 + 22);
  EXPECT_TRUE(bar->animationInProgress());
  advance(0.5);
  EXPECT_EQ(bar->mainItem()->title(), items[2]->title);
  // The second swap trades with what the main place held by then, item 1, so item 0 stays in the
  // first cell.
  EXPECT_EQ(bar->iconCells()[1]->icon(), items[1]->icon);
}

// A new separator colour rebuilds the bar from its datasource. A swap leaves the order of that
// list alone, so the rebuild undoes it.
TEST_F(AccordionTest, SeparatorColourPutsItemZeroBack) {
  auto bar = shownBar(3);
  tapCell(*bar, 275 + 22);
  advance(0.6);
  ASSERT_EQ(bar->mainItem()->tag(), 2);
  bar->setSeparatorColor(platform::graphics::Color::whiteColor());
  EXPECT_EQ(bar->mainItem()->tag(), 0);
  EXPECT_EQ(bar->mainItem()->title(), bar->datasource()[0]->title);
}

TEST_F(AccordionTest, BeforeAndAfterASwapLookRight) {
  for (auto language : {DetailLanguage::English, DetailLanguage::German}) {
    useLanguage(language);
    auto bar = shownBar(4, 375, language == DetailLanguage::German);
    // Bitmaps have two pixels per point: the crop is y 190 to 245, the bar at 200 to 235 with 10
    // points of page above and below. Each call takes a new picture.
    auto area = [&] { return croppedBitmap(picture(), 0, 190 * 2, 375 * 2, 55 * 2); };
    EXPECT_TRUE(matchesReference(area(), "sessiondetail",
                                 std::string("accordion_before") + suffix(language) + ".png", 6));
    // Four items at 375 points put cells at 240, 285 and 330; this taps the middle one.
    tapCell(*bar, 375 - 45 * 2 + 22);  // item 2
    advance(0.6);
    EXPECT_TRUE(matchesReference(area(), "sessiondetail",
                                 std::string("accordion_after") + suffix(language) + ".png", 6));
  }
}

TEST_F(AccordionTest, BarSettles) {
  shownBar(4, 375);
  expectSettles(clock, *window, 6);
}

}  // namespace
}  // namespace kv::test
