/*
 * Launches the app delegate in a temporary home against a loopback server and checks what it does
 * at start-up and with later events: opened URLs, push messages, notifications, alerts and
 * sharing. The fixture's step observer writes the name of each reported step into `steps`, and
 * many tests read order and counts from that log. A test prepares files, settings and fakes first,
 * calls launch(), then acts on the delegate and pumps the main run loop. Much of the state, such
 * as the settings, the shared application and the analytics services, belongs to the process, so
 * tests that replace parts of it put them back.
 */
#include "app/core/vx_app_delegate.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/vx_app_start.h"
#include "platform/analytics/analytics_fake.h"
#include "platform/facebook/facebook.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/notifications/remote_notifications.h"
#include "platform/oauth/oauth2.h"
#include "platform/secrets/secret_store.h"
#include "platform/ui/window.h"
#include "platform/webview/web_view.h"
#include "src/analytics/attribution/vx_adx_attribution_handler.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/routes/vx_route_module.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/session/sync/vx_session_sync_manager.h"
#include "src/session/vx_gps_notifications.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_post.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_workout_module.h"
#include "tests/app/app_home_fixture.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/oauth_server_double.h"

namespace {

// The app in a fresh home against the loopback server, on the virtual clock.
class AppDelegateTest : public kv::test::AppHomeFixture {
 protected:
  AppDelegateTest() : AppHomeFixture("kv-app-delegate") {}
  // The base goes first because the server address and the directory are used right after it. The
  // observer has to be in place before launch(), or the first steps would be missing from the log.
  void SetUp() override {
    AppHomeFixture::SetUp();
    ASSERT_TRUE(VXApplyServerAddress(server.baseUrl()));
    delegate->setCrashReporter(
        std::make_shared<platform::CrashReporter>((dir.path() / "crash").string()));
    delegate->setRunningFromStore(false);
    delegate->setStepObserver([this](const std::string& name) { steps.push_back(name); });
  }
  void TearDown() override {
    // The observer writes to `steps`, which is declared after the delegate and would be destroyed
    // before it. Letting go of the delegate here avoids that order, and does so ahead of the
    // base's own teardown.
    delegate.reset();
    AppHomeFixture::TearDown();
  }

  // Launch, then the queued start-up task and whatever the import and migrations report.
  void launch() {
    platform::Application app;
    delegate->applicationDidFinishLaunchingWithOptions(app, platform::Value());
    // The result is not checked here: a start-up that is not done within 60 seconds shows in the
    // assertions of the calling test.
    platform::RunLoop::main().runUntil([&] { return delegate->appStartUpDone(); }, 60.0);
    // Start-up can leave work queued on the main loop; draining it lets the tests look at a
    // settled state.
    platform::RunLoop::main().runUntilIdle();
  }
  bool ran(const std::string& name) const {
    return std::find(steps.begin(), steps.end(), name) != steps.end();
  }
  // Keeps order and repetitions of the remaining steps, so the result can be compared with a whole
  // expected list.
  std::vector<std::string> without(const std::vector<std::string>& skip) const {
    std::vector<std::string> kept;
    for (const auto& s : steps)
      if (std::find(skip.begin(), skip.end(), s) == skip.end())
        kept.push_back(s);
    return kept;
  }
  static std::shared_ptr<platform::UserDefaults> defaults() {
    return platform::UserDefaults::standardUserDefaults();
  }

