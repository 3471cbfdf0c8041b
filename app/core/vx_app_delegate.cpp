/*
 * Takes the app from launch to its first screen and then answers the system's callbacks. Launch
 * sets up crash reporting, window and settings, builds the migration handlers and queues
 * startUpTask, which imports an old installation, migrates data or goes straight on. These ways
 * meet in appStartUp, which does its work once and brings up analytics, store and modules.
 * migrationDone_ ties the parts together: until it is true, links are refused, the login
 * controller gets no network engine and the start-up section stays closed. Login, sharing, alerts
 * and links arrive later as delegate calls.
 */
#include "app/core/vx_app_delegate.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/core/vx_app_start.h"
#include "app/core/vx_framework_manager.h"
#include "platform/analytics/analytics_clients.h"
#include "platform/facebook/facebook.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/url.h"
#include "platform/foundation/user_defaults.h"
#include "platform/oauth/oauth2.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/webview/web_view.h"
#include "src/analytics/attribution/vx_adx_attribution_handler.h"
#include "src/analytics/google/vx_google_analytics_helper.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/analytics/vx_analytics_start_up.h"
#include "src/database/core/vx_store_messages.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/migration/vx_migration_handler.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/app_configuration.h"
#include "src/framework/helpers/server_address.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"
#include "src/network/client/vx_server_settings.h"
#include "src/network/objects/user.h"
#include "src/routes/vx_route_module.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_logger.h"
#include "src/rules/localnotifications/vx_local_notification_manager.h"
#include "src/rules/pullnotifications/vx_pull_notification.h"
#include "src/session/sync/vx_session_sync_manager.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_constants.h"
#include "src/session/vx_session_module.h"
#include "src/sharing/social/vxs_like_control_override.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_post.h"
#include "src/shell/vx_app_shell.h"
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"
#include "src/tracker/modules/alerts/vx_tarvo_viewer_handler.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/alert/vx_browser_failure_alert.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/stylesheet/vx_app_appearance.h"
#include "src/user/health/vx_health_kit_handler.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/partners/vx_my_fitness_pal_handler.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_workout_helper.h"
#include "src/workouts/vx_workout_module.h"

namespace {

// The order the cross-promotion list offers the maker's other apps in.
const std::vector<std::uint32_t> kCrossPromotedApps = {
    1, 24, 3, 5, 7, 23, 9, 11, 13, 15, 2, 4, 6, 8, 17, 19, 21, 10, 12, 14, 16, 18, 20, 22};

// The text is both the key and the second argument of the lookup, so callers pass the wording
// itself.
std::string localized(const std::string& text) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(text, text);
}

// The query's "name=value" items, split as the configuration link expects: items of other
// shapes are skipped, values taken as they stand.
std::vector<std::pair<std::string, std::string>> queryItems(const std::string& query) {
  // For example "a=1&b&c=2=3&d=" gives ("a", "1") and ("d", ""): "b" has no equals sign, "c=2=3"
  // has two, and an empty value is allowed.
  std::vector<std::pair<std::string, std::string>> items;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos)
      end = query.size();
    const std::string item = query.substr(start, end - start);
    const size_t equals = item.find('=');
    if (equals != std::string::npos && item.find('=', equals + 1) == std::string::npos)
      items.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    // After the last item this is one past the query's size, which ends the loop. An empty query
    // makes one pass with an empty item and yields nothing.
    start = end + 1;
  }
  return items;
}

// A configuration address is a server address as the debug screen takes it, and https only: the
// link comes from outside the app.
bool acceptableConfigurationAddress(const std::string& text) {
  if (!VXIsAcceptableServerAddress(text))
    return false;
  auto url = platform::URL::parse(text);
  // Text that does not parse is refused too.
  return url && url->scheme() == "https";
}

// The question names the hosts the link would send the user's data to.
std::string configurationNoticeMessage(const std::string& message,
                                       const std::optional<std::string>& server,
                                       const std::optional<std::string>& website) {
  // The message ends with one line break and each host starts with another, so a blank line parts
  // the message from the hosts. An address that is absent adds no line.
  std::string text = message + "\n";
  for (const auto* address : {&server, &website}) {
    if (auto url = *address ? platform::URL::parse(**address) : std::nullopt)
      text += "\n" + url->host();
  }
  return text;
}

}  // namespace

VXAppDelegate::VXAppDelegate() = default;

VXAppDelegate::~VXAppDelegate() {
  // registerNotifications files its observers under this pointer, so they must go before the
  // pointer turns stale.
  notifications::removeObserver(this);
}

void VXAppDelegate::step(const std::string& name) {
  // The observer is optional; without one a step leaves no trace.
  if (stepObserver_)
    stepObserver_(name);
}

void VXAppDelegate::notAvailable(const std::string& what) {
  // Records a part that is left out, to the observer and to the log. It does not stop anything:
  // the caller decides whether to return or go on.
  step(what + " (not available)");
  VXLoggingService::sharedService()->logInfoWithFormat("%s is not part of this build",
                                                       what.c_str());
}

bool VXAppDelegate::runningFromStore() const {
  // A value set by hand wins over what the crash reporter detects. The answer goes into the
  // default settings and decides whether applicationOpenURL looks at configuration and test links.
  if (runningFromStore_)
    return *runningFromStore_;
  return platform::CrashReporter::isAppStoreEnvironment();
}

// --- launch --------------------------------------------------------------------------------

