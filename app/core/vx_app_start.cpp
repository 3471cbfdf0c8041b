#include "app/core/vx_app_start.h"

#include "app/core/vx_framework_manager.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/foundation/write_failures.h"
#include "src/database/classic/vx_classic_migration_handler.h"
#include "src/database/core/vx_database.h"
#include "src/database/migration/vx_migration_handler.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/elevation/vx_elevation_tile_service.h"
#include "src/metrics/vx_metrics_session_calculator.h"
#include "src/metrics/weather/vx_weather_settings.h"
#include "src/screens/settings/vx_settings_links.h"
#include "src/session/vx_session_module.h"
#include "src/stories/vx_story_run_settings.h"
#include "src/stories/vx_story_running_module.h"
#include "src/user/vx_user_module.h"
#include "src/voice/vx_voice_settings.h"

namespace {

// The import's final call (or a failure to open the old file).
struct ClassicImportEnd : VXClassicMigrationDelegate {
  void databaseMigrationSucceeded(VXClassicMigrationHandler& handler) override {
    ended = !handler.isRunning();
  }
  void databaseMigrationFailed(VXClassicMigrationHandler& handler,
                               const platform::Error& failure) override {
    error = failure;
    ended = !handler.isRunning();
  }
  bool ended = false;
  std::optional<platform::Error> error;
};

std::string withoutTrailingSlash(std::string text) {
  while (!text.empty() && text.back() == '/')
    text.pop_back();
  return text;
}

}  // namespace

platform::Status VXCheckServerAddress(const std::string& base) {
  auto url = platform::URL::parse(base);
  if (!url || !platform::secureTransportAllows(*url))
    return platform::Error("com.kestravon.app", 1,
                           "--server needs an https address (plain http only on this machine), "
                           "not \"" +
                               base + "\"");
  return platform::Status::success();
}

platform::Status VXApplyServerAddress(const std::string& base) {
  if (auto usable = VXCheckServerAddress(base); !usable)
    return usable;
  const std::string root = withoutTrailingSlash(base);
  auto store = VXSettings::settings();
  store->set(settings::enterpriseServer, root + "/webapps/services");
  store->set(settings::kestravonWebsiteURLString, root + "/");
  store->set(settings::elevationTileServiceBaseURL, root);
  store->set(settings::weatherServiceBaseURL, root + "/weather");
  // The story module refreshes its catalogue as soon as it is created.
  store->set(settings::storyRunCatalogueHost, root);
  store->set(settings::storyRunAudioBucketHost, root);
  // Packs become files the coach plays: the voice manager takes only an https address.
  store->set(settings::vfbVoicePackBaseURL, root + "/");
  // The help site the settings show inside the app.
  VXSettingsLinks links = VXSettingsLinks::current();
  links.supportURLString = root + "/help/";
  VXSettingsLinks::setCurrent(links);
  return platform::Status::success();
}

platform::Status VXStartApp(const VXAppStartOptions& options) {
  setDefaultSettings();
  setServiceIdentifierDefaults();
  if (!options.server.empty()) {
    if (auto applied = VXApplyServerAddress(options.server); !applied)
      return applied;
  }
  // A data migration drops the downloaded story catalogue so the app's own copy is read.
  VXMigrationHandler::setStoryRunCatalogueRemover(&VXStoryRunningModule::deleteOldMetaDataJsonFile);
  // The import of an old installation's sessions estimates calories and fluid loss with these.
  VXMetricsSessionCalculator::install();
  VXMigrationHandler::migrateNumberOfAppLaunchesSetting();

  if (auto stack = VXFrameworkManager::setupDatabase(); !stack)
    return stack;

  // As the app delegate does: the import first, the migrations after it, and the modules only
  // once the import has made its final call (a run cut short wipes the stores at the next start).
  auto migrations = VXMigrationHandler::create<VXMigrationHandler>();
  auto classic = VXClassicMigrationHandler::create();
  if (classic && classic->shouldDoMigration()) {
    migrations->markForInitialMigration();
    auto end = std::make_shared<ClassicImportEnd>();
    classic->setDelegate(end);
    if (classic->migrateDatabase()) {
      while (!end->ended)
        platform::RunLoop::main().runUntil([&] { return end->ended; }, 3600.0);
    } else {
      VXLoggingService::sharedService()->logWarningWithFormat(
          "the import of the old installation's data did not start; it is tried again at the "
          "next start");
    }
    classic->setDelegate(nullptr);
    if (end->error)
      VXLoggingService::sharedService()->logWarningWithFormat(
          "the import of the old installation's data: %s",
          end->error->localizedDescription().c_str());
  }
  if (migrations->migrationNeeded()) {
    migrations->migrate();
    platform::RunLoop::main().runUntil([&] { return migrations->isMigrationDone(); }, 60.0);
  }
  return platform::Status::success();
}

VXStoreProblems VXStoreProblemsAtStart() {
  VXStoreProblems problems;
  for (const auto& failure : VXDatabase::storesNotOpened())
    problems.notOpened.push_back(failure.path);
  // A store made anew at this start while the states name the user the app knew, or a session
  // it saved: its data is gone (the file lost, or copied without its log), and the app must not
  // go on as if new.
  auto users = VXUserModule::sharedModule();
  auto sessions = VXSessionModule::sharedModule();
  const auto& knownUser = users ? users->lastLoggedInUserId() : std::nullopt;
  const bool namesUser = knownUser && !knownUser->empty();
  const bool namesSessions = sessions && (sessions->activeSessionObjectId() ||
                                          sessions->lastSessionSavedUnixTimeStampInSeconds() > 0);
  if (namesUser || namesSessions) {
    for (const auto& [key, path] : VXDatabase::storesOpenedEmpty())
      problems.foundEmpty.push_back(path);
  }
  return problems;
}

platform::Status VXStopApp() {
  if (auto framework = VXFramework::sharedFramework(); framework && framework->isInitialized())
    framework->shutdown();
  platform::RunLoop::main().runUntilIdle();
  // Every store's log goes back into its file, so the files alone hold the data (a backup of
  // them, a lost log). reset() would delete them.
  platform::Status closed = VXDatabase::closeStores();
  if (!closed)
    VXLoggingService::sharedService()->logWarningWithFormat(
        "%s", closed.error().localizedDescription().c_str());
  platform::WriteFailures::logStillFailing();
  return closed;
}
