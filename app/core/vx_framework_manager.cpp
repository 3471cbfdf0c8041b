/*
 * Assembles the app's framework from two tables: names of database classes, looked up for the
 * store's stack, and module classes in their start-up order. The stack is set up through a static
 * call; initializeFramework later hands the module classes to the shared framework with this
 * manager as the delegate, then starts the sensors and deals with a pending clean-up of elevation
 * tiles. configureModule gives certain modules their voices, calculations and addresses, partly
 * from the settings and the info dictionary. A table entry without a class is logged and left out,
 * and start-up goes on.
 */
#include "app/core/vx_framework_manager.h"

#include "platform/foundation/bundle.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/calories/vx_calories_module.h"
#include "src/metrics/elevation/vx_elevation_module.h"
#include "src/metrics/elevation/vx_elevation_tile_manager.h"
#include "src/metrics/grade/vx_grade_module.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/metrics/hydration/vx_hydration_module.h"
#include "src/metrics/records/vx_records_module.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator_module.h"
#include "src/metrics/weather/vx_weather_module.h"
#include "src/network/client/vx_network_engine.h"
#include "src/network/client/vx_network_engine_configuration.h"
#include "src/routes/vx_route_module.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/watch/vx_smart_watch_module.h"
#include "src/rules/pullnotifications/vx_pull_notification_module.h"
#include "src/session/geotagging/vx_geo_tagging_module.h"
#include "src/session/livetracking/vx_live_tracking_module.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/session/vx_battery_module.h"
#include "src/session/vx_distance_module.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_speed_module.h"
#include "src/stories/vx_story_running_module.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/user/vx_user_module.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_outdoor_voice_feedback_controller.h"
#include "src/voice/vx_voice.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_workout_module.h"

namespace {

// A string_view need not end in a zero byte, so each name is printed with its length; the "*" in
// the format takes an int, hence the casts.
void logSkipped(std::string_view kind, std::string_view name) {
  VXLoggingService::sharedService()->logInfoWithFormat(
      "%.*s %.*s is not part of this build; skipped", static_cast<int>(kind.size()), kind.data(),
      static_cast<int>(name.size()), name.data());
}

// An entry that is not a string reads as empty, which fullEdition takes as not full and the route
// set-up as no Facebook id.
std::string infoEntry(std::string_view key) {
  const auto& value = platform::Bundle::mainBundle()->objectForInfoDictionaryKey(key);
  return value.isString() ? value.asString() : std::string();
}

// The website address with exactly one slash before path.
std::string websiteAddress(std::string_view path) {
  std::string base = VXSettings::settings()
                         ->get(settings::kestravonWebsiteURLString)
                         .value_or(kVXProductionWebsiteURLString);
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  // The one slash is the path's own, so callers pass a path that begins with it. A base ending in
  // "//" loses both slashes and "/routes" then brings back one.
  return base + std::string(path);
}

}  // namespace

std::shared_ptr<VXFrameworkManager> VXFrameworkManager::sharedInstance() {
  // Shared ownership is needed here and not just handy: setupFrameworkWithModuleClasses calls
  // shared_from_this, which throws for an object no shared_ptr owns.
  static const auto instance = std::make_shared<VXFrameworkManager>();
  return instance;
}

const std::vector<std::string_view>& VXFrameworkManager::databaseClassTable() {
  // These are plain names, matched at run time by VXDatabaseClassNamed. The compiler does not
  // notice a misspelt one; it shows up as a "skipped" line in the log.
  static const std::vector<std::string_view> table{
      "VXDatabaseUser",          "VXDatabaseSession",
      "VXDatabaseAdditionalSessionInfo", "VXDatabaseLocationInfo",
      "VXDatabaseSpeedInfo",     "VXDatabaseHeartRateInfo",
      "VXDatabaseGeoImageInfo",  "VXDatabaseLiveTrackingInfo",
      "VXDatabaseWorkout",       "VXDatabaseWorkoutItem",
      "VXDatabaseWorkoutItemConstraint", "VXDatabaseRoute",
      "VXDatabaseLocation",      "VXDatabaseStoryRunInfo",
      "VXDatabaseSensorHardwareInfo", "VXDatabaseRouteInfo",
      "VXDatabaseRecordsInfo"};
  return table;
}

