/*
 * Checks the root settings list: its value texts, which sections and rows it shows, the screens
 * its rows open, and the partner accounts behind it. The tests usually prepare stored settings,
 * the static environment and the platform switches first, then build the list with showRootList,
 * act on it by taps, writes or notifications, and let settle run the resulting work before they
 * look at cells, the navigation stack or pictures. The Apple Health tests add a scripted
 * permission sheet whose answer crosses from the store's thread to the main queue, so they wait on
 * conditions instead of settling once. Many switches are process-wide and are put back by the
 * fixtures' TearDown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/settings/vx_logo_table_footer_view.h"
#include "src/screens/settings/vx_settings_auto_pause_view_controller.h"
#include "src/screens/settings/vx_settings_debug_view_controller.h"
#include "src/screens/settings/vx_settings_kestravon_view_controller.h"
#include "src/screens/settings/vx_settings_social_sharing_view_controller.h"
#include "src/screens/settings/vx_settings_units_selection_view_controller.h"
#include "src/shell/vx_shell_screens.h"
#include "src/user/health/vx_health_kit_handler.h"
#include "src/user/partners/vx_partner_account.h"
#include "src/user/partners/vx_partner_accounts_view_controller.h"
#include "src/user/partners/vx_partner_cells.h"
#include "tests/src/screens/settings/settings_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

class RootListTest : public SettingsScreenTest {
 protected:
  // Stores both production addresses. The Debug section stays hidden only while both match, so a
  // test calls this first and then changes the one address it is about.
  void production() {
    VXSettings::settings()->set(settings::enterpriseServer,
                                std::string(kVXProductionServerURLString));
    VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                                std::string(kVXProductionWebsiteURLString));
  }
  // Reads the text of the cell on screen rather than asking the list for it, so a missed refresh
  // shows up. If the cell is absent or of another type, the marker text makes the comparison fail
  // readably instead of crashing.
  std::string valueText(VXSettingsMainViewController& list, int section, int row) {
    auto cell = cellAt<VXLabelValueCell>(*list.tableView(), section, row);
    auto label = cell ? cell->valueLabel.lock() : nullptr;
    return label ? label->text() : "<no value cell>";
  }
};

TEST_F(RootListTest, ValueTextsFollowTheSettings) {
  struct Case {
    bool metric;
    std::uint64_t weight;
    bool celsius;
    bool voice;
    bool autoPause;
    const char* units;
    const char* voiceText;
    const char* autoPauseText;
  } cases[] = {
      {true, 0, true, true, false, "km, kg, °C", "On", "Off"},
      {false, 2, false, false, true, "mi, st, °F", "Off", "On"},
      {true, 1, false, true, true, "km, lb, °F", "On", "On"},
      // A weight unit the app does not know reads as kilograms.
      {false, 7, true, false, false, "mi, kg, °C", "Off", "Off"},
  };
  // One list serves all the cases. Rebuilding it per case would hide a list that fails to follow
  // later writes.
  auto list = showRootList();
  ASSERT_TRUE(list);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    auto settings = VXSettings::settings();
    settings->set(settings::isMetric, c.metric);
    settings->set(settings::weightUnit, c.weight);
    settings->set(settings::isCelsius, c.celsius);
    settings->set(settings::vfbEnabled, c.voice);
    settings->set(settings::autoPauseEnabled, c.autoPause);
    settle();
    // Each write refreshed the list: the cells on screen show the values.
    EXPECT_EQ(valueText(*list, 0, 0), c.units);
    EXPECT_EQ(valueText(*list, 1, 0), c.voiceText);
    EXPECT_EQ(valueText(*list, 1, 1), c.autoPauseText);
  }
}

TEST_F(RootListTest, TheDebugSectionShowsOnlyOutsideStoreBuildsWithAChangedAddress) {
  struct Case {
    const char* name;
    bool store;
    bool productionServer;
    bool productionWebsite;
    int sections;
  } cases[] = {
      {"store, changed server", true, false, true, 4},
      {"store, production", true, true, true, 4},
      {"tester, production", false, true, true, 4},
      {"tester, changed server", false, false, true, 5},
      {"tester, changed website", false, true, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The list asks for this flag through the function that the fixture installed, so it must be
    // set before the list is built.
    appStore = c.store;
    // Undoes what the previous case wrote, since the store is shared by all rounds: without it,
    // the changed server of one case would still be in place for the next.
    production();
    if (!c.productionServer)
      VXSettings::settings()->set(settings::enterpriseServer, server.url(kUserBase));
    if (!c.productionWebsite)
      VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                                  std::string("https://staging.example.org/"));
    auto list = showRootList();
    auto table = list->tableView();
    EXPECT_EQ(table->numberOfSections(), c.sections);
    // Only the fifth section, at index 4, has a footer. It is 50 points high and holds the version
    // label.
    if (c.sections == 5) {
      EXPECT_EQ(table->rectForFooterInSection(4).size.height, 50);
      EXPECT_EQ(list->tableViewViewForFooterInSection(*table, 4), list->appVersionLabel);
      EXPECT_EQ(list->appVersionLabel->text(), Tools::appVersionString());
      EXPECT_EQ(cellAt(*table, 4, 0)->titleLabel()->text(), "Debug");
    }
    // The first four footers must have no height in either layout, so the bound stays at 4 even
    // when Debug adds a section.
    for (int s = 0; s < std::min(4, c.sections); ++s)
      EXPECT_EQ(table->rectForFooterInSection(s).size.height, 0) << s;
  }
}

TEST_F(RootListTest, SettingTheAddressesBackHidesDebugAtTheNextReload) {
  auto list = showRootList();
  // The fixture leaves addresses that differ from production, so Debug starts out visible. The
  // ASSERT guards that starting point, without which the later count of 4 would prove nothing.
  ASSERT_EQ(list->tableView()->numberOfSections(), 5);
  production();
  settle();
  EXPECT_EQ(list->tableView()->numberOfSections(), 4);
}

TEST_F(RootListTest, TheAutoPauseRowNeedsSupportAndPermission) {
  struct Case {
    bool supported;
    bool allowed;
    std::vector<std::string> titles;
  } cases[] = {
      {true, true, {"Voice Coach", "Auto Pause", "LIVE Tracking"}},
      {false, true, {"Voice Coach", "LIVE Tracking"}},
      {true, false, {"Voice Coach", "LIVE Tracking"}},
  };
  // The row appears only when the device supports it and the setting allows it. A new list is
  // needed for each case because an existing one keeps its rows until the user changes.
  for (const auto& c : cases) {
    autoPauseSupported = c.supported;
    VXSettings::settings()->set(settings::autoPauseAllowed, c.allowed);
    auto list = showRootList();
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(1), static_cast<int>(c.titles.size()));
    for (size_t i = 0; i < c.titles.size(); ++i)
      EXPECT_EQ(cellAt(*table, 1, static_cast<int>(i))->titleLabel()->text(), c.titles[i]);
    // The circles keep the colour of their section.
    auto colors = std::dynamic_pointer_cast<VXKestravonStyleSheet>(VXStyleSheet::globalStyleSheet())
                      ->settingsCategoriesColors();
    // Colours go by section and not by position among the visible rows, so the LIVE Tracking
    // circle keeps colour 1 whether it is the third row or the second.
    EXPECT_EQ(list->liveTrackingCell->circleColor, colors[1]);
    EXPECT_EQ(list->unitsCell->circleColor, colors[0]);
  }
}

TEST_F(RootListTest, AUserChangeRebuildsTheRows) {
  auto list = showRootList();
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(1), 3);
  // This write alone must not remove the row. Only the user-changed notification below makes the
  // list build its rows again, and then it finds Auto Pause disallowed and drops from 3 to 2.
  VXSettings::settings()->set(settings::autoPauseAllowed, false);
  settle();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(1), 3) << "rows are built once per user";
  platform::NotificationCenter::defaultCenter().post(kNotifyVXUserModuleUserChanged);
  settle();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(1), 2);
  EXPECT_EQ(valueText(*list, 0, 0), "km, kg, °C");
}

TEST_F(RootListTest, RowsOpenTheirScreensAndRowsWithoutOneStay) {
  struct Case {
    int section;
    int row;
    std::string screen;  // empty: nothing opens yet
  } cases[] = {
      {0, 0, "VXSettingsUnitsSelectionViewController"},
      {1, 1, "VXSettingsAutoPauseViewController"},
      {2, 3, "VXPartnerAccountsViewController"},
      {2, 4, "VXSettingsSocialSharingViewController"},
      {3, 0, "VXSettingsKestravonViewController"},
      {4, 0, "VXSettingsDebugViewController"},
      {1, 0, "VXSettingsVoiceFeedbackViewController"},
      {1, 2, "VXSettingsLiveTrackingViewController"},
      {2, 0, "VXSettingsTarvoViewController"},
      {2, 1, "VXSettingsHeartRateViewController"},
      {2, 2, "VXSettingsSmartWatchViewController"},
  };
  // The fixture's defaults matter for the indices: Auto Pause is supported, which puts LIVE
  // Tracking at row 2 of section 1, and the addresses differ from production, which makes section
  // 4 exist.
  auto list = showRootList();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.section) + "/" + std::to_string(c.row));
    tapRow(*list->tableView(), c.section, c.row);
    auto top = navigation->topViewController();
    if (c.screen.empty()) {
      EXPECT_EQ(top, list);
      continue;
    }
    EXPECT_EQ(top->className(), c.screen);
    // Going back without animation puts the shared list on top again, which the next tap relies
    // on.
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(navigation->topViewController(), list);
  }
}

TEST_F(RootListTest, ThePartnerScreenIsBuiltOnceAndPushedEveryTime) {
  auto list = showRootList();
  tapRow(*list->tableView(), 2, 3);
  // Holding the first screen keeps it alive after the pop. A rebuilt screen could therefore not
  // reuse its address and pass the comparison by chance.
  auto first = navigation->topViewController();
  navigation->popViewControllerAnimated(false);
  settle();
  tapRow(*list->tableView(), 2, 3);
  EXPECT_EQ(navigation->topViewController(), first);
  EXPECT_EQ(first, list->partnerAccountsVC());
}

TEST_F(RootListTest, PartnerOrderByHealthAndCountry) {
  // healthApp: a phone's Health app keeps the store; without one (this system) the Apple
  // Health row only says that it is not available here, last.
  struct Case {
    bool health;
    bool healthApp;
    const char* locale;
    std::vector<std::string> order;
  } cases[] = {
      {true, true, "de_DE", {"health", "mfp"}},
      {false, true, "de_DE", {"mfp"}},
      {true, true, "ja_JP", {"health", "mfp", "docomo"}},
      {false, true, "ja_JP", {"mfp", "docomo"}},
      {true, false, "de_DE", {"mfp", "health (not available)"}},
      {true, false, "ja_JP", {"mfp", "docomo", "health (not available)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // These three overrides are process-wide and must be in place before the list makes its
    // accounts. The order follows from them: without a system Health app the health account moves
    // from first to last, and a Japanese locale adds a third partner after MyFitnessPal.
    platform::HealthStore::setHealthDataAvailable(c.health);
    platform::HealthStore::setHasSystemHealthApp(c.healthApp);
    platform::Locale::overrideCurrent(c.locale);
    auto list = showRootList();
    std::vector<std::string> order;
    for (const auto& account : list->partnerAccountsVC()->partnerAccounts()) {
      // Both forms of the health account have the same type. Whether its connection can be changed
      // tells the working account from the one that only reports it is not available.
      if (auto health = std::dynamic_pointer_cast<VXPartnerAccountHealthKit>(account))
        order.push_back(health->connectionChangesEnabled ? "health" : "health (not available)");
      else if (std::dynamic_pointer_cast<VXPartnerAccountMFP>(account))
        order.push_back("mfp");
      else if (std::dynamic_pointer_cast<VXPartnerAccountRudovo>(account))
        order.push_back("docomo");
    }
    EXPECT_EQ(order, c.order);
  }
}

// Apple Health behind the partner screen with a store whose permission sheet answers as the
// test says; the answer arrives on the store's own thread.
class HealthConnectTest : public RootListTest {
 protected:
  // The base SetUp turns health data off, so these two calls have to follow it. With both on, the
  // health account is the first partner, which healthAccount depends on.
  void SetUp() override {
    RootListTest::SetUp();
    platform::HealthStore::setHealthDataAvailable(true);
    platform::HealthStore::setHasSystemHealthApp(true);
  }
  void TearDown() override {
    VXHealthKitHandler::setSharedInstance(nullptr);
    RootListTest::TearDown();
  }
  // No store at all when withStore is false.
  void useHealth(bool withStore, std::set<std::string> shared) {
    sheet = std::make_shared<platform::ScriptedHealthPermissionSheet>(
        platform::HealthPermissionSheet::Answers{std::move(shared), {}});
    auto path = (dir.path() / ("health-" + std::to_string(++stores) + ".sqlite")).string();
    auto s = sheet;
    // The handler gets a factory, not a store, so a null result can stand for a system without
    // one. The sheet and path are captured by value because the lambda may run after this function
    // has returned.
    handler = std::make_shared<VXHealthKitHandler>(
        [path, s, withStore]() -> std::shared_ptr<platform::HealthStore> {
          return withStore ? std::make_shared<platform::HealthStore>(path, s) : nullptr;
        });
    handler->init();
    VXHealthKitHandler::setSharedInstance(handler);
  }
  std::shared_ptr<VXPartnerAccount> healthAccount(VXSettingsMainViewController& list) {
    return list.partnerAccountsVC()->partnerAccounts().front();
  }
  // Runs the main loop until the condition holds or the store has long answered; the store
  // answers on its own thread, the follow-up runs on the main queue and its timer.
  bool runUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 100 && !condition(); ++i) {
      platform::RunLoop::main().runUntil(condition, 0.02);
      settle(1);
    }
    return condition();
  }
  bool healthOn() { return VXSettings::settings()->get(settings::shouldUpdateHealthKit); }

  // Declared before the handler and therefore destroyed after it, so the fixture lets go of its
  // handler before the directory with the database files is removed.
  TempDir dir{"kv-settings-health"};
  int stores = 0;
  std::shared_ptr<platform::ScriptedHealthPermissionSheet> sheet;
  std::shared_ptr<VXHealthKitHandler> handler;
};

TEST_F(HealthConnectTest, ConnectOutcomes) {
  struct Case {
    const char* name;
    bool store;
    std::set<std::string> shared;
    bool staysOn;
    bool alert;
  } cases[] = {
      {"no store: an error", false, {}, false, false},
      {"nothing authorized", true, {}, false, true},
      {"workouts authorized", true, {platform::kHKWorkoutTypeIdentifier}, true, false},
      {"calories authorized",
       true,
       {platform::kHKQuantityTypeIdentifierActiveEnergyBurned},
       true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that stays connected leaves the setting on, and the next one has to start from not
    // connected.
    VXSettings::settings()->set(settings::shouldUpdateHealthKit, false);
    useHealth(c.store, c.shared);
    auto list = showRootList();
    auto account = healthAccount(*list);
    EXPECT_EQ(account->connectionStateBlock(), VXPartnerAccountConnectionStateNotConnected);
    // Connecting writes the setting before the permission answer is known. The outcome then either
    // leaves it on or takes it back.
    account->connectBlock();
    // On at once, while the question is open.
    EXPECT_TRUE(healthOn());
    // Staying on is the absence of an event, so there is nothing to wait for directly. The test
    // waits until the sheet was shown, then runs all the rounds with a condition that is never
    // true, which gives a late switch-off time to happen.
    if (c.staysOn) {
      ASSERT_TRUE(runUntil([&] { return sheet->timesShown() > 0; }));
      runUntil([] { return false; });
    } else {
      EXPECT_TRUE(runUntil([&] { return !healthOn(); }));
    }
    EXPECT_EQ(healthOn(), c.staysOn);
    EXPECT_EQ(account->connectionStateBlock(), c.staysOn ? 2u : 1u);
    const auto shown = alerts();
    if (c.alert) {
      ASSERT_EQ(shown.size(), 1u);
      // The 22 characters are the title and the " | " that alerts() puts between title and
      // message. The message itself is left open.
      EXPECT_EQ(shown.front().substr(0, 22), "Permission required | ");
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // Visible dialogs are a process-wide list, so an alert left open would be counted in the next
    // case.
    dismissAlerts();
  }
}

TEST_F(HealthConnectTest, DisconnectingTurnsTheSettingOff) {
  useHealth(true, {platform::kHKWorkoutTypeIdentifier});
  VXSettings::settings()->set(settings::shouldUpdateHealthKit, true);
  auto list = showRootList();
  auto account = healthAccount(*list);
  EXPECT_EQ(account->connectionStateBlock(), 2u);
  account->disconnectBlock();
  EXPECT_FALSE(healthOn());
  EXPECT_EQ(account->connectionStateBlock(), 1u);
}

TEST_F(HealthConnectTest, AppearanceObjectOneConnectsTheFirstAccountHalfASecondLater) {
  useHealth(true, {platform::kHKWorkoutTypeIdentifier});
  auto list = showRootList();
  list->prepareForAppearanceWithObject(std::make_shared<VXSectionNumber>(1));
  // Only work that is already due may run here. settle would advance the virtual clock by up to
  // five seconds and fire the half-second timer, and the check that the setting is still off would
  // fail.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(navigation->topViewController(), list->partnerAccountsVC());
  EXPECT_FALSE(healthOn());
  clock.advance(0.5);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(healthOn());
  ASSERT_TRUE(runUntil([&] { return sheet->timesShown() > 0; }));
  runUntil([] { return false; });
  EXPECT_TRUE(healthOn());
}

TEST_F(RootListTest, OtherAppearanceObjectsChangeNothing) {
  auto list = showRootList();
  list->prepareForAppearanceWithObject(nullptr);
  list->prepareForAppearanceWithObject(std::make_shared<VXSectionNumber>(2));
  settle();
  EXPECT_EQ(navigation->topViewController(), list);
  // The top controller alone could still be the list while a push is under way, so the transition
  // state is checked as well.
  EXPECT_FALSE(list->inTransition());
  // Object 0 opens the heart-rate settings.
  list->prepareForAppearanceWithObject(std::make_shared<VXSectionNumber>(0));
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<VXSettingsHeartRateViewController>(
      navigation->topViewController()));
}

TEST_F(RootListTest, TheLogoFooterStaysCentredAndIsLeftOutAt667Points) {
  // The 150-point logo is centred by (width - 150) / 2: 85 at a width of 320 and 112.5 at 375. The
  // second value is reached only after a layout pass, which shows that the logo follows a resize.
  VXLogoTableFooterView footer(platform::graphics::Rect(0, 0, 320, 60));
  EXPECT_EQ(footer.kestravonLogoImageView->frame(), platform::graphics::Rect(85, 0, 150, 40));
  footer.setFrame(platform::graphics::Rect(0, 0, 375, 60));
  footer.layoutIfNeeded();
  EXPECT_EQ(footer.kestravonLogoImageView->frame(), platform::graphics::Rect(112.5, 0, 150, 40));

  auto list = showRootList();
  EXPECT_TRUE(
      std::dynamic_pointer_cast<VXLogoTableFooterView>(list->tableView()->tableFooterView()));
  // Replaces all three functions at once, so the first two repeat the fixture's defaults. The
  // third reports 667 where the fixture reports 568, and a list built afterwards has no logo
  // footer.
  VXSettingsMainViewController::setEnvironment(
      {[] { return false; }, [] { return true; }, [] { return 667.0; }});
  auto tall = showRootList();
  EXPECT_FALSE(tall->tableView()->tableFooterView());
}

// This system keeps no Apple Health: its row says so, offers no switch, and the partner screen
// that connects its first account connects MyFitnessPal. In English and German.
TEST_F(RootListTest, OnThisSystemTheAppleHealthRowSaysItIsNotAvailable) {
  platform::HealthStore::setHealthDataAvailable(true);
  platform::HealthStore::setHasSystemHealthApp(false);
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    if (std::string(language) == "de")
      useGerman();
    auto list = showRootList();
    // Object 1 opens the partner screen and connects its first account half a second later. settle
    // runs past that moment, so the check further down that the health setting is still off covers
    // the delayed connect too.
    list->prepareForAppearanceWithObject(std::make_shared<VXSectionNumber>(1));
    settle();
    auto partners = list->partnerAccountsVC();
    ASSERT_EQ(navigation->topViewController(), partners);
    auto health =
        std::dynamic_pointer_cast<VXPartnerAccountHealthKit>(partners->partnerAccounts().back());
    ASSERT_TRUE(health);
    EXPECT_FALSE(health->connectionChangesEnabled);
    EXPECT_FALSE(health->connectBlock);
    auto table = partners->tableView.lock();
    ASSERT_TRUE(table);
    // Each account has its own section in the partner table, and the health account is the last
    // one here.
    const int section = static_cast<int>(partners->partnerAccounts().size()) - 1;
    // Scrolling to the detail row, the lower of the two, brings the section to the bottom of the
    // table. The rows need to be on screen for the cell lookup and for the picture.
    table->scrollToRowAtIndexPath(platform::ui::IndexPath::forRow(1, section),
                                  platform::ui::TableViewScrollPosition::Bottom, false);
    settle();
    auto toggle = std::dynamic_pointer_cast<VXPartnerTitleCellSwitch>(
        table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, section)));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->connectSwitch.lock()->isHidden());
    EXPECT_FALSE(VXSettings::settings()->get(settings::shouldUpdateHealthKit));
    // The Apple Health section alone: its title and detail rows.
    const auto first = table->convertRectToView(
        table->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(0, section)), nullptr);
    const auto last = table->convertRectToView(
        table->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(1, section)), nullptr);
    const auto screen = picture();
    // Must equal the scale picture() renders with. Row rectangles are in window points and the
    // bitmap is in pixels, so a row starting at 300 points is cut from pixel 600.
    const int scale = 2;
    const auto rows =
        croppedPicture(screen, 0, static_cast<int>(first.minY() * scale), screen.width(),
                       static_cast<int>((last.maxY() - first.minY()) * scale));
    EXPECT_TRUE(matchesReference(rows, kSettingsPictures,
                                 std::string("partners_no_health_") + language + ".png", 6));
  }
}

TEST_F(RootListTest, PicturesWithDebugInEnglishAndGerman) {
  VXSettings::settings()->set(settings::isMetric, false);
  VXSettings::settings()->set(settings::weightUnit, std::uint64_t{2});
  // Scrolled to the end: the Debug row, the version under it and the logo.
  auto toEnd = [this](VXSettingsMainViewController& list) {
    auto table = list.tableView();
    // The largest valid offset is the content height less the visible height. Content shorter than
    // the table would make that negative and push the list down, hence the floor of 0.
    table->setContentOffset(
        {0, std::max(0.0, table->contentSize().height - table->bounds().size.height)}, false);
    settle();
  };
  toEnd(*showRootList());
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "root_debug_en.png", 6));
  useGerman();
  // A list built before the switch is not reused: the German picture comes from a new one, with
  // the language already set.
  toEnd(*showRootList());
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "root_debug_de.png", 6));
}

TEST_F(RootListTest, PicturesOfAStoreBuildInEnglishAndGerman) {
  // A store build hides Debug even though the fixture's addresses differ from production, so these
  // pictures show the four-section list from its top.
  appStore = true;
  showRootList();
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "root_store_en.png", 6));
  useGerman();
  showRootList();
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "root_store_de.png", 6));
}

}  // namespace
}  // namespace kv::test
