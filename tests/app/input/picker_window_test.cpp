// Every picker of the app in its window, turned as a user turns it: one walk taps a row of each,
// one drags each, one turns each with the mouse wheel. After each walk the app quits, and every
// picker's value must be in the store it left behind, changed from what it was, before the next
// walk starts the app on that store again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/input/input_steps.h"
#include "tests/src/screens/history/signed_in_home.h"
#include "tests/support/app_window.h"
#include "tests/support/server_double.h"
#include "tests/support/store_query.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// A control pressed by its label, of that kind when given: a row's label may also name the
// row's cell, whose middle is another control.
struct Press {
  Press(const char* label, const char* kind = "") : label(label), kind(kind) {}
  std::string label, kind;
};

// One picker: how the walk opens it from the section it is on, which wheel it turns and where the
// app keeps the value.
struct PickerCase {
  std::string name;
  // Pressed in turn to show the picker, when it is not shown yet.
  std::vector<Press> open;
  std::string picker;
  // The wheel turned, as a fraction of the picker's width from its left edge.
  double wheelAt = 0.5;
  // The value as stored in `home` (read while the app is not running).
  std::function<std::string(const fs::path& home)> stored;
  // A value kept from walk to walk is dragged back (the tap and the wheel turn it on): it stays
  // away from its wheel's ends. A new entry's value starts from the same preset in every walk;
  // its long drag goes on, further than the tap and the wheel.
  bool kept = true;
};

std::function<std::string(const fs::path&)> setting(const std::string& key) {
  return [key](const fs::path& home) { return storedSetting(home, key); };
}

std::function<std::string(const fs::path&)> column(const std::string& table,
                                                   const std::string& sql) {
  return [table, sql](const fs::path& home) { return queryStore(home, table, sql).value_or(""); };
}

const char* kNewestManualSession =
    " FROM VXCoreDataSession WHERE manuallyEntered = 1 ORDER BY Z_PK DESC LIMIT 1";
const char* kNewestAnnotation = " FROM VXCoreDataAdditionalSessionInfo ORDER BY Z_PK DESC LIMIT 1";

// The stored session entered by hand before the walks (the newest seeded one): found in the
// history by its duration, which no other session has.
constexpr int kEnteredDurationMs = 5025000;
const char* kEnteredDurationText = "23:45";  // of 1:23:45

// A value of the entered session's annotation (each entity has a store file of its own: the
// session's key is read first).
std::function<std::string(const fs::path&)> enteredAnnotation(const std::string& value) {
  return [value](const fs::path& home) {
    const auto key = queryStore(home, "VXCoreDataSession",
                                "SELECT Z_PK FROM VXCoreDataSession WHERE duration = " +
                                    std::to_string(kEnteredDurationMs));
    if (!key)
      return std::string("no entered session");
    return queryStore(home, "VXCoreDataAdditionalSessionInfo",
                      "SELECT " + value +
                          " FROM VXCoreDataAdditionalSessionInfo WHERE sessionObjectId LIKE "
                          "'%/VXCoreDataSession/p" +
                          *key + "'")
        .value_or("");
  };
}

// The road of one walk: groups of pickers on one screen, each group entered from the drawer and
// left by what ends it.
struct PickerScreen {
  std::string name;
  // Labels pressed in turn; the last opens the screen of class `screen`.
  std::vector<std::string> enter;
  std::string screen;
  std::vector<PickerCase> pickers;
  // Labels pressed (or "Escape") to store the values and get back to a section's root.
  std::vector<std::string> leave;
  // After `enter`, the list row pressed by a text it shows (part of a label's text), when the
  // row has no name of its own to find it by.
  std::string enterRowShowing = {};
};

