/*
 * Gives a user record its typed values, its secrets and the records that belong to it. Plain
 * values go through value and setValue, while heart rate and step data live in child objects that
 * are created on demand. Secrets are held in the proxy for a transient user and otherwise in
 * VXUserSecrets under an owner id. Routes, started plans, route info and the session list carry
 * the user's object id and are found by query. Route info, the session list and one device are
 * then cached in the user object.
 */
#include "src/database/objects/vx_database_user.h"

#include <algorithm>
#include <cstdio>

#include "platform/coredata/predicate.h"
#include "src/database/core/vx_user_secrets.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_sport_device.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/framework/logging/vx_logging_service.h"

using platform::Date;
using platform::Result;
using platform::Status;
using platform::Value;
using platform::coredata::ManagedObjectPtr;
using platform::coredata::Predicate;

namespace {

// Does nothing when there is no logging service, so callers need not check for one.
void logError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

// A value of another kind, null included, becomes nullopt instead of being converted.
std::optional<Date> dateOf(const Value& v) {
  return v.isDate() ? std::optional<Date>(v.asDate()) : std::nullopt;
}

// The user id fills the first %@ and the values in more fill the next ones in order, so a format
// must begin with the user condition.
Predicate ownedBy(const std::string& userObjectId,
                  const char* format,
                  std::vector<Value> more = {}) {
  std::vector<Value> args = {Value(userObjectId)};
  for (auto& v : more)
    args.push_back(std::move(v));
  auto parsed = Predicate::parse(format, args);
  // The formats are ours; one that does not parse matches nothing rather than everything.
  return parsed ? *parsed : Predicate::falsePredicate();
}

}  // namespace

// Route info of a user.

std::optional<Date> VXDatabaseUserRouteInfo::lastRouteSyncCompletedAt() const {
  return dateOf(value("lastRouteSyncCompletedAt"));
}

void VXDatabaseUserRouteInfo::setLastRouteSyncCompletedAt(std::optional<Date> date) {
  // Nullopt is written as an empty Value, which dateOf turns back into nullopt on reading.
  setValue("lastRouteSyncCompletedAt", date ? Value(*date) : Value());
}

// Look-ups and plain values.

Result<VXDatabaseUser::Ptr> VXDatabaseUser::userWithGlobalId(std::uint64_t globalId) {
  // The caller sees three outcomes: an error if the look-up failed, a null pointer if no user has
  // this id, or the first match.
  auto found = findAllByProperty("globalId", Value(globalId));
  if (!found)
    return found.error();
  return found->empty() ? Ptr() : found->front();
}

std::optional<Date> VXDatabaseUser::date(std::string_view property) const {
  return dateOf(value(property));
}

void VXDatabaseUser::setDate(std::string_view property, std::optional<Date> d) {
  setValue(property, d ? Value(*d) : Value());
}

std::uint64_t VXDatabaseUser::unsignedValue(std::string_view property,
                                            std::string_view attribute) const {
  return value(property, attribute).unsignedLongLongValue();
}

std::uint64_t VXDatabaseUser::globalId() const {
  return value("globalId").unsignedLongLongValue();
}

void VXDatabaseUser::setGlobalId(std::uint64_t id) {
  setValue("globalId", Value(id));
}

std::optional<float> VXDatabaseUser::weightInKg() const {
  // The property is weightInKg but the attribute is called weight, so both names are passed here
  // and in the setter.
  Value v = value("weightInKg", "weight");
  return v.isNumber() ? std::optional<float>(v.floatValue()) : std::nullopt;
}

void VXDatabaseUser::setWeightInKg(std::optional<float> kg) {
  setValue("weightInKg", "weight", kg ? Value(*kg) : Value());
}

std::optional<float> VXDatabaseUser::heightInCm() const {
  Value v = value("heightInCm");
  return v.isNumber() ? std::optional<float>(v.floatValue()) : std::nullopt;
}

void VXDatabaseUser::setHeightInCm(std::optional<float> cm) {
  setValue("heightInCm", cm ? Value(*cm) : Value());
}