  std::shared_ptr<VXAppDelegate> delegate = std::make_shared<VXAppDelegate>();
  // Step names in the order they were reported. Tests clear it to watch a single call.
  std::vector<std::string> steps;
};

TEST_F(AppDelegateTest, FreshInstallLaunchesInOrderThenStartsUpOnce) {
  launch();
  // The whole log is compared, so a step that is added, lost, repeated or moved fails the test. A
  // deliberate change of the start-up order has to be repeated in this list.
  const std::vector<std::string> expected{"setLoggingLevel",
                                          "setupTechnicalTrackingNetworks",
                                          "setupWindow",
                                          "setupDisableIdleTimer",
                                          "setDefaultSettings",
                                          "migrateNumberOfAppLaunchesSetting",
                                          "trackAppLaunch",
                                          "styleSheet",
                                          "createMigrationHandlers",
                                          "startUpTask",
                                          "appStartUp",
                                          "setupBusinessTrackingNetworks",
                                          "bluetoothHelper",
                                          "setupDatabase",
                                          "initializeFramework",
                                          "resourceLoaderPool",
                                          "retrieveAndSaveServerSettings",
                                          "setupAppConfig",
                                          "setupLogin",
                                          "myFitnessPalHandler",
                                          "syncManager",
                                          "setupCrossPromoHandler",
                                          "createDefaultWorkouts",
                                          "tarvoViewerHandler",
                                          "setupShareHandler",
                                          "root controller (not available)",
                                          "setupRuleEngine",
                                          "localNotificationManager",
                                          "start-up section (not available)",
                                          "registerNotifications",
                                          "trackAppLaunchWithOptions"};
  // The one step taken out before the comparison: the test passes whether it was reported or not.
  EXPECT_EQ(without({"healthKitHandler"}), expected);
  EXPECT_TRUE(delegate->migrationDone());
  EXPECT_FALSE(delegate->migratedFromClassicThisStartup());
  EXPECT_TRUE(delegate->tourVisibleCurrentAppLaunch());
  // The launch itself is counted, so a fresh home goes from nothing to 1. An installation that
  // stored 4 ends at 5, as the migration test below shows.
  EXPECT_EQ(VXSettings::settings()->get(settings::numberOfAppLaunches), 1);
  EXPECT_TRUE(defaults()->objectForKey(kVXFirstLaunchDateDefaultsKey).isDate());
  EXPECT_FALSE(defaults()->boolForKey(kVXUpdatedFromKestravonVersionBelow40DefaultsKey));
  EXPECT_TRUE(VXSettings::settings()->get(settings::hasCreatedDefaultWorkouts));
  // The workout engine's modules need nothing from the configuration step: the container gives
  // them their modules and they pass their checks.
  auto workouts = VXWorkoutModule::sharedModule();
  ASSERT_NE(workouts, nullptr);
  // The modules refer to each other weakly: lock() gives null both when no module was handed over
  // and when the one handed over is gone.
  EXPECT_NE(workouts->speedModule.lock(), nullptr);
  EXPECT_NE(workouts->audioSessionModule.lock(), nullptr);
  EXPECT_TRUE(workouts->checkForCorrectConfiguration());
  auto plans = VXTrainingPlanModule::sharedModule();
  ASSERT_NE(plans, nullptr);
  EXPECT_NE(plans->networkEngine.lock(), nullptr);
  EXPECT_NE(plans->userModule.lock(), nullptr);
  EXPECT_TRUE(plans->checkForCorrectConfiguration());
  ASSERT_NE(delegate->window(), nullptr);
  EXPECT_NE(delegate->window()->rootViewController(), nullptr);
  EXPECT_NE(VXStyleSheet::globalStyleSheet(), nullptr);
  EXPECT_TRUE(VXRuleEngine::defaultEngine()->loggingEnabled());

  // appStartUp runs once however often it is asked.
  steps.clear();
  // The log was emptied just before, so anything in it now would come from this second call.
  delegate->appStartUp();
  EXPECT_TRUE(steps.empty());
}

// Start-up hands the sync manager what it reports to above the session library: the install
// attribution the analytics started, and the route module.
TEST_F(AppDelegateTest, TheSyncManagerGetsTheAttributionAndTheRouteSync) {
  launch();
  ASSERT_TRUE(delegate->syncManager());
  const auto& receivers = delegate->syncManager()->receivers();
  ASSERT_TRUE(receivers.attribution);
  // Compares pointers: the sync manager must hold the shared handler itself, not another one like
  // it.
  EXPECT_EQ(receivers.attribution, VXAdXAttributionHandler::defaultHandler());
  // Needed before the comparison below, since two null pointers would be equal and the test would
  // pass without a route module.
  ASSERT_TRUE(VXRouteModule::sharedModule());
  EXPECT_EQ(receivers.routeSync.lock(), VXRouteModule::sharedModule());
}

TEST_F(AppDelegateTest, AnalyticsStartWithTheEditionsIdentifiersAndHearTheForeground) {
  platform::analytics::FakeAnalytics fake;
  // The fake has to be installed before launch(), because the calls checked here are made during
  // start-up.
  fake.install();
  // The attribution handler keeps the client it was made with: a fresh one for the fake.
  VXAdXAttributionHandler::enableTracking(false);
  launch();
  const auto ids = serviceIdentifiersForEdition(isFullEditionBuild());
  std::vector<std::string> calls;
  for (const auto& call : fake.calls()) {
    // This check runs only if such a call was made; the first assertion on at() below makes sure
    // that one was.
    if (call.client == "usage" && call.call == "startSession") {
      EXPECT_EQ(call.fields["key"].asString(), ids.flurryApiKey);
    }
    calls.push_back(call.client + "." + call.call);
  }
  // Gives the place of the first call with that name, or the number of calls if there is none.
  // With 12 calls a missing name yields 12, which is why each place is first required to be below
  // the size before two of them are compared.
  auto at = [&](const std::string& name) {
    return std::find(calls.begin(), calls.end(), name) - calls.begin();
  };
  ASSERT_LT(at("usage.startSession"), static_cast<long>(calls.size()));
  ASSERT_LT(at("attribution.appOpen"), static_cast<long>(calls.size()));
  ASSERT_LT(at("conversion.report"), static_cast<long>(calls.size()));
  EXPECT_LT(at("usage.startSession"), at("attribution.appOpen"));

  // Emptied so that the summary below holds only what the return to the foreground caused.
  fake.clear();
  platform::Application application;
  delegate->applicationWillEnterForeground(application);
  EXPECT_EQ(fake.summary("attribution"), (std::vector<std::string>{"appOpen", "event:app_opened"}));
  // The handler keeps its client, so it is switched off again here; otherwise the one bound to
  // this test's fake would stay on after the fake is gone.
  VXAdXAttributionHandler::enableTracking(false);
  platform::analytics::Services::reset();
}

// The token of a push registration and every payload reach the session analytics through the
// application's delegate; a failed registration leaves them alone.
TEST_F(AppDelegateTest, PushTokenAndPayloadsGoToTheSessionAnalytics) {
  platform::analytics::FakeAnalytics fake;
  fake.install();
  // launch() passes a local application object. Push events arrive through the shared one, so the
  // delegate is attached to that as well.
  auto app = platform::Application::sharedApplication();
  app->setDelegate(delegate);
  auto driver = std::make_shared<platform::PushTestDriver>();
  driver->setToken(platform::Data{0xca, 0xfe});
  auto push = std::make_shared<platform::RemoteNotifications>(driver);
  // Set before launch() so that start-up already meets the test driver when it deals with
  // notifications.
  platform::RemoteNotifications::setSharedInstance(push);
  launch();
  push->registerForRemoteNotifications();
  platform::RunLoop::main().runUntilIdle();
  // Collects the fields of each session analytics call with the given name, in call order, from
  // everything the fake recorded since it was installed or last cleared.
  auto sessionCalls = [&](const std::string& name) {
    std::vector<platform::Value> found;
    for (const auto& call : fake.calls())
      if (call.client == "session" && call.call == name)
        found.push_back(call.fields);
    return found;
  };
  auto tokens = sessionCalls("pushToken");
  // The fake was not cleared after launch(), so exactly one token is allowed for start-up and the
  // explicit registration together.
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0]["token"].asData(), (platform::Data{0xca, 0xfe}));
  EXPECT_TRUE(push->isRegisteredForRemoteNotifications());

  driver->injectPayload(push, platform::Value::dictionary({{"ll", "campaign-7"}}));
  platform::RunLoop::main().runUntilIdle();
  auto payloads = sessionCalls("payload");
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0]["payload"]["ll"].asString(), "campaign-7");

  // Without this the token and the payload from above would still be in the summary, which has to
  // be empty after the refusal.
  fake.clear();
  auto refusing = std::make_shared<platform::PushTestDriver>();
  refusing->setFailure(platform::Error("push", 1, "refused"));
  push = std::make_shared<platform::RemoteNotifications>(refusing);
  push->registerForRemoteNotifications();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(fake.summary("session").empty());
  EXPECT_FALSE(push->isRegisteredForRemoteNotifications());

  // The shared push object, the application's delegate and the analytics services outlive the
  // test, so each is taken back for the tests that follow.
  platform::RemoteNotifications::setSharedInstance(nullptr);
  app->setDelegate({});
  platform::analytics::Services::reset();
}

