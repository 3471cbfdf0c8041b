// The tracker's settings page over a logged-in user in a temp home, the sensor module with the
// receiver's heart-rate sensor, and the virtual clock.

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/notification_center.h"
#include "src/database/objects/vx_database_sport_device.h"
#include "src/rules/cards/vx_upselling_cards.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/screens/settings/vx_settings_tarvo_view_controller.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "tests/src/screens/settings/settings_fixture.h"
#include "tests/src/sensors/fake_receiver_listener.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;
using Tarvo = VXSettingsTarvoViewController;

// The card test expects the opened link to start with this address followed by "?", so it must not
// carry a query of its own.
constexpr const char* kShopPage = "https://shop.example.test/shop/kestravon-tarvo";

// Fixture for the screen tests. It feeds the screen its environment, a shared sensor module and a
// fake receiver, and records each viewer-mode notification as one line of text in `labels`, so
// that a test can compare both the number and the order of the posts.
class TarvoSettingsTest : public SettingsScreenTest {
 protected:
  // The environment and the shared sensor module have to be in place before a test shows the
  // screen. The observers come last and write into `labels` through `this`, so they must be gone
  // before the fixture is.
  void SetUp() override {
    SettingsScreenTest::SetUp();
    VXSettingsTarvoEnvironment environment;
    // Both lambdas read the fixture's fields on each call instead of copying them, so a test can
    // change `bluetoothLE` or `sizeClass` after SetUp, as long as it does so before the screen
    // asks.
    environment.isBTLESupported = [this] { return bluetoothLE; };
    environment.deviceSizeClass = [this] { return sizeClass; };
    environment.shopURLString = kShopPage;
    environment.shopProductCode = "shop.tarvo";
    Tarvo::setEnvironment(environment);
    // The viewer module registers the viewer-mode defaults; it stays out of reach here.
    viewerDefaults = std::make_shared<VXTarvoViewerModule>();
    sensors = std::make_shared<VXSensorModule>();
    // With no Wahoo listener the fake receiver is the only listener set here, and
    // `receiver->setStatus` decides whether the heart-rate row is shown.
    sensors->setWahooListener(nullptr);
    sensors->setKestravonListener(receiver);
    sensors->setSharedInstance(sensors);
    for (const char* name :
         {kNotifySettingsTarvoViewModeConnectionToggleChanged,
          kNotifySettingsTarvoViewModeTogglesChanged, kNotifySettingsTarvoViewModeOrderChanged})
      tarvoObservers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) {
            // A line is the notification name, then the label if the payload is a string, then
            // "(screen)" if the sender is the shown screen. A flipped field switch, for instance,
            // gives "kNotifySettingsTarvoViewModeTogglesChanged (screen)".
            std::string line = n.name;
            if (auto label = notifications::userObject(n); label.isString())
              line += " " + label.stringValue();
            // The sender is tested for null first: before a screen is recorded, or after it is
            // gone, `lock()` gives null too, and a post without a sender would otherwise count as
            // coming from the screen.
            if (n.object && n.object == shownScreen.lock())
              line += " (screen)";
            labels.push_back(line);
          }));
  }
  // Undoes SetUp while the fixture's members still exist. The observers go first, so posts made
  // during the remaining steps are no longer recorded; the base class is torn down last.
  void TearDown() override {
    tarvoObservers.clear();
    // "Login" reaches the app's root controller, made on first use; it must not outlive the
    // test (it writes the units on every user change).
    VXMasterViewController::setSharedInstance(nullptr);
    // Runs the work still queued while the sensor module is still the shared instance.
    settle();
    sensors->setSharedInstance(nullptr);
    // The stored environment holds lambdas that capture this fixture; replacing it with an empty
    // one keeps them from being called after the test object is destroyed.
    Tarvo::setEnvironment({});
    SettingsScreenTest::TearDown();
  }

  // A logged-in user (server user 7), owning a tracker unless told otherwise.
  void loggedInUser(bool ownsTracker = true) {
    // A failed ASSERT leaves only this helper, not the calling test, which is also why the helper
    // returns void. The test would go on without a user.
    auto user = logIn();
    ASSERT_TRUE(user);
    if (ownsTracker) {
      auto device = VXDatabaseSportDevice::createObject();
      device->setUdid("A1B2C3D4E5F6");
      device->setFamily(1);
      user->addSportDevice(device);
    }
    // The user is saved after the device was added, and the loop then settles, so that the screen
    // shown next starts from a finished login.
    ASSERT_TRUE(user->save());
    settle();
  }
  // Shows the screen and remembers it for the "(screen)" mark. The screen posts its connection
  // label while it opens, so tests that look at later posts call `takeLabels()` first.
  std::shared_ptr<Tarvo> showTarvo() {
    auto screen = showScene<Tarvo>(kVXSettingsStoryboardName, Tarvo::kSceneName);
    shownScreen = screen;
    return screen;
  }
  // The titles of the rows shown in a section.
  std::vector<std::string> shownTitles(Tarvo& screen, int section) {
    // Reads the titles from the table's cells, so a hidden heart-rate row is missing here, while
    // `arrayTitles` still lists it. A missing cell or label becomes "?", which keeps the later
    // titles at their row numbers.
    auto& table = *screen.tableView();
    std::vector<std::string> titles;
    for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
      auto cell = cellAt<VXLabelSwitchCell>(table, section, row);
      auto label = cell ? cell->titleLabel() : nullptr;
      titles.push_back(label ? label->text() : "?");
    }
    return titles;
  }
  // The stored order of all seven fields, whether or not the heart-rate row is on screen.
  static std::vector<std::string> arrayTitles(const Tarvo& screen) {
    return fieldTitles(screen.rows);
  }
  static std::vector<std::string> fieldTitles(const VXSettingsTarvoRows& rows) {
    std::vector<std::string> titles;
    for (const auto& cell : rows.sections()[VXSettingsTarvoRows::kFieldSection])
      titles.push_back(cell->title.value_or("?"));
    return titles;
  }
  // The stored positions in a fixed field order, from duration to calories, not in the order
  // shown. With calories moved to the top the result is {1, 2, 3, 4, 5, 6, 0}: calories, the last
  // entry, has place 0 and the others have moved down by one.
  static std::vector<std::uint64_t> positions() {
    auto s = VXSettings::settings();
    return {s->get(settings::tarvoViewerDurationIndex),
            s->get(settings::tarvoViewerDistanceIndex),
            s->get(settings::tarvoViewerCurrentPaceIndex),
            s->get(settings::tarvoViewerAveragePaceIndex),
            s->get(settings::tarvoViewerAverageSpeedIndex),
            s->get(settings::tarvoViewerHeartRateIndex),
            s->get(settings::tarvoViewerCaloriesIndex)};
  }
  // Flips the switch of a shown row as a finger does.
  void tapSwitch(Tarvo& screen, int section, int row) {
    auto cell = cellAt<VXLabelSwitchCell>(*screen.tableView(), section, row);
    ASSERT_TRUE(cell);
    // The cell holds its switch weakly, so it is locked before use. The hidden check matters
    // because the connection switch gives way to a loading indicator during a search, and a finger
    // could not reach it then.
    auto toggle = cell->enabledSwitch.lock();
    ASSERT_TRUE(toggle);
    ASSERT_FALSE(toggle->isHidden());
    tapView(*toggle);
  }
  // Hands over the recorded lines and leaves the list empty, so the next check sees only what was
  // posted in between.
  std::vector<std::string> takeLabels() { return std::exchange(labels, {}); }

  bool bluetoothLE = true;
  // Size class 2 gives a card 424 high; `CardHeightsBySizeClass` lists the other heights.
  int sizeClass = 2;
  // Until a test sets a status, the heart-rate row stays hidden and the field section has six
  // rows.
  std::shared_ptr<FakeReceiverListener> receiver = std::make_shared<FakeReceiverListener>();
  std::shared_ptr<VXSensorModule> sensors;
  std::shared_ptr<VXTarvoViewerModule> viewerDefaults;
  // Clearing these tokens ends the observation; they have to live as long as the test wants lines
  // in `labels`.
  std::vector<platform::ObserverToken> tarvoObservers;
  std::vector<std::string> labels;
  // Weak, so that the fixture does not keep the screen alive: the rules test depends on the screen
  // being destroyed when its last owner lets go.
  std::weak_ptr<Tarvo> shownScreen;
};

