/*
 * Writes finished sport sessions to the system's health store and looks after the permission and
 * the setting that go with it. A session's sport type selects the workout activity, and separately
 * decides whether a distance sample is added. The store is created on first use under mutex_ and
 * dropped when a setting change leaves the health store not allowed. A write checks setting,
 * permissions and sport type on the caller's thread, then reloads the session from the database on
 * a global queue and saves it from there.
 */
#include "src/user/health/vx_health_kit_handler.h"

#include <map>

#include "platform/foundation/dispatch_queue.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/logging/vx_logging_service.h"

using platform::HealthObjectType;

namespace {

// Guards only the gHealthHandler pointer; a handler's own store is protected by its mutex_.
std::mutex gHealthHandlerMutex;
std::shared_ptr<VXHealthKitHandler> gHealthHandler;

// Turns the lists below into a lookup from sport type to activity: the walking list {2, 19, 39}
// becomes three entries that all hold 52. The static is built once, on the first call, and C++
// makes that initialisation thread safe. A sport type put in two lists would end up with the later
// activity, because t[sport] overwrites.
const std::map<std::int64_t, std::int64_t>& healthActivityTable() {
  using H = VXHealthKitHandler;
  static const std::map<std::int64_t, std::int64_t> table = [] {
    std::map<std::int64_t, std::int64_t> t;
    auto add = [&t](std::int64_t activity, std::initializer_list<std::int64_t> sports) {
      for (auto sport : sports)
        t[sport] = activity;
    };
    add(H::kActivityRunning, {1, 14});
    add(H::kActivityWalking, {2, 19, 39});
    add(H::kActivityCycling, {3, 4, 15, 22, 36});
    add(H::kActivitySkatingSports, {6, 37, 41, 54, 72});
    add(H::kActivityHiking, {7});
    add(H::kActivitySnowSports, {8, 9, 10, 13, 53, 55, 56, 57, 60, 61, 62});
    add(H::kActivityElliptical, {16});
    add(H::kActivityRowing, {17});
    add(H::kActivitySwimming, {18});
    add(H::kActivityEquestrianSports, {20});
    add(H::kActivityGolf, {21});
    add(H::kActivityTennis, {23});
    add(H::kActivityBadminton, {24});
    add(H::kActivitySquash, {25});
    add(H::kActivityYoga, {26});
    add(H::kActivityGymnastics, {27, 74});
    add(H::kActivityMartialArts, {28});
    add(H::kActivitySailing, {29});
    add(H::kActivitySurfingSports, {30, 42, 43});
    add(H::kActivityDanceInspiredTraining, {31, 73});
    add(H::kActivityClimbing, {32});
    add(H::kActivityFunctionalStrengthTraining, {34});
    add(H::kActivityVolleyball, {35});
    add(H::kActivitySoccer, {38});
    add(H::kActivityTraditionalStrengthTraining, {40, 46});
    add(H::kActivityPaddleSports, {44, 76});
    add(H::kActivityBasketball, {45});
    add(H::kActivityWaterSports, {48, 50});
    add(H::kActivityCrossTraining, {49, 69});
    add(H::kActivityTableTennis, {51});
    add(H::kActivityHandball, {52});
    add(H::kActivityCurling, {58, 59});
    add(H::kActivityAmericanFootball, {67});
    add(H::kActivityBaseball, {68});
    add(H::kActivityDance, {70});
    add(H::kActivityHockey, {71});
    add(H::kActivityRugby, {75});
    return t;
  }();
  return table;
}

// Dereferences the lookup result unchecked, so pass only identifiers of quantity types that the
// platform knows.
HealthObjectType healthQuantityType(const char* identifier) {
  return *HealthObjectType::quantityTypeForIdentifier(identifier);
}

}  // namespace

// The lock is held through init(), so two threads asking first get the same, fully set up handler.
// init() must therefore not call sharedInstance() itself: std::mutex is not recursive and the call
// would never return.
std::shared_ptr<VXHealthKitHandler> VXHealthKitHandler::sharedInstance() {
  std::lock_guard lock(gHealthHandlerMutex);
  if (!gHealthHandler) {
    gHealthHandler = std::make_shared<VXHealthKitHandler>();
    gHealthHandler->init();
  }
  return gHealthHandler;
}

// Passing null makes the next sharedInstance() build a default handler. Code that already holds
// the old handler keeps using that one.
void VXHealthKitHandler::setSharedInstance(std::shared_ptr<VXHealthKitHandler> handler) {
  std::lock_guard lock(gHealthHandlerMutex);
  gHealthHandler = std::move(handler);
}