// The custom dimensions follow the current user: both sets when the user changes, the session
// analytics' set when the user's own profile arrives.
TEST_F(AppDelegateTest, CustomDimensionsAreRecomputedWhenTheUserChanges) {
  platform::analytics::FakeAnalytics fake;
  fake.install();
  launch();
  auto tracker = fake.web->defaultTracker();
  ASSERT_NE(tracker, nullptr);
  const auto firstLaunchField = platform::analytics::customDimensionField(1);
  // Counts the dimension calls to the session analytics since the last clear, whatever their
  // numbers or values.
  auto dimensions = [&] {
    size_t n = 0;
    for (const auto& call : fake.calls())
      n += call.client == "session" && call.call == "dimension";
    return n;
  };
  struct Case {
    const char* notification;
    bool web;
  };
  // Both notifications must set the nine session dimensions; only the first may touch the web
  // tracker.
  for (const Case& c : {Case{kNotifyVXUserModuleUserChanged, true},
                        Case{kNotifyVXUserModuleMeResponseReceived, false}}) {
    SCOPED_TRACE(c.notification);
    fake.clear();
    // A marker that no recomputation would write. If the field still reads "stale" after the
    // notification, the web dimensions were left alone; a new value or a removed one both count as
    // recomputed.
    tracker->set(firstLaunchField, "stale");
    platform::NotificationCenter::defaultCenter().post(c.notification);
    // Read directly after the post without running the loop, so the dimensions have to be set
    // while the notification is being delivered.
    EXPECT_EQ(dimensions(), 9u);
    EXPECT_EQ(tracker->get(firstLaunchField) != std::optional<std::string>("stale"), c.web);
  }
  platform::analytics::Services::reset();
}

TEST_F(AppDelegateTest, IdleTimerKeeperSwitchesTheIdleTimerOffEvery45Seconds) {
  launch();
  auto app = platform::Application::sharedApplication();
  // Start-up may already have switched the timer off. Setting it back on makes the later change
  // the keeper's doing.
  app->setIdleTimerDisabled(false);
  clock->advance(44.0);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(app->isIdleTimerDisabled());
  // 44 seconds were too few; this one completes the 45. The clock only moves the time, and the run
  // loop then fires what is due.
  clock->advance(1.0);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(app->isIdleTimerDisabled());

  // Back in front: one keeper, scheduled anew.
  auto before = delegate->disableIdleTimer();
  platform::Application application;
  delegate->applicationWillEnterForeground(application);
  // `before` still holds the old keeper, so a new one cannot turn up at the same address and the
  // comparison is meaningful. The old one must also be invalid, or two would run side by side.
  EXPECT_NE(delegate->disableIdleTimer(), before);
  EXPECT_FALSE(before->isValid());
}

TEST_F(AppDelegateTest, DueMigrationsRunBeforeStartUp) {
  // An installation that launched before and never migrated.
  VXSettings::settings()->set(settings::numberOfAppLaunches, 4);
  launch();
  // Steps are compared by their place in the log. If migrationsDidFinish were missing, its
  // iterator would be the end, which cannot lie before appStartUp, so the last comparison would
  // fail.
  const auto migrate = std::find(steps.begin(), steps.end(), "migrate");
  const auto finished = std::find(steps.begin(), steps.end(), "migrationsDidFinish");
  const auto startUp = std::find(steps.begin(), steps.end(), "appStartUp");
  ASSERT_NE(migrate, steps.end());
  EXPECT_LT(migrate, finished);
  EXPECT_LT(finished, startUp);
  EXPECT_TRUE(delegate->migrationDone());
  EXPECT_EQ(VXSettings::settings()->get(settings::numberOfAppLaunches), 5);
}