bool VXAppDelegate::applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                             const platform::Value& options) {
  step("setLoggingLevel");
  // Set first, so that the steps below already log at this level.
  VXLoggingService::sharedService()->setLoggingLevel(kLaunchLoggingLevel);
  firstLaunch_ = true;
  launchOptions_ = options;
  setupTechnicalTrackingNetworks();
  setupWindow();
  // A page no browser could show is told, with its address to open by hand.
  VXBrowserFailureAlert::install();
  setupDisableIdleTimer();
  step("setDefaultSettings");
  setDefaultSettings(runningFromStore());
  // Applied after the default settings. An address that is refused is logged, and the launch goes
  // on without it.
  if (!serverAddress_.empty())
    if (auto applied = VXApplyServerAddress(serverAddress_); !applied)
      VXLoggingService::sharedService()->logErrorWithFormat(
          "%s", applied.error().localizedDescription().c_str());
  step("migrateNumberOfAppLaunchesSetting");
  // Must precede trackAppLaunch, which adds one to the number of launches and would otherwise
  // count on from a number not yet migrated.
  VXMigrationHandler::migrateNumberOfAppLaunchesSetting();
  trackAppLaunch();
  step("styleSheet");
  VXApplyAppAppearance();

  step("createMigrationHandlers");
  auto self = sharedAs<VXAppDelegate>();
  classicMigrationHandler_ = VXClassicMigrationHandler::create();
  if (classicMigrationHandler_)
    classicMigrationHandler_->setDelegate(self);
  migrationHandler_ = VXMigrationHandler::create<VXMigrationHandler>();
  migrationHandler_->setDelegate(self);
  // A pending import of the old database settles the matter: migrationDone_ is false whatever the
  // other handler says. Without one it is the opposite of migrationNeeded(). It has to be set
  // before startUpTask runs, since showTourForType reads it.
  if (classicMigrationHandler_ && classicMigrationHandler_->shouldDoMigration())
    migrationDone_ = false;
  else
    migrationDone_ = !migrationHandler_->migrationNeeded();

  std::weak_ptr<VXAppDelegate> weak = self;
  // The rest of start-up runs in a later turn of the main queue, after this callback has returned
  // to the system. The weak pointer turns the block into nothing if the delegate is gone by then.
  platform::DispatchQueue::main()->async([weak] {
    if (auto delegate = weak.lock())
      delegate->startUpTask();
  });
  return true;
}

void VXAppDelegate::setupTechnicalTrackingNetworks() {
  step("setupTechnicalTrackingNetworks");
  // A reporter set beforehand is preferred to the shared one. It is kept in crashReporter_,
  // without which didCrashInLastSessionOnStartup answers false.
  auto reporter = crashReporter_ ? crashReporter_ : platform::CrashReporter::sharedManager();
  crashReporter_ = reporter;
  const auto ids = serviceIdentifiersForEdition(isFullEditionBuild());
  reporter->configureWithIdentifier(ids.crashReportingAppId, ids.crashReportingAppId,
                                    sharedAs<VXAppDelegate>());
  reporter->setAutoSendReports(true);
  // Started before it is asked about the last session further down, and not started a second time
  // if it already runs.
  if (!reporter->isStarted())
    reporter->startManager();
  // A crash right after the start keeps the screen log for its report.
  if (!didCrashInLastSessionOnStartup())
    (void)VXRuleLogger::sharedInstance()->clearLogfile();
}

bool VXAppDelegate::didCrashInLastSessionOnStartup() const {
  if (!crashReporter_ || !crashReporter_->didCrashInLastSession())
    return false;
  const double offset = crashReporter_->timeintervalCrashInLastSessionOccurred();
  // The range includes 0 and excludes kStartupCrashSeconds; a negative offset does not count as a
  // crash at start-up.
  return offset >= 0 && offset < kStartupCrashSeconds;
}

void VXAppDelegate::setupWindow() {
  step("setupWindow");
  window_ = std::make_shared<platform::ui::Window>(platform::ui::Screen::mainScreen().bounds());
  // A shell may have no start-up controller either; the plain screen below covers both cases, so
  // the view is never asked of a null pointer.
  startupViewController_ = shell_ ? shell_->startupViewController() : nullptr;
  // Without the shell the placeholder is a plain screen.
  if (!startupViewController_)
    startupViewController_ = std::make_shared<platform::ui::ViewController>();
  startupViewController_->view()->setFrame(window_->bounds());
  window_->setRootViewController(startupViewController_);
  platform::ui::Application::shared().setDelegateWindow(window_);
  window_->makeKeyAndVisible();
}

void VXAppDelegate::setupDisableIdleTimer() {
  step("setupDisableIdleTimer");
  idleTimerKeeper_.start();
}

void VXAppDelegate::trackAppLaunch() {
  step("trackAppLaunch");
  auto store = VXSettings::settings();
  // The counter rises with every launch, while the date below is written only as long as its key
  // is empty and so keeps its first value.
  store->set(settings::numberOfAppLaunches, store->get(settings::numberOfAppLaunches) + 1);
  auto defaults = platform::UserDefaults::standardUserDefaults();
  if (defaults->objectForKey(kVXFirstLaunchDateDefaultsKey).isNull()) {
    std::optional<platform::Date> date;
    // An old database file dates the first launch. If it was created in March and this version
    // first starts in June, March is stored and the upgrade flag is set. If its attributes cannot
    // be read, date stays empty, and the present time is stored without the flag.
    const auto classic =
        (std::filesystem::path(platform::documentsDirectory()) / kVXClassicDatabaseFileName)
            .string();
    auto& files = platform::FileManager::defaultManager();
    if (files.fileExistsAtPath(classic)) {
      if (auto attributes = files.attributesOfItemAtPath(classic); attributes.ok())
        date = attributes.value().creationDate;
    }
    if (date) {
      defaults->setObject(platform::Value(*date), kVXFirstLaunchDateDefaultsKey);
      defaults->setBool(true, kVXUpdatedFromKestravonVersionBelow40DefaultsKey);
    } else {
      defaults->setObject(platform::Value(platform::Date::now()), kVXFirstLaunchDateDefaultsKey);
    }
    defaults->synchronize();
  }
}