// The default order as shown without a heart-rate sensor. Heart Rate is still stored between
// Average Speed and Calories, at index 5.
const std::vector<std::string> kDefaultFieldsWithoutHeartRate = {
    "Duration", "Distance", "Current Pace", "Average Pace", "Average Speed", "Calories"};

// --- the field order

TEST_F(TarvoSettingsTest, FieldOrderFollowsThePositionsAndLaterRowsGoFirstOnEqualOnes) {
  // Each case gives the seven positions by field and the titles expected after loading. In "two on
  // one place" Distance and Current Pace both have 1, and Current Pace, the later field, comes
  // first. In "beyond six" Duration has 9, which needs no clamping: it is simply the largest and
  // ends up last.
  const struct {
    const char* name;
    std::vector<std::uint64_t> positions;  // duration ... calories
    std::vector<std::string> order;
  } cases[] = {
      {"defaults",
       {0, 1, 2, 3, 4, 5, 6},
       {"Duration", "Distance", "Current Pace", "Average Pace", "Average Speed", "Heart Rate",
        "Calories"}},
      {"all equal",
       {0, 0, 0, 0, 0, 0, 0},
       {"Calories", "Heart Rate", "Average Speed", "Average Pace", "Current Pace", "Distance",
        "Duration"}},
      {"a permutation",
       {6, 5, 4, 3, 2, 1, 0},
       {"Calories", "Heart Rate", "Average Speed", "Average Pace", "Current Pace", "Distance",
        "Duration"}},
      {"two on one place",
       {0, 1, 1, 3, 4, 5, 6},
       {"Duration", "Current Pace", "Distance", "Average Pace", "Average Speed", "Heart Rate",
        "Calories"}},
      {"beyond six",
       {9, 1, 2, 3, 4, 5, 6},
       {"Distance", "Current Pace", "Average Pace", "Average Speed", "Heart Rate", "Calories",
        "Duration"}},
  };
  // Must stay in the same order as the `positions` column, since the loop below pairs the two by
  // index.
  const VXSettingsKey<std::uint64_t>* keys[] = {
      &settings::tarvoViewerDurationIndex,     &settings::tarvoViewerDistanceIndex,
      &settings::tarvoViewerCurrentPaceIndex,  &settings::tarvoViewerAveragePaceIndex,
      &settings::tarvoViewerAverageSpeedIndex, &settings::tarvoViewerHeartRateIndex,
      &settings::tarvoViewerCaloriesIndex};
  for (const auto& c : cases) {
    // All seven keys are written for every case, so no position is left over from the case before.
    for (size_t i = 0; i < 7; ++i)
      VXSettings::settings()->set(*keys[i], c.positions[i]);
    // A new rows object per case, loaded after the settings are written, so the order can come
    // only from the stored positions.
    VXSettingsTarvoRows rows;
    rows.load();
    EXPECT_EQ(fieldTitles(rows), c.order) << c.name;
  }
}

