// The live-tracking options: two switches written at once, measured notes and the sample cheer.

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/button.h"
#include "src/screens/settings/vx_settings_heart_rate_view_controller.h"
#include "src/screens/settings/vx_settings_live_tracking_view_controller.h"
#include "src/voice/vx_voice_notifications.h"
#include "tests/src/screens/settings/settings_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using Live = VXSettingsLiveTrackingViewController;

// The fixture for the live-tracking scene. Each test presents the scene in the phone window
// through showLive or builds a bare Live object, and the base class supplies the real settings
// store, the virtual clock and settle.
class LiveTrackingSettingsTest : public SettingsScreenTest {
 protected:
  void SetUp() override {
    SettingsScreenTest::SetUp();
    VXRegisterSettingsScreens2();
  }
  void TearDown() override {
    // The random source is static and would outlive the test. The cheer test installs one that
    // holds references to its own local variables, so a later draw through it would read dead
    // stack memory.
    Live::setRandomSource({});
    SettingsScreenTest::TearDown();
  }
  std::shared_ptr<Live> showLive() {
    return showScene<Live>(kVXSettingsStoryboardName, Live::kSceneName);
  }
  // Changing a switch in code does not by itself fire its action, so the helper sends the
  // value-changed event as a finger would. The ASSERT lines leave only this helper, not the
  // calling test.
  void flip(Live& screen, int section) {
    auto cell = cellAt<VXLabelSwitchCell>(*screen.tableView(), section, 0);
    ASSERT_TRUE(cell);
    auto toggle = cell->enabledSwitch.lock();
    ASSERT_TRUE(toggle);
    toggle->setOn(!toggle->isOn(), false);
    toggle->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    settle();
  }
};

TEST_F(LiveTrackingSettingsTest, EachSwitchWritesBothSettingsFromTheRows) {
  auto store = VXSettings::settings();
  store->set(settings::liveTrackingCheeringEnabled, true);
  store->set(settings::liveTrackingShareToSocialNetworks, false);
  auto screen = showLive();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->cheeringCell->switchOn);
  EXPECT_FALSE(screen->sharingCell->switchOn);
  EXPECT_EQ(screen->title(), "LIVE Tracking");
  struct Step {
    int section;
    bool cheering;
    bool sharing;
  };
  // The steps build on each other from cheering on, sharing off. Flipping section 0 gives off/off,
  // section 1 then gives off/on, and section 0 again gives on/on. Checking both settings after
  // each flip shows that the untouched one keeps its value.
  for (const auto& step : std::vector<Step>{{0, false, false}, {1, false, true}, {0, true, true}}) {
    flip(*screen, step.section);
    EXPECT_EQ(store->get(settings::liveTrackingCheeringEnabled), step.cheering);
    EXPECT_EQ(store->get(settings::liveTrackingShareToSocialNetworks), step.sharing);
  }
  // A new screen shows what is stored.
  auto again = showLive();
  EXPECT_TRUE(again->cheeringCell->switchOn);
  EXPECT_TRUE(again->sharingCell->switchOn);
}

TEST_F(LiveTrackingSettingsTest, FootersAreTheNotePlusTwentyAndAtLeast44) {
  Live screen;
  // The rule is max(44, label + 20). A label of 24 lands exactly on the minimum, 24.5 is the first
  // above it with 44.5, and 10 would give 30 and is raised to 44.
  for (const auto& [label, expected] :
       std::vector<std::pair<float, double>>{{10, 44}, {24, 44}, {24.5f, 44.5}, {60, 80}}) {
    screen.cheeringLabelRequiredHeight = label;
    // A different height for the second label proves that each footer uses its own: 10 becomes 110
    // here, so section 1 expects 130 while section 0 expects 44.
    screen.sharingLabelRequiredHeight = label + 100;
    EXPECT_DOUBLE_EQ(screen.footerHeightForSection(0), expected);
    EXPECT_DOUBLE_EQ(screen.footerHeightForSection(1), std::max(44.0, label + 120.0));
  }
}

TEST_F(LiveTrackingSettingsTest, TheSampleButtonSitsCentredAndAsksForOneOfSixCheers) {
  // A draw becomes a cheer by its remainder modulo 6: 6 wraps to 0, 11 to 5, 7 to 1, and the
  // largest 32-bit value, 4294967295, to 3. That last one would go negative if the draw were
  // treated as signed.
  std::vector<std::uint32_t> draws = {0, 5, 6, 11, 4294967295u, 7};
  size_t next = 0;
  Live::setRandomSource([&] { return draws[next++ % draws.size()]; });
  auto screen = showLive();
  ASSERT_TRUE(screen);
  auto& table = *screen->tableView();
  const double height = screen->footerHeightForSection(0);
  EXPECT_GE(height, 44);
  auto footer = table.footerViewForSection(0);
  ASSERT_TRUE(footer);
  std::shared_ptr<platform::ui::Button> button;
  for (const auto& sub : footer->subviews())
    if (auto b = std::dynamic_pointer_cast<platform::ui::Button>(sub))
      button = b;
  ASSERT_TRUE(button);
  // An image alone: its label says what it does.
  EXPECT_EQ(button->accessibilityLabel(), "Play a Sample Cheer");
  const auto frame = button->frame();
  // Only the vertical position is centred. Horizontally the 50-point button keeps 15 points from
  // the right edge, so a table 375 wide puts it at x = 310.
  EXPECT_DOUBLE_EQ(frame.origin.x, table.bounds().size.width - 50 - 15);
  EXPECT_DOUBLE_EQ(frame.origin.y, (height - 50) / 2);
  std::vector<std::string> cheers;
  // The token must stay in scope during the taps, because it holds the observation that fills the
  // list of cheers.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVoiceFeedbackTextWithObject, nullptr, [&](const platform::Notification& n) {
        cheers.push_back(n.userInfo["userObject"].stringValue());
      });
  for (size_t i = 0; i < draws.size(); ++i)
    tapView(*button);
  EXPECT_EQ(cheers, (std::vector<std::string>{"cheering0", "cheering5", "cheering0", "cheering5",
                                              "cheering3", "cheering1"}));
}

// The sample button shows an image alone; its label says what it does, in German too.
TEST_F(LiveTrackingSettingsTest, TheSampleButtonIsLabelledInBothLanguages) {
  // English has to come first: useGerman stays in force until TearDown, and the screen is built
  // anew in each round to pick up the language.
  for (bool german : {false, true}) {
    if (german)
      useGerman();
    auto screen = showLive();
    ASSERT_TRUE(screen);
    auto footer = screen->tableView()->footerViewForSection(0);
    ASSERT_TRUE(footer);
    std::string label;
    for (const auto& sub : footer->subviews())
      if (auto b = std::dynamic_pointer_cast<platform::ui::Button>(sub))
        label = b->accessibilityLabel();
    EXPECT_EQ(label, german ? "Beispiel-Anfeuerung abspielen" : "Play a Sample Cheer");
  }
}

TEST_F(LiveTrackingSettingsTest, TheShownScreenLetsTheLoopGoIdle) {
  ASSERT_TRUE(showLive());
  expectSettles(clock, *window, 4);
}

TEST_F(LiveTrackingSettingsTest, PicturesInEnglishAndGerman) {
  for (bool german : {false, true}) {
    if (german)
      useGerman();
    auto screen = showLive();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures,
                                 std::string("live_tracking_") + (german ? "de" : "en") + ".png",
                                 6));
  }
}

}  // namespace
}  // namespace kv::test