// --- start-up task, import and migrations ---------------------------------------------------

void VXAppDelegate::startUpTask() {
  step("startUpTask");
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // Keeps what held when start-up began; existingUserDidFinishTour may set the same key later in
  // this run.
  tourVisibleCurrentAppLaunch_ = !defaults->boolForKey(kVXTourAlreadyShownDefaultsKey);
  if (classicMigrationHandler_ && classicMigrationHandler_->shouldDoMigration()) {
    // Tells migrationsDidSucceed which way to go on: through
    // continueAppStartupAfterClassicMigration when set, straight to appStartUp when not.
    migratedFromClassicThisStartup_ = true;
    migrationHandler_->markForInitialMigration();
    // migrationDone_ is still false on this way, so a shell shows the tour and not the login
    // section. The import is started while the tour is up, and either may end first.
    showTourForType(1);
    step("migrateDatabase");
    // Both database callbacks go on with start-up only while this is true.
    classicImportRunning_ = classicMigrationHandler_->migrateDatabase();
    if (!classicImportRunning_) {
      // Nothing started: no final call will come, so start-up goes on here.
      migrationError_ = platform::Error("com.kestravon.app", 1,
                                        "The import of the old installation did not start");
      continueAfterClassicImport();
    }
    return;
  }
  migratedFromClassicThisStartup_ = false;
  if (!migrationHandler_->migrationNeeded()) {
    // Set before appStartUp, which opens the start-up section only when it finds this true.
    migrationDone_ = true;
    appStartUp();
  } else {
    step("migrate");
    // Start-up goes on from migrationsDidSucceed or migrationsDidFailWithError.
    migrationHandler_->migrate();
  }
}

void VXAppDelegate::databaseMigrationSucceeded(VXClassicMigrationHandler&) {
  step("databaseMigrationSucceeded");
  // Calls outside a run are ignored. Clearing the flag before going on makes a second final call
  // stop here as well, so one import continues start-up once.
  if (!classicImportRunning_)
    return;
  classicImportRunning_ = false;
  continueAfterClassicImport();
}

void VXAppDelegate::databaseMigrationFailed(VXClassicMigrationHandler&,
                                            const platform::Error& error) {
  step("databaseMigrationFailed");
  // Kept until setupBusinessTrackingNetworks hands it to analytics.
  migrationError_ = error;
  // Outside a run (the old file did not open) start-up takes its own way; a run's failure is
  // its final call, sent once every worker is done.
  if (!classicImportRunning_)
    return;
  classicImportRunning_ = false;
  continueAfterClassicImport();
}

void VXAppDelegate::continueAfterClassicImport() {
  // Reached after a good import, a failed one and one that did not start. Migrations still needed
  // run now, and migrationsDidSucceed then leads to the same continuation as the other branch.
  if (migrationHandler_ && migrationHandler_->migrationNeeded()) {
    step("migrate");
    migrationHandler_->migrate();
  } else {
    continueAppStartupAfterClassicMigration();
  }
}

void VXAppDelegate::migrationsDidSucceed(const std::vector<VXMigrationPtr>&) {
  step("migrationsDidFinish");
  if (migratedFromClassicThisStartup_) {
    continueAppStartupAfterClassicMigration();
  } else {
    migrationDone_ = true;
    appStartUp();
  }
}

void VXAppDelegate::migrationsDidFailWithError(const platform::Error& error) {
  VXLoggingService::sharedService()->logWarningWithFormat("a data migration failed: %s",
                                                          error.localizedDescription().c_str());
  // A failed migration does not hold the app back: after the warning it takes the way of success.
  // The empty list does no harm, since that method does not read it.
  migrationsDidSucceed({});
}

void VXAppDelegate::continueAppStartupAfterClassicMigration() {
  step("continueAppStartupAfterClassicMigration");
  // migrationDone_ is raised only after this call, so appStartUp skips the start-up section and
  // does not put the drawer in place of a tour still on screen.
  appStartUp();
  migrationDone_ = true;
  // A login controller made while the import ran was left without an engine by loginController(),
  // so it gets one now.
  if (loginController_)
    loginController_->setNetworkEngine(VXNetworkEngine::defaultEngine());
  // If the tour has already ended, the way into the app is chosen here. If it is still running,
  // existingUserDidFinishTour chooses when it ends, by then with migrationDone_ true.
  if (platform::UserDefaults::standardUserDefaults()->boolForKey(kVXTourAlreadyShownDefaultsKey))
    goIntoAppOrToLoginPage();
}

// --- appStartUp -----------------------------------------------------------------------------

