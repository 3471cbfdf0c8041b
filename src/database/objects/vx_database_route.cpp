/*
 * Stores a route's attributes and manages its detailed track, which lies in a trace file while the
 * record holds the path and the count. addRouteLocationTraceData() writes the file and then both
 * attributes; reading goes from path to bytes to decoded locations, and each stage gives nullopt
 * when the one before has nothing. VXDatabaseRouteInfo ties a session to a route twice, by a
 * managed relation and by a copy of the server's id, and keeps the wrapper once it is resolved.
 */
#include "src/database/objects/vx_database_route.h"

#include <limits>

#include "src/database/traces/vx_trace_file_system.h"

using platform::Coordinate2D;
using platform::Date;
using platform::Status;
using platform::Value;
using platform::coredata::ManagedObjectPtr;

namespace {
constexpr const char* kRouteTraceSuffix = "route_trace";
}  // namespace

std::optional<Date> VXDatabaseRoute::date(std::string_view key) const {
  Value v = value(key);
  // A value of another type counts as unset, so callers such as isOwned() see a date or nothing.
  return v.isDate() ? std::optional<Date>(v.asDate()) : std::nullopt;
}

void VXDatabaseRoute::setDate(std::string_view key, std::optional<Date> d) {
  setValue(key, d ? Value(*d) : Value());
}

std::optional<double> VXDatabaseRoute::number(std::string_view key) const {
  Value v = value(key);
  // Keeps "no rating" apart from a rating of 0, which a plain double could not do.
  return v.isNumber() ? std::optional<double>(v.doubleValue()) : std::nullopt;
}

void VXDatabaseRoute::setNumber(std::string_view key, std::optional<double> v) {
  setValue(key, v ? Value(*v) : Value());
}

std::optional<std::int64_t> VXDatabaseRoute::ratingsCount() const {
  Value v = value("ratingsCount");
  return v.isNumber() ? std::optional<std::int64_t>(v.integerValue()) : std::nullopt;
}

void VXDatabaseRoute::setRatingsCount(std::optional<std::int64_t> v) {
  setValue("ratingsCount", v ? Value(*v) : Value());
}

Coordinate2D VXDatabaseRoute::coordinate(const char* latitude, const char* longitude) const {
  // The ends live outside the mapping, so a transient route keeps them under the same names.
  return {value(latitude).doubleValue(), value(longitude).doubleValue()};
}

void VXDatabaseRoute::setCoordinate(const char* latitude,
                                    const char* longitude,
                                    const Coordinate2D& c) {
  setValue(latitude, Value(c.latitude));
  setValue(longitude, Value(c.longitude));
}

Coordinate2D VXDatabaseRoute::startLocation() const {
  return coordinate("startLocationLatitude", "startLocationLongitude");
}
void VXDatabaseRoute::setStartLocation(const Coordinate2D& c) {
  setCoordinate("startLocationLatitude", "startLocationLongitude", c);
}
Coordinate2D VXDatabaseRoute::endLocation() const {
  return coordinate("endLocationLatitude", "endLocationLongitude");
}
void VXDatabaseRoute::setEndLocation(const Coordinate2D& c) {
  setCoordinate("endLocationLatitude", "endLocationLongitude", c);
}

platform::Array VXDatabaseRoute::tagKeys() const {
  Value v = value("tagKeys");
  return v.isArray() ? v.asArray() : platform::Array();
}

void VXDatabaseRoute::setTagKeys(const platform::Array& keys) {
  // An empty list is stored as unset, and tagKeys() turns unset back into an empty list, so the
  // two cannot be told apart.
  setValue("tagKeys", keys.empty() ? Value() : Value(keys));
}

VXDatabaseRoute::Ptr VXDatabaseRoute::createObjectFromTransientObject(const VXDatabaseRoute& r) {
  auto route = createObject();
  if (!route)
    return nullptr;
  // The attributes are copied one by one, so a new attribute needs its own line here. Optional
  // values pass through as they are: an unset date or rating stays unset in the stored route.
  route->setGlobalRouteId(r.globalRouteId());
  route->setUpdatedAt(r.updatedAt());
  route->setTraceChangedAt(r.traceChangedAt());
  route->setCreaterUserId(r.createrUserId());
  route->setRoutePrivate(r.isRoutePrivate());
  route->setMinElevation(r.minElevation());
  route->setMaxElevation(r.maxElevation());
  route->setCreatedAt(r.createdAt());
  route->setSportType(r.sportType());
  route->setDistance(r.distance());
  route->setElevationGain(r.elevationGain());
  route->setElevationLoss(r.elevationLoss());
  route->setStartLocation(r.startLocation());
  route->setEndLocation(r.endLocation());
  route->setCommunityRating(r.communityRating());
  route->setOwnRating(r.ownRating());
  route->setRatingsCount(r.ratingsCount());
  route->setName(r.name());
  route->setNotes(r.notes());
  route->setEncodedTrace(r.encodedTrace());
  route->setSearchResult(r.isSearchResult());
  route->setBookmarkedAt(r.bookmarkedAt());
  route->setOwnedAt(r.ownedAt());
  route->setUsedAt(r.usedAt());
  route->setTagKeys(r.tagKeys());
  return route;
}

VXDatabaseRoute::Ptr VXDatabaseRoute::transientCopy() const {
  auto copy = VXDatabaseObjectClass::transientCopy();
  // The two ends are not part of the mapping the base copies from, so they are carried over by
  // hand.
  if (copy) {
    copy->setStartLocation(startLocation());
    copy->setEndLocation(endLocation());
  }
  return copy;
}