// A value that is not a number means not set and gives nullopt, which keeps it apart from a stored
// 0.
std::optional<std::int64_t> VXDatabaseUser::activityLevel() const {
  Value v = value("activityLevel");
  return v.isNumber() ? std::optional<std::int64_t>(v.integerValue()) : std::nullopt;
}

void VXDatabaseUser::setActivityLevel(std::optional<std::int64_t> level) {
  setValue("activityLevel", level ? Value(*level) : Value());
}

std::optional<std::int64_t> VXDatabaseUser::rudovoContractStatus() const {
  Value v = value("rudovoContractStatus");
  return v.isNumber() ? std::optional<std::int64_t>(v.integerValue()) : std::nullopt;
}

void VXDatabaseUser::setRudovoContractStatus(std::optional<std::int64_t> status) {
  setValue("rudovoContractStatus", status ? Value(*status) : Value());
}

// Secrets.

Result<std::string> VXDatabaseUser::secretNamed(const std::string& name) const {
  // For a transient user a missing secret reads as an empty string, not as an error.
  if (isTransient()) {
    Value v = proxy()->valueForKey(name);
    return v.isString() ? v.asString() : std::string();
  }
  // Without a Core Data object there is no context to read from, so the answer is empty.
  const auto& object = coreDataObject();
  if (!object)
    return std::string();
  return VXUserSecrets::read(object->managedObjectContext().get(), secretsOwnerId(), name);
}

// Turns a read error into a log line and an empty string. Code that must tell an unset secret from
// an unreadable one has to call secretNamed.
std::string VXDatabaseUser::secret(const std::string& name) const {
  auto value = secretNamed(name);
  if (!value) {
    logError("Cannot read the user's " + name + ": " + value.error().localizedDescription());
    return {};
  }
  return std::move(*value);
}

void VXDatabaseUser::setSecret(const std::string& name, const std::string& value) {
  if (isTransient()) {
    // Empty text is stored as an empty Value, which secretNamed reads back as an empty string.
    proxy()->setValueForKey(name, value.empty() ? Value() : Value(value));
    return;
  }
  const auto& object = coreDataObject();
  if (!object)
    return;
  VXUserSecrets::setPending(object->managedObjectContext(), secretsOwnerId(), name, value);
}

// Finds the owner id once and keeps it, so reads, writes and the final removal use the same key.
// The lock is released while objectId() runs and taken again to store the result.
std::string VXDatabaseUser::secretsOwnerId() const {
  {
    std::lock_guard lock(secretsMutex_);
    if (!ownerId_.empty())
      return ownerId_;
  }
  // Outside the lock: a main-queue context's object answers on the main thread.
  std::string id = const_cast<VXDatabaseUser*>(this)->objectId();
  std::lock_guard lock(secretsMutex_);
  // Another thread may have stored an id while the lock was free; the first one stays and both
  // callers get it. An empty id does not count as stored, so the next call asks again.
  if (ownerId_.empty())
    ownerId_ = id;
  return ownerId_;
}

Status VXDatabaseUser::deleteObject() {
  // With no stored record there is nothing to delete, and that counts as success.
  if (isTransient() || !coreDataObject())
    return {};
  // Read before the delete, because the object may not give its id afterwards.
  const std::string id = secretsOwnerId();
  Status deleted = VXDatabaseObject::deleteObject();
  if (!deleted)
    return deleted;
  // The secrets go only once the record is deleted; after a failed delete the user still exists
  // and keeps them.
  return VXUserSecrets::removeAll(id);
}

VXDatabaseUser::Ptr VXDatabaseUser::transientCopy() const {
  auto copy = VXDatabaseObjectClass::transientCopy();
  // Only a stored user needs the loop below, since its secrets are in VXUserSecrets while a
  // transient user reads them from the proxy.
  if (!copy || isTransient())
    return copy;
  for (const char* name : kVXUserSecretNames) {
    // A secret that cannot be read comes back empty and is left out, and the others are still
    // copied.
    std::string text = secret(name);
    if (!text.empty())
      copy->proxy()->setValueForKey(name, Value(text));
  }
  return copy;
}