void VXAppDelegate::appStartUp() {
  // A second call returns here, so modules, observers and trackers are not set up twice.
  if (appStartUpDone_)
    return;
  appStartUpDone_ = true;
  step("appStartUp");
  // Both handlers lose their delegate before they are released, so no late migration call reaches
  // this object. From here on the two pointers are null.
  if (classicMigrationHandler_)
    classicMigrationHandler_->setDelegate(nullptr);
  if (migrationHandler_)
    migrationHandler_->setDelegate({});
  classicMigrationHandler_.reset();
  migrationHandler_.reset();

  // Comes after the migrations, so an error they left in migrationError_ goes out with the start
  // of tracking.
  setupBusinessTrackingNetworks();
  step("bluetoothHelper");
  VXBluetoothHelper::sharedInstance();

  step("setupDatabase");
  // The store is set up before the framework starts. A failure is logged and start-up carries on;
  // tellStoreProblems asks near the end whether the user must be told.
  if (auto stack = VXFrameworkManager::setupDatabase(); !stack)
    VXLoggingService::sharedService()->logErrorWithFormat(
        "the store did not open: %s", stack.error().localizedDescription().c_str());
  step("initializeFramework");
  VXFrameworkManager::sharedInstance()->initializeFramework();

  step("resourceLoaderPool");
  if (auto engine = VXNetworkEngine::sharedModule())
    VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(engine);
  step("retrieveAndSaveServerSettings");
  retrieveAndSaveServerSettings();
  setupAppConfig();
  setupLogin();

  step("myFitnessPalHandler");
  myFitnessPalHandler_ = VXMyFitnessPalHandler::create();
  step("syncManager");
  // Without the sync module syncManager_ is left unset, and the rest of start-up does not depend
  // on it.
  if (auto sync = VXSessionSyncModule::sharedModule()) {
    // Uploads are attributed, and the routes sync after the first sync.
    VXSessionSyncReceivers receivers;
    receivers.attribution = VXAdXAttributionHandler::defaultHandler();
    receivers.routeSync = VXRouteModule::sharedModule();
    syncManager_ = VXSessionSyncManager::initWithSyncModule(sync, std::move(receivers));
  }
  setupCrossPromoHandler();
  createDefaultWorkouts();
  step("tarvoViewerHandler");
  VXTarvoViewerHandler::sharedInstance();
  if (VXHealthKitHandler::isHealthKitAllowed()) {
    step("healthKitHandler");
    VXHealthKitHandler::sharedInstance();
  }
  setupShareHandler();
  if (!shell_)
    notAvailable("root controller");
  setupRuleEngine();
  step("localNotificationManager");
  VXLocalNotificationManager::sharedInstance();
  // False after the import of an old installation: there continueAppStartupAfterClassicMigration
  // picks the screen once this method has returned.
  if (migrationDone_)
    showDrawerAndStartupSection();
  registerNotifications();
  tellStoreProblems();

  step("trackAppLaunchWithOptions");
  // The launch options were stored by the launch callback, because this point is reached later,
  // perhaps only after a long migration.
  VXAnalyticsStartUp::finishStartUp(launchOptions_);
}

void VXAppDelegate::setupBusinessTrackingNetworks() {
  step("setupBusinessTrackingNetworks");
  const auto ids = serviceIdentifiersForEdition(isFullEditionBuild());
  if (auto usage = platform::analytics::Services::usageEventClient()) {
    usage->startSession(ids.flurryApiKey);
    usage->setSecureTransportEnabled(true);
    usage->setSessionReportOnCloseEnabled(false);
  }
  VXAnalyticsStartUp::Configuration configuration;
  configuration.googleAnalyticsTrackingId = ids.googleAnalyticsTrackingId;
  configuration.googleAnalyticsAppName = ids.googleAnalyticsAppName;
  configuration.localyticsAppKey = ids.localyticsAppKey;
  configuration.migrationError = migrationError_;
  // Cleared once it is copied into the configuration, so the error is handed over a single time.
  migrationError_.reset();
  auto sources = VXAnalyticsSources::defaults();
  // The modules are looked up when analytics asks, not when the functions are made, so the answers
  // follow the present state. A paused session counts as active; without a session module there is
  // none.
  sources.sessionIsActive = [] {
    auto sessions = VXSessionModule::sharedModule();
    if (!sessions)
      return false;
    const auto state = sessions->currentState();
    return state == VXSessionModuleStateRunning || state == VXSessionModuleStatePaused;
  };
  sources.tarvoConnected = [] {
    auto tracker = VXTarvoViewerModule::sharedModule();
    return tracker && tracker->currentDevice()->isConnected();
  };
  // Web tracker, hub, their screen trackers, the migration error and the attribution open.
  VXAnalyticsStartUp::startTracking(configuration, std::move(sources));
  if (auto ping = platform::analytics::Services::conversionPing())
    ping->reportWithConversionID(ids.conversionId, ids.conversionLabel, "0", false);
}

void VXAppDelegate::setupAppConfig() {
  step("setupAppConfig");
  VXAppConfiguration::sharedInstance()->setUtmSource(Tools::systemAppName());
}

namespace {

std::string facebookAppIdOfBundle() {
  auto bundle = platform::Bundle::mainBundle();
  // Without a main bundle the id is an empty string.
  return bundle ? bundle->objectForInfoDictionaryKey("FacebookAppID").stringValue() : std::string();
}

}  // namespace

