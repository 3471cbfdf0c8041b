#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coredata/predicate.h"
#include "platform/foundation/date.h"
#include "src/database/core/ns_dictionary_proxy.h"
#include "src/database/core/vx_persistent_record.h"

// A typed view of one stored record (or, in transient mode, of an in-memory proxy that is never
// stored). Subclasses add the typed properties; VXDatabaseObjectClass<T> adds the typed creators
// and finders.
class VXDatabaseObject : public platform::Object, public VXPersistentRecord {
 public:
  // Wraps the object (nullptr wraps nothing).
  VXDatabaseObject(const VXDatabaseClass& cls, platform::coredata::ManagedObjectPtr object);
  // Transient mode.
  VXDatabaseObject(const VXDatabaseClass& cls, NSDictionaryProxyPtr proxy);
  ~VXDatabaseObject() override;

  platform::coredata::ManagedObjectPtr persistentManagedObject() const override { return object_; }
  std::shared_ptr<platform::Object> notificationObject() override { return shared_from_this(); }
  const VXDatabaseClass& databaseClass() const override { return *cls_; }
  std::string className() const override { return cls_->className; }

  const platform::coredata::ManagedObjectPtr& coreDataObject() const { return object_; }
  const NSDictionaryProxyPtr& proxy() const { return proxy_; }
  bool isTransient() const { return proxy_ != nullptr; }

  // Runs the block on the stored object's context; the completion follows on the main queue
  // once a change of the context inserts or updates the stored object. A block that never
  // changes it never completes. Transient wrappers run nothing.
  void performBlockWithCompletion(std::function<void()> block, std::function<void()> completion);

  // Same stored object instance (not merely the same record).
  bool isEqual(const VXDatabaseObject& other) const;
  size_t hash() const;
  std::string description() const;

  // Values by property and stored attribute name: the proxy keeps the property name, the stored
  // object the attribute. Missing ones read as null.
  platform::Value value(std::string_view property, std::string_view attribute) const;
  platform::Value value(std::string_view property) const { return value(property, property); }
  void setValue(std::string_view property, std::string_view attribute, const platform::Value& v);
  void setValue(std::string_view property, const platform::Value& v) {
    setValue(property, property, v);
  }
  std::int64_t int64Value(std::string_view p, std::string_view a = {}) const;
  std::int32_t int32Value(std::string_view p, std::string_view a = {}) const;
  float floatValue(std::string_view p, std::string_view a = {}) const;
  bool boolValue(std::string_view p, std::string_view a = {}) const;
  std::string stringValue(std::string_view p, std::string_view a = {}) const;

 protected:
  // Untyped cores of the class operations.
  static platform::coredata::ManagedObjectPtr createStored(
      const VXDatabaseClass& cls,
      platform::coredata::ManagedObjectContextPtr context);
  static platform::Result<std::vector<platform::coredata::ManagedObjectPtr>> findStored(
      const VXDatabaseClass& cls,
      const std::optional<platform::coredata::Predicate>& predicate,
      const std::string& sortProperty,
      bool ascending,
      platform::coredata::ManagedObjectContextPtr context = nullptr);

 public:
  // The attribute a property name stands for (entity's own names first, then the mapping).
  static std::string resolveProperty(const VXDatabaseClass& cls, const std::string& property);
  // The predicate with its key paths' first steps mapped to attribute names.
  static platform::coredata::Predicate translatePredicate(
      const VXDatabaseClass& cls,
      const platform::coredata::Predicate& predicate);

 private:
  const VXDatabaseClass* cls_;
  platform::coredata::ManagedObjectPtr object_;
  NSDictionaryProxyPtr proxy_;
};

using VXDatabaseObjectPtr = std::shared_ptr<VXDatabaseObject>;

// Which wrapper class wraps the stored objects of a class name; the set-up registers every class.
using VXDatabaseObjectFactoryFn =
    std::function<VXDatabaseObjectPtr(platform::coredata::ManagedObjectPtr)>;
void VXRegisterDatabaseObjectFactory(const std::string& className,
                                     VXDatabaseObjectFactoryFn factory);
// A wrapper of the class's own type; a plain VXDatabaseObject for a class without one.
VXDatabaseObjectPtr VXDatabaseObjectWithClassName(const std::string& className,
                                                  platform::coredata::ManagedObjectPtr object);

// Class operations of a wrapper class T, which names its class in T::kClassName and has the
// two constructors of VXDatabaseObject (with the class first).
template <typename T>
class VXDatabaseObjectClass : public VXDatabaseObject {
 public:
  using VXDatabaseObject::VXDatabaseObject;
  using Ptr = std::shared_ptr<T>;

  static const VXDatabaseClass& databaseClassInfo() { return *VXDatabaseClassNamed(T::kClassName); }
  // Makes the deletion of listed children reach T's own delete.
  static void registerClass() {
    VXRegisterDatabaseObjectFactory(T::kClassName, [](platform::coredata::ManagedObjectPtr o) {
      return VXDatabaseObjectPtr(databaseObjectWithCoreDataObject(std::move(o)));
    });
  }

