/*
 * Keeps a session's dehydration value filled in and moves it between the database and the network
 * session. Two events lead to an estimate: the stop of the current session, and a synced session
 * that has no value yet. Both go through updateDehydrationForSession, which gathers weather and
 * highest elevation and leaves the arithmetic to VXHydrationCalculation. Only the sync path saves
 * the session itself.
 */
#include "src/metrics/hydration/vx_hydration_module.h"

#include <cmath>

#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/metrics/hydration/vx_hydration_calculation.h"
#include "src/network/objects/session.h"
#include "src/session/vx_session_log.h"

namespace {

constexpr float kNoElevationSample = -32768.0f;

// A null or non-numeric value becomes none, so the calculation falls back to its default weather
// instead of reading it as 0.
std::optional<double> numberOrNone(const platform::Value& value) {
  if (!value.isNumber())
    return std::nullopt;
  return value.doubleValue();
}

// Without the marker test, a session holding nothing but markers would report -32768 as its
// highest elevation instead of none.
bool isElevationSample(float elevation) {
  return std::isfinite(elevation) && elevation != kNoElevationSample;
}

}  // namespace

// A failed setup is only logged; the module is still constructed.
VXHydrationModule::VXHydrationModule() {
  if (auto status = VXDatabase::setupDatabaseStackWithDatabaseClasses(
          {&VXDatabaseAdditionalSessionInfo::databaseClassInfo()});
      !status)
    VXSessionLogError("the hydration store cannot be set up: " +
                      status.error().localizedDescription());
}

// The sync module is held weakly and may already be gone, in which case there is nothing to
// unregister from.
VXHydrationModule::~VXHydrationModule() {
  if (auto sync = syncModule.lock())
    sync->removeDelegate(this);
}

void VXHydrationModule::frameworkDidFinishStartup() {
  // Removing before registering keeps a repeated start-up from leaving two registrations.
  removeSelfAsTransformer();
  registerSelfAsTransformer();
  if (auto sync = syncModule.lock()) {
    // Registered exactly once, also when start-up runs again.
    sync->removeDelegate(this);
    sync->addDelegate(sharedAs<VXHydrationModule>());
  }
}

std::optional<float> VXHydrationModule::maxElevationOfSession(VXDatabaseSession& session) {
  auto info = session.locationInfo();
  if (!info)
    return std::nullopt;
  std::optional<float> highest;
  // The first usable sample is taken whatever its sign, so a session below sea level keeps a
  // negative maximum: -3, NaN and -1 give -1, not 0.
  auto consider = [&highest](float elevation) {
    if (isElevationSample(elevation) && (!highest || elevation > *highest))
      highest = elevation;
  };
  // A running session keeps its samples in the store, a finished one in its trace file.
  if (info->elevationsCount() > 0) {
    if (auto points = info->elevationPoints()) {
      for (const auto& point : *points)
        consider(point.elevation());
    } else {
      // Used when elevationPoints() gives nothing although samples are counted; null entries are
      // skipped.
      for (const auto& sample : info->elevations())
        if (sample)
          consider(sample->elevation());
    }
  } else if (auto trace = info->elevationTrace()) {
    if (auto samples = trace->elevations())
      for (const auto& sample : *samples)
        if (sample)
          consider(sample->elevation());
  }
  return highest;
}

void VXHydrationModule::updateDehydrationForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return;
  // Both stay empty when the session has no additional info, and the estimate then uses 19 °C and
  // 40 % where the sport's type asks for session weather.
  std::optional<double> temperature, humidity;
  if (auto additional = session->additionInfo()) {
    temperature = numberOrNone(additional->temperature());
    humidity = numberOrNone(additional->humidityInPercent());
  }
  const auto volume = VXHydrationCalculation::dehydrationForSportType(
      session->sportType(), session->calories(), session->duration(), temperature, humidity,
      maxElevationOfSession(*session).value_or(0));
  // Without an estimate the old value is overwritten with null, not kept. Null is also what
  // fillDehydrationOfSessionWithIdentifier looks for, so such a session is tried again after a
  // later sync.
  session->setDehydration(volume ? platform::Value(*volume) : platform::Value());
}

void VXHydrationModule::syncModuleDidUpdateSessionWithIdentifier(VXSessionSyncModule&,
                                                                 const std::string& objectId) {
  fillDehydrationOfSessionWithIdentifier(objectId);
}

void VXHydrationModule::fillDehydrationOfSessionWithIdentifier(const std::string& objectId) {
  auto found = VXDatabaseSession::findByObjectId(objectId);
  // A failed read is an error and gets logged, while a successful read can still yield no session,
  // which the next check passes over silently.
  if (!found) {
    VXSessionLogError("the synced session cannot be read: " + found.error().localizedDescription());
    return;
  }
  auto session = *found;
  // A value that is already there, from the server or from an earlier estimate, is never
  // recalculated here.
  if (!session || !session->dehydration().isNull())
    return;
  updateDehydrationForSession(session);
  if (auto status = session->save(); !status)
    VXSessionLogError("the dehydration was not saved: " + status.error().localizedDescription());
}

void VXHydrationModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                            VXNetworkSession& network) {
  if (!database)
    return;
  const platform::Value dehydration = database->dehydration();
  if (!dehydration.isNumber())
    return;
  // The server gets whole millilitres, so 843.27 is sent as 843. Rounding comes first because
  // intValue() needs a whole, finite number to keep the nearest value.
  const double rounded = std::round(dehydration.doubleValue());
  if (!std::isfinite(rounded))
    return;
  // The dictionary is created only once there is a value to put in, and entries already in it are
  // kept.
  if (!network.extendedData)
    network.extendedData = platform::Dictionary();
  (*network.extendedData)[kDehydrationVolumeKey] =
      platform::Value(platform::Value(rounded).intValue());
}

void VXHydrationModule::writeNetworkObject(const VXNetworkSession& network,
                                           const std::shared_ptr<VXDatabaseSession>& database) {
  if (!database || !network.extendedData)
    return;
  // A missing or non-numeric entry leaves the database value untouched. A session without one
  // therefore stays null and can be estimated when the sync reports it.
  auto it = network.extendedData->find(kDehydrationVolumeKey);
  if (it == network.extendedData->end() || !it->second.isNumber())
    return;
  database->setDehydration(platform::Value(it->second.intValue()));
}

void VXHydrationModule::sessionWillStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStop(n);
  // Changes the session without saving it. A stop without a current session is covered by the null
  // check in the called method.
  updateDehydrationForSession(currentSession());
}