std::vector<PickerScreen> pickerScreens() {
  const std::string user = "VXCoreDataUser";
  const std::string zones = "VXCoreDataUserHeartRateInfo";
  const std::string session = "VXCoreDataSession";
  const std::string annotation = "VXCoreDataAdditionalSessionInfo";
  return {
      {"voice coach",
       {"Menu", "Settings", "Voice Coach"},
       "VXSettingsVoiceFeedbackViewController",
       {{"distance interval", {"Distance"}, "Distance", 0.5, setting("vfbDistanceBetweenFeedback")},
        {"time interval", {"Time"}, "Time", 0.5, setting("vfbTimeBetweenFeedback")}},
       {"Escape"}},
      {"heart rate zones",
       {"Menu", "Settings", "Heart Rate", "Heart Rate Zones"},
       "VXSettingsHeartRateZoneViewController",
       {{"aerobic zone",
         {"Aerobic"},
         "Aerobic",
         0.5,
         column(zones,
                "SELECT heartRateZoneBegin || ',' || heartRateZone12 || ',' || heartRateZone23 "
                "|| ',' || heartRateZone34 || ',' || heartRateZone45 || ',' || heartRateZoneEnd "
                "FROM VXCoreDataUserHeartRateInfo")}},
       {"Escape", "Escape"}},
      {"profile",
       {"Menu", "Profile"},
       "VXLoginRegisterViewController",
       {{"birthday",
         {"Birth Date"},
         "Birth Date",
         0.5,
         column(user, "SELECT birthday FROM VXCoreDataUser")},
        {"height",
         {"Height"},
         "Height",
         0.49,
         column(user, "SELECT heightInCm FROM VXCoreDataUser")},
        {"weight", {"Weight"}, "Weight", 0.42, column(user, "SELECT weight FROM VXCoreDataUser")}},
       // Kept when the next section is chosen in the drawer.
       {}},
      {"interval workout editor",
       {"Menu", "Interval Training", "Add"},
       "VXIntervalDetailViewController",
       // The interval shown in the editor below: the new workout's first.
       {{"interval",
         {},
         "Duration",
         0.38,
         column("VXDatabaseWorkoutItem",
                "SELECT value FROM VXDatabaseWorkoutItem WHERE intensityEnum < 3 AND workout = "
                "(SELECT Z_PK FROM VXDatabaseWorkout WHERE isDefault = 0 "
                "ORDER BY Z_PK DESC LIMIT 1) ORDER BY Z_PK LIMIT 1"),
         false},
        // The new workout's own warm-up: none until its wheel turns.
        {"warm-up",
         {{"Warm-Up", "button"}},
         "Warm-Up",
         0.38,
         column("VXDatabaseWorkoutItem",
                "SELECT value FROM VXDatabaseWorkoutItem WHERE intensityEnum = 3 AND workout = "
                "(SELECT Z_PK FROM VXDatabaseWorkout WHERE isDefault = 0 "
                "ORDER BY Z_PK DESC LIMIT 1)"),
         false}},
       {"Save"}},
      // The detail page of a session entered by hand: its own weather and temperature wheels,
      // stored when the page is left. Walked before the new entry, so that the session stays
      // near the history's top (below the entries of earlier walks).
      {"the entered session's page",
       {"Menu", "History"},
       "VXSessionDetailMainViewController",
       {{"page weather",
         {"Weather"},
         "Weather",
         0.5,
         enteredAnnotation("weather")},
        {"page temperature",
         {},
         "Temperature",
         0.5,
         enteredAnnotation("temperatureInCelcius")}},
       {"Escape"},
       kEnteredDurationText},
      {"manual entry",
       {"Menu", "History", "Add Session"},
       "VXManualActivityViewController",
       {{"duration",
         {"Duration"},
         "Duration",
         0.38,
         column(session, std::string("SELECT duration") + kNewestManualSession),
         false},
        {"distance",
         {"Distance"},
         "Distance",
         0.45,
         column(session, std::string("SELECT distance") + kNewestManualSession),
         false},
        {"calories",
         {"Calories"},
         "Calories",
         0.45,
         column(session, std::string("SELECT calories") + kNewestManualSession),
         false}},
       // On to the entry's after-session screen.
       {"Next"}},
      {"the entry's after-session screen",
       {},
       "VXAfterSessionViewController",
       {{"weather",
         {"Weather"},
         "Weather",
         0.5,
         column(annotation, std::string("SELECT weather") + kNewestAnnotation),
         false},
        {"temperature",
         {},
         "Temperature",
         0.5,
         column(annotation, std::string("SELECT temperatureInCelcius") + kNewestAnnotation),
         false}},
       {"Done", "Close"}},
  };
}

