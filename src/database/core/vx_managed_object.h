#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/coredata/managed_object.h"
#include "platform/foundation/date.h"
#include "src/database/core/ns_dictionary_proxy.h"
#include "src/database/core/vx_persistent_record.h"

// Base of the stored classes used without a wrapper (workouts, plans, records, devices,
// story-run info). A faulted object stops following its parent's saves.
class VXManagedObject : public platform::coredata::ManagedObject, public VXPersistentRecord {
 public:
  VXManagedObject() = default;
  ~VXManagedObject() override;

  platform::coredata::ManagedObjectPtr persistentManagedObject() const override;
  std::shared_ptr<platform::Object> notificationObject() override { return shared_from_this(); }
  const VXDatabaseClass& databaseClass() const override;
  std::string className() const override { return entity().name(); }
  using platform::coredata::ManagedObject::managedObjectContext;

  std::shared_ptr<VXManagedObject> persistentObject() { return sharedAs<VXManagedObject>(); }
  // Managed objects have no transient copy.
  std::nullptr_t transientCopy() const { return nullptr; }
  // Runs the block and then the completion on the object's context.
  void performBlockWithCompletion(std::function<void()> block, std::function<void()> completion);
  // The child list, created empty when missing; nullopt when the entity keeps none.
  std::optional<platform::Dictionary> attachedChildObjects() { return childObjects(); }

 protected:
  void willTurnIntoFault() override;
  // A string attribute read on the object's context queue; empty when unset.
  std::string stringOnQueue(std::string_view key) const;
  // Attributes read and written on the object's context queue; unset ones read null (0).
  platform::Value valueOnQueue(std::string_view key) const;
  void setValueOnQueue(std::string_view key, const platform::Value& value);
  std::int64_t int64OnQueue(std::string_view key) const { return valueOnQueue(key).integerValue(); }
  std::optional<double> numberOnQueue(std::string_view key) const;
  void setNumberOnQueue(std::string_view key, std::optional<double> number);
  std::optional<platform::Date> dateOnQueue(std::string_view key) const;
  void setDateOnQueue(std::string_view key, std::optional<platform::Date> date);
  // Empty text clears the attribute.
  void setStringOnQueue(std::string_view key, const std::string& text);
  // Related objects of one relationship, as class T (others left out).
  template <typename T>
  std::vector<std::shared_ptr<T>> relatedOnQueue(std::string_view relationship) const {
    std::vector<platform::coredata::ManagedObjectPtr> objects;
    onContextQueue([&] { objects = objectsForKey(relationship); });
    std::vector<std::shared_ptr<T>> out;
    for (auto& o : objects)
      if (auto t = std::dynamic_pointer_cast<T>(o))
        out.push_back(std::move(t));
    return out;
  }
  template <typename T>
  std::shared_ptr<T> relatedObjectOnQueue(std::string_view relationship) const {
    platform::coredata::ManagedObjectPtr object;
    onContextQueue([&] { object = objectForKey(relationship); });
    return std::dynamic_pointer_cast<T>(object);
  }
};

using VXManagedObjectPtr = std::shared_ptr<VXManagedObject>;

// Which C++ class makes the objects of a managed-object entity (plain VXManagedObject when none
// is registered).
using VXManagedObjectFactoryFn =
    std::function<std::shared_ptr<platform::coredata::ManagedObject>()>;
void VXRegisterManagedObjectFactory(const std::string& entityName,
                                    VXManagedObjectFactoryFn factory);
// The factory of the entity, else of the nearest entity it extends that has one.
VXManagedObjectFactoryFn VXManagedObjectFactory(const std::vector<std::string>& entityAndParents);
// A fetched object that is not of the class asked for is left out, and logged.
void VXLogObjectOfAnotherClass(const char* className,
                               const platform::coredata::ManagedObjectPtr& object);

// Class operations of a managed-object class T (T::kClassName names it).
template <typename T>
class VXManagedObjectClass : public VXManagedObject {
 public:
  using Ptr = std::shared_ptr<T>;
  using Predicate = platform::coredata::Predicate;
  using ContextPtr = platform::coredata::ManagedObjectContextPtr;
  using Controller = std::shared_ptr<platform::coredata::FetchedResultsController>;
  using Delegate = std::weak_ptr<platform::coredata::FetchedResultsControllerDelegate>;

  static const VXDatabaseClass& databaseClassInfo() { return *VXDatabaseClassNamed(T::kClassName); }
  // Makes fetched and inserted objects of the entity instances of T; the set-up registers every
  // class, so no finder meets an object made before its class was known.
  static void registerClass() {
    VXRegisterManagedObjectFactory(T::kClassName, [] { return std::make_shared<T>(); });
  }

