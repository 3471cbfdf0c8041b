#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/foundation/error.h"
#include "platform/healthkit/health_store.h"
#include "src/framework/settings/vx_settings.h"

class VXDatabaseSession;

// The app's one link to the health store: asks for permission to write workouts, distances
// and active energy, and writes each finished session as a workout with its samples while the
// setting shouldUpdateHealthKit is on.
class VXHealthKitHandler : public platform::Object {
 public:
  using Completion = std::function<void(bool success, const std::optional<platform::Error>& error)>;
  using StoreFactory = std::function<std::shared_ptr<platform::HealthStore>()>;

  // HealthKit's raw workout activity types.
  enum ActivityType : std::int64_t {
    kActivityNone = 0,
    kActivityAmericanFootball = 1,
    kActivityBadminton = 4,
    kActivityBaseball = 5,
    kActivityBasketball = 6,
    kActivityClimbing = 9,
    kActivityCrossTraining = 11,
    kActivityCurling = 12,
    kActivityCycling = 13,
    kActivityDance = 14,
    kActivityDanceInspiredTraining = 15,
    kActivityElliptical = 16,
    kActivityEquestrianSports = 17,
    kActivityFunctionalStrengthTraining = 20,
    kActivityGolf = 21,
    kActivityGymnastics = 22,
    kActivityHandball = 23,
    kActivityHiking = 24,
    kActivityHockey = 25,
    kActivityMartialArts = 28,
    kActivityPaddleSports = 31,
    kActivityRowing = 35,
    kActivityRugby = 36,
    kActivityRunning = 37,
    kActivitySailing = 38,
    kActivitySkatingSports = 39,
    kActivitySnowSports = 40,
    kActivitySoccer = 41,
    kActivitySquash = 43,
    kActivitySurfingSports = 45,
    kActivitySwimming = 46,
    kActivityTableTennis = 47,
    kActivityTennis = 48,
    kActivityTraditionalStrengthTraining = 50,
    kActivityVolleyball = 51,
    kActivityWalking = 52,
    kActivityWaterSports = 55,
    kActivityYoga = 57,
  };

  static std::shared_ptr<VXHealthKitHandler> sharedInstance();
  static void setSharedInstance(std::shared_ptr<VXHealthKitHandler> handler);
  // Health data on this system and the setting on.
  static bool isHealthKitAllowed();

  static std::int64_t workoutActivityTypeForSportType(std::int64_t sportType);
  static bool isRunningSportType(std::int64_t sportType);
  static bool isCyclingSportType(std::int64_t sportType);
  static std::set<platform::HealthObjectType> dataTypesToWrite();

  // The store comes from the factory on first use (by default the system's, when it keeps
  // health data). Call init() once the handler is owned by a shared pointer.
  explicit VXHealthKitHandler(StoreFactory factory = {});
  ~VXHealthKitHandler() override;
  void init();

  std::shared_ptr<platform::HealthStore> healthStore();
  void reset();

  // completion runs exactly once: on the store's queue after the question was answered, or at
  // once when there is no store or the health store may not be used.
  void requestHealthKitPermissionWithCompletion(Completion completion);

  bool isWorkoutTypeAuthorized();
  bool isQuantityTypeRunningAuthorized();
  bool isQuantityTypeCyclingAuthorized();
  bool isQuantityTypeActiveCaloriesAuthorized();

  // Writes the session on a background queue; done (tests, optional) hears whether anything was
  // saved, on the store's queue, and is not called when nothing was to be written.
  void storeSessionDataInHealthKit(const std::shared_ptr<VXDatabaseSession>& session,
                                   Completion done = {});

 private:
  bool isAuthorized(const char* identifier);
  void settingChanged();

  StoreFactory factory_;
  std::mutex mutex_;
  std::shared_ptr<platform::HealthStore> healthStore_;
  VXSettingsObserverToken settingObserver_;
};