// The stored user with a whole profile, so that its form saves: a last name, a birthday, a
// height and a weight in the middle of their wheels.
void completeProfile(const fs::path& home) {
  platform::setAppHome(home.string());
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto users = VXDatabaseUser::findAll();
  ASSERT_TRUE(users && users->size() == 1);
  auto user = users->front();
  user->setLastName("Berg");
  user->setGenderIsMale(false);
  user->setBirthday(platform::Date(631152000));  // 1 January 1990
  user->setHeightInCm(170);
  user->setWeightInKg(60);
  ASSERT_TRUE(user->save());
  VXDatabase::closeStores();
  platform::setAppHome({});
}

// The newest stored session becomes one entered by hand, with a duration of its own.
void enterNewestByHand(const fs::path& home) {
  std::int64_t newest = 0;
  changeStoredSessions(home, [&](VXDatabaseSession& session) {
    newest = std::max<std::int64_t>(newest, session.startUnixTimestamp());
  });
  changeStoredSessions(home, [&](VXDatabaseSession& session) {
    if (session.startUnixTimestamp() != newest)
      return;
    session.setManuallyEntered(true);
    session.setDuration(kEnteredDurationMs);
    session.setEndUnixTimestamp(session.startUnixTimestamp() + kEnteredDurationMs);
  });
}

class PickerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    seedSignedInHome(home(), true);
    completeProfile(home());
    enterNewestByHand(home());
  }
  fs::path home() const { return dir.path() / "home"; }

  // One walk: the app started on the home, every picker turned `how`, the app quit.
  void walk(Turn how) {
    AppWindow app(home(), {"--server", server.url("")}, signedInAppEnvironment());
    ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
    ASSERT_TRUE(reached(app, "VXMainPageViewController"));
    ASSERT_TRUE(pastHints(app));
    for (const auto& screen : pickerScreens()) {
      SCOPED_TRACE(screen.name + " by " + turnName(how));
      for (size_t i = 0; i + 1 < screen.enter.size(); ++i)
        ASSERT_TRUE(press(app, screen.enter[i]));
      if (!screen.enterRowShowing.empty()) {
        ASSERT_TRUE(press(app, screen.enter.back()));
        ASSERT_TRUE(pressRowShowing(app, screen.enterRowShowing, screen.screen));
      } else if (screen.enter.empty()) {
        ASSERT_TRUE(reached(app, screen.screen));
      } else {
        ASSERT_TRUE(pressFor(app, screen.enter.back(), screen.screen));
      }
      for (const auto& picker : screen.pickers) {
        SCOPED_TRACE(picker.name);
        if (!topmost(app, picker.picker, "picker")) {
          for (const auto& control : picker.open)
            ASSERT_TRUE(press(app, control.label, control.kind));
        }
        ASSERT_TRUE(turnPicker(app, picker.picker, picker.wheelAt, how, picker.kept));
      }
      for (const auto& label : screen.leave)
        ASSERT_TRUE(label == "Escape" ? pressKey(app, label) : press(app, label));
    }
    app.close();
    ASSERT_EQ(app.waitForExit(), 0) << app.process().errors();
  }

  // Presses the label whose text holds `text` (a row's part), until the screen comes.
  static ::testing::AssertionResult pressRowShowing(AppWindow& app,
                                                    const std::string& text,
                                                    const std::string& screen) {
    std::optional<ControlInfo> row;
    app.waitUntil([&] {
      for (const auto& c : app.controls())
        if (c.kind == "label" && c.label.find(text) != std::string::npos)
          row = c;
      return row.has_value();
    });
    if (!row)
      return ::testing::AssertionFailure() << "no row showing \"" << text << "\"\n"
                                           << app.report();
    app.click(row->centerX(), row->centerY());
    return reached(app, screen);
  }

  std::map<std::string, std::string> storedValues() const {
    std::map<std::string, std::string> values;
    for (const auto& screen : pickerScreens())
      for (const auto& picker : screen.pickers)
        values[picker.name] = picker.stored(home());
    return values;
  }

  TempDir dir;
  ServerDouble server;
};

TEST_F(PickerWindowTest, EveryPickerTurnsByTapDragAndWheelAndKeepsItsValue) {
  auto before = storedValues();
  for (Turn how : {Turn::Tap, Turn::Drag, Turn::Wheel}) {
    walk(how);
    if (HasFatalFailure())
      return;
    const auto after = storedValues();
    for (const auto& [name, value] : after)
      EXPECT_NE(value, before[name]) << name << " by " << turnName(how) << " kept " << value;
    before = after;
  }
}

}  // namespace
}  // namespace kv::test
