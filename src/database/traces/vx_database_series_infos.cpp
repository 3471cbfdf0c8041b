#include "src/database/traces/vx_database_series_infos.h"

#include "src/database/objects/vx_database_session_records.h"

namespace {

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
  for (const auto& step : steps) {
    if (!step)
      return step;
  }
  return {};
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
}
const std::vector<std::shared_ptr<VXDatabaseLocation>>& VXDatabaseLocationInfo::locations() {
  return locations_.rows();
}
std::uint64_t VXDatabaseLocationInfo::locationsCount() const {
  return locations_.rowsCount();
}
std::int32_t VXDatabaseLocationInfo::locationTraceCount() const {
  return locations_.traceCount();
}

std::shared_ptr<VXSessionLocationProtocol> VXDatabaseLocationInfo::startLocation() {
  if (!locations().empty())
    return locations().front();
  auto trace = locationTrace();
  auto points = trace ? trace->locations() : nullptr;
  return points && !points->empty() ? points->front() : nullptr;
}
std::shared_ptr<VXSessionLocationProtocol> VXDatabaseLocationInfo::lastLocation() {
  if (!locations().empty())
    return locations().back();
  auto trace = locationTrace();
  auto points = trace ? trace->locations() : nullptr;
  return points && !points->empty() ? points->back() : nullptr;
}

void VXDatabaseLocationInfo::addElevation(const std::shared_ptr<VXDatabaseElevation>& elevation) {
  elevations_.add(elevation);
}
const std::vector<std::shared_ptr<VXDatabaseElevation>>& VXDatabaseLocationInfo::elevations() {
  return elevations_.rows();
}
std::uint64_t VXDatabaseLocationInfo::elevationsCount() const {
  return elevations_.rowsCount();
}
std::int32_t VXDatabaseLocationInfo::elevationTraceCount() const {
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
platform::Status VXDatabaseLocationInfo::clearTraceDataFromDatabase() {
  platform::Status location = locations_.clearRows();
  platform::Status elevation = elevations_.clearRows();
  return firstFailure({location, elevation});
}
void VXDatabaseLocationInfo::deleteAllTraceFiles() {
  locations_.deleteFile(sessionObjectId());
  elevations_.deleteFile(sessionObjectId());
}
platform::Status VXDatabaseLocationInfo::deleteObject() {
  deleteAllTraceFiles();
  return VXDatabaseObject::deleteObject();
}

// Speed info.

VXDatabaseSpeedInfo::VXDatabaseSpeedInfo(const VXDatabaseClass& cls,
                                         platform::coredata::ManagedObjectPtr object)
    : VXDatabaseObjectClass(cls, std::move(object)), speeds_(*this, kSpeeds) {}
VXDatabaseSpeedInfo::VXDatabaseSpeedInfo(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy)
    : VXDatabaseObjectClass(cls, std::move(proxy)), speeds_(*this, kSpeeds) {}

float VXDatabaseSpeedInfo::avgSpeed() const {
  auto session = weakSession();
  if (!session)
    return 0.0f;
  const std::int32_t duration = session->duration();
  if (duration < 1)
    return 0.0f;
  return session->distance() / (static_cast<float>(duration) * 0.001f);
}
float VXDatabaseSpeedInfo::avgPace() const {
  const float speed = avgSpeed();
  return speed > 0.0f ? 1.0f / speed : 0.0f;
}

void VXDatabaseSpeedInfo::addSpeed(const std::shared_ptr<VXDatabaseSpeed>& speed) {
  speeds_.add(speed);
}
const std::vector<std::shared_ptr<VXDatabaseSpeed>>& VXDatabaseSpeedInfo::speeds() {
  return speeds_.rows();
}
std::uint64_t VXDatabaseSpeedInfo::speedsCount() const {
  return speeds_.rowsCount();
}
std::int32_t VXDatabaseSpeedInfo::speedTraceCount() const {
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
std::optional<platform::Data> VXDatabaseSpeedInfo::speedTraceOfLocationsInRange(
    std::int64_t startIndex,
    std::uint64_t maxCount,
    std::uint64_t& count) {
  return speeds_.rangeTrace(startIndex, maxCount, count);
}
platform::Status VXDatabaseSpeedInfo::clearTraceDataFromDatabase() {
  return speeds_.clearRows();
}
void VXDatabaseSpeedInfo::deleteAllTraceFiles() {
  speeds_.deleteFile(sessionObjectId());
}
platform::Status VXDatabaseSpeedInfo::deleteObject() {
  deleteAllTraceFiles();
  return VXDatabaseObject::deleteObject();
}

// Heart-rate info.

VXDatabaseHeartRateInfo::VXDatabaseHeartRateInfo(const VXDatabaseClass& cls,
                                                 platform::coredata::ManagedObjectPtr object)
    : VXDatabaseObjectClass(cls, std::move(object)), heartRates_(*this, kHeartRates) {}
VXDatabaseHeartRateInfo::VXDatabaseHeartRateInfo(const VXDatabaseClass& cls,
                                                 NSDictionaryProxyPtr proxy)
    : VXDatabaseObjectClass(cls, std::move(proxy)), heartRates_(*this, kHeartRates) {}

void VXDatabaseHeartRateInfo::addHeartRate(const std::shared_ptr<VXDatabaseHeartRate>& heartRate) {
  heartRates_.add(heartRate);
}
const std::vector<std::shared_ptr<VXDatabaseHeartRate>>& VXDatabaseHeartRateInfo::heartRates() {
  return heartRates_.rows();
}
std::uint64_t VXDatabaseHeartRateInfo::heartRatesCount() const {
  return heartRates_.rowsCount();
}
std::int32_t VXDatabaseHeartRateInfo::heartRateTraceCount() const {
  return heartRates_.traceCount();
}
std::shared_ptr<VXDatabaseHeartRateTrace> VXDatabaseHeartRateInfo::heartRateTrace() {
  return heartRates_.trace();
}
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
platform::Status VXDatabaseHeartRateInfo::deleteObject() {
  deleteAllTraceFiles();
  return VXDatabaseObject::deleteObject();
}