  static Ptr databaseObjectWithCoreDataObject(platform::coredata::ManagedObjectPtr object) {
    return std::make_shared<T>(databaseClassInfo(), std::move(object));
  }
  static std::vector<Ptr> databaseObjectsFromCoreDataObjects(
      const std::vector<platform::coredata::ManagedObjectPtr>& objects) {
    std::vector<Ptr> out;
    out.reserve(objects.size());
    for (const auto& o : objects)
      out.push_back(databaseObjectWithCoreDataObject(o));
    return out;
  }
  // nullptr when the model is not set up.
  static Ptr createObject() { return createObjectInContext(nullptr); }
  static Ptr createObjectInContext(platform::coredata::ManagedObjectContextPtr context) {
    auto stored = createStored(databaseClassInfo(), std::move(context));
    return stored ? databaseObjectWithCoreDataObject(stored) : nullptr;
  }
  static Ptr createObjectWithParent(VXPersistentRecord* parent) {
    auto object = createObject();
    if (object && parent)
      parent->addChildObject(object.get());
    return object;
  }
  static Ptr createTransientObject() {
    return std::make_shared<T>(databaseClassInfo(), std::make_shared<NSDictionaryProxy>());
  }
  // nullptr when the model is not set up.
  static platform::coredata::ManagedObjectContextPtr contextForCurrentThread() {
    auto context = vxdb::contextFor(databaseClassInfo());
    return context ? *context : nullptr;
  }
  static VXManagedObjectContextPtr createNewContext() {
    return VXDatabaseContexts::newContextForCurrentThread(databaseClassInfo(), true);
  }
  static VXManagedObjectContextPtr createNewNonObservingContext() {
    return VXDatabaseContexts::newContextForCurrentThread(databaseClassInfo(), false);
  }

  // The finders fail with the store's error (or the stack's, when the model is not set up);
  // an empty result means there is no such record.
  using Found = platform::Result<std::vector<Ptr>>;
  static Found findAll() { return wrap(findStored(databaseClassInfo(), {}, {}, true)); }
  static Found findAllSortedByProperty(const std::string& property, bool ascending) {
    return wrap(findStored(databaseClassInfo(), {}, property, ascending));
  }
  static Found findAllByProperty(const std::string& property, const platform::Value& value) {
    auto p =
        platform::coredata::Predicate::comparison(platform::coredata::Expression::keyPath(property),
                                                  platform::coredata::Predicate::Operator::Equal,
                                                  platform::coredata::Expression::constant(value));
    return findAllByPredicate(p);
  }
  static Found findAllByPredicate(const platform::coredata::Predicate& predicate) {
    return wrap(findStored(databaseClassInfo(), predicate, {}, true));
  }
  static Found findAllByPredicateSortedByProperty(const platform::coredata::Predicate& predicate,
                                                  const std::string& property,
                                                  bool ascending) {
    return wrap(findStored(databaseClassInfo(), predicate, property, ascending));
  }
  // The wrapper of the record with the identifier; nullptr for garbage, another model's record
  // or a deleted record; an error when the store cannot be read.
  static platform::Result<Ptr> findByObjectId(
      const std::string& objectId,
      platform::coredata::ManagedObjectContextPtr context = nullptr) {
    auto found = vxdb::findStoredObject(databaseClassInfo(), objectId, std::move(context), true);
    if (!found)
      return found.error();
    return *found ? databaseObjectWithCoreDataObject(*found) : Ptr();
  }

  // A new unsaved record with the same values and the same related objects; a transient
  // wrapper gives a transient copy.
  Ptr copyObject() const {
    if (isTransient())
      return transientCopy();
    if (!coreDataObject())
      return nullptr;
    auto copy = vxdb::copyStoredObject(coreDataObject(), contextForCurrentThread(), false);
    return copy ? databaseObjectWithCoreDataObject(copy) : nullptr;
  }
  // A transient wrapper with the mapped properties of this one.
  Ptr transientCopy() const {
    if (isTransient())
      return std::make_shared<T>(databaseClassInfo(), proxy()->copy());
    auto copy = createTransientObject();
    if (!coreDataObject())
      return copy;
    std::map<std::string, std::string> inverted;
    for (const auto& [property, attribute] : databaseClassInfo().propertyMapping)
      inverted[attribute] = property;
    for (const auto& [attribute, property] : inverted) {
      platform::Value v = value(property, attribute);
      if (!v.isNull())
        copy->proxy()->setValueForKey(property, v);
    }
    return copy;
  }

 private:
  static Found wrap(
      const platform::Result<std::vector<platform::coredata::ManagedObjectPtr>>& found) {
    if (!found)
      return found.error();
    return databaseObjectsFromCoreDataObjects(*found);
  }
};