TEST_F(AppDelegateTest, PreviousGenerationDatabaseIsImportedAndDatesTheFirstLaunch) {
  // The old database has to lie in the home before launch(), since the launch decides there
  // whether to import.
  kv::test::writeClassicDatabase();
  launch();
  EXPECT_TRUE(delegate->migratedFromClassicThisStartup());
  const auto tour = std::find(steps.begin(), steps.end(), "showTourForType 1");
  const auto import = std::find(steps.begin(), steps.end(), "migrateDatabase");
  const auto cont =
      std::find(steps.begin(), steps.end(), "continueAppStartupAfterClassicMigration");
  const auto startUp = std::find(steps.begin(), steps.end(), "appStartUp");
  // Only the last link of the chain needs its own check: a missing tour or import step would be
  // the end iterator and fail its comparison with the step that follows.
  ASSERT_NE(cont, steps.end());
  EXPECT_LT(tour, import);
  EXPECT_LT(import, cont);
  EXPECT_LT(cont, startUp);
  EXPECT_TRUE(delegate->migrationDone());
  EXPECT_TRUE(defaults()->boolForKey(kVXUpdatedFromKestravonVersionBelow40DefaultsKey));
  const auto firstLaunch = defaults()->objectForKey(kVXFirstLaunchDateDefaultsKey);
  ASSERT_TRUE(firstLaunch.isDate());
  // The file's date, not the (virtual) time of this launch.
  EXPECT_LT(std::abs(firstLaunch.asDate().secondsSince1970 - 1.7e9), 1e9);
  // The range above accepts times from 0.7e9 to 2.7e9 seconds, so this comparison is what rules
  // out exactly 1.7e9.
  EXPECT_NE(firstLaunch.asDate().secondsSince1970, 1.7e9);
}

TEST_F(AppDelegateTest, AnImportWithErrorsStartsTheAppOnlyOnceItIsComplete) {
  // The voice worker fails early; the workers after it still write.
  kv::test::writeClassicDatabase("DROP TABLE voice;");
  bool importCompleteAtStartUp = false;
  // Replaces the fixture's observer, so it has to fill `steps` itself; the counts below depend on
  // it.
  delegate->setStepObserver([&](const std::string& name) {
    steps.push_back(name);
    if (name == "appStartUp") {
      auto s = VXSettings::settings();
      // Looked up at the moment start-up begins. After launch() the import would be over in any
      // case, and the check could not tell whether the app had waited for it.
      importCompleteAtStartUp =
          s->get(settings::kestravonClassicMigrationVersion).integerValue() == 1 &&
          !s->get(settings::classicImportRunning);
    }
  });
  launch();
  EXPECT_TRUE(importCompleteAtStartUp);
  // One failure is reported for the whole import, and it must not lead to a second start-up.
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "databaseMigrationFailed"), 1);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "appStartUp"), 1);
  EXPECT_TRUE(delegate->migrationDone());
  // The users were imported before the app started.
  auto users = VXDatabaseUser::findAllByProperty("email", platform::Value("anna@example.org"));
  // The query's own success is checked before its result is used; the size then shows that the
  // user was imported once, not twice.
  ASSERT_TRUE(users);
  EXPECT_EQ(users->size(), 1u);
}

TEST_F(AppDelegateTest, AnOldFileThatDoesNotOpenLeavesTheStartUpToItsOwnWay) {
  {
    // 200 times the letter x lacks the header every SQLite file starts with, so the file exists
    // but cannot be used as a database.
    std::ofstream(std::filesystem::path(platform::documentsDirectory()) / "database.sqlite3")
        << std::string(200, 'x');
  }
  // An installation that launched before and never migrated.
  VXSettings::settings()->set(settings::numberOfAppLaunches, 4);
  launch();
  // The failures to open the old file start nothing: the migrations run once, then start-up.
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "migrate"), 1);
  // Exactly one: neither the failed opening nor the finished migrations may start the app a second
  // time.
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "appStartUp"), 1);
  const auto finished = std::find(steps.begin(), steps.end(), "migrationsDidFinish");
  const auto startUp = std::find(steps.begin(), steps.end(), "appStartUp");
  ASSERT_NE(finished, steps.end());
  EXPECT_LT(finished, startUp);
  EXPECT_FALSE(delegate->migratedFromClassicThisStartup());
}

// What one opened URL does after start-up, in a build from the store or not.
struct URLCase {
  // Shown by the trace when a check fails, which tells the rows of the table apart.
  const char* name;
  std::string url;
  bool fromStore;
  // The value applicationOpenURL has to return: whether some handler accepted the URL.
  bool taken;
  bool notice;        // the configuration notice asks the user
  bool pullReported;  // a test pull notification was reported
};