// Child records.

Value VXDatabaseUser::childValue(const char* relation, const char* key) {
  // Only the first letter decides: heartRateInfo starts with h, and any other name means
  // additionalInfo. A third relation would need its own case here and in setChildValue. Even a
  // read can create the child.
  ManagedObjectPtr child = relation[0] == 'h' ? heartRateInfo() : additionalInfo();
  if (!child)
    return {};
  Value v;
  onContextQueue([&] { v = child->valueForKey(key); });
  return v;
}

void VXDatabaseUser::setChildValue(const char* relation, const char* key, const Value& v) {
  ManagedObjectPtr child = relation[0] == 'h' ? heartRateInfo() : additionalInfo();
  if (!child)
    return;
  Status st;
  // The status is captured by reference and checked right after, so this relies on the block
  // having run when onContextQueue returns.
  onContextQueue([&] { st = child->setValue(key, v); });
  if (!st)
    logError(std::string("Cannot set ") + key + ": " + st.error().localizedDescription());
}

namespace {

// Returns the user's child record, creating and linking it if there is none. Without a context an
// existing child is still returned, but none can be created.
ManagedObjectPtr childOnDemand(const ManagedObjectPtr& user,
                               const char* relation,
                               const char* entity) {
  if (!user)
    return nullptr;
  ManagedObjectPtr child;
  auto context = user->managedObjectContext();
  auto work = [&] {
    child = user->objectForKey(relation);
    // Look-up and insert run in one block, so two callers on this context do not both find no
    // child and insert one each.
    if (child || !context)
      return;
    child = context->insertNewObject(entity);
    if (child)
      (void)user->setObject(relation, child);
  };
  // performBlockAndWait returns after the work is done, so child is filled in before it is handed
  // back.
  if (context)
    context->performBlockAndWait(work);
  else
    work();
  return child;
}

}  // namespace

ManagedObjectPtr VXDatabaseUser::additionalInfo() {
  return childOnDemand(coreDataObject(), "additionalInfo", "VXCoreDataUserAdditionalInfo");
}

ManagedObjectPtr VXDatabaseUser::heartRateInfo() {
  return childOnDemand(coreDataObject(), "heartRateInfo", "VXCoreDataUserHeartRateInfo");
}

// Not const, because childValue may insert the heart rate record.
VXHeartRateZones VXDatabaseUser::heartRateZones() {
  auto read = [&](const char* key) { return childValue("heartRateInfo", key).intValue(); };
  // Six borders make five zones. They fill the struct by position, so this order must match its
  // fields.
  return {read("heartRateZoneBegin"), read("heartRateZone12"), read("heartRateZone23"),
          read("heartRateZone34"),    read("heartRateZone45"), read("heartRateZoneEnd")};
}

// Each border is written on its own and their order is not checked. A failed write is logged and
// the remaining ones are still tried.
void VXDatabaseUser::setHeartRateZones(const VXHeartRateZones& z) {
  setChildValue("heartRateInfo", "heartRateZoneBegin", Value(z.zoneBegin));
  setChildValue("heartRateInfo", "heartRateZone12", Value(z.zone12));
  setChildValue("heartRateInfo", "heartRateZone23", Value(z.zone23));
  setChildValue("heartRateInfo", "heartRateZone34", Value(z.zone34));
  setChildValue("heartRateInfo", "heartRateZone45", Value(z.zone45));
  setChildValue("heartRateInfo", "heartRateZoneEnd", Value(z.zoneEnd));
}

std::optional<std::int32_t> VXDatabaseUser::maxHeartRate() {
  Value v = childValue("heartRateInfo", "maxHeartRate");
  return v.isNumber() ? std::optional<std::int32_t>(v.intValue()) : std::nullopt;
}

