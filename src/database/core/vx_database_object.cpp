/*
 * Gives stored objects a wrapper that reads and writes attributes on the right queue, and adds
 * creation and searching by class. A wrapper stands on either a managed object or a dictionary
 * proxy: the proxy is addressed by property name, the managed object by attribute name. Searches
 * turn the caller's property names into attribute names before the request reaches the store.
 * Wrappers of a specific C++ class come from factories registered by class name, which have to be
 * registered before the first lookup; otherwise the plain base wrapper is made.
 */
#include "src/database/core/vx_database_object.h"

#include <functional>
#include <map>
#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

#include "src/framework/logging/vx_logging_service.h"

using namespace platform;
using namespace platform::coredata;

namespace {

struct WrapperFactories {
  std::mutex mutex;
  std::map<std::string, VXDatabaseObjectFactoryFn, std::less<>> byClass;
};

// The registry is not destroyed at exit, so factories can still be looked up while other statics
// are being torn down.
WrapperFactories& wrapperFactories() {
  static auto* f = new WrapperFactories();
  return *f;
}

// A main-queue context used from the main thread needs no block around one attribute: the block
// would run inline and its changes are reported at the end of the event either way.
bool onContextThread(const ManagedObjectContext& context) {
  return context.concurrencyType() == ConcurrencyType::MainQueue && isMainThread();
}

}  // namespace

void VXRegisterDatabaseObjectFactory(const std::string& className,
                                     VXDatabaseObjectFactoryFn factory) {
  std::lock_guard lock(wrapperFactories().mutex);
  wrapperFactories().byClass[className] = std::move(factory);
}

VXDatabaseObjectPtr VXDatabaseObjectWithClassName(const std::string& className,
                                                  ManagedObjectPtr object) {
  // The factory is copied out and called after the lock is released. A factory that registers or
  // creates another wrapper would otherwise deadlock on the non-recursive mutex.
  VXDatabaseObjectFactoryFn factory;
  {
    std::lock_guard lock(wrapperFactories().mutex);
    auto it = wrapperFactories().byClass.find(className);
    if (it != wrapperFactories().byClass.end())
      factory = it->second;
  }
  if (factory)
    return factory(std::move(object));
  // Without a factory, a known class gets the base wrapper and an unknown name gives nullptr.
  const VXDatabaseClass* cls = VXDatabaseClassNamed(className);
  return cls ? std::make_shared<VXDatabaseObject>(*cls, std::move(object)) : nullptr;
}

// Only the address of cls is kept, so it must outlive the wrapper. Entries of the class table do;
// a temporary would not.
VXDatabaseObject::VXDatabaseObject(const VXDatabaseClass& cls, ManagedObjectPtr object)
    : cls_(&cls), object_(std::move(object)) {}

VXDatabaseObject::VXDatabaseObject(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy)
    : cls_(&cls), proxy_(std::move(proxy)) {}

VXDatabaseObject::~VXDatabaseObject() = default;

bool VXDatabaseObject::isEqual(const VXDatabaseObject& other) const {
  if (this == &other)
    return true;
  // Two wrappers are equal when they share one managed object. Wrappers on proxies, or on nothing,
  // equal only themselves, and hash follows the same split so that equal wrappers hash alike.
  return object_ && object_ == other.object_;
}

size_t VXDatabaseObject::hash() const {
  return object_ ? std::hash<const void*>()(object_.get()) : std::hash<const void*>()(this);
}

std::string VXDatabaseObject::description() const {
  if (proxy_)
    return proxy_->description();
  if (!object_)
    return "(null)";
  std::string uri;
  onContextQueue([&] { uri = object_->objectID().URIRepresentation(); });
  return "<" + object_->entity().name() + " " + uri + ">";
}

Value VXDatabaseObject::value(std::string_view property, std::string_view attribute) const {
  if (proxy_)
    return proxy_->valueForKey(property);
  if (!object_)
    return {};
  // An object without a context is read directly, as there is no queue to go through. Otherwise
  // the read waits for the context's block, which is why the block may fill a local by reference.
  auto context = object_->managedObjectContext();
  if (!context || onContextThread(*context))
    return object_->valueForKey(attribute);
  Value v;
  context->performBlockAndWait([&] { v = object_->valueForKey(attribute); });
  return v;
}

void VXDatabaseObject::setValue(std::string_view property,
                                std::string_view attribute,
                                const Value& v) {
  if (proxy_)
    return proxy_->setValueForKey(property, v);
  if (!object_)
    return;
  auto context = object_->managedObjectContext();
  // Unlike a read, a write needs a context: without one it is dropped.
  if (!context)
    return;
  if (onContextThread(*context))
    (void)object_->setValue(attribute, v);
  else
    context->performBlockAndWait([&] { object_->setValue(attribute, v); });
}