// The rows alone: with the heart-rate row hidden the shown rows skip it, and a move between two
// shown places lands in the stored order.
TEST_F(TarvoSettingsTest, RowsSkipTheHiddenHeartRateAndStoreEachMove) {
  // No position has been changed in this test, so loading gives the default order with Heart Rate
  // at 5.
  VXSettingsTarvoRows rows;
  rows.load();
  ASSERT_EQ(rows.heartRateIndex(), 5);
  // With heart rate hidden, rows before index 5 map to themselves and those from 5 on skip one:
  // shown row 5 is array row 6, Calories. With it shown, both numberings agree.
  const struct {
    bool heartRate;
    int shownRow;
    int arrayRow;
  } cases[] = {{false, 4, 4}, {false, 5, 6}, {true, 5, 5}, {true, 6, 6}};
  for (const auto& c : cases) {
    rows.setHeartRateShown(c.heartRate);
    EXPECT_EQ(rows.shownRowCount(VXSettingsTarvoRows::kFieldSection), c.heartRate ? 7 : 6);
    EXPECT_EQ(rows.adjusted(IndexPath::forRow(c.shownRow, 1)), IndexPath::forRow(c.arrayRow, 1));
    // Only the field section has a row that can be hidden, so a path in the options section comes
    // back unchanged.
    EXPECT_EQ(rows.adjusted(IndexPath::forRow(c.shownRow, 2)), IndexPath::forRow(c.shownRow, 2));
  }
  rows.setHeartRateShown(false);
  EXPECT_EQ(rows.shownRow(IndexPath::forRow(5, 1))->identifier, VXSettingsTarvoRows::kCalories);
  // Six rows are shown, so row 6 is past the end and gives null, although the array has a seventh
  // entry.
  EXPECT_FALSE(rows.shownRow(IndexPath::forRow(6, 1)));
  // A move to another section and a move from a row that does not exist are both refused, and the
  // check that follows proves that neither touched the stored positions.
  EXPECT_FALSE(rows.move(IndexPath::forRow(0, 1), IndexPath::forRow(0, 2)));
  EXPECT_FALSE(rows.move(IndexPath::forRow(9, 1), IndexPath::forRow(0, 1)));
  EXPECT_EQ(positions(), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6}));
  // Shown row 5 is Calories, at array row 6. Moved to the top it gets position 0 and the six
  // others move down by one, including the hidden Heart Rate, which goes from 5 to 6.
  ASSERT_TRUE(rows.move(IndexPath::forRow(5, 1), IndexPath::forRow(0, 1)));
  EXPECT_EQ(positions(), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ(rows.general()->identifier, VXSettingsTarvoRows::kGeneral);
}

// --- the connection

TEST(TarvoConnectionPresenter, SwitchRowsCardAndLabelFollowTheFacts) {
  using Presenter = VXSettingsTarvoConnectionPresenter;
  // In these cases the switch is on when Bluetooth and the setting both are. An on switch brings
  // the tracker rows for a logged-in owner and the card for anyone else. With the setting off and
  // a tracker still connected there is no label at all. A logged-out user with the setting off is
  // not listed; `WithoutLoginTheAlertAsksAndTheSettingStaysOff` shows the card for that one.
  const struct {
    const char* name;
    Presenter::Facts facts;  // bluetooth, setting, logged in, owns, connected
    bool switchOn, switchEnabled, rows, card;
    std::optional<std::string> label;
  } cases[] = {
      {"owner connected",
       {true, true, true, true, true},
       true,
       true,
       true,
       false,
       "Tarvo Connected"},
      {"owner waiting",
       {true, true, true, true, false},
       true,
       true,
       true,
       false,
       "Connection Activated"},
      {"no tracker",
       {true, true, true, false, false},
       true,
       true,
       false,
       true,
       "Connection Activated"},
      {"logged out",
       {true, true, false, true, false},
       true,
       true,
       false,
       true,
       "Connection Activated"},
      {"another's tracker",
       {true, false, true, false, true},
       false,
       true,
       false,
       false,
       std::nullopt},
      {"switched off",
       {true, false, true, true, false},
       false,
       true,
       false,
       false,
       "Connection Deactivated"},
      {"no bluetooth",
       {false, true, true, true, false},
       false,
       false,
       false,
       false,
       "Connection Deactivated"},
  };
  for (const auto& c : cases) {
    // A new presenter for each case, because a presenter remembers between calls that the user has
    // switched off.
    Presenter presenter;
    const auto state = presenter.present(c.facts);
    EXPECT_EQ(state.switchOn, c.switchOn) << c.name;
    EXPECT_EQ(state.switchEnabled, c.switchEnabled) << c.name;
    EXPECT_EQ(state.showsTrackerRows, c.rows) << c.name;
    EXPECT_EQ(state.showsCard, c.card) << c.name;
    EXPECT_EQ(state.connectionLabel, c.label) << c.name;
  }
}