// Nullopt writes an empty Value, so maxHeartRate() gives nullopt again and not 0.
void VXDatabaseUser::setMaxHeartRate(std::optional<std::int32_t> bpm) {
  setChildValue("heartRateInfo", "maxHeartRate", bpm ? Value(*bpm) : Value());
}

std::optional<std::int32_t> VXDatabaseUser::restingHeartRate() {
  Value v = childValue("heartRateInfo", "restingHeartRate");
  return v.isNumber() ? std::optional<std::int32_t>(v.intValue()) : std::nullopt;
}

void VXDatabaseUser::setRestingHeartRate(std::optional<std::int32_t> bpm) {
  setChildValue("heartRateInfo", "restingHeartRate", bpm ? Value(*bpm) : Value());
}

// Returns a plain float, so unlike the heart rates an unset length is not reported as nullopt.
float VXDatabaseUser::stepLengthInMeter() {
  return childValue("additionalInfo", "stepLength").floatValue();
}

void VXDatabaseUser::setStepLengthInMeter(float metres) {
  setChildValue("additionalInfo", "stepLength", Value(metres));
}

// Body-value defaults.

bool VXDatabaseUser::isWeightInKgUserDefined() const {
  // Not set and 0 are treated alike: value_or(0) gives 0, and 0 > 0 is false.
  return weightInKg().value_or(0) > 0;
}
bool VXDatabaseUser::isHeightInCmUserDefined() const {
  return heightInCm().value_or(0) > 0;
}
bool VXDatabaseUser::isActivityLevelUserDefined() const {
  return activityLevel().value_or(0) > 0;
}
// With no weight set the result is 75 for a male user and 60 otherwise; a stored 82.5 is returned
// as it is.
float VXDatabaseUser::weightInKgOrDefault() const {
  if (isWeightInKgUserDefined())
    return *weightInKg();
  return genderIsMale() ? 75.0f : 60.0f;
}
// The fallback is only returned, not written to the record, so isHeightInCmUserDefined() stays
// false.
float VXDatabaseUser::heightInCmOrDefault() const {
  if (isHeightInCmUserDefined())
    return *heightInCm();
  return genderIsMale() ? 180.0f : 165.0f;
}
// A level of 0 or below is replaced by 2, so the result is positive.
std::int64_t VXDatabaseUser::activityLevelOrDefault() const {
  return isActivityLevelUserDefined() ? *activityLevel() : 2;
}

// Records that point to the user.

std::shared_ptr<VXDatabaseUserRouteInfo> VXDatabaseUser::routeInfo() {
  // Only a success is cached. After a failure routeInfo_ stays empty and the next call tries
  // again.
  if (routeInfo_)
    return routeInfo_;
  // Without an id the record could not be tied to this user, so none is looked up or created.
  const std::string id = objectId();
  if (id.empty())
    return nullptr;
  auto found = VXDatabaseUserRouteInfo::findAllByProperty("userObjectId", Value(id));
  if (!found) {
    // Creating one now could make a second record once the store reads again.
    logError("Cannot look up the route info: " + found.error().localizedDescription());
    return nullptr;
  }
  std::shared_ptr<VXDatabaseUserRouteInfo> info;
  if (!found->empty()) {
    // If several records carry this id, the last one found is used.
    info = found->back();
  } else {
    info = VXDatabaseUserRouteInfo::createObjectWithParent(this);
    if (!info)
      return nullptr;
    // Set before the save, because later look-ups search by this id.
    info->setUserObjectId(id);
    // A failed save is only logged; the new record is still cached and used by this user object.
    if (Status st = info->save(); !st)
      logError("Cannot save the route info: " + st.error().localizedDescription());
  }
  // Done for a found record as well as a new one, before either is cached.
  info->saveAlongSideDatabaseObject(this);
  routeInfo_ = info;
  return info;
}

std::optional<Date> VXDatabaseUser::lastRouteSyncCompletedAt() {
  // Goes through routeInfo(), so merely asking for the date can create and save a record.
  auto info = routeInfo();
  return info ? info->lastRouteSyncCompletedAt() : std::nullopt;
}