void VXAppDelegate::setupLogin() {
  step("setupLogin");
  // The Facebook kit answers to "fb<app id><edition suffix>://authorize".
  VXSLogin::setDefaultOptions(
      platform::Value::dictionary(
          {{VXSLoginOptionFacebookAppIdKey, facebookAppIdOfBundle()},
           {VXSLoginOptionFacebookPermissionsKey,
            platform::Value::array({"email", "user_birthday"})},
           {VXSLoginOptionFacebookAudienceKey, VXSLoginOptionFacebookAudienceFriends},
           {VXSLoginOptionFacebookURLSchemeSuffixKey,
            serviceIdentifiersForEdition(isFullEditionBuild()).facebookURLSchemeSuffix}}),
      VXSSocialCommunityTypeFacebook);
  VXSocialLoginProvider::setSharedProvider(makeSocialLoginProvider());
}

void VXAppDelegate::setupShareHandler() {
  step("setupShareHandler");
  auto handler = VXShareHandler::sharedInstance();
  handler->facebookAppId = facebookAppIdOfBundle();
  handler->facebookAudience = VXSPostOptionFacebookAudienceFriends;
  handler->setNetworkEngine(VXNetworkEngine::sharedModule());
  handler->setDelegate(sharedAs<VXAppDelegate>());
  std::string title = "Kestravon " + std::string(isFullEditionBuild() ? "PRO" : "");
  // Outside the full edition the suffix is empty and the title would end in a blank; the loop
  // strips it. The cast is needed because std::isspace is undefined for negative char values.
  while (!title.empty() && std::isspace(static_cast<unsigned char>(title.back())))
    title.pop_back();
  handler->appTitle = title;
  // The kit's like button.
  platform::facebook::Settings::enableBetaFeature(4);
}

// --- Share-handler delegate -----------------------------------------------------------------

void VXAppDelegate::shareHandlerReceivedFacebookAccessToken(
    const std::optional<std::string>& token) {
  auto users = VXUserModule::sharedModule();
  auto current = users ? users->currentUser() : nullptr;
  if (!current)
    return;
  // The token is written to the stored record found by the user's id, not to the object the user
  // module holds. A failed lookup and a null record both end the call, and a missing token is
  // saved as an empty string, which clears an older one.
  auto found = VXDatabaseUser::findByObjectId(current->objectId());
  if (!found || !*found)
    return;
  (*found)->setFacebookAccessToken(token.value_or(""));
  if (auto saved = (*found)->save(); !saved)
    VXLoggingService::sharedService()->logErrorWithFormat("the Facebook token could not be kept");
}

bool VXAppDelegate::isCurrentUserLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

std::string VXAppDelegate::firstNameForCurrentUser() {
  auto users = VXUserModule::sharedModule();
  auto current = users ? users->currentUser() : nullptr;
  return current ? current->firstName() : std::string();
}

std::optional<bool> VXAppDelegate::shareHandlerWillStartSharingWithControllerClass(
    const VXShareControllerClass&) {
  auto reachability = VXInternetReachabilityModule::sharedModule();
  // A missing reachability module counts as offline: the user sees the network alert, and the
  // returned false goes back to the share handler.
  bool reachable = reachability && reachability->isInternetReachable();
  if (!reachable)
    VXAlertHelper::showNetworkUnavailableAlertWithDelegate({});
  bool likeAllowed = isFBLikeControlAllowed();
  // The like button is switched by permission alone, even offline. The "show" event below needs
  // both permission and a connection.
  VXShareHandler::sharedInstance()->setFBLikeControlEnabled(likeAllowed);
  if (likeAllowed && reachable)
    VXGoogleAnalyticsTracker::trackEventWithCategory("fb_like_us", "show", "share_view",
                                                     std::nullopt);
  return reachable;
}

void VXAppDelegate::shareControllerWithContentTypeIdentifierFinishedSharingForSocialMediaAction(
    const std::optional<std::string>& contentTypeIdentifier,
    const std::string& socialMediaAction,
    bool success) {
  // The block runs after this method has returned, so it captures copies; the reference parameters
  // may no longer be valid by then. A missing identifier becomes an empty string.
  std::string identifier = contentTypeIdentifier.value_or("");
  platform::DispatchQueue::main()->async([identifier, socialMediaAction, success] {
    if (auto helper = VXGoogleAnalyticsHelper::sharedInstance())
      helper->trackSocialSharingEventForContentTypeIdentifier(identifier, socialMediaAction,
                                                              success);
    if (auto hub = VXLocalyticsHandler::sharedHandler())
      hub->trackShareEventWithSocialMediaAction(socialMediaAction, success);
  });
}

void VXAppDelegate::fbLikeControlTapped() {
  notifications::postNotificationName(kNotifyShareFacebookLikeButtonClicked);
  VXGoogleAnalyticsTracker::trackEventWithCategory("fb_like_us", "click", "share_view",
                                                   std::nullopt);
  VXSettings::settings()->set(settings::facebookLikeButtonTapped, true);
}

void VXAppDelegate::setupCrossPromoHandler() {
  step("setupCrossPromoHandler");
  VXCrossPromoHandler::sharedInstance()->setupWithApps(kCrossPromotedApps, 5,
                                                       Tools::systemAppName());
}

void VXAppDelegate::createDefaultWorkouts() {
  auto store = VXSettings::settings();
  // The setting makes this a one-time job across launches, so workouts the user has deleted are
  // not made again.
  if (store->get(settings::hasCreatedDefaultWorkouts))
    return;
  if (!VXWorkoutModule::sharedModule()) {
    // Not marked done: the workouts are made at the first start that has the engine.
    notAvailable("default workouts");
    return;
  }
  step("createDefaultWorkouts");
  VXWorkoutHelper::sharedInstance()->createDefaultWorkouts();
  store->set(settings::hasCreatedDefaultWorkouts, true);
}

