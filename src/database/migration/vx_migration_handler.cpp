/*
 * Supplies the app's two data migrations and the start-up helpers around them. createMigrations()
 * only hands blocks to the base handler, which runs them later on its worker queue, so the
 * catalogue remover passes through a mutex-guarded holder that start-up has to fill before
 * migration 1 runs. The launch-counter move has no version number: it depends only on the old key
 * still being present.
 */
#include "src/database/migration/vx_migration_handler.h"

#include <filesystem>
#include <mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/user_defaults.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"

namespace {

constexpr const char* kOldLaunchCounterKey = "NumberOfAppLaunches";
constexpr const char* kDownloadedStoryRunCatalogue = "storyrun_metadata.json";

struct Remover {
  std::mutex mutex;
  std::function<void()> remove;
};

Remover& storyRunRemover() {
  // Allocated once and not deleted, so a worker still busy while the process exits finds a valid
  // mutex.
  static Remover* r = new Remover();
  return *r;
}

}  // namespace

void VXMigrationHandler::migrateNumberOfAppLaunchesSetting() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  const platform::Value old = defaults->objectForKey(kOldLaunchCounterKey);
  if (old.isNull())
    return;
  // Written before the old key goes: a stop between the two steps repeats the move instead of
  // losing the count.
  VXSettings::settings()->set(settings::numberOfAppLaunches, old.intValue());
  defaults->removeObjectForKey(kOldLaunchCounterKey);
}

void VXMigrationHandler::setStoryRunCatalogueRemover(std::function<void()> remover) {
  auto& r = storyRunRemover();
  std::lock_guard lock(r.mutex);
  r.remove = std::move(remover);
}

void VXMigrationHandler::removeDownloadedStoryRunCatalogue() {
  std::error_code ec;
  std::filesystem::remove(
      std::filesystem::path(platform::documentsDirectory()) / kDownloadedStoryRunCatalogue, ec);
}

void VXMigrationHandler::createMigrations() {
  VXMigrationBaseHandler::createMigrations();
  // The sensor subsystem owns both keys; they are read by name.
  addMigration(VXMigration::migrateToVersionSimpleMigrationBlock(2, [] {
    auto settings = VXSettings::settings();
    if (settings->objectForKey("wahooBTLEEnabled").boolValue())
      settings->setObject(platform::Value(true), "btleHeartRateEnabled");
  }));
  addMigration(VXMigration::migrateToVersionAdvancedMigrationBlock(1, [] {
    std::function<void()> remove;
    {
      auto& r = storyRunRemover();
      std::lock_guard lock(r.mutex);
      // Copied under the lock and called after it is released, so the remover may run long or
      // install another one without a deadlock.
      remove = r.remove;
    }
    if (!remove) {
      if (auto log = VXLoggingService::sharedService())
        log->log(VXLogFlagError, "The story-run catalogue cannot be removed: not available");
      return false;
    }
    remove();
    return true;
  }));
}
