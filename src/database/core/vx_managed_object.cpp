/*
 * Keeps a registry of which factory makes the objects of each entity, and implements the base
 * class of stored objects used without a wrapper. The typed accessors go through valueOnQueue and
 * setValueOnQueue, which move the access to the context's queue and hand the result back to the
 * caller. An absent value is stored as null and read back as nullopt or empty text.
 */
#include "src/database/core/vx_managed_object.h"

#include <map>
#include <mutex>

#include "platform/foundation/notification_center.h"
#include "src/framework/logging/vx_logging_service.h"

using namespace platform;
using namespace platform::coredata;

namespace {

struct Factories {
  std::mutex mutex;
  std::map<std::string, VXManagedObjectFactoryFn> byEntity;
};

// Allocated once and never freed, so the registry can still be used while other static objects are
// being destroyed.
Factories& factories() {
  static Factories* f = new Factories();
  return *f;
}

}  // namespace

void VXRegisterManagedObjectFactory(const std::string& entityName,
                                    VXManagedObjectFactoryFn factory) {
  std::lock_guard lock(factories().mutex);
  // Registering an entity again replaces its factory.
  factories().byEntity[entityName] = std::move(factory);
}

// The list runs from the entity itself up through its parents, and the first match wins: for {"B",
// "A"} with only "A" registered, the factory of "A" is returned. It is returned as a copy, so it
// runs after the lock is released.
VXManagedObjectFactoryFn VXManagedObjectFactory(const std::vector<std::string>& entityAndParents) {
  {
    std::lock_guard lock(factories().mutex);
    for (const auto& name : entityAndParents) {
      auto it = factories().byEntity.find(name);
      if (it != factories().byEntity.end())
        return it->second;
    }
  }
  return [] { return std::make_shared<VXManagedObject>(); };
}

void VXLogObjectOfAnotherClass(const char* className, const ManagedObjectPtr& object) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, std::string("A fetch of ") + className + " found an object of " +
                                 (object ? object->entity().name() : std::string("nothing")) +
                                 " made without its class");
}

VXManagedObject::~VXManagedObject() = default;

// shared_from_this() on a const object gives a pointer to const, hence the const cast before the
// downcast.
ManagedObjectPtr VXManagedObject::persistentManagedObject() const {
  return std::dynamic_pointer_cast<ManagedObject>(
      std::const_pointer_cast<Object>(shared_from_this()));
}

const VXDatabaseClass& VXManagedObject::databaseClass() const {
  // Sub-entities without a class of their own fall back to their root entity's class.
  for (const EntityDescription* e = &entity(); e; e = e->superentity())
    if (const VXDatabaseClass* cls = VXDatabaseClassNamed(e->name()))
      return *cls;
  // Static because a reference to it is returned.
  static const VXDatabaseClass unknown{"VXManagedObject", "", "", true, {}};
  return unknown;
}

void VXManagedObject::performBlockWithCompletion(std::function<void()> block,
                                                 std::function<void()> completion) {
  // Both functions are moved into the block, since performBlock may run it after this method has
  // returned.
  performBlock([block = std::move(block), completion = std::move(completion)] {
    if (block)
      block();
    if (completion)
      completion();
  });
}

// A value of another type reads as empty text, just like an unset one.
std::string VXManagedObject::stringOnQueue(std::string_view key) const {
  Value v;
  onContextQueue([&] { v = valueForKey(key); });
  return v.isString() ? v.asString() : std::string();
}

Value VXManagedObject::valueOnQueue(std::string_view key) const {
  Value v;
  onContextQueue([&] { v = valueForKey(key); });
  return v;
}

// Returns nothing to the caller: a rejected value only shows up in the log.
void VXManagedObject::setValueOnQueue(std::string_view key, const Value& value) {
  Status st;
  onContextQueue([&] { st = setValue(key, value); });
  if (!st) {
    if (auto log = VXLoggingService::sharedService())
      log->log(VXLogFlagError, "Cannot set " + std::string(key) + " of " + className() + ": " +
                                   st.error().localizedDescription());
  }
}

// Tells an unset attribute (nullopt) from a stored 0, which int64OnQueue cannot.
std::optional<double> VXManagedObject::numberOnQueue(std::string_view key) const {
  Value v = valueOnQueue(key);
  if (!v.isNumber())
    return std::nullopt;
  return v.doubleValue();
}

void VXManagedObject::setNumberOnQueue(std::string_view key, std::optional<double> number) {
  setValueOnQueue(key, number ? Value(*number) : Value());
}

std::optional<platform::Date> VXManagedObject::dateOnQueue(std::string_view key) const {
  Value v = valueOnQueue(key);
  if (!v.isDate())
    return std::nullopt;
  return v.asDate();
}

void VXManagedObject::setDateOnQueue(std::string_view key, std::optional<platform::Date> date) {
  setValueOnQueue(key, date ? Value(*date) : Value());
}

// Empty and unset are one state: "" is written as null, and stringOnQueue reads that back as "".
void VXManagedObject::setStringOnQueue(std::string_view key, const std::string& text) {
  setValueOnQueue(key, text.empty() ? Value() : Value(text));
}

// Following does not resume when the object is loaded again; saveAlongSideDatabaseObject has to be
// called anew.
void VXManagedObject::willTurnIntoFault() {
  removeSavingNotifications();
}