// The order is the order of start-up. Battery and grade go right after the modules they
// follow (auto-pause, elevation), before anything that could be injected with it.
const std::vector<VXModuleTableEntry>& VXFrameworkManager::moduleClassTable() {
  // The name beside each class serves the log alone; modules are chosen by the pointer.
  static const std::vector<VXModuleTableEntry> table{
      {"VXNetworkEngine", &VXNetworkEngine::moduleClass()},
      {"VXUserModule", &VXUserModule::moduleClass()},
      {"VXSessionModule", &VXSessionModule::moduleClass()},
      {"VXInternetReachabilityModule", &VXInternetReachabilityModule::moduleClass()},
      {"VXDistanceModule", &VXDistanceModule::moduleClass()},
      {"VXAudioSessionModule", &VXAudioSessionModule::moduleClass()},
      {"VXVoiceFeedbackModule", &VXVoiceFeedbackModule::moduleClass()},
      {"VXSensorModule", &VXSensorModule::moduleClass()},
      {"VXHeartRateModule", &VXHeartRateModule::moduleClass()},
      {"VXOutdoorVoiceFeedbackController", &VXOutdoorVoiceFeedbackController::moduleClass()},
      {"VXSpeedModule", &VXSpeedModule::moduleClass()},
      {"VXElevationModule", &VXElevationModule::moduleClass()},
      {"VXGradeModule", &VXGradeModule::moduleClass()},
      {"VXGPSModule", &VXGPSModule::moduleClass()},
      {"VXAutoPauseModule", &VXAutoPauseModule::moduleClass()},
      {"VXBatteryModule", &VXBatteryModule::moduleClass()},
      {"VXSplitCalculatorModule", &VXSplitCalculatorModule::moduleClass()},
      {"VXWeatherModule", &VXWeatherModule::moduleClass()},
      {"VXSmartWatchModule", &VXSmartWatchModule::moduleClass()},
      {"VXSessionSyncModule", &VXSessionSyncModule::moduleClass()},
      {"VXWorkoutModule", &VXWorkoutModule::moduleClass()},
      {"VXRouteModule", &VXRouteModule::moduleClass()},
      {"VXGeoTaggingModule", &VXGeoTaggingModule::moduleClass()},
      {"VXLiveTrackingModule", &VXLiveTrackingModule::moduleClass()},
      {"VXMusicPlayerModule", &VXMusicPlayerModule::moduleClass()},
      {"VXStoryRunningModule", &VXStoryRunningModule::moduleClass()},
      {"VXTrainingPlanModule", &VXTrainingPlanModule::moduleClass()},
      {"VXCaloriesModule", &VXCaloriesModule::moduleClass()},
      {"VXPullNotificationModule", &VXPullNotificationModule::moduleClass()},
      {"VXHydrationModule", &VXHydrationModule::moduleClass()},
      {"VXTarvoViewerModule", &VXTarvoViewerModule::moduleClass()},
      {"VXRecordsModule", &VXRecordsModule::moduleClass()},
  };
  return table;
}

// Keeps the table's order and drops names without a class, so the result can be shorter than the
// table.
std::vector<const VXDatabaseClass*> VXFrameworkManager::databaseClassesUsed() {
  std::vector<const VXDatabaseClass*> classes;
  for (auto name : databaseClassTable()) {
    if (const auto* cls = VXDatabaseClassNamed(name))
      classes.push_back(cls);
    else
      logSkipped("Database class", name);
  }
  return classes;
}

VXFramework::ModuleClassList VXFrameworkManager::moduleClassesUsed() {
  VXFramework::ModuleClassList classes;
  for (const auto& entry : moduleClassTable()) {
    // A null class is passed over without moving the others, so the start-up order of the rest
    // holds.
    if (entry.cls)
      classes.push_back(entry.cls);
    else
      logSkipped("Module", entry.name);
  }
  return classes;
}

// VXStartApp calls this before the import and the data migrations, which work on the stores, and
// passes a failure on instead of continuing.
platform::Status VXFrameworkManager::setupDatabase() {
  return VXDatabase::setupDatabaseStackWithDatabaseClasses(databaseClassesUsed());
}

std::vector<std::shared_ptr<Voice>> VXFrameworkManager::availableVoices() {
  auto voices = VXVoiceFeedbackHelper::availableVoices();
  // The list holds shared pointers, so the setter changes the Voice objects themselves, and any
  // other holder of one sees the same value.
  for (const auto& voice : voices)
    voice->setCurrentMaxVersion(4);
  return voices;
}

