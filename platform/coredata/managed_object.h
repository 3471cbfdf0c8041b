#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coredata/detail/field.h"
#include "platform/coredata/model.h"
#include "platform/coredata/object_id.h"
#include "platform/coredata/predicate.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform::coredata {

class ManagedObjectContext;

// A stored object of one context. Values are read and written by key; relationships by the
// typed calls below (or as object Values). Subclass it for entity classes and register a
// factory on the entity. Use an object only on its context's queue (for a main-queue context's
// objects, reading or setting values elsewhere is reported in debug and test builds).
class ManagedObject : public Object, public KeyValueCoding {
 public:
  ManagedObject();
  ~ManagedObject() override;

  const EntityDescription& entity() const { return *id_.entity(); }
  const ManagedObjectID& objectID() const { return id_; }
  std::shared_ptr<ManagedObjectContext> managedObjectContext() const { return context_.lock(); }

  bool isInserted() const { return flags_ & kInserted; }
  bool isUpdated() const { return (flags_ & kUpdated) && !(flags_ & kInserted); }
  bool isDeleted() const { return flags_ & kDeleted; }
  bool isFault() const { return !(flags_ & kLoaded); }
  bool hasChanges() const { return flags_ & (kInserted | kUpdated | kDeleted); }

  // Attribute values as Values (nil as null); to-one as an object Value, to-many as an Array
  // of object Values. Unknown keys read as null.
  Value valueForKey(std::string_view key) const override;
  Value valueForKeyPath(std::string_view keyPath) const;
  // The same as valueForKey for an attribute of this object's entity, without the lookup by name:
  // for reading the same attributes of many objects.
  Value valueForAttribute(const AttributeDescription& attribute) const;
  // valueForAttribute(attribute).doubleValue() and .integerValue(), without boxing a Value.
  double doubleForAttribute(const AttributeDescription& attribute) const;
  std::int64_t integerForAttribute(const AttributeDescription& attribute) const;
  // Attributes take a Value of their kind (or null); to-one relationships take an object
  // Value of the destination entity (or null). Wrong keys or kinds are an error.
  Status setValue(std::string_view key, const Value& value);

  // Relationships.
  std::shared_ptr<ManagedObject> objectForKey(std::string_view relationship) const;
  Status setObject(std::string_view relationship, const std::shared_ptr<ManagedObject>& object);
  std::vector<std::shared_ptr<ManagedObject>> objectsForKey(std::string_view relationship) const;
  size_t countForKey(std::string_view relationship) const;
  // Adds at the end (ordered) or to the set; an object already there stays where it is.
  Status addObject(std::string_view relationship, const std::shared_ptr<ManagedObject>& object);
  // Ordered relationships: insert at index (moving the object when it is already there).
  Status insertObject(std::string_view relationship,
                      const std::shared_ptr<ManagedObject>& object,
                      size_t index);
  Status removeObject(std::string_view relationship, const std::shared_ptr<ManagedObject>& object);

  // Names of the attributes and relationships changed since the last save.
  std::vector<std::string> changedKeys() const;

  std::string identityKey() const override;

 protected:
  // Hooks for entity classes.
  virtual void awakeFromInsert() {}
  virtual void awakeFromFetch() {}
  virtual void willTurnIntoFault() {}
  virtual void didTurnIntoFault() {}
  virtual void willSave() {}
  virtual void didSave() {}

 private:
  friend class ManagedObjectContext;
  enum Flags : std::uint16_t {
    kLoaded = 1,
    kInserted = 2,
    kUpdated = 4,
    kDeleted = 8,
    kInChangeList = 16,
    kGone = 32,
    // Already in the context's list of changes still to be reported, by kind (inserted,
    // updated, deleted: kNotedInserted << kind).
    kNotedInserted = 64,
    kNotedUpdated = 128,
    kNotedDeleted = 256,
    kNoted = kNotedInserted | kNotedUpdated | kNotedDeleted
  };
  // Out of its context for good: reads as loaded and empty; a change report it is noted for
  // still lists it once.
  void markGone() { flags_ = (flags_ & kNoted) | kLoaded | kGone; }
  struct ToMany {
    std::vector<ManagedObjectID> members;
    std::vector<double> orders;  // ordered relationships: position keys (NaN: not yet stored)
    // Members before this index are known to be permanent IDs, so a save that makes IDs
    // permanent looks only at the rest (a long list grows at its end).
    size_t permanentPrefix = 0;
    // Names this list's content for the contexts below, which load it or are handed it: members
    // before stampedPrefix are unchanged since (0: no stamp yet).
    std::uint64_t stamp = 0;
    size_t stampedPrefix = 0;
    // The content this list last shared with the list below it (the parent's, named by
    // baseStamp; a root's, the stored rows): members before basePrefix are unchanged since,
    // so a save hands on only the rest.
    std::uint64_t baseStamp = 0;
    size_t basePrefix = 0;
    // Members before this index have stored position keys that rise, so a save gives keys only
    // from here on.
    size_t risingPrefix = 0;
    bool dirty = false;

    void inserted(size_t at, bool temporary) {
      if (temporary)
        permanentPrefix = std::min(permanentPrefix, at);
      touched(at);
    }
    void erased(size_t at) {
      if (at < permanentPrefix)
        --permanentPrefix;
      touched(at);
    }
    void touched(size_t at) {
      stampedPrefix = std::min(stampedPrefix, at);
      basePrefix = std::min(basePrefix, at);
      risingPrefix = std::min(risingPrefix, at);
    }
  };

  ManagedObjectContext* context() const;
  // Reports a call from another thread on an object of a main-queue context.
  void checkThread(const char* call) const;
  bool fire() const;
  // The attribute's field, loaded first; null without an identity or for a slot it lacks.
  const detail::Field* storedField(const AttributeDescription& attribute) const;

  std::weak_ptr<ManagedObjectContext> context_;
  ManagedObjectID id_;
  std::uint16_t flags_ = 0;
  // Set once when the object joins a main-queue context, before anyone else sees it.
  bool mainQueueContext_ = false;
  std::vector<detail::Field> fields_;
  std::vector<ManagedObjectID> toOne_;
  std::vector<std::unique_ptr<ToMany>> toMany_;  // null: not loaded
  std::vector<bool> dirty_;                      // attributes, then to-ones
};

using ManagedObjectPtr = std::shared_ptr<ManagedObject>;

}  // namespace platform::coredata