void VXAppDelegate::setupRuleEngine() {
  step("setupRuleEngine");
  VXRuleEngine::defaultEngine()->setLoggingEnabled(true);
}

void VXAppDelegate::showDrawerAndStartupSection() {
  auto shell = shell_;
  if (!shell) {
    notAvailable("start-up section");
    return;
  }
  step("openStartupSection");
  // The drawer becomes the root only if both it and the window exist. The section is opened in
  // either case.
  if (auto drawer = shell->drawerViewController(); drawer && window_) {
    window_->setRootViewController(drawer);
    // The start-up screen is gone for good: nothing of it may keep running.
    startupViewController_.reset();
  }
  shell->openAppSection(VXAppSectionStartup, false);
}

void VXAppDelegate::registerNotifications() {
  step("registerNotifications");
  // Each observer is removed by name before it is added, so a repeated registration does not lead
  // to two calls for one notification.
  notifications::removeObserver(this, kNotifyGpsUserDeniedLocationAccess);
  // The observer must not keep the delegate alive, so it holds a weak pointer and does nothing
  // once the delegate is gone.
  std::weak_ptr<VXAppDelegate> weak = sharedAs<VXAppDelegate>();
  notifications::addObserver(this, kNotifyGpsUserDeniedLocationAccess,
                             [weak](const platform::Notification&) {
                               if (auto delegate = weak.lock())
                                 delegate->notifyGpsUserDeniedLocationAccess();
                             });
  // The analytics dimensions describe the current user. The shell's root controller keeps them
  // current on the phone; until there is a shell, the delegate does.
  notifications::removeObserver(this, kNotifyVXUserModuleUserChanged);
  notifications::addObserver(this, kNotifyVXUserModuleUserChanged,
                             [](const platform::Notification&) {
                               VXGoogleAnalyticsHelper::sharedInstance()->updateCustomDimensions();
                               VXLocalyticsHandler::sharedHandler()->updateCustomDimensions();
                             });
  notifications::removeObserver(this, kNotifyVXUserModuleMeResponseReceived);
  notifications::addObserver(this, kNotifyVXUserModuleMeResponseReceived,
                             [](const platform::Notification&) {
                               VXLocalyticsHandler::sharedHandler()->updateCustomDimensions();
                             });
}

// --- routing and login ----------------------------------------------------------------------

void VXAppDelegate::goIntoAppOrToLoginPage() {
  step("goIntoAppOrToLoginPage");
  auto users = VXUserModule::sharedModule();
  const bool loggedIn = users && users->isCurrentUserLoggedIn();
  // All three are needed to enter the app: data migrated, tour seen and a user logged in. If the
  // tour ends during the import, the first is still false and the login page shows;
  // continueAppStartupAfterClassicMigration calls this again when the import is done.
  if (migrationDone_ &&
      platform::UserDefaults::standardUserDefaults()->boolForKey(kVXTourAlreadyShownDefaultsKey) &&
      loggedIn) {
    showDrawerAndStartupSection();
    return;
  }
  auto shell = shell_;
  if (!shell) {
    notAvailable("login pages");
    return;
  }
  // Called for its effect: the controller is made and set up before the login page comes into
  // view.
  loginController();
  shell->scrollToLoginPage(true);
}

void VXAppDelegate::showTourForType(int tourType) {
  step("showTourForType " + std::to_string(tourType));
  auto shell = shell_;
  if (!shell) {
    notAvailable("tour");
    return;
  }
  // Once the data is ready the login section opens in place of the separate tour, and no finish
  // callback is passed.
  if (migrationDone_) {
    shell->openAppSection(VXAppSectionLogin, true);
    return;
  }
  std::function<void()> finished;
  // Only type 1, used for the import of an old installation, is followed up when it ends. Other
  // types get an empty function.
  if (tourType == 1) {
    std::weak_ptr<VXAppDelegate> weak = sharedAs<VXAppDelegate>();
    finished = [weak] {
      if (auto delegate = weak.lock())
        delegate->existingUserDidFinishTour();
    };
  }
  shell->showTour(tourType, std::move(finished));
}

void VXAppDelegate::existingUserDidFinishTour() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // Stored before the routing below, which reads the same key.
  defaults->setBool(true, kVXTourAlreadyShownDefaultsKey);
  defaults->synchronize();
  goIntoAppOrToLoginPage();
}

std::shared_ptr<VXLoginController> VXAppDelegate::loginController() {
  // Made at first use and kept until a login finishes; the next call after that builds a new one.
  if (!loginController_) {
    loginController_ = VXLoginController::create();
    loginController_->setStrategy(sharedAs<VXAppDelegate>());
    // While data is still being migrated the controller gets no engine;
    // continueAppStartupAfterClassicMigration supplies it afterwards.
    if (migrationDone_)
      loginController_->setNetworkEngine(VXNetworkEngine::defaultEngine());
    loginController_->setRequiredAdditionalInfo(
        {kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight});
    // One more way to log in is offered where the device's locale has the country code JP.
    if (platform::Locale::current().countryCode() == "JP")
      loginController_->enableRudovoLogin();
  }
  return loginController_;
}

