// Every picker of the app in its window, turned as a user turns it: one walk taps a row of each
// (distances in miles), one turns each with the mouse wheel (in kilometres), one drags each. After
// each walk the app quits and the store it left behind is read before the next walk starts the app
// on it again. A tap and a notch of the wheel move by whole rows: after those walks the store must
// hold exactly the value the wheels showed (a distance's tenths included). A drag's glide ends
// where the hand's speed takes it: after it every value must have changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/units/vx_unit_converter.h"
#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/store_query.h"
#include "tests/support/window_walkthrough.h"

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
  // What the store holds after the tap walk and after the wheel walk: the value the wheels show
  // then (numbers in the store's units, compared in single precision; a list separated by commas).
  std::string afterTap = {}, afterWheel = {};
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

// The newest goal of the kind the user added (workout type 0: distance), its first item's value.
std::function<std::string(const fs::path&)> newestOwnGoalValue(int type) {
  return column("VXDatabaseWorkoutItem",
                "SELECT value FROM VXDatabaseWorkoutItem WHERE workout = (SELECT Z_PK FROM "
                "VXDatabaseWorkout WHERE isDefault = 0 AND workoutTypeEnum = " +
                    std::to_string(type) + " ORDER BY Z_PK DESC LIMIT 1) ORDER BY Z_PK LIMIT 1");
}

