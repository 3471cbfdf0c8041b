/*
 * Tests the session setup's rows and its toggle buttons without the page that normally holds them.
 * The row tests ask the data source directly, first for a row's plain content and then for a
 * finished cell, with a table that is never put on screen. The toggle test creates the buttons and
 * the label itself, changes stored settings and calls for a redraw. Both kinds read the shared
 * settings at the time of the call, so a setting has to be stored before the row or button is
 * asked for.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/activity/vx_session_setup_rows_data_source.h"
#include "src/screens/activity/vx_session_setup_table_view_cell.h"
#include "src/screens/activity/vx_session_setup_toggles.h"
#include "src/voice/vx_voice_settings.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"

namespace kv::test {
namespace {

using platform::ui::Button;
using platform::ui::IndexPath;
using Row = VXSessionSetupRowsDataSource::Row;

// The session setup's rows and toggles on their own, without the page around them.
class SessionSetupPartsTest : public ActivityScreenTest {
 protected:
  // A chosen sport and no playing music are the common starting point; the tests change only what
  // they need.
  void SetUp() override {
    ActivityScreenTest::SetUp();
    auto store = VXSettings::settings();
    store->set(settings::currentSportType, std::int64_t{1});
    store->set(settings::nowPlayingSelected, false);
  }
};

TEST_F(SessionSetupPartsTest, EachRowSaysTheChoiceOrItsDimmedPrompt) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int row;
    std::string title;
    bool placeholder;
    std::string glyph;
  };
  auto store = VXSettings::settings();
  // The rows run in order on one store and are not undone. "cycling" replaces the unset sport of
  // the row before, and "no music" has to stand before "now playing", which switches that setting
  // on.
  const Case cases[] = {
      {"no sport", [&] { store->set(settings::currentSportType, VXSportTypesHelper::kNotSet); },
       Row::kSportType, "Select your activity type", true, ""},
      {"cycling", [&] { store->set(settings::currentSportType, std::int64_t{3}); }, Row::kSportType,
       "Cycling", false, ""},
      {"no workout", [] {}, Row::kWorkout, "Basic Workout", false, "ic_workout_basic"},
      {"no music", [] {}, Row::kMusic, "Music & Story Running", true, "ic_music"},
      {"now playing", [&] { store->set(settings::nowPlayingSelected, true); }, Row::kMusic,
       "Now Playing", false, "ic_music"},
      {"no route", [] {}, Row::kRoute, "Select Route", true, "ic_routes"},
      {"no strap", [] {}, Row::kHeartRate, "Connect Heart Rate Monitor", true,
       "ic_values_heartrate"},
  };
  for (const auto& c : cases) {
    // The content is built from the settings at this moment, so the row's own change has to come
    // first.
    c.arrange();
    const auto content = VXSessionSetupRowsDataSource::contentForRow(c.row);
    EXPECT_EQ(content.title, c.title) << c.what;
    EXPECT_EQ(content.placeholder, c.placeholder) << c.what;
    EXPECT_EQ(content.glyph, c.glyph) << c.what;
    // Only a connected strap puts a value on the right.
    EXPECT_FALSE(content.value) << c.what;
    EXPECT_FALSE(content.loading) << c.what;
  }
}

TEST_F(SessionSetupPartsTest, TheRowBeingChangedIsDrawnCollapsedAndRemembersItsPrompt) {
  auto rows = std::make_shared<VXSessionSetupRowsDataSource>();
  auto tableView =
      std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 320, 300));
  auto& table = *tableView;
  EXPECT_EQ(rows->tableViewNumberOfRowsInSection(table, 0), 5);
  // Gets the cell from the data source itself; the table is only passed along. Each call draws the
  // row anew from the current selection.
  auto cellAt = [&](int row) {
    return std::dynamic_pointer_cast<VXSessionSetupTableViewCell>(
        rows->tableViewCellForRowAtIndexPath(table, IndexPath{0, row}));
  };

  // The selected row still receives its text but is drawn with a transparent label and an icon of
  // no width. The route has no choice yet, so its text is the prompt, and the data source keeps
  // that for isSelectedCellDefault().
  rows->setSelectedSection(Row::kRoute);
  auto route = cellAt(Row::kRoute);
  ASSERT_TRUE(route);
  EXPECT_EQ(route->titleLabel.lock()->text(), "Select Route");
  EXPECT_DOUBLE_EQ(route->titleLabel.lock()->alpha(), 0);
  EXPECT_DOUBLE_EQ(route->iconImageViewWidthConstraint.lock()->constant(), 0);
  EXPECT_TRUE(rows->isSelectedCellDefault());

  auto sport = cellAt(Row::kSportType);
  EXPECT_DOUBLE_EQ(sport->titleLabel.lock()->alpha(), 1);
  EXPECT_DOUBLE_EQ(sport->iconImageViewWidthConstraint.lock()->constant(),
                   VXSessionSetupTableViewCell::kIconSide);
  EXPECT_TRUE(sport->iconImageView.lock()->image());
  // The last row's separator runs off the table: no line under the list.
  EXPECT_DOUBLE_EQ(cellAt(Row::kHeartRate)->separatorInset().left, 320);
  EXPECT_DOUBLE_EQ(sport->separatorInset().left, 71);

  rows->setSelectedSection(Row::kSportType);
  // Drawn only for its effect: drawing the selected row refreshes what isSelectedCellDefault()
  // answers. A sport is set, so the row shows a choice and the answer turns false.
  cellAt(Row::kSportType);
  EXPECT_FALSE(rows->isSelectedCellDefault());
}

TEST_F(SessionSetupPartsTest, TogglesShowTheSettingsOnTheirOwnButtons) {
  setLoggedIn(false);
  auto store = VXSettings::settings();
  store->set(settings::countdownOnStartEnabled, true);
  store->set(settings::vfbEnabled, false);
  // Switched on, but nobody is logged in to be followed.
  store->set(settings::liveTrackingEnabled, true);
  // The toggles receive weak pointers only, so this array has to keep the buttons alive for the
  // whole test.
  std::array<std::shared_ptr<Button>, VXSessionSetupToggles::kCount> buttons;
  std::array<std::weak_ptr<Button>, VXSessionSetupToggles::kCount> weak;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    buttons[i] = Button::buttonWithType(platform::ui::ButtonType::Custom);
    weak[i] = buttons[i];
  }
  auto label = std::make_shared<platform::ui::Label>();
  // The layout constraint is passed empty; states, icons and the info text are tested without it.
  auto toggles = std::make_shared<VXSessionSetupToggles>(
      weak, label, std::weak_ptr<platform::ui::LayoutConstraint>());

  toggles->updateButtonStates();
  EXPECT_TRUE(buttons[VXSessionSetupToggles::kCountdown]->isSelected());
  EXPECT_FALSE(buttons[VXSessionSetupToggles::kVoice]->isSelected());
  EXPECT_FALSE(buttons[VXSessionSetupToggles::kLiveTracking]->isSelected());
  for (auto tag : {VXSessionSetupToggles::kCountdown, VXSessionSetupToggles::kVoice}) {
    EXPECT_TRUE(buttons[tag]->imageForState(platform::ui::kControlStateNormal)) << tag;
    EXPECT_TRUE(buttons[tag]->imageForState(platform::ui::kControlStateSelected)) << tag;
  }
  // Each icon is drawn once per colour, however often the states are redrawn.
  const auto drawn = toggles->buttonImagesCacheSize();
  store->set(settings::vfbEnabled, true);
  toggles->updateButtonStates();
  EXPECT_TRUE(buttons[VXSessionSetupToggles::kVoice]->isSelected());
  EXPECT_EQ(toggles->buttonImagesCacheSize(), drawn);

  // The line names the feature and fades out three seconds later.
  toggles->showInfoTextForFeature(VXSessionSetupToggles::kVoice, true);
  // At 0.8 seconds the text must be there; at 3.8 in total it must be empty again. The spaces on
  // either side are part of the text.
  advance(0.8);
  EXPECT_EQ(label->text(), " Voice Coach: on ");
  advance(3.0);
  EXPECT_EQ(label->text(), "");
}

}  // namespace
}  // namespace kv::test