void VXFrameworkManager::initializeFramework() {
  setupFramework();
}

void VXFrameworkManager::setupFramework() {
  // Takes the full table; a caller that wants other modules, or ready-made instances, goes to
  // setupFrameworkWithModuleClasses directly.
  setupFrameworkWithModuleClasses(moduleClassesUsed());
}

void VXFrameworkManager::setupFrameworkWithModuleClasses(
    const VXFramework::ModuleClassList& classes,
    const VXFramework::ModuleList& instances) {
  auto self = std::static_pointer_cast<VXFrameworkManager>(shared_from_this());
  // This has to come before the lookups below: they ask for shared modules, and each skips its
  // step when the module is null.
  VXFramework::sharedFramework()->initializeFrameworkWithDelegate(self, classes, instances);

  // Heart rate and the watch display listen from the start; the other kit sensors only when a
  // screen asks for them.
  if (auto sensors = VXSensorModule::sharedModule()) {
    if (auto kit = sensors->wahooListener()) {
      kit->activateHeartrateSensor();
      kit->activateDisplaySensor();
    }
    // Listening starts after the two kit sensors are activated, and also when there is no kit
    // listener at all.
    sensors->startListening();
    if (auto heartRate = VXHeartRateModule::sharedModule())
      heartRate->sensorModule = sensors;
  }

  auto store = VXSettings::settings();
  if (store->get(settings::shouldDeleteAllInvalidElevationTiles)) {
    if (auto elevation = VXElevationModule::sharedModule(); elevation && elevation->tileManager())
      elevation->tileManager()->deleteAllInvalidElevationTiles();
    // The flag is reset after the deletion call, and also when no elevation module or tile manager
    // was there to make it.
    store->set(settings::shouldDeleteAllInvalidElevationTiles, false);
  }
}

bool VXFrameworkManager::fullEdition() const {
  // Tests whether a value was set, not whether it is true, so an explicit false also wins over the
  // bundle's entry.
  if (fullEdition_)
    return *fullEdition_;
  // Compares the last three letters, case included: an identifier ending in ".pro" gives true, one
  // ending in ".Pro" or an empty one gives false.
  return infoEntry("baseBundleIdentifier").ends_with("pro");
}

// Picks the set-up by the module's actual type; a module that matches no branch is left as it is.
void VXFrameworkManager::configureModule(const std::shared_ptr<VXFrameworkModule>& module) {
  if (auto engine = std::dynamic_pointer_cast<VXNetworkEngine>(module)) {
    // A missing secret or a refused address leaves the engine failing its requests clearly.
    if (auto status = configureNetworkEngine(*engine); !status)
      VXLoggingService::sharedService()->logWarningWithFormat(
          "%s", status.error().localizedDescription().c_str());
  } else if (auto vfb = std::dynamic_pointer_cast<VXVoiceFeedbackModule>(module)) {
    // Goes through availableVoices above rather than the helper, so the voices arrive with their
    // maximum version already set.
    vfb->initializeVoiceManagerWithAvailableVoices(availableVoices());
    vfb->setVfbVoicesDownloadURLExtension("");
  } else if (auto splits = std::dynamic_pointer_cast<VXSplitCalculatorModule>(module)) {
    splits->setSplitCalculationClasses(
        {VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>()});
  } else if (auto routes = std::dynamic_pointer_cast<VXRouteModule>(module)) {
    auto store = VXSettings::settings();
    const std::string facebookId = infoEntry("FacebookAppID");
    // Without an id the setting is removed, so one stored by an earlier run does not linger.
    if (facebookId.empty())
      store->remove(settings::facebookAppId);
    else
      store->set(settings::facebookAppId, facebookId);
    // The website setting is read at this moment: a server given at start must be stored by
    // VXApplyServerAddress before the modules are configured, or this address and the map format
    // below keep the former base.
    store->set(settings::appStoreURLString, websiteAddress("/apps/iphone/kestravon/pro"));
    // websiteAddress joins strings and formats nothing, so the "%@" is still in the text the
    // module receives.
    routes->setRouteStaticMapUrlFormat(websiteAddress("/routes/%@/static_map"));
  } else if (auto music = std::dynamic_pointer_cast<VXMusicPlayerModule>(module)) {
    music->setAutoPlayMusicAfterChoosingItemCollection(false);
  }
}