TEST_F(AppDelegateTest, URLChain) {
  launch();
  const std::string scheme = "com.kestravon.ios.pro";
  // The four flags of a row are fromStore, taken, notice and pullReported, in this order. The
  // first row, for example, is no store build, is taken, asks the user and reports no pull
  // notification; its trailing "junk" without a value does no harm. One bad address, by contrast,
  // makes the whole link refused, even if the other is fine.
  const std::vector<URLCase> cases{
      {"configuration link",
       "kestravon://config?appwsBaseUrl=https://a.example/ws&webBaseUrl="
       "https://a.example/&junk",
       false, true, true, false},
      {"configuration link in a store build",
       "kestravon://config?appwsBaseUrl=https://a.example/ws", true, false, false, false},
      {"configuration link with plain http", "kestravon://config?appwsBaseUrl=http://a.example/",
       false, false, false, false},
      {"configuration link with another scheme",
       "kestravon://config?webBaseUrl=javascript:alert(1)", false, false, false, false},
      {"configuration link with user information",
       "kestravon://config?appwsBaseUrl=https://me@a.example/ws", false, false, false, false},
      {"configuration link with a bad port", "kestravon://config?webBaseUrl=https://a.example:0/",
       false, false, false, false},
      {"configuration link with a back slash",
       "kestravon://config?appwsBaseUrl=https://a.example\\@b.example/", false, false, false,
       false},
      {"configuration link whose second address is bad",
       "kestravon://config?appwsBaseUrl=https://a.example/ws&webBaseUrl=https://a%20b/", false,
       false, false, false},
      {"pull-notification test link", scheme + "://test?url=https://p.example/n?x=1", false, true,
       false, true},
      {"pull-notification test link in a store build", scheme + "://test?url=https://p.example/n",
       true, false, false, false},
      {"pull-notification link of another scheme", "other://test?url=https://p.example/n", false,
       false, false, false},
      {"query not starting with url=", scheme + "://test?u=https://p.example/n", false, false,
       false, false},
      {"nothing takes it", "https://example.com/page", false, false, false, false},
  };
  auto engine = VXRuleEngine::defaultEngine();
  platform::Application app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->setRunningFromStore(c.fromStore);
    // The count grows over all rows, so each row compares it with its own starting value instead
    // of with zero.
    const auto pullsBefore = engine->hitCountOfEvent(kVXPullNotificationModuleNotificationReceived);
    EXPECT_EQ(delegate->applicationOpenURL(app, c.url, "", platform::Value()), c.taken);
    platform::RunLoop::main().runUntilIdle();
    // Runs for every row, so a row that expects no notice also fails if one is left over from the
    // row before.
    EXPECT_EQ(delegate->configurationNotice() != nullptr, c.notice);
    EXPECT_EQ(engine->hitCountOfEvent(kVXPullNotificationModuleNotificationReceived) > pullsBefore,
              c.pullReported);
    // Closes the notice before the next row. Cancel is tapped, so the server setting has to be
    // unchanged after the loop.
    if (auto notice = delegate->configurationNotice())
      notice->tapButtonAtIndex(notice->cancelButtonIndex());
  }
  // Cancelled notices changed nothing.
  EXPECT_EQ(VXSettings::settings()->get(settings::enterpriseServer),
            server.baseUrl() + "/webapps/services");
}

// The answers of partner logins come back as URLs the app is opened with: each reaches the
// login that waits for it (Facebook's session, a partner's OAuth login on the app's scheme), and
// the same answer again reaches none.
TEST_F(AppDelegateTest, PartnerLoginAnswersReachTheLoginsWaitingForThem) {
  launch();
  // One in-memory store serves both the Facebook token cache and the account store, so no token of
  // this test goes to the real secret store.
  auto secrets = platform::secrets::makeMemorySecretStore();
  platform::facebook::TokenCache::setSecretStoreForTesting(secrets);
  platform::oauth::AccountStore::setSharedStore(platform::oauth::AccountStore::create(secrets));
  // Sends the Facebook dialog and the token request to the loopback server, where the first double
  // below answers.
  defaults()->setObject(server.baseUrl(), platform::facebook::kDialogBaseURLSettingKey);
  defaults()->setObject(server.baseUrl(), platform::facebook::kGraphBaseURLSettingKey);
  const std::string appId = platform::facebook::Settings::defaultAppID();
  ASSERT_FALSE(appId.empty()) << "the bundle names the Facebook app";
  // Both doubles sit on the same server under separate paths. The app's own redirect address
  // differs too, and that is what lets the URL chain tell the two answers apart.
  kv::test::OAuthServerDouble facebook(server, {"/dialog/oauth",
                                                "/oauth/access_token",
                                                appId,
                                                "fb" + appId + "kestravonpro://authorize",
                                                "GET",
                                                {}});
  kv::test::OAuthServerDouble partner(server, {"/partner/authorize",
                                               "/partner/token",
                                               "kestravon-desktop",
                                               "com.kestravon.ios.pro://oauth/partner",
                                               "POST",
                                               {}});
  // The browser: the pages it is given, answered later.
  std::vector<std::string> pages;
  auto shared = platform::Application::sharedApplication();
  // The loopback addresses are plain http, so this handler receives the login pages. It only notes
  // them and reports them as opened; the test then plays the browser itself.
  shared->registerURLHandler("http", [&](const std::string& page) {
    pages.push_back(page);
    return true;
  });
  platform::Application app;

  bool opened = false;
  platform::facebook::Session::openActiveSessionWithReadPermissions(
      {"email"}, true,
      [&](const std::shared_ptr<platform::facebook::Session>&, platform::facebook::SessionState s,
          const std::optional<platform::Error>&) {
        // Once true it stays true, so a later state change reported to the same callback cannot
        // undo it before the loop looks.
        opened = opened || platform::facebook::isOpenState(s);
      });
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return pages.size() == 1; }, 10));
  auto answer = kv::test::redirectLocationOf(pages[0]);
  ASSERT_TRUE(answer);
  // True means only that a login took the answer. The token is still to be fetched, which is why
  // the loop runs until the session is open before the token is read.
  EXPECT_TRUE(delegate->applicationOpenURL(app, *answer, "", platform::Value()));
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return opened; }, 20));
  EXPECT_EQ(platform::facebook::Session::activeSession()->accessToken(), "access-1");
  // The first delivery used up the waiting login, so the same URL now finds no taker.
  EXPECT_FALSE(delegate->applicationOpenURL(app, *answer, "", platform::Value()));

  platform::oauth::AccountTypeConfiguration c;
  c.clientId = "kestravon-desktop";
  c.authorizationURL = *platform::URL::parse(partner.authorizeURL());
  c.tokenURL = *platform::URL::parse(partner.tokenURL());
  // Has to be the address given to the partner double above; the answer comes back to it, and the
  // app recognises its own scheme.
  c.redirectURL = *platform::URL::parse("com.kestravon.ios.pro://oauth/partner");
  auto store = platform::oauth::AccountStore::sharedStore();
  store->setConfiguration(c, "partner");
  store->requestAccessToAccountWithType(
      "partner", [&](const platform::URL& page) { pages.push_back(page.absoluteString()); });
  // `pages` still holds the Facebook page, so the partner's is the second one, at index 1.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return pages.size() == 2; }, 10));
  answer = kv::test::redirectLocationOf(pages[1]);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(delegate->applicationOpenURL(app, *answer, "", platform::Value()));
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return !store->accountsWithAccountType("partner").empty(); }, 20));
  EXPECT_EQ(store->accountsWithAccountType("partner")[0].accessToken.accessToken, "access-1");
  EXPECT_FALSE(delegate->applicationOpenURL(app, *answer, "", platform::Value()));

  // The handler refers to the local `pages` and must be gone before that is destroyed. The stores
  // and default settings that follow are shared by the process and go back to their normal state.
  shared->unregisterURLHandler("http");
  platform::facebook::Session::setActiveSession(nullptr);
  platform::facebook::TokenCache::setSecretStoreForTesting(nullptr);
  platform::oauth::AccountStore::setSharedStore(nullptr);
  defaults()->removeObjectForKey(platform::facebook::kDialogBaseURLSettingKey);
  defaults()->removeObjectForKey(platform::facebook::kGraphBaseURLSettingKey);
}