void VXAppDelegate::loginDidFinishWithUser(const UserPtr& user) {
  step("loginDidFinishWithUser");
  if (auto shell = shell_) {
    auto drawer = shell->drawerViewController();
    // The root is replaced only if the drawer is not there yet, as when login began on the
    // start-up screen. That screen is then released.
    if (drawer && window_ && window_->rootViewController() != drawer) {
      window_->setRootViewController(drawer);
      startupViewController_.reset();
    }
    shell->loginDidFinishWithUser(user);
  }
  // Released after the shell has been told, and also when there is no shell.
  loginController_.reset();
}

platform::Value VXAppDelegate::loginNumberOfTimesAppStarted() {
  return platform::Value(VXSettings::settings()->get(settings::numberOfAppLaunches));
}

bool VXAppDelegate::loginDidFinishOnboardingTour() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // Only records that the tour was seen. Unlike existingUserDidFinishTour it does not choose the
  // next screen.
  defaults->setBool(true, kVXTourAlreadyShownDefaultsKey);
  defaults->synchronize();
  return true;
}

// --- crash report, alerts, foreground -------------------------------------------------------

std::string VXAppDelegate::applicationLogForCrashReporter(platform::CrashReporter&) {
  const auto languages = platform::Locale::preferredLanguages();
  const auto locale = platform::Locale::current();
  const std::string country = locale.countryCode();
  auto logger = VXRuleLogger::sharedInstance();
  // The log file is read into the text before it is cleared below, so its lines go into one report
  // and the next begins with an empty log. An empty language list leaves the language blank.
  std::string text = "User Language: " + (languages.empty() ? std::string() : languages.front()) +
                     "\nUser Country: " + locale.displayNameForCountry(country) + " (" + country +
                     ")\n\nScreen log:\n" + logger->stringFromLogfile();
  (void)logger->clearLogfile();
  return text;
}

void VXAppDelegate::tellStoreProblems() {
  const VXStoreProblems problems = VXStoreProblemsAtStart();
  if (!problems.any())
    return;
  step("storeProblemsAlert");
  std::string title;
  std::string message;
  // Both kinds of problem share one alert. If stores failed to open, their title stands and the
  // text on empty stores follows after a blank line; if stores were only found empty, that title
  // and text stand alone.
  if (!problems.notOpened.empty()) {
    title = VXStoresNotOpenedTitle();
    message = VXStoresNotOpenedMessage(problems.notOpened);
  }
  if (!problems.foundEmpty.empty()) {
    for (const auto& path : problems.foundEmpty)
      VXLoggingService::sharedService()->logErrorWithFormat(
          "the store %s was empty at start although the saved states name its data", path.c_str());
    if (title.empty())
      title = VXStoresFoundEmptyTitle();
    message += (message.empty() ? "" : "\n\n") + VXStoresFoundEmptyMessage(problems.foundEmpty);
  }
  // Kept in a member so that alertViewClickedButtonAtIndex can tell this alert from the others.
  storeAlert_ =
      platform::ui::AlertView::create(title, message, sharedAs<VXAppDelegate>(), localized("OK"));
  VXOverlayManager::sharedInstance()->registerOverlay(storeAlert_);
  storeAlert_->show();
}

void VXAppDelegate::notifyGpsUserDeniedLocationAccess() {
  step("locationDeniedAlert");
  locationAlert_ = platform::ui::AlertView::create(
      localized("Location Service Disabled"),
      localized("If you want to track your runs and rides, please go to Settings > Kestravon > "
                "Privacy > Location Services and allow Kestravon to always use your location "
                "service."),
      sharedAs<VXAppDelegate>(), localized("OK"));
  // Registered before it is shown; alertViewClickedButtonAtIndex takes it off the overlay manager
  // again.
  VXOverlayManager::sharedInstance()->registerOverlay(locationAlert_);
  locationAlert_->show();
}

void VXAppDelegate::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int buttonIndex) {
  auto self = alert.sharedAs<platform::ui::AlertView>();
  VXOverlayManager::sharedInstance()->unregisterOverlay(self);
  // The test of self matters: the members are null when their alert is not up, and a null self
  // would equal the first such member.
  if (self && self == configurationNotice_) {
    configurationNotice_.reset();
    auto pending = std::move(pendingConfiguration_);
    // Moving from an optional leaves it holding a moved-from value, so it is emptied by hand. This
    // comes before the button is looked at, so cancel drops the addresses as well.
    pendingConfiguration_.reset();
    // Only the first other button, OK, accepts. Each address is stored on its own, so a link with
    // one of them leaves the other setting as it was.
    if (buttonIndex != alert.firstOtherButtonIndex() || !pending)
      return;
    // The server client already configured keeps its address until the next start.
    auto store = VXSettings::settings();
    if (pending->server)
      store->set(settings::enterpriseServer, *pending->server);
    if (pending->website)
      store->set(settings::kestravonWebsiteURLString, *pending->website);
  } else if (self && self == locationAlert_) {
    locationAlert_.reset();
  } else if (self && self == storeAlert_) {
    storeAlert_.reset();
  }
}

void VXAppDelegate::applicationWillEnterForeground(platform::Application&) {
  step("applicationWillEnterForeground");
  VXAnalyticsStartUp::applicationWillEnterForeground();
  // Started again on every return to the foreground, as at launch.
  setupDisableIdleTimer();
}

// --- Remote notifications -------------------------------------------------------------------

void VXAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    platform::Application&,
    const platform::Data& deviceToken) {
  VXLocalyticsTracker::setPushToken(deviceToken);
}

void VXAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(
    platform::Application&,
    const platform::Error&) {}

