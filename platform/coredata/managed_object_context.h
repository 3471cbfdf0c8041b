#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object.h"
#include "platform/coredata/persistent_store_coordinator.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"

namespace platform::coredata {

namespace detail {
struct ChangeSet;
struct ListChange;
struct RowState;
struct ToManyMember;
}  // namespace detail

enum class ConcurrencyType { PrivateQueue, MainQueue };

// Notification names and user-info keys (arrays of object Values).
inline constexpr const char* kManagedObjectContextDidSaveNotification =
    "NSManagedObjectContextDidSaveNotification";
inline constexpr const char* kManagedObjectContextWillSaveNotification =
    "NSManagedObjectContextWillSaveNotification";
inline constexpr const char* kManagedObjectContextObjectsDidChangeNotification =
    "NSManagedObjectContextObjectsDidChangeNotification";
inline constexpr const char* kInsertedObjectsKey = "inserted";
inline constexpr const char* kUpdatedObjectsKey = "updated";
inline constexpr const char* kDeletedObjectsKey = "deleted";
inline constexpr const char* kRefreshedObjectsKey = "refreshed";
inline constexpr const char* kInvalidatedAllObjectsKey = "invalidatedAll";

// A scratch pad of objects over a store (root context) or over a parent context (child).
// Use it on its queue: performBlock / performBlockAndWait, or directly on the main thread for a
// main-queue context. Saving a child pushes its changes into the parent; saving a root writes
// them to the store in one transaction.
class ManagedObjectContext : public Object {
 public:
  static std::shared_ptr<ManagedObjectContext> create(ConcurrencyType type);
  explicit ManagedObjectContext(ConcurrencyType type);
  ~ManagedObjectContext() override;

  ConcurrencyType concurrencyType() const { return type_; }
  const DispatchQueuePtr& queue() const { return queue_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }

  void setPersistentStoreCoordinator(PersistentStoreCoordinatorPtr coordinator);
  // The coordinator of this context or of its parents.
  PersistentStoreCoordinatorPtr persistentStoreCoordinator() const;
  void setParentContext(std::shared_ptr<ManagedObjectContext> parent);
  std::shared_ptr<ManagedObjectContext> parentContext() const { return parent_; }

  void performBlock(std::function<void()> block);
  void performBlockAndWait(const std::function<void()>& block);

  // Objects.
  ManagedObjectPtr insertNewObject(std::string_view entityName);
  void deleteObject(const ManagedObjectPtr& object);
  // deleteObject for each in turn; a list the objects leave by their delete rule is updated once
  // for all of them (a long series' rows deleted together).
  void deleteObjects(const std::vector<ManagedObjectPtr>& objects);
  bool hasChanges() const;
  std::vector<ManagedObjectPtr> insertedObjects() const;
  std::vector<ManagedObjectPtr> updatedObjects() const;
  std::vector<ManagedObjectPtr> deletedObjects() const;
  std::vector<ManagedObjectPtr> registeredObjects() const;

  // The object for an ID, as a fault when not yet loaded (nullptr for a null ID).
  ManagedObjectPtr objectWithID(const ManagedObjectID& id);
  // The object for an ID when it exists in this context, its parents or the store.
  Result<ManagedObjectPtr> existingObjectWithID(const ManagedObjectID& id);
  ManagedObjectPtr objectRegisteredForID(const ManagedObjectID& id) const;
  // Gives the objects' rows their keys now, so their IDs are final before saving.
  Status obtainPermanentIDsForObjects(const std::vector<ManagedObjectPtr>& objects);

  // Saving. A failed save reports the error and leaves the store and the changes as they were.
  Status save();
  // Forgets every object and change.
  void reset();
  // Discards the changes.
  void rollback();
  // Turns the object into a fault (mergeChanges false) or reloads what it has not changed.
  void refreshObject(const ManagedObjectPtr& object, bool mergeChanges);

  // Fetching; the results include the unsaved changes of this context and its parents.
  Result<std::vector<ManagedObjectPtr>> executeFetchRequest(const FetchRequest& request);
  Result<std::vector<ManagedObjectID>> fetchObjectIDs(const FetchRequest& request);
  Result<size_t> countForFetchRequest(const FetchRequest& request);
  // The IDs of the matching objects and the values of request.propertiesToFetch (attributes of
  // the entity), in the request's order, without loading the objects: only those columns are
  // read while nothing this context or its parents hold waits to be saved.
  struct IDAndValues {
    ManagedObjectID id;
    std::vector<Value> values;  // by position in propertiesToFetch
  };
  Result<std::vector<IDAndValues>> fetchIDsAndValues(const FetchRequest& request);
  // Dictionary results: one dictionary of propertiesToFetch per object, or one dictionary of
  // the aggregates in expressionsToFetch over all matching objects.
  Result<std::vector<Value>> fetchDictionaries(const FetchRequest& request);