TEST(TarvoConnectionPresenter, SwitchingOffSaysDisconnectedOnceAndASearchRetitles) {
  VXSettingsTarvoConnectionPresenter presenter;
  // Bluetooth is there, the setting is off, and a logged-in owner's tracker is not connected.
  const VXSettingsTarvoConnectionPresenter::Facts off{true, false, true, true, false};
  // The presenter keeps this until the next `present`, which uses it up: the same facts give
  // "Tarvo Disconnected" the first time and "Connection Deactivated" the second. An extra
  // `present` call in the screen would therefore swallow the first label.
  presenter.userSwitchedOff();
  EXPECT_EQ(presenter.present(off).connectionLabel, "Tarvo Disconnected");
  EXPECT_EQ(presenter.present(off).connectionLabel, "Connection Deactivated");
  EXPECT_EQ(presenter.title(), "Kestravon Tarvo");
  presenter.searchStarted();
  EXPECT_TRUE(presenter.searching());
  EXPECT_EQ(presenter.title(), "Searching ...");
  presenter.searchEnded();
  EXPECT_EQ(presenter.title(), "Kestravon Tarvo");
}

// The setting starts off, so only the connection section is there and the label says "Connection
// Deactivated". One tap has to store the setting and bring in section 1 with the fields and
// section 2 with the options.
TEST_F(TarvoSettingsTest, OwnerSwitchingOnSeesTheFieldsAllOnAndBothOptions) {
  loggedInUser();
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
  EXPECT_EQ(takeLabels(),
            (std::vector<std::string>{
                "kNotifySettingsTarvoViewModeConnectionToggleChanged Connection Deactivated"}));
  // The card counts as absent either when it was never made or when its controller exists without
  // a parent.
  EXPECT_FALSE(screen->upsellingCard.controller() &&
               screen->upsellingCard.controller()->parentViewController());

  tapSwitch(*screen, 0, 0);
  EXPECT_TRUE(VXSettings::settings()->get(settings::shouldConnectToTarvo));
  ASSERT_EQ(screen->tableView()->numberOfSections(), 3);
  EXPECT_EQ(shownTitles(*screen, 1), kDefaultFieldsWithoutHeartRate);
  EXPECT_EQ(shownTitles(*screen, 2),
            (std::vector<std::string>{"Activity Summary", "Tarvo display ON during activity"}));
  for (int section : {1, 2})
    for (int row = 0; row < screen->tableView()->numberOfRowsInSection(section); ++row) {
      auto cell = cellAt<VXLabelSwitchCell>(*screen->tableView(), section, row);
      ASSERT_TRUE(cell);
      EXPECT_TRUE(cell->enabledSwitch.lock()->isOn()) << section << "/" << row;
    }
  // Exactly one line: the tap may not post the connection label twice, even though it also changes
  // the sections.
  EXPECT_EQ(takeLabels(),
            (std::vector<std::string>{
                "kNotifySettingsTarvoViewModeConnectionToggleChanged Connection Activated"}));
  // The table has to be in editing mode for the fields to be dragged by their reorder handles.
  EXPECT_TRUE(screen->tableView()->isEditing());
  EXPECT_EQ(screen->title(), "Kestravon Tarvo");
}

TEST_F(TarvoSettingsTest, FieldAndOptionSwitchesAreSavedTogetherAndAnnounced) {
  loggedInUser();
  // Stored before the screen is made, so it opens with the fields and options already there and no
  // switch has to be tapped first.
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  takeLabels();
  tapSwitch(*screen, 1, 1);  // distance
  tapSwitch(*screen, 2, 1);  // display always on
  auto store = VXSettings::settings();
  EXPECT_FALSE(store->get(settings::tarvoViewerDistanceEnabled));
  EXPECT_FALSE(store->get(settings::tarvoViewerDisplayAlwaysOn));
  EXPECT_TRUE(store->get(settings::tarvoViewerDurationEnabled));
  EXPECT_TRUE(store->get(settings::tarvoViewerSessionSummaryEnabled));
  // Whatever saving the switches does to the store, autosave has to be on afterwards.
  EXPECT_TRUE(store->autosaveSettings());
  // One post per tapped switch, each with the screen as its sender and without a label.
  EXPECT_EQ(takeLabels(),
            (std::vector<std::string>{"kNotifySettingsTarvoViewModeTogglesChanged (screen)",
                                      "kNotifySettingsTarvoViewModeTogglesChanged (screen)"}));
}