// Metres of a distance in tenths of a mile or of a kilometre, as the picker stores it.
// A single-precision value as text, all its digits kept.
std::string exactly(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Metres of a distance in tenths of a mile or of a kilometre, as the picker stores it.
std::string tenthsOfMile(int tenths) {
  return exactly(VXUnitConverter::milesToMeter(static_cast<float>(tenths * 100) / 1000.0f));
}
std::string tenthsOfKilometre(int tenths) {
  return exactly(static_cast<float>(tenths * 100));
}
// Celsius of a whole number of degrees Fahrenheit, as the temperature picker stores it.
std::string fahrenheit(int degrees) {
  return exactly(VXUnitConverter::temperatureFtoC(static_cast<float>(degrees)));
}

// The road of one walk: groups of pickers on one screen, each group entered from the drawer and
// left by what ends it.
struct PickerScreen {
  std::string name;
  // Labels pressed in turn; the last opens the screen of class `screen`.
  std::vector<std::string> enter;
  std::string screen;
  std::vector<PickerCase> pickers;
  // Controls pressed (or "Escape") to store the values and get back to a section's root.
  std::vector<Press> leave;
  // After `enter`, the list row pressed by a text it shows (part of a label's text), when the
  // row has no name of its own to find it by.
  std::string enterRowShowing = {};
};

// The walk of each way to turn: the tap walk in miles, the others in kilometres.
std::vector<PickerScreen> pickerScreens(Turn how = Turn::Tap) {
  const std::string user = "VXCoreDataUser";
  const std::string zones = "VXCoreDataUserHeartRateInfo";
  const std::string session = "VXCoreDataSession";
  const std::string annotation = "VXCoreDataAdditionalSessionInfo";
  return {
      {"units",
       {"Menu", "Settings", "Units"},
       "VXSettingsUnitsSelectionViewController",
       {},
       {{how == Turn::Tap ? "mi" : "km", "segmented"}, {"Escape"}}},
      {"voice coach",
       {"Menu", "Settings", "Voice Coach"},
       "VXSettingsVoiceFeedbackViewController",
       {{"distance interval",
         {"Distance"},
         "Distance",
         0.5,
         setting("vfbDistanceBetweenFeedback"),
         true,
         "2",
         "3"},
        {"time interval",
         {"Time"},
         "Time",
         0.5,
         setting("vfbTimeBetweenFeedback"),
         true,
         "1",
         "2"}},
       {{"Escape"}}},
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
                "FROM VXCoreDataUserHeartRateInfo"),
         true,
         "124,134,145,154,164,174",
         "124,134,146,154,164,174"}},
       {{"Escape"}, {"Escape"}}},
      {"profile",
       {"Menu", "Profile"},
       "VXLoginRegisterViewController",
       {{"birthday",
         {"Birth Date"},
         "Birth Date",
         0.5,
         column(user, "SELECT birthday FROM VXCoreDataUser"),
         true,
         "631324800",  // 3 January 1990
         "631411200"},
        {"height",
         {"Height"},
         "Height",
         0.49,
         column(user, "SELECT heightInCm FROM VXCoreDataUser"),
         true,
         "172.72",  // 5 ft 8 in
         "173"},
        {"weight",
         {"Weight"},
         "Weight",
         0.42,
         column(user, "SELECT weight FROM VXCoreDataUser"),
         true,
         "62",
         exactly(VXUnitConverter::lbToKg(137.7f))}},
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
                "(SELECT Z_PK FROM VXDatabaseWorkout WHERE isDefault = 0 AND "
                "workoutTypeEnum = 100 ORDER BY Z_PK DESC LIMIT 1) ORDER BY Z_PK LIMIT 1"),
         false,
         "120000",
         "120000"},
        // The new workout's own warm-up: none until its wheel turns.
        {"warm-up",
         {{"Warm-Up", "button"}},
         "Warm-Up",
         0.38,
         column("VXDatabaseWorkoutItem",
                "SELECT value FROM VXDatabaseWorkoutItem WHERE intensityEnum = 3 AND workout = "
                "(SELECT Z_PK FROM VXDatabaseWorkout WHERE isDefault = 0 AND "
                "workoutTypeEnum = 100 ORDER BY Z_PK DESC LIMIT 1)"),
         false,
         "60000",
         "60000"}},
       {{"Save"}}},
      // A distance goal of the user's own, added to the goal list of the session setup's
      // workout menu: tenths, then the whole units. Done stores it; Escape goes back to the
      // setup and closes it.
      {"goal workout list",
       {"Menu", "Activity", "Session Setup", "Basic Workout", "Workout Goal", "Distance"},
       "VXWorkoutTypeListViewController",
       {{"goal distance tenths",
         {{"Add", "bar-button"}},
         "Distance",
         0.55,
         newestOwnGoalValue(0),
         false,
         tenthsOfMile(11),
         tenthsOfKilometre(11)},
        {"goal distance",
         {},
         "Distance",
         0.45,
         newestOwnGoalValue(0),
         false,
         tenthsOfMile(11),
         tenthsOfKilometre(11)}},
       {{"Done", "button"}, {"Escape"}, {"Escape"}, {"Escape"}, {"Escape"}}},
      // The detail page of a session entered by hand: its own weather and temperature wheels,
      // stored when the page is left. Walked before the new entry, so that the session stays
      // near the history's top (below the entries of earlier walks).
      {"the entered session's page",
       {"Menu", "History"},
       "VXSessionDetailMainViewController",
       {{"page weather", {"Weather"}, "Weather", 0.5, enteredAnnotation("weather"), true, "2", "3"},
        {"page temperature",
         {},
         "Temperature",
         0.5,
         enteredAnnotation("temperatureInCelcius"),
         true,
         fahrenheit(33),
         fahrenheit(34)}},
       {{"Escape"}},
       kEnteredDurationText},
      {"manual entry",
       {"Menu", "History", "Add Session"},
       "VXManualActivityViewController",
       {{"duration",
         {"Duration"},
         "Duration",
         0.38,
         column(session, std::string("SELECT duration") + kNewestManualSession),
         false,
         "7200000",
         "7200000"},
        // The tenths first, then the whole kilometres or miles: the tenths stay.
        {"distance tenths",
         {"Distance"},
         "Distance",
         0.55,
         column(session, std::string("SELECT distance") + kNewestManualSession),
         false,
         tenthsOfMile(11),
         tenthsOfKilometre(11)},
        {"distance",
         {},
         "Distance",
         0.45,
         column(session, std::string("SELECT distance") + kNewestManualSession),
         false,
         tenthsOfMile(11),
         tenthsOfKilometre(11)},
        // The wheel starts at the computed calories (for the distance and the user's weight, both
        // as the walk set them), and a notch or a tap moves it on by 10.
        {"calories",
         {"Calories"},
         "Calories",
         0.45,
         column(session, std::string("SELECT calories") + kNewestManualSession),
         false,
         "1020",
         "1040"}},
       // On to the entry's after-session screen.
       {{"Next"}}},
      {"the entry's after-session screen",
       {},
       "VXAfterSessionViewController",
       {{"weather",
         {"Weather"},
         "Weather",
         0.5,
         column(annotation, std::string("SELECT weather") + kNewestAnnotation),
         false,
         "2",
         "2"},
        {"temperature",
         {},
         "Temperature",
         0.5,
         column(annotation, std::string("SELECT temperatureInCelcius") + kNewestAnnotation),
         false,
         fahrenheit(33),
         fahrenheit(33)}},
       {{"Done"}, {"Close"}}},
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

