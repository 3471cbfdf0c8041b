#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/coredata/managed_object.h"
#include "src/database/core/ns_dictionary_proxy.h"
#include "src/database/core/vx_database_record.h"

// Base of the stored classes used without a wrapper (workouts, plans, records, devices,
// story-run info). A faulted object stops following its parent's saves.
class VXManagedObject : public platform::coredata::ManagedObject, public VXDatabaseRecord {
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
};

using VXManagedObjectPtr = std::shared_ptr<VXManagedObject>;

// Which C++ class makes the objects of a managed-object entity (plain VXManagedObject when none
// is registered).
using VXManagedObjectFactoryFn =
    std::function<std::shared_ptr<platform::coredata::ManagedObject>()>;
void VXRegisterManagedObjectFactory(const std::string& entityName,
                                    VXManagedObjectFactoryFn factory);
VXManagedObjectFactoryFn VXManagedObjectFactory(const std::string& entityName);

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
  // Makes fetched and inserted objects of the entity instances of T.
  static void registerClass() {
    VXRegisterManagedObjectFactory(T::kClassName, [] { return std::make_shared<T>(); });
  }

  static Ptr createObject() { return createObjectInContext(nullptr); }
  static Ptr createObjectInContext(ContextPtr context) {
    registerClass();
    const auto& cls = databaseClassInfo();
    return std::dynamic_pointer_cast<T>(vxdb::insert(cls, vxdb::contextOrCurrent(cls, context)));
  }
  static Ptr createObjectWithParent(VXDatabaseRecord* parent) {
    auto object = createObject();
    if (object && parent)
      parent->addChildObject(object.get());
    return object;
  }
  static NSDictionaryProxyPtr createTransientObject() {
    return std::make_shared<NSDictionaryProxy>();
  }
  static ContextPtr contextForCurrentThread() { return vxdb::contextFor(databaseClassInfo()); }
  static VXManagedObjectContextPtr createNewContext() {
    return VXDatabaseContexts::newContextForCurrentThread(databaseClassInfo(), true);
  }
  static VXManagedObjectContextPtr createNewNonObservingContext() {
    return VXDatabaseContexts::newContextForCurrentThread(databaseClassInfo(), false);
  }

  static std::vector<Ptr> findAll(ContextPtr context = nullptr) {
    return find({}, {}, true, true, context);
  }
  static std::vector<Ptr> findAllSortedByProperty(const std::string& sortKeys,
                                                  bool ascending,
                                                  ContextPtr context = nullptr) {
    return find({}, sortKeys, ascending, true, context);
  }
  static std::vector<Ptr> findAllByProperty(const std::string& attribute,
                                            const platform::Value& value,
                                            const std::string& sortKeys = {},
                                            bool ascending = true,
                                            ContextPtr context = nullptr) {
    return find(equals(attribute, value), sortKeys, ascending, true, context);
  }
  static std::vector<Ptr> findAllByPredicate(const Predicate& predicate,
                                             const std::string& sortKeys = {},
                                             bool ascending = true,
                                             ContextPtr context = nullptr) {
    return find(predicate, sortKeys, ascending, true, context);
  }
  static std::vector<Ptr> findAllWithoutSubEntitiesByPredicate(const Predicate& predicate,
                                                               const std::string& sortKeys,
                                                               bool ascending,
                                                               ContextPtr context = nullptr) {
    return find(predicate, sortKeys, ascending, false, context);
  }
  // Not loaded or checked: a deleted record's ID gives an object that cannot be used.
  static Ptr findByObjectId(const std::string& objectId, ContextPtr context = nullptr) {
    registerClass();
    return std::dynamic_pointer_cast<T>(
        vxdb::findStoredObject(databaseClassInfo(), objectId, std::move(context), false));
  }
  // A results controller, already fetched, over the entity (and its sub-entities).
  static Controller fetchAllByPredicate(const std::optional<Predicate>& predicate,
                                        const std::string& sortKeys,
                                        bool ascending,
                                        const std::string& groupedBy = {},
                                        Delegate delegate = {}) {
    return controller(predicate, sortKeys, ascending, groupedBy, std::move(delegate), true);
  }
  static Controller fetchAllWithoutSubEntitiesByPredicate(const std::optional<Predicate>& predicate,
                                                          const std::string& sortKeys,
                                                          bool ascending,
                                                          const std::string& groupedBy = {},
                                                          Delegate delegate = {}) {
    return controller(predicate, sortKeys, ascending, groupedBy, std::move(delegate), false);
  }
  static size_t countOfEntities() { return countOfEntitiesWithPredicate(std::nullopt); }
  static size_t countOfEntitiesWithPredicate(const std::optional<Predicate>& predicate,
                                             ContextPtr context = nullptr) {
    auto request = requestFor(predicate, {}, true, true);
    return vxdb::count(vxdb::contextOrCurrent(databaseClassInfo(), context), request);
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
  static std::vector<Ptr> find(const std::optional<Predicate>& predicate,
                               const std::string& sortKeys,
                               bool ascending,
                               bool subentities,
                               ContextPtr context) {
    registerClass();
    auto objects = vxdb::fetch(vxdb::contextOrCurrent(databaseClassInfo(), context),
                               requestFor(predicate, sortKeys, ascending, subentities));
    std::vector<Ptr> out;
    for (auto& o : objects)
      if (auto t = std::dynamic_pointer_cast<T>(o))
        out.push_back(std::move(t));
    return out;
  }
  static Controller controller(const std::optional<Predicate>& predicate,
                               const std::string& sortKeys,
                               bool ascending,
                               const std::string& groupedBy,
                               Delegate delegate,
                               bool subentities) {
    registerClass();
    auto context = contextForCurrentThread();
    if (!context)
      return nullptr;
    auto frc = std::make_shared<platform::coredata::FetchedResultsController>(
        requestFor(predicate, sortKeys, ascending, subentities), context, groupedBy);
    frc->setDelegate(std::move(delegate));
    context->performBlockAndWait([&] { frc->performFetch(); });
    return frc;
  }
  Ptr copy(bool deep) {
    registerClass();
    return std::dynamic_pointer_cast<T>(
        vxdb::copyStoredObject(persistentObject(), contextForCurrentThread(), deep));
  }
};