TEST_F(TarvoSettingsTest, MovingCaloriesToTheTopWritesEveryPositionAndTheHiddenHeartRateGetsSix) {
  loggedInUser();
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  takeLabels();
  auto& table = *screen->tableView();
  // Calls the table's move callback directly with shown rows. Shown row 5 is Calories because
  // Heart Rate is hidden, so the screen has to translate it to array row 6 before moving.
  screen->tableViewMoveRowAtIndexPathToIndexPath(table, IndexPath::forRow(5, 1),
                                                 IndexPath::forRow(0, 1));
  EXPECT_EQ(arrayTitles(*screen),
            (std::vector<std::string>{"Calories", "Duration", "Distance", "Current Pace",
                                      "Average Pace", "Average Speed", "Heart Rate"}));
  EXPECT_EQ(positions(), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ(takeLabels(), (std::vector<std::string>{"kNotifySettingsTarvoViewModeOrderChanged"}));
}

TEST_F(TarvoSettingsTest, WhereADraggedRowMayLand) {
  loggedInUser();
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  auto& table = *screen->tableView();
  // The dragged row is Current Pace; the cases change only the proposed place.
  const auto from = IndexPath::forRow(2, 1);
  const struct {
    bool heartRate;
    IndexPath proposed;
    // A place above the fields becomes the first field row and a place below them the last shown
    // one: 5 with heart rate hidden, 6 with it shown. A place among the fields is kept.
    IndexPath target;
  } cases[] = {
      {false, IndexPath::forRow(0, 0), IndexPath::forRow(0, 1)},
      {false, IndexPath::forRow(3, 1), IndexPath::forRow(3, 1)},
      {false, IndexPath::forRow(1, 2), IndexPath::forRow(5, 1)},
      {true, IndexPath::forRow(1, 2), IndexPath::forRow(6, 1)},
      {true, IndexPath::forRow(0, 0), IndexPath::forRow(0, 1)},
  };
  for (const auto& c : cases) {
    receiver->setStatus(c.heartRate ? VXSensorStatusConnected : VXSensorStatusNotConnected);
    // The sensor change has to reach the table before the question is asked, as the last row
    // depends on it.
    settle();
    EXPECT_EQ(screen->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
                  table, from, c.proposed),
              c.target)
        << c.heartRate << " " << c.proposed.section << "/" << c.proposed.row;
  }
}

TEST_F(TarvoSettingsTest, ARowDraggedBelowTheFieldsLandsOnTheLastShownRow) {
  loggedInUser();
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  takeLabels();
  auto& table = *screen->tableView();
  // The row rectangles below are valid only after layout, and the drag works with real
  // coordinates.
  window->layoutIfNeeded();
  // The reorder handle of the first field, then down into the options.
  const auto first = table.rectForRowAtIndexPath(IndexPath::forRow(0, 1));
  const auto options = table.rectForRowAtIndexPath(IndexPath::forRow(1, 2));
  // Ten points in from the right edge falls on the reorder handle; the assertion fails if no drag
  // starts there.
  ASSERT_TRUE(table.beginReorderAt({first.maxX() - 10, first.midY()}));
  table.reorderDragTo({first.maxX() - 10, options.midY()});
  table.endReorder();
  settle();
  // Duration is dropped on shown row 5, which is array row 6, so it lands behind Calories and not
  // behind the hidden Heart Rate. The six others move up by one, Heart Rate from 5 to 4 and
  // Calories from 6 to 5.
  EXPECT_EQ(arrayTitles(*screen),
            (std::vector<std::string>{"Distance", "Current Pace", "Average Pace", "Average Speed",
                                      "Heart Rate", "Calories", "Duration"}));
  EXPECT_EQ(positions(), (std::vector<std::uint64_t>{6, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(shownTitles(*screen, 1),
            (std::vector<std::string>{"Distance", "Current Pace", "Average Pace", "Average Speed",
                                      "Calories", "Duration"}));
  EXPECT_EQ(takeLabels(), (std::vector<std::string>{"kNotifySettingsTarvoViewModeOrderChanged"}));
}

TEST_F(TarvoSettingsTest, TheHeartRateRowFollowsTheSensorAndOtherSensorsChangeNothing) {
  loggedInUser();
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  auto& table = *screen->tableView();
  EXPECT_EQ(table.numberOfRowsInSection(1), 6);

  receiver->setStatus(VXSensorStatusConnected);
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(1), 7);
  EXPECT_EQ(shownTitles(*screen, 1)[5], "Heart Rate");

  // Another kind of sensor, and a repeated status: the table stays as it is.
  auto speed = std::make_shared<VXSensor>();
  // The speed sensor reports "not connected" on purpose: if the screen ignored the sensor type,
  // this would take the heart-rate row away.
  speed->setSensorType(VXSensorTypeSpeed);
  speed->setSensorStatus(VXSensorStatusNotConnected);
  notifications::postNotificationName(kNotifySensorStatusChangedForSensor, platform::Value(speed));
  // The same status again must not insert a second row; the count has to stay at 7.
  receiver->setStatus(VXSensorStatusConnected);
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(1), 7);

  receiver->setStatus(VXSensorStatusNotConnected);
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(1), 6);
  EXPECT_EQ(shownTitles(*screen, 1), kDefaultFieldsWithoutHeartRate);

  // With the fields hidden nothing changes on screen; shown again, the row follows the sensor.
  VXSettings::settings()->set(settings::shouldConnectToTarvo, false);
  // The setting was written directly and not through the switch, so the screen has to be told to
  // read it again.
  screen->updateGeneralSwitchState();
  ASSERT_EQ(table.numberOfSections(), 1);
  receiver->setStatus(VXSensorStatusConnected);
  settle();
  EXPECT_EQ(table.numberOfSections(), 1);
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  screen->updateGeneralSwitchState();
  settle();
  ASSERT_EQ(table.numberOfSections(), 3);
  // Seven rows: the sensor connected while the section was hidden, and the new section has to
  // include that.
  EXPECT_EQ(table.numberOfRowsInSection(1), 7);
  // A switch below the shown heart-rate row still finds its own row.
  tapSwitch(*screen, 1, 6);
  EXPECT_FALSE(VXSettings::settings()->get(settings::tarvoViewerCaloriesEnabled));
  EXPECT_TRUE(VXSettings::settings()->get(settings::tarvoViewerHeartRateEnabled));
}