bool VXHealthKitHandler::isHealthKitAllowed() {
  return platform::HealthStore::isHealthDataAvailable() &&
         VXSettings::settings()->get(settings::shouldUpdateHealthKit);
}

// A sport type without an entry, 5 for example, gives kActivityNone, and
// storeSessionDataInHealthKit then writes nothing for it.
std::int64_t VXHealthKitHandler::workoutActivityTypeForSportType(std::int64_t sportType) {
  const auto& table = healthActivityTable();
  auto it = table.find(sportType);
  return it == table.end() ? kActivityNone : it->second;
}

// Chooses who gets a walking and running distance sample, which is wider than the running
// activity: 7 is written as a hiking workout, yet its distance still counts here.
bool VXHealthKitHandler::isRunningSportType(std::int64_t sportType) {
  switch (sportType) {
    case 1:
    case 2:
    case 7:
    case 14:
    case 16:
    case 19:
      return true;
    default:
      return false;
  }
}

bool VXHealthKitHandler::isCyclingSportType(std::int64_t sportType) {
  switch (sportType) {
    case 3:
    case 4:
    case 15:
    case 22:
    case 36:
    case 46:
      return true;
    default:
      return false;
  }
}

// Has to cover each type that storeSessionDataInHealthKit writes; a new kind of sample there needs
// its type here too, or permission for it is never requested.
std::set<HealthObjectType> VXHealthKitHandler::dataTypesToWrite() {
  return {HealthObjectType::workoutType(),
          healthQuantityType(platform::kHKQuantityTypeIdentifierDistanceWalkingRunning),
          healthQuantityType(platform::kHKQuantityTypeIdentifierDistanceCycling),
          healthQuantityType(platform::kHKQuantityTypeIdentifierActiveEnergyBurned)};
}

VXHealthKitHandler::VXHealthKitHandler(StoreFactory factory) : factory_(std::move(factory)) {
  if (!factory_)
    factory_ = []() -> std::shared_ptr<platform::HealthStore> {
      if (!platform::HealthStore::isHealthDataAvailable())
        return nullptr;
      return std::make_shared<platform::HealthStore>();
    };
}

VXHealthKitHandler::~VXHealthKitHandler() = default;

// Kept out of the constructor because sharedAs needs a shared pointer that already owns the
// handler. The observer captures a weak pointer, so the registration does not keep the handler
// alive.
void VXHealthKitHandler::init() {
  std::weak_ptr<VXHealthKitHandler> weak = sharedAs<VXHealthKitHandler>();
  settingObserver_ =
      VXSettings::settings()->addObserverForSetting(settings::shouldUpdateHealthKit, [weak] {
        if (auto self = weak.lock())
          self->settingChanged();
      });
}

void VXHealthKitHandler::settingChanged() {
  if (!isHealthKitAllowed())
    reset();
}

// A null from the factory is not remembered, so the factory is asked again on the next call. It
// runs with mutex_ held and must not call healthStore() or reset() on this handler.
std::shared_ptr<platform::HealthStore> VXHealthKitHandler::healthStore() {
  std::lock_guard lock(mutex_);
  if (!healthStore_)
    healthStore_ = factory_();
  return healthStore_;
}

// Drops only the handler's reference: a write already queued has its own and can still finish. The
// next healthStore() call creates a new store.
void VXHealthKitHandler::reset() {
  std::lock_guard lock(mutex_);
  healthStore_.reset();
}

void VXHealthKitHandler::requestHealthKitPermissionWithCompletion(Completion completion) {
  auto store = healthStore();
  if (!store || !isHealthKitAllowed()) {
    if (completion)
      completion(false, platform::Error());
    return;
  }
  // The empty second set means that no read access is asked for, only permission to write.
  store->requestAuthorizationToShareTypes(
      dataTypesToWrite(), {},
      [completion = std::move(completion)](bool success, std::optional<platform::Error> error) {
        if (completion)
          completion(success, error);
      });
}

// A missing store or an unknown identifier counts as not authorized. typeForIdentifier is used
// rather than the quantity lookup because the workout identifier passes through here as well.
bool VXHealthKitHandler::isAuthorized(const char* identifier) {
  auto store = healthStore();
  auto type = HealthObjectType::typeForIdentifier(identifier);
  return store && type &&
         store->authorizationStatusForType(*type) ==
             platform::HealthAuthorizationStatus::SharingAuthorized;
}