void VXAppDelegate::applicationDidReceiveRemoteNotification(platform::Application&,
                                                            const platform::Value& payload) {
  VXLocalyticsTracker::handleRemoteNotification(payload);
}

// --- URLs -----------------------------------------------------------------------------------

bool VXAppDelegate::applicationOpenURL(platform::Application&,
                                       const std::string& url,
                                       const std::string&,
                                       const platform::Value&) {
  // Modules and the login handling come up only with appStartUp, so a link that arrives during an
  // import or a migration is refused.
  if (!migrationDone_)
    return false;
  // The browser's return from Twitter's sign-in, before any link of the app's scheme.
  if (VXSTwitterLogin::handleOpenURL(url))
    return true;
  // Remembers that a configuration question was shown. The handlers below still get the link, and
  // if none of them takes it this becomes the answer. The order of the handlers matters, because
  // the first one that accepts a link ends the search.
  bool taken = false;
  if (!runningFromStore())
    taken = handleMagicLinkLaunchWithURL(url, !firstLaunch_);
  if (shell_ && shell_->handleMagicLinkURL(url)) {
    notifications::postNotificationName(kNotifyMagicLinkComponentsAdded);
    return true;
  }
  auto parsed = platform::URL::parse(url);
  if (parsed && myFitnessPalHandler_ && myFitnessPalHandler_->handleOpenURL(*parsed))
    return true;
  // A page shown in the browser for a web view (Facebook's invite dialog) coming back.
  if (platform::ui::WebView::handleOpenURL(url))
    return true;
  // The Facebook login's answer, then a partner's OAuth login redirected to the app's scheme.
  if (VXSFacebookLogin::handleOpenURL(url))
    return true;
  if (parsed && platform::oauth::AccountStore::sharedStore()->handleRedirectURL(*parsed))
    return true;
  if (auto adx = VXAdXAttributionHandler::defaultHandler(); adx && adx->handleOpenUrl(url))
    return true;
  if (auto sessions = platform::analytics::Services::sessionClient();
      sessions && sessions->handleOpenURL(url))
    return true;
  // The last resort, for builds outside the store, and only if no configuration question came up
  // for this link.
  if (!taken && !runningFromStore())
    taken = handlePullNotificationTestWithURL(url);
  return taken;
}

bool VXAppDelegate::handleMagicLinkLaunchWithURL(const std::string& url, bool) {
  auto parsed = platform::URL::parse(url);
  if (!parsed || !parsed->query())
    return false;
  PendingConfiguration pending;
  // If a name occurs twice the later value wins; other names are ignored.
  for (const auto& [name, value] : queryItems(*parsed->query())) {
    if (name == "appwsBaseUrl")
      pending.server = value;
    else if (name == "webBaseUrl")
      pending.website = value;
  }
  if (!pending.server && !pending.website)
    return false;
  // Addresses the app would send the user's data to: https only, and only with the user's
  // consent.
  for (const auto* address : {&pending.server, &pending.website}) {
    if (*address && !acceptableConfigurationAddress(**address)) {
      VXLoggingService::sharedService()->logWarningWithFormat(
          "ignoring a configuration link with an address that is not an https server address");
      return false;
    }
  }
  step("configurationNotice");
  // A newer link replaces a question still on screen: the old notice is closed as if cancelled, so
  // two questions are not open at once.
  if (configurationNotice_) {
    VXOverlayManager::sharedInstance()->unregisterOverlay(configurationNotice_);
    configurationNotice_->dismissWithClickedButtonIndex(configurationNotice_->cancelButtonIndex(),
                                                        false);
  }
  // Stored only after the old notice has gone, because alertViewClickedButtonAtIndex empties this
  // member when it handles the notice. Nothing reaches the settings until the user answers OK.
  pendingConfiguration_ = pending;
  configurationNotice_ = platform::ui::AlertView::create(
      localized(kConfigurationNoticeTitle),
      configurationNoticeMessage(localized(kConfigurationNoticeMessage), pending.server,
                                 pending.website),
      sharedAs<VXAppDelegate>(), localized("Cancel"), {localized("OK")});
  VXOverlayManager::sharedInstance()->registerOverlay(configurationNotice_);
  configurationNotice_->show();
  return true;
}

bool VXAppDelegate::handlePullNotificationTestWithURL(const std::string& url) {
  auto parsed = platform::URL::parse(url);
  auto bundle = platform::Bundle::mainBundle();
  if (!parsed || !bundle || !parsed->query())
    return false;
  std::string identifier = bundle->bundleIdentifier();
  // The bundle identifier is compared with the link's scheme in lower case. The lambda takes
  // unsigned char because std::tolower is undefined for negative char values.
  std::transform(identifier.begin(), identifier.end(), identifier.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string& query = *parsed->query();
  // rfind with position 0 looks only at the start, so this asks whether the query begins with
  // "url=".
  if (parsed->scheme() != identifier || query.rfind("url=", 0) != 0)
    return false;
  VXNetworkNotification notification;
  // Takes all that follows the four characters of "url=", further ampersands included:
  // "url=abc&x=1" gives "abc&x=1".
  notification.notificationUrl = query.substr(4);
  notification.notificationTitle = std::string("pullnotificationtest");
  notification.notificationType = 1;
  step("pullNotificationTest");
  // The made-up notification enters the rule engine as a received event.
  VXRuleEngine::defaultEngine()->reportEvent(
      kVXPullNotificationModuleNotificationReceived,
      platform::Value(VXPullNotification::initWithNetworkNotification(notification)));
  return true;
}