  // Change notifications.
  void processPendingChanges();
  void mergeChangesFromContextDidSaveNotification(const Notification& notification);
  // Merges every later save of other into this context (on this context's queue).
  void observeAndMergeChangesFrom(const std::shared_ptr<ManagedObjectContext>& other);
  void stopMergingChanges();

 private:
  friend class ManagedObject;
  using Registry =
      std::unordered_map<ManagedObjectID, std::weak_ptr<ManagedObject>, ManagedObjectIDHash>;

  std::shared_ptr<detail::SQLiteStore> rootStore() const;
  ManagedObjectPtr registerObject(const ManagedObjectID& id);
  ManagedObjectPtr liveObject(const ManagedObjectID& id) const;
  void adoptRow(ManagedObject& object, detail::RowState&& row);
  bool fulfillFault(ManagedObject& object);
  void fulfillFaults(const std::vector<ManagedObjectPtr>& objects);
  // Current rows of the IDs as this context's parents or the store hold them (skipping this
  // context's own objects when below is set).
  Result<std::vector<detail::RowState>> snapshotsFor(const std::vector<ManagedObjectID>& ids,
                                                     bool below);
  // Permanent IDs this context (or a parent) already knows or assigns for temporary
  // IDs of objects it holds; nullopt for IDs it has never seen.
  std::vector<std::optional<ManagedObjectID>> permanentIDsFor(
      const std::vector<ManagedObjectID>& ids);
  // The permanent IDs of rows this context or a context below has stored for temporary IDs
  // (nullopt: not stored yet, or never seen), without giving out new ones.
  std::vector<std::optional<ManagedObjectID>> storedIDsFor(const std::vector<ManagedObjectID>& ids);
  void runSync(const std::function<void()>& fn);
  // A main-queue context belongs to the main thread (checked in debug and test builds).
  void checkQueue(const char* call) const;
  // A list's stamp and how many of its members are unchanged since it was stamped.
  struct ListStamp {
    std::uint64_t stamp = 0;
    size_t prefix = 0;
  };
  // The members of a list; stamp (when asked) names them when they are this context's own list.
  Result<std::vector<detail::ToManyMember>> membersFor(const ManagedObjectID& owner,
                                                       const RelationshipDescription& r,
                                                       ListStamp* stamp);
  ManagedObject::ToMany* loadToMany(ManagedObject& object, const RelationshipDescription& r);
  void markChanged(ManagedObject& object, int dirtyIndex);
  void noteChange(int kind, const ManagedObjectPtr& object);
  void scheduleProcessing();
  // Relationship upkeep with inverses.
  void setToOne(ManagedObject& object,
                const RelationshipDescription& r,
                const ManagedObjectID& target,
                bool maintainInverse);
  void insertMember(ManagedObject& owner,
                    const RelationshipDescription& r,
                    ManagedObject& member,
                    size_t index,
                    bool maintainInverse);
  void removeMember(ManagedObject& owner,
                    const RelationshipDescription& r,
                    const ManagedObjectID& member,
                    bool maintainInverse);
  // Lists to leave: members deleted from each owner's list, gathered to leave it in one pass.
  struct ListLeaves;
  void deleteRecursive(const ManagedObjectPtr& object, ListLeaves* leaves = nullptr);
  // Whether the object belongs to this context (without taking a reference to it).
  bool owns(const ManagedObject& object) const;
  Status validate(const std::vector<ManagedObjectPtr>& changed) const;
  std::vector<ManagedObjectPtr> changedObjects() const;
  // The changes of changed (this context's changedObjects()) as copies. Lists go as their
  // changed ends where the context below still holds the rest: parent's list stamped as this
  // context's list was last handed (parent given, on its queue), or the stored rows (a root).
  // handed collects the lists given to the parent with their new stamps.
  std::shared_ptr<detail::ChangeSet> collectChanges(
      const std::vector<ManagedObjectPtr>& changed,
      const ManagedObjectContext* parent,
      std::vector<std::pair<ManagedObject::ToMany*, std::uint64_t>>* handed) const;
  // Whether this context's list of the owner is stamped base and unchanged before kept.
  bool takesListRest(const ManagedObjectID& owner, int slot, std::uint64_t base, size_t kept) const;
  void applyChanges(const detail::ChangeSet& changes, bool asChanges);
  // A child's list saved into this context, whole or onto the rest this context holds.
  void takeList(std::unique_ptr<ManagedObject::ToMany>& mine, const detail::ListChange& l);
  void remapIDs(const std::vector<std::pair<ManagedObjectID, ManagedObjectID>>& remaps);
  // Keeps track of the objects that may name a temporary ID (in a to-one or a list), so making
  // IDs permanent visits those instead of every registered object.
  void noteTemporaryHolder(ManagedObject& object);
  // Looks for temporary IDs in the object's to-ones and in its lists past their known-permanent
  // prefix, and notes the object when it has any.
  void noteTemporaryReferences(ManagedObject& object);
  void clearChanges();
  // Kinds of the saved objects, as they were before the save: kPendingInserted, ...
  void postDidSave(const std::shared_ptr<detail::ChangeSet>& changes,
                   const std::vector<ManagedObjectPtr>& saved,
                   const std::vector<std::uint8_t>& kinds);
  Status collectPending(const FetchRequest& request,
                        std::unordered_set<ManagedObjectID, ManagedObjectIDHash>& dirty,
                        std::unordered_set<ManagedObjectID, ManagedObjectIDHash>& deleted);
  Result<std::vector<ManagedObjectPtr>> fetchObjects(const FetchRequest& request, bool applyWindow);