void VXDatabaseUser::setLastRouteSyncCompletedAt(std::optional<Date> date) {
  if (auto info = routeInfo())
    info->setLastRouteSyncCompletedAt(date);
}

std::shared_ptr<VXDatabaseSessionInfo> VXDatabaseUser::sessionInfo() {
  // Works in the same steps as routeInfo(), except that the linking attribute is called userId
  // here.
  if (sessionInfo_)
    return sessionInfo_;
  const std::string id = objectId();
  if (id.empty())
    return nullptr;
  auto found = VXDatabaseSessionInfo::findAllByProperty("userId", Value(id));
  // Stops for the same reason as routeInfo(): a new list could double the one that cannot be read
  // now.
  if (!found) {
    logError("Cannot look up the session list: " + found.error().localizedDescription());
    return nullptr;
  }
  std::shared_ptr<VXDatabaseSessionInfo> info;
  if (!found->empty()) {
    info = found->back();
  } else {
    info = VXDatabaseSessionInfo::createObjectWithParent(this);
    if (!info)
      return nullptr;
    info->setUserId(id);
    if (Status st = info->save(); !st)
      logError("Cannot save the session list: " + st.error().localizedDescription());
  }
  info->saveAlongSideDatabaseObject(this);
  sessionInfo_ = info;
  return info;
}

// The link is only an id on the route, and routes() finds it by query. The user must already have
// an id, because routes() returns nothing without one.
void VXDatabaseUser::addRoute(VXDatabaseRoute& route) {
  route.setValue("userObjectId", Value(objectId()));
}

VXDatabaseUser::Routes VXDatabaseUser::routes() {
  // An empty id gives an empty list without a query, which could otherwise match routes stored
  // with an empty id.
  const std::string id = objectId();
  if (id.empty())
    return std::vector<std::shared_ptr<VXDatabaseRoute>>();
  return VXDatabaseRoute::findAllByProperty("userObjectId", Value(id));
}

// The attribute becomes part of the format text and is not a %@ argument, so it must be a plain
// attribute name. For usedAt the format reads userObjectId == %@ AND usedAt != NULL.
VXDatabaseUser::Routes VXDatabaseUser::routesWhere(const char* dateAttribute) {
  const std::string id = objectId();
  if (id.empty())
    return std::vector<std::shared_ptr<VXDatabaseRoute>>();
  return VXDatabaseRoute::findAllByPredicate(
      ownedBy(id, (std::string("userObjectId == %@ AND ") + dateAttribute + " != NULL").c_str()));
}

VXDatabaseUser::Routes VXDatabaseUser::bookmarkedRoutes() {
  return routesWhere("bookmarkedAt");
}
VXDatabaseUser::Routes VXDatabaseUser::ownedRoutes() {
  return routesWhere("ownedAt");
}
VXDatabaseUser::Routes VXDatabaseUser::usedRoutes() {
  return routesWhere("usedAt");
}

Result<std::shared_ptr<VXDatabaseRoute>> VXDatabaseUser::routeWithGlobalRouteId(
    const std::string& globalRouteId) {
  const std::string id = objectId();
  if (id.empty())
    return std::shared_ptr<VXDatabaseRoute>();
  // The user id fills the first %@ and the route id the second. The user condition keeps out the
  // same route stored for another user.
  auto found = VXDatabaseRoute::findAllByPredicate(
      ownedBy(id, "userObjectId == %@ AND globalRouteId == %@", {Value(globalRouteId)}));
  if (!found)
    return found.error();
  return found->empty() ? std::shared_ptr<VXDatabaseRoute>() : found->front();
}

// Only stamps the id on the plan; saving is left to the caller.
void VXDatabaseUser::addTrainingPlan(VXDatabaseUserTrainingPlan& plan) {
  plan.setUserObjectId(objectId());
}

Result<std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>>> VXDatabaseUser::trainingPlans() {
  const std::string id = objectId();
  if (id.empty())
    return std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>>();
  return VXDatabaseUserTrainingPlan::findAllByPredicate(ownedBy(id, "userObjectId == %@"),
                                                        "beginDate", true);
}