// A page a web view shows in the browser (Facebook's invite dialog) comes back as a URL the app
// is opened with: it reaches the web view waiting for it as the page's own return address, once.
TEST_F(AppDelegateTest, ABrowserPageReturnsToTheWebViewWaitingForIt) {
  launch();
  const std::string appId = platform::facebook::Settings::defaultAppID();
  ASSERT_FALSE(appId.empty()) << "the bundle names the Facebook app";
  const std::string appReturn = "fb" + appId + "kestravonpro://success";
  std::vector<std::string> pages;
  auto shared = platform::Application::sharedApplication();
  shared->registerURLHandler("https", [&](const std::string& page) {
    pages.push_back(page);
    return true;
  });
  // Notes every address the web view wants to load and refuses those with the scheme "fbconnect",
  // the page's own return address, which is meant to be noticed and not loaded.
  struct Returns : platform::ui::WebViewDelegate {
    std::vector<std::string> offered;
    bool webViewShouldStartLoadWithRequest(platform::ui::WebView&,
                                           const platform::URLRequest& r,
                                           platform::ui::WebViewNavigationType) override {
      offered.push_back(r.url.absoluteString());
      return r.url.scheme() != "fbconnect";
    }
  };
  auto returns = std::make_shared<Returns>();
  auto web = std::make_shared<platform::ui::WebView>();
  web->setDelegate(returns);
  // Takes the page to show, the return address the page itself knows, and the address under which
  // the browser comes back to the app. The web view has to translate the last into the second.
  web->loadRequestInBrowser(
      platform::URLRequest(*platform::URL::parse("https://m.facebook.example/dialog/apprequests")),
      *platform::URL::parse("fbconnect://success"), *platform::URL::parse(appReturn));
  // Checked without running the loop: the page goes to the browser within the call.
  EXPECT_EQ(pages, std::vector<std::string>{"https://m.facebook.example/dialog/apprequests"});
  platform::Application app;
  EXPECT_TRUE(delegate->applicationOpenURL(app, appReturn + "?request=12", "", platform::Value()));
  EXPECT_EQ(returns->offered,
            (std::vector<std::string>{"https://m.facebook.example/dialog/apprequests",
                                      "fbconnect://success?request=12"}));
  EXPECT_FALSE(delegate->applicationOpenURL(app, appReturn + "?request=12", "", platform::Value()));
  // The handler writes to the local `pages`, so it is removed before the test ends.
  shared->unregisterURLHandler("https");
  // Gives the web view up to 10 seconds to finish before the objects of this test are destroyed.
  platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10);
}

