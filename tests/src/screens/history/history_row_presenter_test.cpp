/*
 * Fills a cell loaded from its nib straight from a hand-made row model and checks the texts
 * against the unit setting and sport type. The nibs are registered before one is loaded, and the
 * unit is set before configureCell; a new presenter and cell per case keep the results apart.
 */
#include "src/screens/history/vx_history_row_presenter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/nib_registry.h"
#include "src/screens/history/cells/vx_history_cells.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using HistoryRowPresenter = HistoryTest;

// A row filled from what it reads of a session, with no list and no store behind it.
TEST_F(HistoryRowPresenter, FillsARowInTheUsersUnits) {
  struct Case {
    const char* name;
    bool metric;
    std::int64_t sportType;
    float distance;
    std::int32_t calories;
    const char* value;
    const char* description;
  } cases[] = {
      {"metric run", true, 1, 12350.0f, 0, "12.35", "Distance (km)"},
      {"imperial run", false, 1, 10000.0f, 0, "6.21", "Distance (mi)"},
      {"no distance read", true, 1, std::nanf(""), 0, "0.00", "Distance (km)"},
      {"calories where distance means nothing", true, 23, 500.0f, 1234, "1,234", "Calories"},
  };
  VXRegisterHistoryCellNibs();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXSettings::settings()->set(settings::isMetric, c.metric);
    VXHistoryRowPresenter presenter;
    auto contents = platform::ui::NibRegistry::shared().loadNib(VXHistoryTableViewCell::kNibName);
    ASSERT_TRUE(contents);
    auto cell = std::dynamic_pointer_cast<VXHistoryTableViewCell>(contents->view);
    ASSERT_TRUE(cell);
    VXHistoryCellDataModel model;
    model.sportType = c.sportType;
    // Not a number stands for a distance that could not be read and comes out as 0.00; with sport
    // type 23 the 500 m are ignored and the calories shown.
    model.distance = c.distance;
    model.calories = c.calories;
    model.duration = 3599999;
    model.startUnixTimestamp = utc(2015, 3, 20, 7);
    model.endUnixTimestamp = model.startUnixTimestamp + model.duration;
    model.weather = 2;
    presenter.configureCell(*cell, model);
    EXPECT_EQ(cell->durationValueLabel.lock()->text(), "00:59:59");
    EXPECT_EQ(cell->distanceValueLabel.lock()->text(), c.value);
    EXPECT_EQ(cell->distanceDescriptionLabel.lock()->text(), c.description);
    EXPECT_EQ(cell->iconsViewDataSource().size(), 1u);
    // The model was handed in by the caller, and filling a cell from it leaves no row model behind
    // in the presenter.
    EXPECT_EQ(presenter.rowModelCount(), 0u);
  }
}

}  // namespace
}  // namespace kv::test
