/*
 * Stores the location, elevation, speed and heart-rate series of a session, each as database rows
 * that later move to a trace file. The info classes hand nearly all row and file work to their
 * series members, and add what belongs to the record itself: the two end points of the track, the
 * maxima, the averages and the sensor link. The usual order is to add points, write the trace to
 * disk, then clear the rows, because clearing depends on the file holding them. File operations
 * are given sessionObjectId(), so the id has to be set before the first write and stay the same
 * until the files are deleted.
 */
#include "src/database/traces/vx_database_series_infos.h"

#include <algorithm>

#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_records.h"

namespace {

// The strings are keys of the info record: the relation holding the rows, then the trace file's
// path, its count and its decoded flag. clearTraceDataFromDatabase() also reads the "locations"
// relation by that literal name, so the two must change together.
constexpr VXTraceSeriesAttributes kLocations{"locations",           "locationTraceFilePath",
                                             "locationTraceCount",  "locationTraceAlreadyDecoded",
                                             VXTraceKind::Location, "location"};
constexpr VXTraceSeriesAttributes kElevations{
    "elevations",           "elevationTraceFilePath",
    "elevationTraceCount",  "elevationTraceAlreadyDecoded",
    VXTraceKind::Elevation, "elevation"};
constexpr VXTraceSeriesAttributes kSpeeds{"speeds",           "speedTraceFilePath",
                                          "speedTraceCount",  "speedTraceAlreadyDecoded",
                                          VXTraceKind::Speed, "speed"};
constexpr VXTraceSeriesAttributes kHeartRates{
    "heartRates",           "heartRateTraceFilePath",
    "heartRateTraceCount",  "heartRateTraceAlreadyDecoded",
    VXTraceKind::HeartRate, "heartRate"};

// The first failure of several steps that all run.
platform::Status firstFailure(std::initializer_list<platform::Status> steps) {
  // The list holds finished results, so returning early skips no work. With success, error A and
  // error B, the caller gets A and never learns of B; order the list by which error matters most.
  for (const auto& step : steps) {
    if (!step)
      return step;
  }
  return {};
}

// The sensor record named by the info's sensorHardwareInfoId; nullptr when unset, gone or
// unreadable (logged by the finder).
std::shared_ptr<VXDatabaseSensorHardwareInfo> sensorOf(const VXDatabaseObject& info) {
  const std::string id = info.stringValue("sensorHardwareInfoId");
  if (id.empty())
    return nullptr;
  auto found = VXDatabaseSensorHardwareInfo::findByObjectId(id);
  return found ? *found : nullptr;
}

// Names the sensor in the info; it follows the info's saves and is deleted with it.
void linkSensor(VXDatabaseObject& info,
                const std::shared_ptr<VXDatabaseSensorHardwareInfo>& sensor) {
  if (!sensor) {
    info.setValue("sensorHardwareInfoId", platform::Value());
    return;
  }
  // Only the record id is stored here, and sensorOf() looks the sensor up again by it. The sensor
  // must therefore have its objectId before it is linked.
  info.setValue("sensorHardwareInfoId", platform::Value(sensor->objectId()));
  info.addChildObject(sensor.get());
}

}  // namespace

// Location info.

VXDatabaseLocationInfo::VXDatabaseLocationInfo(const VXDatabaseClass& cls,
                                               platform::coredata::ManagedObjectPtr object)
    : VXDatabaseObjectClass(cls, std::move(object)),
      locations_(*this, kLocations),
      elevations_(*this, kElevations) {}
VXDatabaseLocationInfo::VXDatabaseLocationInfo(const VXDatabaseClass& cls,
                                               NSDictionaryProxyPtr proxy)
    : VXDatabaseObjectClass(cls, std::move(proxy)),
      locations_(*this, kLocations),
      elevations_(*this, kElevations) {}

