#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/crash/crash_reporter.h"
#include "platform/foundation/application.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/alert_view.h"
#include "src/database/classic/vx_classic_migration_handler.h"
#include "src/database/migration/vx_migration.h"
#include "src/framework/common/vx_idle_timer_keeper.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/user/login/vx_login_strategy.h"

class VXAppShell;
class VXLoginController;
class VXMigrationHandler;
class VXMyFitnessPalHandler;
class VXSessionSyncManager;

namespace platform::ui {
class Window;
}

// User-defaults keys the delegate reads and writes itself.
inline constexpr const char* kVXTourAlreadyShownDefaultsKey = "TourAlreadyShown";
inline constexpr const char* kVXFirstLaunchDateDefaultsKey = "FirstLaunchDate";
inline constexpr const char* kVXUpdatedFromKestravonVersionBelow40DefaultsKey =
    "kUpdatedFromKestravonVersionBelow40DefaultsKey";
// The previous app generation's database in the Documents folder.
inline constexpr const char* kVXClassicDatabaseFileName = "database.sqlite3";

// The application delegate: brings the app up on launch (crash reporting, logging, window,
// idle-timer keeper, defaults, launch count, style sheet, the import and the migrations), runs
// the start-up of every service once (appStartUp), routes the user, opens URLs handed to the
// app and receives the results of the login. Main thread.
class VXAppDelegate : public platform::Object,
                      public platform::ApplicationDelegate,
                      public VXMigrationDelegate,
                      public VXClassicMigrationDelegate,
                      public VXLoginStrategy,
                      public platform::CrashReporterDelegate,
                      public platform::ui::AlertViewDelegate,
                      public VXShareHandlerDelegate {
 public:
  static constexpr std::uint64_t kLaunchLoggingLevel = 31;
  static constexpr double kStartupCrashSeconds = 5.0;
  static constexpr const char* kConfigurationNoticeTitle = "Important";
  static constexpr const char* kConfigurationNoticeMessage =
      "Please restart the app to use the new configuration.";

  VXAppDelegate();
  ~VXAppDelegate() override;

  // Each step of the start-up names itself here before it runs (tests follow the order).
  void setStepObserver(std::function<void(const std::string&)> observer) {
    stepObserver_ = std::move(observer);
  }
  // The crash-reporting client; the shared one unless a test gives another.
  void setCrashReporter(std::shared_ptr<platform::CrashReporter> reporter) {
    crashReporter_ = std::move(reporter);
  }
  // Whether the app runs from the store; by default what the crash-reporting client says.
  void setRunningFromStore(std::optional<bool> fromStore) { runningFromStore_ = fromStore; }
  // The server the user named on the command line: it stays in place of the store build's.
  void setServerAddress(std::string base) { serverAddress_ = std::move(base); }
  // The app shell the start-up built (VXMakeAppShell); without one the placeholder is a plain
  // screen and the steps that need the shell report that it is not available.
  void setShell(std::shared_ptr<VXAppShell> shell) { shell_ = std::move(shell); }
  bool runningFromStore() const;

  // platform::ApplicationDelegate
  bool applicationDidFinishLaunchingWithOptions(platform::Application& application,
                                                const platform::Value& options) override;
  void applicationWillEnterForeground(platform::Application& application) override;
  // true when a step took the URL.
  bool applicationOpenURL(platform::Application& application,
                          const std::string& url,
                          const std::string& sourceApplication,
                          const platform::Value& annotation) override;
  // The push token and the payloads go to the session analytics; a failed registration needs
  // nothing (the analytics report push as disabled).
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
      platform::Application& application,
      const platform::Data& deviceToken) override;
  void applicationDidFailToRegisterForRemoteNotificationsWithError(
      platform::Application& application,
      const platform::Error& error) override;
  void applicationDidReceiveRemoteNotification(platform::Application& application,
                                               const platform::Value& payload) override;

  // Import and migration callbacks.
  void databaseMigrationSucceeded(VXClassicMigrationHandler& handler) override;
  void databaseMigrationFailed(VXClassicMigrationHandler& handler,
                               const platform::Error& error) override;
  void migrationsDidSucceed(const std::vector<VXMigrationPtr>& migrations) override;
  void migrationsDidFailWithError(const platform::Error& error) override;

  // Login strategy.
  void loginDidFinishWithUser(const UserPtr& user) override;
  platform::Value loginNumberOfTimesAppStarted() override;
  bool loginDidFinishOnboardingTour() override;

  // Crash-reporting delegate: language, country and the rule engine's screen log.
  std::string applicationLogForCrashReporter(platform::CrashReporter& reporter) override;

  // Share-handler delegate. The Facebook token goes to the user's record in the secret store.
  void shareHandlerReceivedFacebookAccessToken(const std::optional<std::string>& token) override;
  bool isCurrentUserLoggedIn() override;
  std::string firstNameForCurrentUser() override;
  // Only with the internet reachable (else the network alert); switches the like control.
  std::optional<bool> shareHandlerWillStartSharingWithControllerClass(
      const VXShareControllerClass& controllerClass) override;
  void shareControllerWithContentTypeIdentifierFinishedSharingForSocialMediaAction(
      const std::optional<std::string>& contentTypeIdentifier,
      const std::string& socialMediaAction,
      bool success) override;
  void fbLikeControlTapped() override;

  // Alert delegate: the tapped alert leaves the overlay arbiter.
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int buttonIndex) override;

  // Own operations.
  void appStartUp();
  void continueAppStartupAfterClassicMigration();
  // The import ended (or never started): the migrations, then start-up.
  void continueAfterClassicImport();
  void goIntoAppOrToLoginPage();
  void showTourForType(int tourType);
  void existingUserDidFinishTour();
  std::shared_ptr<VXLoginController> loginController();
  bool didCrashInLastSessionOnStartup() const;
  void trackAppLaunch();
  void setupTechnicalTrackingNetworks();
  void setupBusinessTrackingNetworks();
  void setupWindow();
  void setupDisableIdleTimer();
  void setupAppConfig();
  void setupLogin();
  void setupShareHandler();
  void setupCrossPromoHandler();
  void setupRuleEngine();
  void createDefaultWorkouts();
  void registerNotifications();
  void notifyGpsUserDeniedLocationAccess();
  // Tells the user of stores that did not open (naming the files, which are kept, and what to
  // do) and of stores found empty although the saved state names a user.
  void tellStoreProblems();
  // true when the URL was a configuration link whose notice now asks the user; the new
  // addresses are set when the user confirms.
  bool handleMagicLinkLaunchWithURL(const std::string& url, bool needRestart);
  // true when the URL was a test link that reported a pull notification.
  bool handlePullNotificationTestWithURL(const std::string& url);

  // State.
  std::shared_ptr<platform::ui::Window> window() const { return window_; }
  bool migrationDone() const { return migrationDone_; }
  bool migratedFromClassicThisStartup() const { return migratedFromClassicThisStartup_; }
  bool tourVisibleCurrentAppLaunch() const { return tourVisibleCurrentAppLaunch_; }
  bool firstLaunch() const { return firstLaunch_; }
  bool appStartUpDone() const { return appStartUpDone_; }
  const std::optional<platform::Error>& migrationError() const { return migrationError_; }
  const std::shared_ptr<VXSessionSyncManager>& syncManager() const { return syncManager_; }
  const std::shared_ptr<platform::Timer>& disableIdleTimer() const {
    return idleTimerKeeper_.timer();
  }
  // The configuration link's notice while it waits for the user.
  const std::shared_ptr<platform::ui::AlertView>& configurationNotice() const {
    return configurationNotice_;
  }
  const std::shared_ptr<platform::ui::AlertView>& locationAlert() const { return locationAlert_; }
  // The alert about stores that did not open or were found empty at start, while it shows.
  const std::shared_ptr<platform::ui::AlertView>& storeAlert() const { return storeAlert_; }

 private:
  void step(const std::string& name);
  void notAvailable(const std::string& what);
  void startUpTask();
  void showDrawerAndStartupSection();

  std::function<void(const std::string&)> stepObserver_;
  std::shared_ptr<platform::CrashReporter> crashReporter_;
  std::optional<bool> runningFromStore_;
  std::string serverAddress_;
  std::shared_ptr<VXAppShell> shell_;
  std::shared_ptr<platform::ui::Window> window_;
  std::shared_ptr<platform::ui::ViewController> startupViewController_;
  std::shared_ptr<VXClassicMigrationHandler> classicMigrationHandler_;
  std::shared_ptr<VXMigrationHandler> migrationHandler_;
  std::optional<platform::Error> migrationError_;
  VXIdleTimerKeeper idleTimerKeeper_;
  std::shared_ptr<VXLoginController> loginController_;
  std::shared_ptr<VXMyFitnessPalHandler> myFitnessPalHandler_;
  std::shared_ptr<VXSessionSyncManager> syncManager_;
  std::shared_ptr<platform::ui::AlertView> locationAlert_;
  std::shared_ptr<platform::ui::AlertView> storeAlert_;
  std::shared_ptr<platform::ui::AlertView> configurationNotice_;
  struct PendingConfiguration {
    std::optional<std::string> server;
    std::optional<std::string> website;
  };
  std::optional<PendingConfiguration> pendingConfiguration_;
  platform::Value launchOptions_;
  bool tourVisibleCurrentAppLaunch_ = false;
  bool migratedFromClassicThisStartup_ = false;
  // From the start of the import until its final call: start-up waits for that call.
  bool classicImportRunning_ = false;
  bool migrationDone_ = false;
  bool firstLaunch_ = false;
  bool appStartUpDone_ = false;
};
