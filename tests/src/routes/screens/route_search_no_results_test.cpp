#include "src/routes/screens/vx_routes_search_no_results.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/routes/screens/vx_route_information_view.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"

namespace kv::test {
namespace {

using RouteSearchNoResultsTest = RoutesScreensTest;

TEST_F(RouteSearchNoResultsTest, TheNoteCoversTheListAndTheBannerSlidesOverTheMap) {
  auto screen = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 375, 600));
  auto list = std::make_shared<platform::ui::View>(screen->bounds());
  auto none = std::make_shared<VXRoutesSearchNoResults>();
  none->buildBanner(screen);
  screen->addSubview(none->noRouteViewMap);
  none->addNotesTo(list, 0);
  none->style();
  none->localize();
  ASSERT_TRUE(none->searchFoundNoRoutesView && none->internetNotReachableView);
  EXPECT_TRUE(none->noRouteViewMap->isHidden());
  EXPECT_DOUBLE_EQ(none->noRouteViewMap->frame().minY(), 600);

  // Over the list: the note, the banner stays away.
  none->show(true, true);
  EXPECT_FALSE(none->searchFoundNoRoutesView->isHidden());
  EXPECT_TRUE(none->internetNotReachableView->isHidden());
  EXPECT_TRUE(none->noRouteViewMap->isHidden());
  // Over the map: the banner comes up to the bottom edge; hiding takes the note too.
  none->show(false, true);
  runFor(0.5);
  EXPECT_FALSE(none->noRouteViewMap->isHidden());
  EXPECT_DOUBLE_EQ(none->noRouteViewMap->frame().maxY(), 600);
  EXPECT_EQ(none->noRouteMapTitleLabel->text(), "No routes found");
  none->hide(true);
  EXPECT_TRUE(none->searchFoundNoRoutesView->isHidden());
  // Shown again while sliding away: it stays.
  none->show(false, true);
  runFor(0.5);
  EXPECT_FALSE(none->noRouteViewMap->isHidden());
  none->hide(false);
  EXPECT_TRUE(none->noRouteViewMap->isHidden());
  EXPECT_DOUBLE_EQ(none->noRouteViewMap->frame().minY(), 600);
}

}  // namespace
}  // namespace kv::test
