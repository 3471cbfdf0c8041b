// The settings area in the built app's window: a stored logged-in user opens Settings from the
// drawer, then each topic screen of the list, and comes back to the list each time.
#include "tests/src/screens/settings/window/settings_window_fixture.h"

#include <string>

namespace kv::test {
namespace {

using SettingsWindowTest = SettingsWindowFixture;

TEST_F(SettingsWindowTest, TheDrawerOpensSettingsAndEachRowItsScreen) {
  auto app = openSettings({"--server", server.url("")});
  ASSERT_TRUE(app);

  // The wheel scrolls the list under the pointer to its end and back.
  auto units = app->control("Units", "cell");
  ASSERT_TRUE(units) << app->report();
  ASSERT_TRUE(app->scrollOn("Voice Coach", -5, "cell")) << app->report();
  ASSERT_TRUE(app->waitForRest()) << app->report();
  auto scrolled = app->control("Units", "cell");
  EXPECT_TRUE(!scrolled || scrolled->y < units->y) << "the wheel did not move the list\n"
                                                   << app->report();
  ASSERT_TRUE(app->scrollOn("Auto Pause", 5, "cell")) << app->report();
  ASSERT_TRUE(app->waitForRest()) << app->report();
  auto returned = app->control("Units", "cell");
  ASSERT_TRUE(returned) << app->report();
  EXPECT_EQ(returned->y, units->y) << "the list did not come back to its top";

  struct Row {
    const char* label;
    const char* screen;
  } rows[] = {{"Units", "VXSettingsUnitsSelectionViewController"},
              {"Auto Pause", "VXSettingsAutoPauseViewController"},
              {"Social Sharing", "VXSettingsSocialSharingViewController"},
              {"Kestravon", "VXSettingsKestravonViewController"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.screen);
    open(*app, row.label, row.screen);
    back(*app, row.screen);
  }

  // A changed unit shows in the list's value text on the way back.
  auto valueOfUnits = [&] {
    auto cell = app->control("Units", "cell");
    std::string value;
    for (const auto& c : app->controls())
      if (cell && c.kind == "label" && c.label != "Units" && c.centerY() > cell->y &&
          c.centerY() < cell->y + cell->height)
        value = c.label;
    return value;
  };
  const std::string before = valueOfUnits();
  EXPECT_NE(before.find("lb"), std::string::npos) << app->report();
  open(*app, "Units", "VXSettingsUnitsSelectionViewController");
  ASSERT_TRUE(app->clickControl("st", "segmented")) << app->report();  // weight in stones
  ASSERT_TRUE(app->waitForRest()) << app->report();
  back(*app, "VXSettingsUnitsSelectionViewController");
  const std::string after = valueOfUnits();
  EXPECT_NE(after, before) << "the units row kept its value";
  EXPECT_NE(after.find("st"), std::string::npos) << app->report();

  // Kestravon, then its About and Like screens and back.
  open(*app, "Kestravon", "VXSettingsKestravonViewController");
  struct Row productRows[] = {{"So, you like Kestravon?", "VXSettingsLikeKestravonViewController"},
                              {"About", "VXSettingsAboutViewController"}};
  for (const auto& row : productRows) {
    SCOPED_TRACE(row.screen);
    open(*app, row.label, row.screen);
    back(*app, row.screen);
  }
  back(*app, "VXSettingsKestravonViewController");

  quit(std::move(app));
}

}  // namespace
}  // namespace kv::test