TEST_F(AppDelegateTest, ConfigurationLinkAppliesOnlyWhenTheUserConfirms) {
  launch();
  platform::Application app;
  // The host part here is "c", where the table above uses "config"; both forms are taken. Being
  // taken does not yet change a setting.
  ASSERT_TRUE(delegate->applicationOpenURL(
      app, "kestravon://c?appwsBaseUrl=https://a.example/ws&webBaseUrl=https://www.a.example/", "",
      platform::Value()));
  auto notice = delegate->configurationNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->title(), VXAppDelegate::kConfigurationNoticeTitle);
  // The question names both hosts the link would move the user's data to.
  EXPECT_EQ(notice->message(), std::string(VXAppDelegate::kConfigurationNoticeMessage) +
                                   "\n\na.example\nwww.a.example");
  // The notice is on screen but unanswered, so the old server must still be set.
  EXPECT_NE(VXSettings::settings()->get(settings::enterpriseServer), "https://a.example/ws");
  // The first button besides Cancel confirms. Both addresses are applied in the tap itself, as the
  // settings are read straight after it.
  notice->tapButtonAtIndex(notice->firstOtherButtonIndex());
  EXPECT_EQ(VXSettings::settings()->get(settings::enterpriseServer), "https://a.example/ws");
  EXPECT_EQ(VXSettings::settings()->get(settings::kestravonWebsiteURLString),
            "https://www.a.example/");
  EXPECT_EQ(delegate->configurationNotice(), nullptr);
}

// launch() is left out on purpose. SetUp has already marked the build as not from the store and
// the address is https, so the unfinished start-up is what makes the delegate refuse the link.
TEST_F(AppDelegateTest, URLsBeforeStartUpIsDoneAreDropped) {
  platform::Application app;
  EXPECT_FALSE(delegate->applicationOpenURL(app, "kestravon://c?appwsBaseUrl=https://a.example/",
                                            "", platform::Value()));
  EXPECT_EQ(delegate->configurationNotice(), nullptr);
}

TEST_F(AppDelegateTest, DeniedLocationAccessShowsTheAlertUntilTapped) {
  launch();
  platform::NotificationCenter::defaultCenter().post(kNotifyGpsUserDeniedLocationAccess);
  // The alert is looked for only after the loop has run, so it may be shown from a queued task.
  platform::RunLoop::main().runUntilIdle();
  auto alert = delegate->locationAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Location Service Disabled");
  EXPECT_NE(alert->message().find("Settings > Kestravon > Privacy > Location Services"),
            std::string::npos);
  EXPECT_EQ(alert->numberOfButtons(), 1);
  EXPECT_TRUE(alert->isVisible());
  alert->tapButtonAtIndex(0);
  // The tap clears the delegate's reference as well as the alert, so a non-null locationAlert()
  // means one is waiting for an answer.
  EXPECT_EQ(delegate->locationAlert(), nullptr);
}

// A seeded user's home whose stores, as left by `spoil` (nothing, a damaged session store, a
// lost one), meet the launch: the alert it shows (nullptr: none), tapped away afterwards.
class StoreAtStartTest : public AppDelegateTest {
 protected:
  std::shared_ptr<platform::ui::AlertView> launchWith(
      const std::function<void(const std::filesystem::path&)>& spoil) {
    const auto home = dir.path() / "home";
    kv::test::seedLoggedInHome(home);  // leaves no secret store and no home behind
    // Seeding leaves neither a secret store nor an app home set, so both are set here, after it
    // and before the launch.
    platform::secrets::SecretStore::setShared(std::make_shared<kv::test::RecordingSecretStore>());
    platform::setAppHome(home.string());
    // The path is taken from the app home set just above, so it lies in the seeded home. `spoil`
    // runs before launch() because the damage must be there when the store is first opened.
    spoil(std::filesystem::path(platform::applicationSupportDirectory()) / "Kestravon" /
          "VXCoreDataSession.sqlite");
    launch();
    // The logged step and the alert must agree in either case: no alert without the step, and no
    // step without the alert.
    EXPECT_EQ(ran("storeProblemsAlert"), delegate->storeAlert() != nullptr);
    return delegate->storeAlert();
  }
};

// The counterpart to the two tests below: the same seeded home without damage shows no alert, so
// theirs come from what `spoil` did.
TEST_F(StoreAtStartTest, StoresAsTheyWereLeftNeedNoWord) {
  EXPECT_EQ(launchWith([](const std::filesystem::path&) {}), nullptr);
}

TEST_F(StoreAtStartTest, AStoreThatDoesNotOpenIsToldWithItsFileWhichIsKept) {
  std::string damaged;
  std::filesystem::path store;
  auto alert = launchWith([&](const std::filesystem::path& path) {
    store = path;
    // Opened for reading and writing so that the file is not emptied: only its first 8 bytes are
    // overwritten, and the data behind them stays.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write("DAMAGED!", 8);
    // Closing writes the bytes out before the file is read back in the next lines.
    file.close();
    std::ifstream in(path, std::ios::binary);
    // The complete content after the damage, kept for the comparison at the end of the test.
    damaged.assign(std::istreambuf_iterator<char>(in), {});
  });
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->title(), "Your data could not be opened");
  EXPECT_EQ(alert->message(),
            "The app's data could not be read from:\n" + store.string() +
                "\nThe file is damaged or unreadable and is kept as it is, so it can be recovered. "
                "Restore it from a backup, or move it away to start with an empty one, then open "
                "the app again. Until then, what it holds is not shown and no activity can be "
                "recorded.");
  alert->tapButtonAtIndex(0);
  EXPECT_EQ(delegate->storeAlert(), nullptr);
  std::ifstream in(store, std::ios::binary);
  // Compared byte for byte after the launch and the tap: the app may not repair, replace or empty
  // the damaged file, because the message promises that it is kept.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