void VXDatabaseLocationInfo::addLocation(const std::shared_ptr<VXDatabaseLocation>& location) {
  locations_.add(location);
  // The start is set only while none is stored, and the last point moves with each call: adding A,
  // B and C leaves start A and last C. The getter also reads the stored relation, so adding to a
  // reloaded info does not replace its start.
  if (!startLocation())
    setStartLocation(location);
  setLastLocation(location);
}
std::vector<std::shared_ptr<VXDatabaseLocation>> VXDatabaseLocationInfo::locations() {
  return locations_.rows();
}
std::vector<std::shared_ptr<VXDatabaseLocation>> VXDatabaseLocationInfo::locationsFrom(
    std::size_t first) {
  return locations_.rowsFrom(first);
}
std::uint64_t VXDatabaseLocationInfo::locationsCount() const {
  return locations_.rowsCount();
}
std::uint64_t VXDatabaseLocationInfo::locationTraceCount() const {
  return locations_.traceCount();
}

// Returns the kept wrapper, or on first use reads the relation and wraps the stored row. kept
// refers to the member for that relation, so later calls return the same wrapper. A missing row is
// not remembered; the next call looks again.
std::shared_ptr<VXDatabaseLocation> VXDatabaseLocationInfo::endPoint(
    const char* relation,
    std::shared_ptr<VXDatabaseLocation>& kept) {
  if (!kept) {
    platform::coredata::ManagedObjectPtr stored;
    // The managed object is read on its context's queue. The block has finished when the call
    // returns, which is why it may write the local variable by reference.
    if (auto object = coreDataObject())
      performBlockAndWait([&] { stored = object->objectForKey(relation); });
    if (stored)
      kept = VXDatabaseLocation::databaseObjectWithCoreDataObject(stored);
  }
  return kept;
}
// Updates the stored relation and the kept wrapper together, so that endPoint() does not go on
// returning the previous point. Without a managed object behind this info, only the wrapper
// changes.
void VXDatabaseLocationInfo::setEndPoint(const char* relation,
                                         std::shared_ptr<VXDatabaseLocation>& kept,
                                         const std::shared_ptr<VXDatabaseLocation>& location) {
  if (location == kept)
    return;
  if (auto object = coreDataObject()) {
    auto stored = location ? location->coreDataObject() : nullptr;
    performBlockAndWait([&] { object->setObject(relation, stored); });
  }
  kept = location;
}
std::shared_ptr<VXDatabaseLocation> VXDatabaseLocationInfo::startLocation() {
  return endPoint("startLocation", startLocation_);
}
void VXDatabaseLocationInfo::setStartLocation(const std::shared_ptr<VXDatabaseLocation>& location) {
  setEndPoint("startLocation", startLocation_, location);
}
std::shared_ptr<VXDatabaseLocation> VXDatabaseLocationInfo::lastLocation() {
  return endPoint("lastLocation", lastLocation_);
}
void VXDatabaseLocationInfo::setLastLocation(const std::shared_ptr<VXDatabaseLocation>& location) {
  setEndPoint("lastLocation", lastLocation_, location);
}
// Empty text is stored as a null value rather than an empty string, so that an absent track has
// one stored form.
void VXDatabaseLocationInfo::setLocationEncodedTrace(const std::string& text) {
  setValue("locationEncodedTrace", text.empty() ? platform::Value() : platform::Value(text));
}

void VXDatabaseLocationInfo::addElevation(const std::shared_ptr<VXDatabaseElevation>& elevation) {
  elevations_.add(elevation);
}
std::optional<std::vector<VXTraceElevation>> VXDatabaseLocationInfo::elevationPoints() {
  return elevations_.storedPoints();
}
std::vector<std::shared_ptr<VXDatabaseElevation>> VXDatabaseLocationInfo::elevations() {
  return elevations_.rows();
}
std::uint64_t VXDatabaseLocationInfo::elevationsCount() const {
  return elevations_.rowsCount();
}
std::uint64_t VXDatabaseLocationInfo::elevationTraceCount() const {
  return elevations_.traceCount();
}

std::shared_ptr<VXDatabaseLocationTrace> VXDatabaseLocationInfo::locationTrace() {
  return locations_.trace();
}
std::shared_ptr<VXDatabaseElevationTrace> VXDatabaseLocationInfo::elevationTrace() {
  return elevations_.trace();
}
std::optional<platform::Data> VXDatabaseLocationInfo::elevationTraceData() const {
  return elevations_.traceData();
}