// Sport devices.

std::vector<std::shared_ptr<VXDatabaseSportDevice>> VXDatabaseUser::sportDevices() {
  std::vector<std::shared_ptr<VXDatabaseSportDevice>> out;
  auto user = coreDataObject();
  if (!user)
    return out;
  std::vector<ManagedObjectPtr> objects;
  onContextQueue([&] { objects = user->objectsForKey("sportDevices"); });
  // The type check runs on the local list, outside the queue block, and drops objects that are not
  // devices.
  for (auto& o : objects)
    if (auto device = std::dynamic_pointer_cast<VXDatabaseSportDevice>(o))
      out.push_back(std::move(device));
  return out;
}

void VXDatabaseUser::addSportDevice(const std::shared_ptr<VXDatabaseSportDevice>& device) {
  auto user = coreDataObject();
  if (!device || !user)
    return;
  // If the new device has the family and udid of the cached one, the cache is emptied and the next
  // tarvoDevice() call chooses again.
  _invalidateCachedTarvoDeviceIfNeeded(device);
  Status st;
  onContextQueue([&] { st = user->addObject("sportDevices", device); });
  if (!st)
    logError("Cannot add the device: " + st.error().localizedDescription());
}

void VXDatabaseUser::removeSportDevice(const std::shared_ptr<VXDatabaseSportDevice>& device) {
  auto user = coreDataObject();
  if (!device || !user)
    return;
  // Done first, while the device's family and udid can still be read.
  _invalidateCachedTarvoDeviceIfNeeded(device);
  auto context = user->managedObjectContext();
  // One block does both steps: the device leaves the relation before it is deleted from the
  // context.
  onContextQueue([&] {
    (void)user->removeObject("sportDevices", device);
    if (context)
      context->deleteObject(device);
  });
}

void VXDatabaseUser::removeAllSportDevices() {
  // Cleared before the check for a user object, so the cache is empty even when there is nothing
  // to remove.
  cachedTarvoDevice_.reset();
  auto user = coreDataObject();
  if (!user)
    return;
  // A list taken beforehand, so removing devices does not change what the loops walk through.
  auto devices = sportDevices();
  auto context = user->managedObjectContext();
  onContextQueue([&] {
    for (const auto& device : devices)
      (void)user->removeObject("sportDevices", device);
    if (context)
      for (const auto& device : devices)
        context->deleteObject(device);
  });
}

void VXDatabaseUser::_invalidateCachedTarvoDeviceIfNeeded(
    const std::shared_ptr<VXDatabaseSportDevice>& device) {
  // Compares family and udid, not pointers, because two objects can stand for the same device. If
  // either differs, the cache stays.
  if (cachedTarvoDevice_ && device && cachedTarvoDevice_->family() == device->family() &&
      cachedTarvoDevice_->udid() == device->udid())
    cachedTarvoDevice_.reset();
}

std::vector<std::shared_ptr<VXDatabaseSportDevice>> VXDatabaseUser::sportDevicesForFamilyType(
    std::uint64_t family) {
  auto devices = sportDevices();
  // A device marked as deleted can still be in the relation, so it has to be filtered out here.
  std::erase_if(devices, [&](const auto& d) {
    return d->family() != family || d->isMarkedAsDeleted() || d->isDeleted();
  });
  // Newest first, undated last: with A undated, B updated at 100 and C at 300 the order is C, B,
  // A. Equal dates keep their order, since the sort is stable.
  std::stable_sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
    auto ua = a->updatedAt(), ub = b->updatedAt();
    if (ua.has_value() != ub.has_value())
      return ua.has_value();
    // Two undated devices give false both ways, so the sort sees them as equal, as a valid
    // ordering requires.
    return ua && ub && *ub < *ua;
  });
  return devices;
}

