/*
 * Fills a VXRoutesSearchPlaceTable from a history file in a temporary directory and calls its
 * table methods directly, without a screen. Places go in through record(), are listed by the
 * filter call, and come back out through the two selection callbacks. A second table loaded from
 * the same path shows that the history outlives the object.
 */
#include "src/routes/screens/vx_routes_search_place_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/src/routes/screens/routes_screens_module_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

class RouteSearchPlaceTableTest : public RoutesScreensTest {
 protected:
  static VXRoutesSearchPlaceTable::Place place(const std::string& name, double lat, double lon) {
    auto p = std::make_shared<VXNetworkGeolocationName>();
    p->name = name;
    p->latitude = lat;
    p->longitude = lon;
    return p;
  }
  std::string rowText(int row) {
    return places.tableViewCellForRowAtIndexPath(table, {0, row})->textLabel()->text();
  }

  TempDir dir;
  VXRoutesSearchPlaceTable places;
  platform::ui::TableView table{platform::graphics::Rect(0, 0, 375, 400)};
};

TEST_F(RouteSearchPlaceTableTest, TheCurrentLocationComesFirstThenTheHistory) {
  const std::string path = (dir / "places.data").string();
  places.load(
      path, [] { return std::string(); }, [] {});
  places.record(place("Porto", 41.15, -8.61));
  // The newest place goes first, so Vila Real, recorded last, takes row 1 and pushes Porto to row
  // 2.
  places.record(place("Vila Real", 41.3, -7.74));
  places.filterCurrentlyShownLocationOptionsWithText("");
  ASSERT_EQ(places.tableViewNumberOfRowsInSection(table, 0), 3);
  EXPECT_EQ(rowText(0), "Current Location");
  EXPECT_EQ(rowText(1), "Vila Real");
  EXPECT_EQ(rowText(2), "Porto");

  int currentChosen = 0;
  std::vector<std::string> chosen;
  places.currentLocationChosen = [&] { ++currentChosen; };
  places.placeChosen = [&](const VXRoutesSearchPlaceTable::Place& p) {
    chosen.push_back(p->name.value_or(""));
  };
  // Row 0 has its own callback and hands over no place; the history starts one row lower.
  places.tableViewDidSelectRowAtIndexPath(table, {0, 2});
  places.tableViewDidSelectRowAtIndexPath(table, {0, 0});
  EXPECT_EQ(chosen, std::vector<std::string>{"Porto"});
  EXPECT_EQ(currentChosen, 1);

  // The history is kept in its file: a table loaded again shows it.
  VXRoutesSearchPlaceTable again;
  again.load(
      path, [] { return std::string(); }, [] {});
  again.filterCurrentlyShownLocationOptionsWithText("");
  // Still one fixed row plus two places: choosing Porto above did not add it twice.
  EXPECT_EQ(again.tableViewNumberOfRowsInSection(table, 0), 3);
}

}  // namespace
}  // namespace kv::test