platform::Status VXDatabaseLocationInfo::writeTracesToDisk() {
  // Each step runs whatever the one before it returned. If the location write fails and the
  // elevation write succeeds, the elevation result is still saved and the location error is
  // returned.
  platform::Status location = writeLocationTraceToDisk();
  platform::Status elevation = writeElevationTraceToDisk();
  platform::Status saved = save();
  return firstFailure({location, elevation, saved});
}
platform::Status VXDatabaseLocationInfo::writeLocationTraceToDisk() {
  return locations_.writeToDisk(sessionObjectId());
}
platform::Status VXDatabaseLocationInfo::writeElevationTraceToDisk() {
  return elevations_.writeToDisk(sessionObjectId());
}
// Takes a trace that is already encoded, so the number of points comes from the caller and has to
// match the data.
platform::Status VXDatabaseLocationInfo::addLocationTraceData(const platform::Data& data,
                                                              std::uint64_t traceObjectCount) {
  return locations_.storeTraceData(data, traceObjectCount, sessionObjectId());
}
platform::Status VXDatabaseLocationInfo::addElevationTraceData(const platform::Data& data,
                                                               std::uint64_t traceObjectCount) {
  return elevations_.storeTraceData(data, traceObjectCount, sessionObjectId());
}
std::optional<platform::Data> VXDatabaseLocationInfo::locationTraceOfLocationsInRange(
    std::int64_t startIndex,
    std::uint64_t maxCount,
    std::uint64_t& count) {
  return locations_.rangeTrace(startIndex, maxCount, count);
}
std::optional<platform::Data> VXDatabaseLocationInfo::elevationTraceOfElevationsInRange(
    std::int64_t startIndex,
    std::uint64_t maxCount,
    std::uint64_t& count) {
  return elevations_.rangeTrace(startIndex, maxCount, count);
}
// Decides for each series separately whether its rows may go. If the location check fails and the
// elevation check passes, the location rows stay, the elevation rows are deleted and saved, and
// the location error is returned.
platform::Status VXDatabaseLocationInfo::clearTraceDataFromDatabase() {
  // The first and the last row stay, and so do the rows the two ends point at. The
  // wrappers of the two ends are kept: a row saved only into the parent context still has
  // its temporary ID here, and could not be read back once nothing holds it.
  startLocation();
  lastLocation();
  std::vector<platform::coredata::ManagedObjectID> ends;
  if (auto object = coreDataObject()) {
    performBlockAndWait([&] {
      auto rows = object->objectsForKey("locations");
      // Row IDs are collected before anything is deleted. Duplicates do no harm, as the list is
      // only searched: for rows A, B, C and D with start A and last D it holds A, D, A, D, and
      // only B and C are deleted.
      if (!rows.empty())
        ends = {rows.front()->objectID(), rows.back()->objectID()};
      for (const char* end : {"startLocation", "lastLocation"}) {
        if (auto row = object->objectForKey(end))
          ends.push_back(row->objectID());
      }
    });
  }
  // One save for both series: a crash between two saves would leave elevation rows that
  // nothing clears any more.
  platform::Status location = locations_.checkRowsOnDisk();
  platform::Status elevation = elevations_.checkRowsOnDisk();
  if (location) {
    // The predicate picks the rows to keep, not those to delete. It compares object IDs because
    // the same row may be reached through the relation and through an end point.
    locations_.deleteRows([&](const auto& row) {
      return std::find(ends.begin(), ends.end(), row->objectID()) != ends.end();
    });
  }
  // No other relation of this info points at an elevation row, so none is excepted here.
  if (elevation)
    elevations_.deleteRows();
  // When both checks fail nothing was deleted, so there is nothing to save, and the default status
  // counts as success in the list below.
  platform::Status saved = (location || elevation) ? save() : platform::Status();
  return firstFailure({location, elevation, saved});
}
void VXDatabaseLocationInfo::deleteAllTraceFiles() {
  locations_.deleteFile(sessionObjectId());
  elevations_.deleteFile(sessionObjectId());
}
// The files go first, while the session id they are found by can still be read from the record.
// The qualified call then runs the base deletion instead of this override again.
platform::Status VXDatabaseLocationInfo::deleteObject() {
  deleteAllTraceFiles();
  return VXDatabaseObject::deleteObject();
}