bool VXHealthKitHandler::isWorkoutTypeAuthorized() {
  return isAuthorized(platform::kHKWorkoutTypeIdentifier);
}
bool VXHealthKitHandler::isQuantityTypeRunningAuthorized() {
  return isAuthorized(platform::kHKQuantityTypeIdentifierDistanceWalkingRunning);
}
bool VXHealthKitHandler::isQuantityTypeCyclingAuthorized() {
  return isAuthorized(platform::kHKQuantityTypeIdentifierDistanceCycling);
}
bool VXHealthKitHandler::isQuantityTypeActiveCaloriesAuthorized() {
  return isAuthorized(platform::kHKQuantityTypeIdentifierActiveEnergyBurned);
}

void VXHealthKitHandler::storeSessionDataInHealthKit(
    const std::shared_ptr<VXDatabaseSession>& session,
    Completion done) {
  if (!session || !VXSettings::settings()->get(settings::shouldUpdateHealthKit))
    return;
  // The four permissions are independent, since the user can grant some and refuse others. The
  // flags are read once here and copied into the background block, so one write works with one
  // consistent set.
  bool workout = isWorkoutTypeAuthorized();
  bool running = isQuantityTypeRunningAuthorized();
  bool cycling = isQuantityTypeCyclingAuthorized();
  bool energy = isQuantityTypeActiveCaloriesAuthorized();
  if (!workout && !running && !cycling && !energy) {
    // The user took every permission back: stop trying until the switch is turned on again.
    VXSettings::settings()->set(settings::shouldUpdateHealthKit, false);
    return;
  }
  std::int64_t sportType = session->sportType();
  std::int64_t activity = workoutActivityTypeForSportType(sportType);
  if (activity == kActivityNone)
    return;
  auto store = healthStore();
  if (!store)
    return;
  // Only the id travels to the other queue; the block loads its own session object there instead
  // of sharing the caller's across threads.
  std::string objectId = session->objectId();
  platform::DispatchQueue::global()->async([store, objectId, sportType, activity, workout, running,
                                            cycling, energy, done = std::move(done)] {
    auto found = VXDatabaseSession::findByObjectId(objectId);
    // The session may have been deleted between queuing and running, so a failed lookup and an
    // empty result both end the write here.
    if (!found.ok() || !found.value()) {
      VXLoggingService::sharedService()->logWarningWithFormat(
          "Health: the session to write is gone");
      return;
    }
    const auto& s = found.value();
    // The session's timestamps are taken as milliseconds, and the same start and end go on the
    // workout and on its samples.
    platform::Date start = platform::Date::fromMillis(s->startUnixTimestamp());
    platform::Date end = platform::Date::fromMillis(s->endUnixTimestamp());
    auto kcal = platform::HealthQuantity::quantityWithUnit(platform::HealthUnit::kilocalorieUnit(),
                                                           s->calories());
    auto metres = platform::HealthQuantity::quantityWithUnit(platform::HealthUnit::meterUnit(),
                                                             s->distance());
    std::vector<platform::HealthObject> objects;
    if (workout)
      objects.push_back(platform::HealthWorkout{activity, start, end, kcal, metres});
    if (energy)
      objects.push_back(platform::HealthQuantitySample{
          healthQuantityType(platform::kHKQuantityTypeIdentifierActiveEnergyBurned), kcal, start,
          end});
    // Sport type 7 with all permissions gives a workout, an energy sample and a walking and
    // running distance. Sport type 18 matches neither distance test, so it gives the workout and
    // the energy sample only.
    if (isRunningSportType(sportType) && running)
      objects.push_back(platform::HealthQuantitySample{
          healthQuantityType(platform::kHKQuantityTypeIdentifierDistanceWalkingRunning), metres,
          start, end});
    if (isCyclingSportType(sportType) && cycling)
      objects.push_back(platform::HealthQuantitySample{
          healthQuantityType(platform::kHKQuantityTypeIdentifierDistanceCycling), metres, start,
          end});
    // Reached, for instance, by sport type 18 when only the running permission is granted: one
    // flag was enough to get this far, but no object came of it.
    if (objects.empty())
      return;
    store->saveObjects(std::move(objects),
                       [done](bool success, std::optional<platform::Error> error) {
                         if (!success)
                           VXLoggingService::sharedService()->logWarningWithFormat(
                               "Health: the session could not be saved: %s",
                               error ? error->localizedDescription().c_str() : "unknown error");
                         if (done)
                           done(success, error);
                       });
  });
}