class PickerWindowTest : public LoggedInWindowTest {
 protected:
  PickerWindowTest() : LoggedInWindowTest(SignedIn{.synced = true}) {}
  void SetUp() override {
    LoggedInWindowTest::SetUp();
    if (IsSkipped())
      return;
    completeProfile(home());
    enterNewestByHand(home());
  }

  // One walk: the app started on the home, every picker turned `how`, the app quit.
  void walk(Turn how) {
    auto launched = launch();
    AppWindow& app = *launched;
    ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
    ASSERT_TRUE(reached(app, "VXMainPageViewController"));
    ASSERT_TRUE(pastHints(app));
    for (const auto& screen : pickerScreens(how)) {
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
      for (const auto& control : screen.leave)
        ASSERT_TRUE(control.label == "Escape" ? pressKey(app, control.label)
                                              : press(app, control.label, control.kind));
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
      return ::testing::AssertionFailure() << "no row showing \"" << text << "\"\n" << app.report();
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
};

// Whether the stored text is the value expected: numbers (or lists of them, separated by commas)
// equal in single precision, as the app keeps them; any other text as it stands.
::testing::AssertionResult sameStored(const std::string& stored, const std::string& expected) {
  auto split = [](const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
      parts.push_back(part);
    return parts;
  };
  const auto a = split(stored), b = split(expected);
  bool same = a.size() == b.size();
  for (size_t i = 0; same && i < a.size(); ++i) {
    char* endA = nullptr;
    char* endB = nullptr;
    const float x = std::strtof(a[i].c_str(), &endA);
    const float y = std::strtof(b[i].c_str(), &endB);
    if (endA == a[i].c_str() || *endA || endB == b[i].c_str() || *endB)
      same = a[i] == b[i];
    else
      same = x == y;
  }
  if (same)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stored " << stored << ", shown " << expected;
}

TEST_F(PickerWindowTest, EveryPickerTurnsByTapWheelAndDragAndStoresWhatItShows) {
  auto before = storedValues();
  for (Turn how : {Turn::Tap, Turn::Wheel, Turn::Drag}) {
    walk(how);
    if (HasFatalFailure())
      return;
    const auto after = storedValues();
    for (const auto& screen : pickerScreens())
      for (const auto& picker : screen.pickers) {
        const std::string& value = after.at(picker.name);
        if (how == Turn::Drag)
          EXPECT_NE(value, before[picker.name]) << picker.name << " by drag kept " << value;
        else
          EXPECT_TRUE(sameStored(value, how == Turn::Tap ? picker.afterTap : picker.afterWheel))
              << picker.name << " by " << turnName(how);
      }
    before = after;
  }
}

}  // namespace
}  // namespace kv::test