// Sensor series.

template <typename T>
std::shared_ptr<VXDatabaseSensorHardwareInfo> VXDatabaseSensorSeriesInfo<T>::sensorHardwareInfo()
    const {
  // Looks the sensor up on each call and keeps nothing, so a caller that needs it repeatedly
  // should hold the result.
  return sensorOf(*this);
}
template <typename T>
void VXDatabaseSensorSeriesInfo<T>::setSensorHardwareInfo(
    const std::shared_ptr<VXDatabaseSensorHardwareInfo>& sensor) {
  linkSensor(*this, sensor);
}
// The template's members are defined in this source and use helpers local to it, so other sources
// rely on these two instantiations. A further info type needs a line here and a matching extern
// declaration in the header.
template class VXDatabaseSensorSeriesInfo<VXDatabaseSpeedInfo>;
template class VXDatabaseSensorSeriesInfo<VXDatabaseHeartRateInfo>;

// Speed info.

VXDatabaseSpeedInfo::VXDatabaseSpeedInfo(const VXDatabaseClass& cls,
                                         platform::coredata::ManagedObjectPtr object)
    : VXDatabaseSensorSeriesInfo(cls, std::move(object)), speeds_(*this, kSpeeds) {}
VXDatabaseSpeedInfo::VXDatabaseSpeedInfo(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy)
    : VXDatabaseSensorSeriesInfo(cls, std::move(proxy)), speeds_(*this, kSpeeds) {}

// Computed from the live session, not from the speed rows, so it still works once the rows are
// cleared but gives 0 when the session object is gone.
float VXDatabaseSpeedInfo::avgSpeed() const {
  auto session = weakSession();
  if (!session)
    return 0.0f;
  const std::int64_t duration = session->duration();
  // The duration is in milliseconds, and this check also keeps zero out of the division. 5000
  // metres in 1500000 ms is 5000 / 1500, about 3.33 metres per second.
  if (duration < 1)
    return 0.0f;
  return session->distance() / (static_cast<float>(duration) * 0.001f);
}
float VXDatabaseSpeedInfo::avgPace() const {
  const float speed = avgSpeed();
  // The inverse of the speed: 3.33 metres per second gives about 0.3 seconds per metre. Zero speed
  // is caught first, so the result is never infinite for a session that has not moved.
  return speed > 0.0f ? 1.0f / speed : 0.0f;
}

void VXDatabaseSpeedInfo::addSpeed(const std::shared_ptr<VXDatabaseSpeed>& speed) {
  speeds_.add(speed);
  // The maximum is an attribute of the info, so it outlasts the rows. With a maximum of 4.0, a
  // point of 3.5 or 4.0 writes nothing and one of 4.2 replaces it.
  if (speed->speed() > maxSpeed())
    setMaxSpeed(speed->speed());
}
std::vector<std::shared_ptr<VXDatabaseSpeed>> VXDatabaseSpeedInfo::speeds() {
  return speeds_.rows();
}
std::uint64_t VXDatabaseSpeedInfo::speedsCount() const {
  return speeds_.rowsCount();
}
std::uint64_t VXDatabaseSpeedInfo::speedTraceCount() const {
  return speeds_.traceCount();
}
std::shared_ptr<VXDatabaseSpeedTrace> VXDatabaseSpeedInfo::speedTrace() {
  return speeds_.trace();
}
std::optional<platform::Data> VXDatabaseSpeedInfo::speedTraceData() const {
  return speeds_.traceData();
}
platform::Status VXDatabaseSpeedInfo::writeSpeedTraceToDisk() {
  return speeds_.writeToDisk(sessionObjectId());
}
platform::Status VXDatabaseSpeedInfo::addSpeedTraceData(const platform::Data& data,
                                                        std::uint64_t traceObjectCount) {
  return speeds_.storeTraceData(data, traceObjectCount, sessionObjectId());
}
// The range is taken from the speed series; its indexes count speed points, not location rows.
std::optional<platform::Data> VXDatabaseSpeedInfo::speedTraceOfLocationsInRange(
    std::int64_t startIndex,
    std::uint64_t maxCount,
    std::uint64_t& count) {
  return speeds_.rangeTrace(startIndex, maxCount, count);
}
// One series needs no joint save and has no end points to hold back, so the whole clearing is left
// to the series.
platform::Status VXDatabaseSpeedInfo::clearTraceDataFromDatabase() {
  return speeds_.clearRows();
}
void VXDatabaseSpeedInfo::deleteAllTraceFiles() {
  speeds_.deleteFile(sessionObjectId());
}
// Same order as for the location info: the trace file is removed while sessionObjectId() is still
// readable, then the record.
platform::Status VXDatabaseSpeedInfo::deleteObject() {
  deleteAllTraceFiles();
  return VXDatabaseObject::deleteObject();
}