  // nullptr when the model is not set up.
  static Ptr createObject() { return createObjectInContext(nullptr); }
  static Ptr createObjectInContext(ContextPtr context) {
    const auto& cls = databaseClassInfo();
    auto target = vxdb::contextOrCurrent(cls, context);
    return target ? std::dynamic_pointer_cast<T>(vxdb::insert(cls, *target)) : nullptr;
  }
  static Ptr createObjectWithParent(VXPersistentRecord* parent) {
    auto object = createObject();
    if (object && parent)
      parent->addChildObject(object.get());
    return object;
  }
  static NSDictionaryProxyPtr createTransientObject() {
    return std::make_shared<NSDictionaryProxy>();
  }
  // nullptr when the model is not set up.
  static ContextPtr contextForCurrentThread() {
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
  static Found findAll(ContextPtr context = nullptr) { return find({}, {}, true, true, context); }
  static Found findAllSortedByProperty(const std::string& sortKeys,
                                       bool ascending,
                                       ContextPtr context = nullptr) {
    return find({}, sortKeys, ascending, true, context);
  }
  static Found findAllByProperty(const std::string& attribute,
                                 const platform::Value& value,
                                 const std::string& sortKeys = {},
                                 bool ascending = true,
                                 ContextPtr context = nullptr) {
    return find(equals(attribute, value), sortKeys, ascending, true, context);
  }
  static Found findAllByPredicate(const Predicate& predicate,
                                  const std::string& sortKeys = {},
                                  bool ascending = true,
                                  ContextPtr context = nullptr) {
    return find(predicate, sortKeys, ascending, true, context);
  }
  static Found findAllWithoutSubEntitiesByPredicate(const Predicate& predicate,
                                                    const std::string& sortKeys,
                                                    bool ascending,
                                                    ContextPtr context = nullptr) {
    return find(predicate, sortKeys, ascending, false, context);
  }
  // Not loaded or checked: a deleted record's ID gives an object that cannot be used. nullptr
  // for garbage or another model's record.
  static platform::Result<Ptr> findByObjectId(const std::string& objectId,
                                              ContextPtr context = nullptr) {
    auto found = vxdb::findStoredObject(databaseClassInfo(), objectId, std::move(context), false);
    if (!found)
      return found.error();
    return std::dynamic_pointer_cast<T>(*found);
  }
  // A results controller, already fetched, over the entity (and its sub-entities).
  static platform::Result<Controller> fetchAllByPredicate(const std::optional<Predicate>& predicate,
                                                          const std::string& sortKeys,
                                                          bool ascending,
                                                          const std::string& groupedBy = {},
                                                          Delegate delegate = {}) {
    return controller(predicate, sortKeys, ascending, groupedBy, std::move(delegate), true);
  }
  static platform::Result<Controller> fetchAllWithoutSubEntitiesByPredicate(
      const std::optional<Predicate>& predicate,
      const std::string& sortKeys,
      bool ascending,
      const std::string& groupedBy = {},
      Delegate delegate = {}) {
    return controller(predicate, sortKeys, ascending, groupedBy, std::move(delegate), false);
  }
  static platform::Result<size_t> countOfEntities() {
    return countOfEntitiesWithPredicate(std::nullopt);
  }
  static platform::Result<size_t> countOfEntitiesWithPredicate(
      const std::optional<Predicate>& predicate,
      ContextPtr context = nullptr) {
    return vxdb::count(databaseClassInfo(), context, requestFor(predicate, {}, true, true));
  }

  Ptr copyObject() { return copy(false); }
  Ptr deepCopyObject() { return copy(true); }

 private:
  static Predicate equals(const std::string& attribute, const platform::Value& value) {
    using namespace platform::coredata;
    return Predicate::comparison(Expression::keyPath(attribute), Predicate::Operator::Equal,
                                 Expression::constant(value));
  }
  static platform::coredata::FetchRequest requestFor(const std::optional<Predicate>& predicate,
                                                     const std::string& sortKeys,
                                                     bool ascending,
                                                     bool subentities) {
    auto request = platform::coredata::FetchRequest::withEntityName(T::kClassName);
    request.predicate = predicate;
    request.includesSubentities = subentities;
    if (!sortKeys.empty())
      request.sortDescriptors = platform::coredata::sortDescriptorsFromKeys(sortKeys, ascending);
    return request;
  }
  static Found find(const std::optional<Predicate>& predicate,
                    const std::string& sortKeys,
                    bool ascending,
                    bool subentities,
                    ContextPtr context) {
    auto objects = vxdb::fetch(databaseClassInfo(), context,
                               requestFor(predicate, sortKeys, ascending, subentities));
    if (!objects)
      return objects.error();
    std::vector<Ptr> out;
    out.reserve(objects->size());
    for (auto& o : *objects) {
      if (auto t = std::dynamic_pointer_cast<T>(o))
        out.push_back(std::move(t));
      else
        VXLogObjectOfAnotherClass(T::kClassName, o);
    }
    return out;
  }
  static platform::Result<Controller> controller(const std::optional<Predicate>& predicate,
                                                 const std::string& sortKeys,
                                                 bool ascending,
                                                 const std::string& groupedBy,
                                                 Delegate delegate,
                                                 bool subentities) {
    auto context = vxdb::contextFor(databaseClassInfo());
    if (!context)
      return context.error();
    const auto& ctx = *context;
    auto frc = std::make_shared<platform::coredata::FetchedResultsController>(
        requestFor(predicate, sortKeys, ascending, subentities), ctx, groupedBy);
    frc->setDelegate(std::move(delegate));
    platform::Status fetched;
    ctx->performBlockAndWait([&] { fetched = frc->performFetch(); });
    if (!fetched)
      return fetched.error();
    return frc;
  }
  Ptr copy(bool deep) {
    return std::dynamic_pointer_cast<T>(
        vxdb::copyStoredObject(persistentObject(), contextForCurrentThread(), deep));
  }
};