TEST_F(StoreAtStartTest, AStoreFoundEmptyWhileTheStatesNameTheUserIsTold) {
  std::filesystem::path store;
  auto alert = launchWith([&](const std::filesystem::path& path) {
    store = path;
    std::filesystem::remove(path);  // copied without it, or lost
  });
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Your data may be missing");
  // Only this part of the message is fixed, with the path of the store in it. The wording before
  // and after may change without breaking the test.
  EXPECT_NE(alert->message().find("The app's data was empty at start in:\n" + store.string() +
                                  "\nalthough the app had stored data there."),
            std::string::npos)
      << alert->message();
  alert->tapButtonAtIndex(0);
  EXPECT_EQ(delegate->storeAlert(), nullptr);
}

TEST_F(AppDelegateTest, LoginStrategyAnswersTheLaunchCountAndMarksTheTour) {
  launch();
  EXPECT_EQ(delegate->loginNumberOfTimesAppStarted().integerValue(), 1);
  EXPECT_FALSE(defaults()->boolForKey(kVXTourAlreadyShownDefaultsKey));
  // The flag is checked before and after this call, so it is the end of the tour that sets it, not
  // the launch.
  EXPECT_TRUE(delegate->loginDidFinishOnboardingTour());
  EXPECT_TRUE(defaults()->boolForKey(kVXTourAlreadyShownDefaultsKey));
  auto login = delegate->loginController();
  // Two calls have to return the same object: the controller is made once and kept.
  EXPECT_EQ(login, delegate->loginController());
  // The cast turns the delegate into its strategy base before the comparison, since a base may lie
  // at another address than the whole object.
  EXPECT_EQ(login->strategy().get(), static_cast<VXLoginStrategy*>(delegate.get()));
}

// The share handler is set up at start-up with the app as its delegate; the app answers it.
TEST_F(AppDelegateTest, TheShareHandlerIsSetUpAndAnsweredByTheAppDelegate) {
  launch();
  auto handler = VXShareHandler::sharedInstance();
  EXPECT_EQ(handler->delegate().get(), delegate.get());
  EXPECT_EQ(handler->facebookAudience, VXSPostOptionFacebookAudienceFriends);
  // The title is optional and is dereferenced in the next check, so an empty one has to stop the
  // test here.
  ASSERT_TRUE(handler->appTitle);
  EXPECT_TRUE(*handler->appTitle == "Kestravon" || *handler->appTitle == "Kestravon PRO")
      << *handler->appTitle;
  EXPECT_TRUE(VXSocialLoginProvider::sharedProvider());
  auto options = VXSLogin::defaultOptionsForSocialCommunityWithType(0);
  EXPECT_EQ(options[VXSLoginOptionFacebookPermissionsKey],
            platform::Value::array({"email", "user_birthday"}));
  EXPECT_EQ(options[VXSLoginOptionFacebookAudienceKey].asString(),
            VXSLoginOptionFacebookAudienceFriends);

  // Sharing starts only with the internet reachable; without it the network alert shows.
  auto reachability = VXInternetReachabilityModule::sharedModule();
  ASSERT_TRUE(reachability);
  // Reachability is set by hand in both directions, so the answers do not depend on the network of
  // the machine running the test.
  reachability->setIsInternetReachable(false);
  EXPECT_EQ(delegate->shareHandlerWillStartSharingWithControllerClass(
                VXShareControllerBase::controllerClass()),
            false);
  platform::RunLoop::main().runUntilIdle();
  reachability->setIsInternetReachable(true);
  EXPECT_EQ(delegate->shareHandlerWillStartSharingWithControllerClass(
                VXShareControllerBase::controllerClass()),
            true);

  // The like control's tap is remembered and told.
  std::vector<std::string> heard;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyShareFacebookLikeButtonClicked, nullptr,
      [&](const platform::Notification& n) { heard.push_back(n.name); });
  // Heard once, directly after the call and without running the loop: the notification is posted
  // within the tap.
  delegate->fbLikeControlTapped();
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_TRUE(VXSettings::settings()->get(settings::facebookLikeButtonTapped));

  // A new Facebook token goes to the user's record: into the secret store, not the database.
  auto user = VXDatabaseUser::createObject();
  user->setFirstName("Anna");
  user->setGlobalId(7);
  ASSERT_TRUE(user->save());
  // The token handed over below goes to the current user, so the saved user has to become that
  // first.
  VXUserModule::sharedModule()->changeCurrentUserTo(user);
  EXPECT_TRUE(delegate->isCurrentUserLoggedIn());
  EXPECT_EQ(delegate->firstNameForCurrentUser(), "Anna");
  delegate->shareHandlerReceivedFacebookAccessToken(std::string("fb-secret-token-42"));
  auto stored = VXDatabaseUser::findByObjectId(user->objectId());
  // Two questions in one: whether the query worked, and whether it found a user.
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->facebookAccessToken(), "fb-secret-token-42");
  // Searches every regular file under the test directory, the database included, for the plain
  // characters of the token. The user record returned it just before, so it is stored somewhere,
  // but not readable in these files.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file())
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("fb-secret-token-42"), std::string::npos) << entry.path();
  }
  // The Facebook login's answer is a step of the URL chain.
  platform::Application app;
  // The URL has the shape of a Facebook answer, yet it is refused, because an answer is taken only
  // while a login is waiting.
  EXPECT_FALSE(delegate->applicationOpenURL(app, "fb1234kestravonpro://authorize?code=x", "",
                                            platform::Value()))
      << "no Facebook login waits for it";
}

}  // namespace