std::vector<std::shared_ptr<VXDatabaseRouteInfo>> VXDatabaseRoute::routeInfos() const {
  std::vector<ManagedObjectPtr> objects;
  if (auto object = coreDataObject())
    onContextQueue([&] { objects = object->objectsForKey("routeInfos"); });
  return VXDatabaseRouteInfo::databaseObjectsFromCoreDataObjects(objects);
}

std::uint64_t VXDatabaseRoute::routeLocationTraceCount() const {
  const std::int64_t count = int64Value("routeLocationTraceCount");
  // A negative stored count reads as 0, since a direct cast of -1 would give a huge unsigned
  // number.
  return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

std::shared_ptr<VXDatabaseRouteLocationTrace> VXDatabaseRoute::routeTrace() const {
  const std::uint64_t count = routeLocationTraceCount();
  // The holder takes a 32-bit count, so a larger one is capped before the cast: 3000000000 becomes
  // 2147483647 instead of wrapping round.
  return VXDatabaseTrace::withFilePath<VXDatabaseRouteLocationTrace>(
      routeLocationTraceFilePath(), static_cast<std::int32_t>(std::min<std::uint64_t>(
                                        count, std::numeric_limits<std::int32_t>::max())));
}

Status VXDatabaseRoute::addRouteLocationTraceData(const platform::Data& data,
                                                  std::uint64_t traceObjectCount) {
  // The objectId becomes part of the file name, so a route without one cannot have a trace file
  // and gets an error before anything is written.
  const std::string id = const_cast<VXDatabaseRoute*>(this)->objectId();
  if (id.empty())
    return platform::Error("com.kestravon.database", 1, "The route is not stored");
  auto path = VXTraceFileSystem::writeTraceData(
      data, VXTraceFileSystem::traceFilenameForSessionWithObjectId(id, kRouteTraceSuffix));
  if (!path)
    return path.error();
  // Reached only after the write has succeeded, so the record does not name a file that failed to
  // be written.
  setValue("routeLocationTraceFilePath", Value(*path));
  // Capped at the signed 64-bit maximum: a larger count would turn negative in the cast and be
  // read back as 0.
  setValue("routeLocationTraceCount",
           Value(static_cast<std::int64_t>(std::min<std::uint64_t>(
               traceObjectCount, std::numeric_limits<std::int64_t>::max()))));
  return {};
}

std::optional<platform::Data> VXDatabaseRoute::routeLocationTraceData() const {
  const std::string path = routeLocationTraceFilePath();
  if (path.empty())
    return std::nullopt;
  // The reason for a failed read is dropped; callers cannot tell it from a route that has no
  // trace.
  auto data = VXTraceFileSystem::readTraceDataFromFileAtPath(path);
  if (!data)
    return std::nullopt;
  return std::move(*data);
}

std::optional<std::vector<std::shared_ptr<VXTraceRouteLocation>>>
VXDatabaseRoute::locationsByReadingRouteLocationTraceFromDisk() const {
  auto data = routeLocationTraceData();
  if (!data)
    return std::nullopt;
  // Decoding works from the bytes alone; the stored count is not compared with the number of
  // locations found.
  auto decoded = VXFTraceConverter::decodeRouteGPSTraceData<VXTraceRouteLocation>(*data);
  if (!decoded)
    return std::nullopt;
  return std::move(*decoded);
}

void VXDatabaseRoute::deleteAllTraceFiles() {
  const std::string path = routeLocationTraceFilePath();
  if (path.empty())
    return;
  (void)VXTraceFileSystem::removeTraceFileAtPath(path);
  // The attributes are cleared whatever the removal reported, so routeTrace() and the readers stop
  // using the path. Without a path the method has already returned and leaves all three as they
  // are.
  setValue("routeLocationTraceCount", Value());
  setValue("routeLocationTraceAlreadyDecoded", Value());
  setValue("routeLocationTraceFilePath", Value());
}

Status VXDatabaseRoute::deleteObject() {
  // The path is known only through the record, so the file goes first. The returned status is that
  // of the record alone.
  deleteAllTraceFiles();
  return VXDatabaseObject::deleteObject();
}

// Session link.

std::shared_ptr<VXDatabaseRoute> VXDatabaseRouteInfo::route() {
  if (route_)
    return route_;
  auto object = coreDataObject();
  if (!object)
    return nullptr;
  ManagedObjectPtr stored;
  // Only the relation is read on the queue; the wrapper is built after it. When no route is
  // linked, nothing is kept and the next call looks again.
  onContextQueue([&] { stored = object->objectForKey("route"); });
  if (stored)
    route_ = VXDatabaseRoute::databaseObjectWithCoreDataObject(stored);
  return route_;
}

void VXDatabaseRouteInfo::setRoute(const std::shared_ptr<VXDatabaseRoute>& route) {
  // Compares wrappers, not stored objects: another wrapper of the same route is linked again and
  // replaces the one kept.
  if (route == route_)
    return;
  if (auto object = coreDataObject()) {
    ManagedObjectPtr target = route ? route->coreDataObject() : nullptr;
    onContextQueue([&] { (void)object->setObject("route", target); });
  }
  // The id is copied when the link is made, so a later change of the route's own globalRouteId
  // does not reach it. The id and the kept wrapper are updated even when there is no managed
  // object to link.
  setGlobalRouteId(route ? route->globalRouteId() : std::string());
  route_ = route;
}