TEST_F(TarvoSettingsTest, ViewerNotificationsFromOtherThreadsAreHandledOnTheMainThread) {
  loggedInUser();
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  std::thread([] {
    notifications::postNotificationName(kNotifyVXTarvoViewerModuleTarvoSearchWillStart);
  }).join();
  // The posting thread has already been joined, yet the state is unchanged: the screen leaves the
  // work to the main loop, which runs only in `settle()`.
  EXPECT_FALSE(screen->connection.searching());
  settle();
  EXPECT_TRUE(screen->connection.searching());
  EXPECT_EQ(screen->title(), "Searching ...");
  auto cell = cellAt<VXLabelSwitchCell>(*screen->tableView(), 0, 0);
  ASSERT_TRUE(cell);
  // During a search the loading indicator takes the place of the switch, so the user cannot flip
  // it halfway.
  EXPECT_TRUE(cell->enabledSwitch.lock()->isHidden());
  EXPECT_TRUE(cell->loadingIndicator.lock()->isAnimating());

  // Only state 6 ends the search.
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged,
                                      platform::Value(std::uint64_t{3}));
  settle();
  EXPECT_TRUE(screen->connection.searching());
  std::thread([] {
    notifications::postNotificationName(kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged,
                                        platform::Value(std::uint64_t{6}));
  }).join();
  settle();
  EXPECT_FALSE(screen->connection.searching());
  EXPECT_EQ(screen->title(), "Kestravon Tarvo");
  cell = cellAt<VXLabelSwitchCell>(*screen->tableView(), 0, 0);
  EXPECT_FALSE(cell->enabledSwitch.lock()->isHidden());

  // Both posts are handled in the same settle and in their order. Were they swapped, the search
  // would begin after the find and stay on.
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleTarvoSearchWillStart);
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleFoundTarvoWithState,
                                      platform::Value(std::uint64_t{2}));
  settle();
  EXPECT_FALSE(screen->connection.searching());
}

TEST_F(TarvoSettingsTest, SwitchingOffWithoutATrackerPostsDisconnectedOnceThenDeactivated) {
  loggedInUser();
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  // The user owns a tracker that is not connected, so opening the screen with the setting on gives
  // "Connection Activated".
  EXPECT_EQ(takeLabels(),
            (std::vector<std::string>{
                "kNotifySettingsTarvoViewModeConnectionToggleChanged Connection Activated"}));
  tapSwitch(*screen, 0, 0);
  EXPECT_FALSE(VXSettings::settings()->get(settings::shouldConnectToTarvo));
  EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
  // A second update without a tap: "Tarvo Disconnected" was used up by the first one, so the plain
  // label for a switched-off connection follows.
  screen->updateGeneralSwitchState();
  EXPECT_EQ(takeLabels(),
            (std::vector<std::string>{
                "kNotifySettingsTarvoViewModeConnectionToggleChanged Tarvo Disconnected",
                "kNotifySettingsTarvoViewModeConnectionToggleChanged Connection Deactivated"}));
}

TEST_F(TarvoSettingsTest, WithoutLoginTheAlertAsksAndTheSettingStaysOff) {
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  // Both answers are tried on the same screen. Neither "No, thanks" nor "Login" may store the
  // setting, and the switch has to go back to off each time, which also makes it ready for the
  // next tap.
  for (int button : {0, 1}) {
    tapSwitch(*screen, 0, 0);
    ASSERT_EQ(alerts(), (std::vector<std::string>{
                            "Log in required | Please log in to use your Tarvo within the "
                            "Kestravon App!"}));
    auto dialog = platform::ui::Dialog::visibleDialogs().front();
    EXPECT_EQ(dialog->buttonTitleAtIndex(0), "No, thanks");
    EXPECT_EQ(dialog->buttonTitleAtIndex(1), "Login");
    dialog->dismissWithClickedButtonIndex(button, false);
    settle();
    EXPECT_FALSE(VXSettings::settings()->get(settings::shouldConnectToTarvo)) << button;
    auto cell = cellAt<VXLabelSwitchCell>(*screen->tableView(), 0, 0);
    EXPECT_FALSE(cell->enabledSwitch.lock()->isOn()) << button;
  }
  // The card offers the tracker to a user who is not logged in.
  ASSERT_TRUE(screen->upsellingCard.controller());
  EXPECT_EQ(screen->upsellingCard.controller()->parentViewController(), screen.get());
}