  ConcurrencyType type_;
  DispatchQueuePtr queue_;
  std::string name_;
  PersistentStoreCoordinatorPtr coordinator_;
  std::shared_ptr<ManagedObjectContext> parent_;
  Registry registry_;
  // Temporary IDs this context's saves made permanent (children may still use them).
  std::unordered_map<ManagedObjectID, ManagedObjectID, ManagedObjectIDHash> aliases_;
  const ManagedObjectID& resolveAlias(const ManagedObjectID& id) const;
  // A context that kept temporary IDs across a save knows those rows by them, while the
  // contexts below (and the file) know them by permanent IDs. Rows, lists and fetched rows that
  // come from below are named as this context knows them, as are IDs asked for: so a to-one
  // read back equals the object the context holds, and removing or deleting it keeps inverses.
  // namedHere_ holds what this context learned itself (for the temporary IDs its saves handed
  // down) and what its parent knows (children see rows as their parent does). It only grows,
  // but for IDs this context makes permanent itself.
  std::unordered_map<ManagedObjectID, ManagedObjectID, ManagedObjectIDHash> namedHere_;
  std::unordered_map<ManagedObjectID, ManagedObjectID, ManagedObjectIDHash> storedAs_;
  std::unordered_set<ManagedObjectID, ManagedObjectIDHash> handedTemporaries_;
  std::uint64_t aliasesSeen_ = 0;
  std::uint64_t namesSeen_ = 0;
  // Learns the permanent IDs of temporary ones handed down, and the names the parent knows.
  // Costs nothing unless some context kept temporary IDs across a save.
  void refreshNames();
  bool learnName(const ManagedObjectID& temporary, const ManagedObjectID& permanent);
  // The ID this context knows a row by (its own alias, or the temporary ID it kept).
  const ManagedObjectID& nameHere(const ManagedObjectID& id) const;
  void nameAsHere(detail::RowState& row) const;
  void nameAsHere(std::vector<detail::ToManyMember>& members) const;
  size_t sweepAt_ = 1024;
  std::unordered_map<const ManagedObject*, std::weak_ptr<ManagedObject>> temporaryHolders_;
  // A root's deletions taken from a child for rows it held no object of, kept as IDs until saved:
  // a long session's rows go without an object each. An object asked for such an ID is made
  // then, deleted and in the change list as before (registerObject). Such a deletion gets no
  // willSave/didSave call. deletedOrder_ keeps them in the order they came in; the set of those
  // still kept as IDs is built only when first asked (a stop's rows are written without).
  std::vector<ManagedObjectID> deletedOrder_;
  mutable std::unordered_set<ManagedObjectID, ManagedObjectIDHash> deletedIDs_;
  mutable bool deletedIndexed_ = false;
  // How many deletions are kept as IDs.
  size_t deletedAsIDCount() const {
    return deletedIndexed_ ? deletedIDs_.size() : deletedOrder_.size();
  }
  std::unordered_set<ManagedObjectID, ManagedObjectIDHash>& deletedIDSet() const;
  bool deletedAsID(const ManagedObjectID& id) const;
  // Keeps one child save's deletions of rows as their IDs (permanent ones, each once).
  void keepDeletedIDs(std::vector<ManagedObjectID>&& ids);
  // The IDs still kept, in the order they came.
  template <typename F>
  void forEachDeletedID(F f) const {
    for (const auto& id : deletedOrder_) {
      if (!deletedIndexed_ || deletedIDs_.count(id))
        f(id);
    }
  }
  void dropDeletedIDs();
  // Makes the objects of every deletion kept as an ID, for callers that want objects.
  void materializeDeletedIDs();
  // A root context's objects of its last save, kept loaded until the next one.
  std::vector<ManagedObjectPtr> keptSaved_;
  size_t holdersSweepAt_ = 256;
  std::vector<ManagedObjectPtr> changed_;
  // Changes still to be reported, by kind; an object noted is flagged, so it is listed once.
  std::vector<ManagedObjectPtr> pending_[3];
  void dropPending();
  bool processingScheduled_ = false;
  int performDepth_ = 0;
  std::vector<ObserverToken> mergeTokens_;
};

using ManagedObjectContextPtr = std::shared_ptr<ManagedObjectContext>;

}  // namespace platform::coredata