// An empty attribute name means that it equals the property name. For liquidUnit the caller passes
// liquidUnitEnum as well, so a proxy reads the first and a stored object the second.
std::int64_t VXDatabaseObject::int64Value(std::string_view p, std::string_view a) const {
  return value(p, a.empty() ? p : a).longLongValue();
}
std::int32_t VXDatabaseObject::int32Value(std::string_view p, std::string_view a) const {
  return value(p, a.empty() ? p : a).intValue();
}
float VXDatabaseObject::floatValue(std::string_view p, std::string_view a) const {
  return value(p, a.empty() ? p : a).floatValue();
}
bool VXDatabaseObject::boolValue(std::string_view p, std::string_view a) const {
  return value(p, a.empty() ? p : a).boolValue();
}
std::string VXDatabaseObject::stringValue(std::string_view p, std::string_view a) const {
  Value v = value(p, a.empty() ? p : a);
  // A value of any other type, or none at all, becomes an empty string.
  return v.isString() ? v.asString() : std::string();
}

void VXDatabaseObject::performBlockWithCompletion(std::function<void()> block,
                                                  std::function<void()> completion) {
  // Without a context neither the block nor the completion runs.
  auto context = managedObjectContext();
  if (!context)
    return;
  // Registered before the block runs, so the block's own change is seen. The observer keeps its
  // token alive until it fires.
  auto token = std::make_shared<ObserverToken>();
  // Several notifications may already be queued before the observer is removed, and this flag
  // keeps the completion to one call. It is touched only on the main queue, so it needs no lock.
  auto done = std::make_shared<bool>(false);
  // Held weakly, so that waiting for a change does not keep the object alive.
  std::weak_ptr<ManagedObject> watched = object_;
  *token = NotificationCenter::defaultCenter().addObserver(
      kManagedObjectContextObjectsDidChangeNotification, static_cast<const Object*>(context.get()),
      [token, done, watched, completion](const Notification& n) {
        Value info = n.userInfo;
        DispatchQueue::main()->async([token, done, watched, completion, info] {
          auto object = watched.lock();
          if (*done || !object)
            return;
          for (const char* key : {kUpdatedObjectsKey, kInsertedObjectsKey}) {
            // Looks for this very object among the updated and inserted ones. Changes to other
            // objects are passed over, and a deletion does not trigger the completion.
            for (const Value& v : info[key].asArray()) {
              if (v.asObjectOf<ManagedObject>() != object)
                continue;
              *done = true;
              token->reset();
              if (completion)
                DispatchQueue::main()->async(completion);
              return;
            }
          }
        });
      });
  context->performBlock(std::move(block));
}

// ---- class operations ------------------------------------------------------------------------

ManagedObjectPtr VXDatabaseObject::createStored(const VXDatabaseClass& cls,
                                                ManagedObjectContextPtr context) {
  auto target = vxdb::contextOrCurrent(cls, context);
  return target ? vxdb::insert(cls, *target) : nullptr;
}

std::string VXDatabaseObject::resolveProperty(const VXDatabaseClass& cls,
                                              const std::string& property) {
  auto model = VXDatabase::managedObjectModelForDatabaseClass(cls);
  const EntityDescription* entity = model ? model->entityNamed(cls.entityName) : nullptr;
  // The entity's own names win over the mapping. On VXDatabaseUser, lastName is returned as it is,
  // while weightInKg is unknown to the entity and becomes weight. A name found in neither is
  // logged and returned unchanged.
  if (entity && entity->hasProperty(property))
    return property;
  if (const std::string* attribute = cls.mappedAttribute(property))
    return *attribute;
  if (auto log = VXLoggingService::sharedService()) {
    log->logWarningWithFormat("Warning: %s > Core data class %s may not support searching by %s.",
                              cls.className.c_str(), cls.entityName.c_str(), property.c_str());
    log->logWarningWithFormat(
        "Did you forget to add the attribute %s to the method propertyMappingDictionary: ?",
        property.c_str());
  }
  return property;
}

Predicate VXDatabaseObject::translatePredicate(const VXDatabaseClass& cls,
                                               const Predicate& predicate) {
  // Key paths are rewritten, never the text, so literals and longer names stay as they are.
  return predicate.mapKeyPaths([&](const std::string& path) {
    // Only the part before the first dot is translated. For filePath.length the dot is at 8, so
    // filePath becomes fileName and .length is put back, giving fileName.length. Unmapped names
    // pass through without a warning.
    size_t dot = path.find('.');
    std::string head = path.substr(0, dot);
    const std::string* attribute = cls.mappedAttribute(head);
    if (!attribute)
      return path;
    return dot == std::string::npos ? *attribute : *attribute + path.substr(dot);
  });
}

Result<std::vector<ManagedObjectPtr>> VXDatabaseObject::findStored(
    const VXDatabaseClass& cls,
    const std::optional<Predicate>& predicate,
    const std::string& sortProperty,
    bool ascending,
    ManagedObjectContextPtr context) {
  auto request = FetchRequest::withEntityName(cls.entityName);
  // Without a predicate the request covers every object of the entity.
  if (predicate)
    request.predicate = translatePredicate(cls, *predicate);
  // A comma list gives one sort key per name, each name resolved on its own.
  for (auto& d : sortDescriptorsFromKeys(sortProperty, ascending)) {
    // On users, the list weightInKg,lastName yields the keys weight and lastName, in that order,
    // so the second only settles ties of the first.
    d.key = resolveProperty(cls, d.key);
    request.sortDescriptors.push_back(std::move(d));
  }
  return vxdb::fetch(cls, context, request);
}