std::shared_ptr<VXDatabaseSportDevice> VXDatabaseUser::tarvoDevice() {
  // With no devices left, one set through setCachedTarvoDevice is dropped as well.
  if (sportDevices().empty()) {
    cachedTarvoDevice_.reset();
    return nullptr;
  }
  // The shared pointer keeps the object alive after its record is deleted, so the state is checked
  // on each call.
  if (cachedTarvoDevice_ &&
      (cachedTarvoDevice_->isMarkedAsDeleted() || cachedTarvoDevice_->isDeleted()))
    cachedTarvoDevice_.reset();
  // A live cached device is kept even if another one was updated later; only an empty cache leads
  // to a new choice, the newest device of family 1.
  if (!cachedTarvoDevice_) {
    auto trackers = sportDevicesForFamilyType(1);
    if (!trackers.empty())
      cachedTarvoDevice_ = trackers.front();
  }
  return cachedTarvoDevice_;
}

// Gives the cache as it is, with no look-up and no check for deletion, so it can be null while
// tarvoDevice() would find a device.
std::shared_ptr<VXDatabaseSportDevice> VXDatabaseUser::cachedTarvoDevice() const {
  return cachedTarvoDevice_;
}

void VXDatabaseUser::setCachedTarvoDevice(std::shared_ptr<VXDatabaseSportDevice> device) {
  cachedTarvoDevice_ = std::move(device);
}

// Description.

std::string VXDatabaseUser::description() const {
  // Shows only whether a secret is there, so its text does not get into the description.
  auto setOrNone = [](const std::string& s) { return s.empty() ? "none" : "set"; };
  auto orNull = [](const std::string& s) { return s.empty() ? std::string("(null)") : s; };
  auto number = [](std::optional<double> v) {
    if (!v)
      return std::string("(null)");
    char text[64];
    // %g drops trailing zeros, so 72.5 prints as 72.5 and 80.0 as 80.
    std::snprintf(text, sizeof text, "%g", *v);
    return std::string(text);
  };
  static const char* kLoginTypes[] = {"Undefined", "Email", "Facebook", "Google+"};
  static const char* kWeightUnits[] = {"kg", "lbs", "st"};
  static const char* kTemperatureUnits[] = {"°C", "°F"};
  static const char* kLiquidUnits[] = {"ml", "fl. oz."};
  // An index outside the table prints (null) instead of reading past its end: weight unit 1 gives
  // lbs, 3 gives (null). The count passed in must match the table's length.
  auto pick = [](const char* const* names, size_t count, std::uint64_t i) {
    return i < count ? std::string(names[i]) : std::string("(null)");
  };
  std::string out = "User (Id " + std::to_string(static_cast<long long>(globalId())) +
                    "): " + orNull(email()) + " // password " + setOrNone(password());
  out += " | LoginType: " + pick(kLoginTypes, 4, loginType());
  out += " | FName: " + orNull(firstName());
  out += " | LName: " + orNull(lastName());
  auto b = birthday();
  out += " | Bday: " + (b ? b->description() : std::string("(null)"));
  out += genderIsMale() ? " | Male" : " | Female";
  auto level = activityLevel();
  out += " | ActivityLvl: " + number(level ? std::optional<double>(*level) : std::nullopt);
  auto h = heightInCm();
  out += " | " + number(h ? std::optional<double>(*h) : std::nullopt) + " cm";
  auto w = weightInKg();
  out += " | " + number(w ? std::optional<double>(*w) : std::nullopt) + " kg";
  out += " | Avatar: " + orNull(imageURLString());
  out += std::string(" | FBToken: ") + setOrNone(facebookAccessToken());
  out += std::string(" | VXAccessToken: ") + setOrNone(kestravonAccessToken());
  out += std::string(" | MFP Connected: ") + (myFitnessPalConnected() ? "YES" : "NO");
  out += " | Units: " + pick(kWeightUnits, 3, weightUnit()) + ", " +
         pick(kTemperatureUnits, 2, temperatureUnit()) + ", " + pick(kLiquidUnits, 2, liquidUnit());
  out += " | LocalyticsAccountType: " + orNull(localyticsAccountType());
  return out;
}