TEST_F(TarvoSettingsTest, WithoutATrackerTheSettingIsStoredButOnlyTheCardShows) {
  loggedInUser(false);
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  tapSwitch(*screen, 0, 0);
  EXPECT_TRUE(VXSettings::settings()->get(settings::shouldConnectToTarvo));
  // Unlike a logged-out user, this one gets the setting stored, but without an owned tracker
  // neither fields nor options appear and the card is shown instead.
  EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
  ASSERT_TRUE(screen->upsellingCard.controller());
  auto card = screen->upsellingCard.controller()->view();
  // The card is placed by constraints; a translated autoresizing mask would conflict with them.
  EXPECT_FALSE(card->translatesAutoresizingMaskIntoConstraints());
  window->layoutIfNeeded();
  const auto frame = card->frame();
  // 424 is the height for size class 2, the fixture's default. The card spans the view's width and
  // ends at its lower edge.
  EXPECT_EQ(frame.size.height, 424);
  EXPECT_EQ(frame.size.width, screen->view()->bounds().size.width);
  EXPECT_EQ(frame.maxY(), screen->view()->bounds().size.height);

  // Its button opens the shop page with the campaign parameters, announced first.
  takeLog();
  tapView(*screen->upsellingCard.controller()->actionButton);
  auto log = takeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].starts_with("kNotifyExternalLinkWillOpen Tarvo Settings to Browser " +
                                 std::string(kShopPage) + "?"))
      << log[0];
  for (const char* part : {"utm_source=kestravon.", "utm_medium=ios", "utm_campaign=shop.tarvo",
                           "utm_content=settings_tarvo"})
    EXPECT_NE(log[0].find(part), std::string::npos) << part;
  // The opened address has to be exactly the announced one, query included, so it is cut out of
  // the first log line from the shop page on.
  EXPECT_EQ(log[1], "open " + log[0].substr(log[0].find(kShopPage)));
}

// The card alone on a bare screen: pinned to its bottom at full width and the given height,
// shown once however often it is asked for, and kept for the next time when taken away.
TEST_F(TarvoSettingsTest, TheCardPinsToTheBottomOnceAndComesBackTheSame) {
  auto host = std::make_shared<platform::ui::ViewController>();
  host->view()->setFrame(platform::graphics::Rect(0, 0, 320, 568));
  VXSettingsTarvoCard card;
  int taps = 0;
  EXPECT_FALSE(card.shown());
  ASSERT_TRUE(card.show(*host, 300, [&taps] { ++taps; }));
  // The second call must not add another child or another view; the child count below proves it.
  ASSERT_TRUE(card.show(*host, 300, [&taps] { ++taps; }));
  const auto made = card.controller();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->parentViewController(), host.get());
  EXPECT_EQ(host->childViewControllers().size(), 1u);
  host->view()->layoutIfNeeded();
  // The host is 568 high and the card 300, so its top edge is at 568 - 300 = 268.
  EXPECT_EQ(made->view()->frame(), platform::graphics::Rect(0, 268, 320, 300));
  made->onActionButtonTapped();
  // One tap runs the handler once, although `show` was given a handler twice.
  EXPECT_EQ(taps, 1);
  card.hide();
  EXPECT_FALSE(card.shown());
  // Hiding undoes both links, to the parent controller and to the superview; with only one of them
  // cut, the card would still be half attached.
  EXPECT_FALSE(made->parentViewController());
  EXPECT_FALSE(made->view()->superview());
  // Hiding a card that is already hidden has to do nothing, and the card must still be able to
  // come back afterwards.
  card.hide();
  ASSERT_TRUE(card.show(*host, 300, [] {}));
  EXPECT_EQ(card.controller(), made);
  EXPECT_EQ(made->view()->superview(), host->view().get());
}

TEST_F(TarvoSettingsTest, CardHeightsBySizeClass) {
  const std::pair<int, double> cases[] = {{0, 290}, {1, 362}, {2, 424}, {3, 468}};
  // This loop's `sizeClass` hides the fixture's member of that name; the assignment after the loop
  // sets the member, which the environment then hands to the screen.
  for (auto [sizeClass, height] : cases)
    EXPECT_EQ(VXSettingsTarvoCard::heightForSizeClass(sizeClass), height) << sizeClass;
  sizeClass = 3;
  auto screen = showTarvo();
  ASSERT_TRUE(screen && screen->upsellingCard.controller());
  window->layoutIfNeeded();
  EXPECT_EQ(screen->upsellingCard.controller()->view()->frame().size.height, 468);
}

TEST_F(TarvoSettingsTest, WithoutBluetoothLETheSwitchIsOffDisabledAndTheFooterSaysWhy) {
  loggedInUser();
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  // The stored setting stays on; without Bluetooth LE the switch nevertheless shows off and cannot
  // be used. The field has to change before the screen is made.
  bluetoothLE = false;
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
  auto cell = cellAt<VXLabelSwitchCell>(*screen->tableView(), 0, 0);
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->enabledSwitch.lock()->isOn());
  EXPECT_FALSE(cell->enabledSwitch.lock()->isEnabled());
  ASSERT_TRUE(screen->tableView()->tableFooterView());
}