// Heart-rate info.

VXDatabaseHeartRateInfo::VXDatabaseHeartRateInfo(const VXDatabaseClass& cls,
                                                 platform::coredata::ManagedObjectPtr object)
    : VXDatabaseSensorSeriesInfo(cls, std::move(object)), heartRates_(*this, kHeartRates) {}
VXDatabaseHeartRateInfo::VXDatabaseHeartRateInfo(const VXDatabaseClass& cls,
                                                 NSDictionaryProxyPtr proxy)
    : VXDatabaseSensorSeriesInfo(cls, std::move(proxy)), heartRates_(*this, kHeartRates) {}

void VXDatabaseHeartRateInfo::addHeartRate(const std::shared_ptr<VXDatabaseHeartRate>& heartRate) {
  heartRates_.add(heartRate);
  // The point must not be null, since it is read here after being added. Only a strictly higher
  // rate is written, so repeated equal beats leave the info unchanged.
  if (heartRate->heartRate() > maxHeartRate())
    setMaxHeartRate(heartRate->heartRate());
}
std::vector<std::shared_ptr<VXDatabaseHeartRate>> VXDatabaseHeartRateInfo::heartRates() {
  return heartRates_.rows();
}
std::uint64_t VXDatabaseHeartRateInfo::heartRatesCount() const {
  return heartRates_.rowsCount();
}
std::uint64_t VXDatabaseHeartRateInfo::heartRateTraceCount() const {
  return heartRates_.traceCount();
}
std::shared_ptr<VXDatabaseHeartRateTrace> VXDatabaseHeartRateInfo::heartRateTrace() {
  return heartRates_.trace();
}
// Has to succeed before clearTraceDataFromDatabase() can drop the heart-rate rows. Unlike
// writeTracesToDisk(), this method makes no save() call of its own.
platform::Status VXDatabaseHeartRateInfo::writeHeartRateTraceToDisk() {
  return heartRates_.writeToDisk(sessionObjectId());
}
platform::Status VXDatabaseHeartRateInfo::addHeartRateTraceData(const platform::Data& data,
                                                                std::uint64_t traceObjectCount) {
  return heartRates_.storeTraceData(data, traceObjectCount, sessionObjectId());
}
std::optional<platform::Data> VXDatabaseHeartRateInfo::heartRateTraceDataOfHeartRatesInRange(
    std::int64_t startIndex,
    std::uint64_t maxCount,
    std::uint64_t& count) {
  return heartRates_.rangeTrace(startIndex, maxCount, count);
}
platform::Status VXDatabaseHeartRateInfo::clearTraceDataFromDatabase() {
  return heartRates_.clearRows();
}
void VXDatabaseHeartRateInfo::deleteAllTraceFiles() {
  heartRates_.deleteFile(sessionObjectId());
}
// The file is deleted before the record, because its session id comes from that record.
platform::Status VXDatabaseHeartRateInfo::deleteObject() {
  deleteAllTraceFiles();
  return VXDatabaseObject::deleteObject();
}
