// The settings area in the built app's window: a stored logged-in user opens Settings from the
// drawer, then each topic screen of the list, and comes back to the list each time.
#include "tests/src/screens/settings/window/settings_window_fixture.h"

namespace kv::test {
namespace {

using SettingsWindowTest = SettingsWindowFixture;

TEST_F(SettingsWindowTest, TheDrawerOpensSettingsAndEachRowItsScreen) {
  auto app = openSettings({"--server", server.url("")});
  ASSERT_TRUE(app);

  // The wheel scrolls the list under the pointer to its end and back.
  auto top = app->waitForStillWindow();
  ASSERT_TRUE(top);
  app->scroll(187, 400, -5);
  auto scrolled = app->waitForStillWindow();
  ASSERT_TRUE(scrolled);
  EXPECT_TRUE(scrolled->differsIn(*top, 0, 64, 375, 600)) << "the wheel did not move the list";
  app->scroll(187, 400, 5);
  auto returned = app->waitForStillWindow();
  ASSERT_TRUE(returned);
  EXPECT_FALSE(returned->differsIn(*top, 0, 64, 375, 600))
      << "the list did not come back to its top";

  struct Row {
    int y;
    const char* screen;
  } rows[] = {{101, "VXSettingsUnitsSelectionViewController"},
              {226, "VXSettingsAutoPauseViewController"},
              {531, "VXSettingsSocialSharingViewController"},
              {611, "VXSettingsKestravonViewController"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.screen);
    app->click(150, row.y);
    ASSERT_TRUE(app->waitForScreen(row.screen)) << app->screens();
    ASSERT_TRUE(app->waitForStillWindow());
    // The bar's back button.
    app->click(20, 42);
    ASSERT_TRUE(app->waitForScreenGone(row.screen)) << app->screens();
    ASSERT_TRUE(app->waitForStillWindow());
  }

  // A changed unit shows in the list's value text on the way back.
  auto before = app->waitForStillWindow();
  ASSERT_TRUE(before);
  app->click(150, 101);
  ASSERT_TRUE(app->waitForScreen("VXSettingsUnitsSelectionViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  app->click(330, 146);  // weight in stones
  ASSERT_TRUE(app->waitForStillWindow());
  app->click(20, 42);
  ASSERT_TRUE(app->waitForScreenGone("VXSettingsUnitsSelectionViewController")) << app->screens();
  auto after = app->waitForStillWindow();
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->differsIn(*before, 200, 80, 150, 42)) << "the units row kept its value";
  EXPECT_FALSE(after->differsIn(*before, 0, 64, 200, 80)) << "more than the value changed";

  // Kestravon, then its About and Like screens and back.
  app->click(150, 611);
  ASSERT_TRUE(app->waitForScreen("VXSettingsKestravonViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  struct Row productRows[] = {{166, "VXSettingsLikeKestravonViewController"},
                              {399, "VXSettingsAboutViewController"}};
  for (const auto& row : productRows) {
    SCOPED_TRACE(row.screen);
    app->click(150, row.y);
    ASSERT_TRUE(app->waitForScreen(row.screen)) << app->screens();
    ASSERT_TRUE(app->waitForStillWindow());
    app->click(20, 42);
    ASSERT_TRUE(app->waitForScreenGone(row.screen)) << app->screens();
    ASSERT_TRUE(app->waitForStillWindow());
  }
  app->click(20, 42);
  ASSERT_TRUE(app->waitForScreenGone("VXSettingsKestravonViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());

  quit(std::move(app));
}

}  // namespace
}  // namespace kv::test