TEST_F(TarvoSettingsTest, RulesActOnlyWhileTheScreenIsVisibleAndLeaveWithIt) {
  auto engine = VXRuleEngine::defaultEngine();
  {
    auto screen = showTarvo();
    ASSERT_TRUE(screen);
    // `groups` is a copy taken at this moment, so it is fetched again after the push.
    auto groups = engine->ruleGroups();
    ASSERT_EQ(groups["settings_tarvo"].size(), 2u);
    EXPECT_EQ(groups["settings_tarvo"][0]->name(), "main.tarvoInitialConnectRule");
    EXPECT_EQ(groups["settings_tarvo"][1]->name(), "settings_tarvo.tarvoFoundRule");
    for (const auto& rule : groups["settings_tarvo"]) {
      EXPECT_TRUE(rule->enabled());
      EXPECT_TRUE(rule->markSatisfiedWhenOverruled());
    }
    // Covering the screen disables its rules but does not remove them, since the screen still
    // exists below the new one.
    navigation->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
    settle();
    groups = engine->ruleGroups();
    for (const auto& rule : groups["settings_tarvo"])
      EXPECT_FALSE(rule->enabled());
    // The navigation controller and the window both keep the screen alive. Both let go here, and
    // the end of the block drops the last pointer held by the test.
    navigation.reset();
    window->setRootViewController(nullptr);
    settle();
  }
  // Only the screen's destruction takes its rules out of the engine; a leftover rule would act for
  // a screen that is gone.
  EXPECT_TRUE(engine->ruleGroups()["settings_tarvo"].empty());
}

TEST_F(TarvoSettingsTest, AFoundTrackerThatCannotConnectIsExplainedOnlyWhileTheScreenShows) {
  auto screen = showTarvo();
  ASSERT_TRUE(screen);
  auto overlays = VXOverlayManager::sharedInstance();
  // No other overlay may be up, or the alert could not be told apart from it and might not appear
  // at all.
  ASSERT_TRUE(overlays->canShowOverlay());
  // Pairing state 2: the tracker waits to be activated in the companion app.
  VXRuleEngine::defaultEngine()->reportEvent(kTarvoViewerModuleFoundTarvoWithState,
                                             platform::Value(std::uint64_t{2}));
  settle();
  auto alert = std::dynamic_pointer_cast<VXAlertView>(overlays->currentOverlay());
  ASSERT_TRUE(alert);
  alert->hideWithButtonType(0);
  settle();
  // The first alert is taken out of the manager, so the final check starts from an empty state and
  // tells only about the second event.
  overlays->unregisterOverlay(alert);
  alert.reset();

  navigation->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
  settle();
  VXRuleEngine::defaultEngine()->reportEvent(kTarvoViewerModuleFoundTarvoWithState,
                                             platform::Value(std::uint64_t{2}));
  settle();
  // An overlay can still be shown, which means that the same event raised no alert while the
  // screen was covered.
  EXPECT_TRUE(overlays->canShowOverlay());
}

// --- idle and pictures

TEST_F(TarvoSettingsTest, TheShownScreenLetsTheLoopGoIdleInEachState) {
  // First the screen of a logged-out user with the card, then that of an owner with all seven
  // fields. A timer or animation left running in either would keep the loop from going idle.
  ASSERT_TRUE(showTarvo());
  expectSettles(clock, *window, 4);
  loggedInUser();
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  receiver->setStatus(VXSensorStatusConnected);
  ASSERT_TRUE(showTarvo());
  expectSettles(clock, *window, 4);
}

TEST_F(TarvoSettingsTest, PicturesInEnglishAndGerman) {
  // English comes first because German, once switched on, stays on for the rest of the test.
  for (bool german : {false, true}) {
    if (german)
      useGerman();
    const std::string lang = german ? "de" : "en";
    // Not logged in: the switch and the card.
    ASSERT_TRUE(showTarvo());
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "tarvo_card_" + lang + ".png", 6));
    // No Bluetooth LE: the switch off and greyed, the note below.
    bluetoothLE = false;
    ASSERT_TRUE(showTarvo());
    EXPECT_TRUE(
        matchesReference(picture(), kSettingsPictures, "tarvo_no_btle_" + lang + ".png", 6));
    // Set back for the next language, whose first picture needs the card and an enabled switch.
    bluetoothLE = true;
  }
}

TEST_F(TarvoSettingsTest, PicturesOfTheFieldsInEnglishAndGerman) {
  loggedInUser();
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  for (bool german : {false, true}) {
    if (german)
      useGerman();
    const std::string lang = german ? "de" : "en";
    // The English round leaves the sensor connected; without this reset the German picture of the
    // fields would have the heart-rate row in it.
    receiver->setStatus(VXSensorStatusNotConnected);
    ASSERT_TRUE(showTarvo());
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "tarvo_fields_" + lang + ".png", 6));
    // With a heart-rate sensor, while the search runs.
    receiver->setStatus(VXSensorStatusConnected);
    ASSERT_TRUE(showTarvo());
    notifications::postNotificationName(kNotifyVXTarvoViewerModuleTarvoSearchWillStart);
    // The search start is handled on the main loop, so the title and the loading indicator change
    // only after this.
    settle();
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures,
                                 "tarvo_fields_heart_rate_searching_" + lang + ".png", 6));
  }
}

}  // namespace
}  // namespace kv::test
