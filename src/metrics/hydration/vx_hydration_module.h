#pragma once

#include <memory>
#include <optional>
#include <string>

#include "src/metrics/calories/vx_calories_module.h"
#include "src/metrics/weather/vx_weather_module.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/session/vx_session_aware_object.h"

class VXDatabaseSession;

// Stores the fluid-loss estimate as a session's dehydration when it stops, fills it in for
// sessions the sync brought without one, and carries it to and from the server as the extended
// data "dehydrationVolume". Main thread, except the transformer calls (the caller's thread).
class VXHydrationModule : public VXSessionAwareObject, public VXSessionSyncModuleDelegate {
  VX_MODULE(VXHydrationModule,
            VX_DEPENDENCY(caloriesModule),
            VX_DEPENDENCY(weatherModule),
            VX_DEPENDENCY(syncModule))

 public:
  static constexpr const char* kDehydrationVolumeKey = "dehydrationVolume";

  VXHydrationModule();
  ~VXHydrationModule() override;

  // Created first, so the session's final calories and weather are set when this module
  // reads them at the stop.
  std::weak_ptr<VXCaloriesModule> caloriesModule;
  std::weak_ptr<VXWeatherModule> weatherModule;
  // Tells this module about every session it stored from the server.
  std::weak_ptr<VXSessionSyncModule> syncModule;

  void frameworkDidFinishStartup() override;

  // Sets the session's dehydration from its sport type, calories, duration, weather and highest
  // elevation; none when it cannot be estimated. Does not save.
  void updateDehydrationForSession(const std::shared_ptr<VXDatabaseSession>& session);
  // After the sync stored a session from the server: a session without a dehydration gets one
  // and is saved.
  void syncModuleDidUpdateSessionWithIdentifier(VXSessionSyncModule& sync,
                                                const std::string& objectId) override;
  void fillDehydrationOfSessionWithIdentifier(const std::string& objectId);
  // The highest elevation sample of the session with a value; none without one.
  static std::optional<float> maxElevationOfSession(VXDatabaseSession& session);

  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;

  void sessionWillStop(const platform::Notification& n) override;
};
