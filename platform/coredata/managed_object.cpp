/*
 * Implements keyed access to one stored object's attributes and relationships. A name is looked up
 * in the entity, whose description gives a slot in the object's own vectors, and the data is
 * loaded through the context on first use. Plain attribute writes land in the object and are then
 * marked in the context, while relationship edits go through the context. The object holds its
 * context weakly, so the calls that need one lock it first and return an error or an empty result
 * when it is gone.
 */
#include "platform/coredata/managed_object.h"

#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/thread_checks.h"

namespace platform::coredata {

ManagedObject::ManagedObject() = default;
ManagedObject::~ManagedObject() = default;

// The temporary lock ends on return, so this raw pointer does not keep the context alive.
ManagedObjectContext* ManagedObject::context() const {
  return context_.lock().get();
}

void ManagedObject::checkThread(const char* call) const {
  if (mainQueueContext_)
    assertMainThread(call);
}

// Makes sure the data is loaded and tells whether there is any to use. An object that has left its
// context is flagged both loaded and gone, so it gives false at once without asking the context.
// Otherwise an unloaded object depends on the context's answer, and on the context still existing.
bool ManagedObject::fire() const {
  if (flags_ & kLoaded)
    return !(flags_ & kGone);
  auto ctx = context_.lock();
  if (!ctx)
    return false;
  return ctx->fulfillFault(const_cast<ManagedObject&>(*this));
}

namespace {
Error keyError(const EntityDescription& e, std::string_view key, const char* what) {
  return coreDataError(kValidationValueError, "The entity " + e.name() + " has no " + what + " '" +
                                                  std::string(key) + "'");
}
}  // namespace

// Attributes are tried first, then relationships, then "self", so a property with that name would
// win over the object itself.
Value ManagedObject::valueForKey(std::string_view key) const {
  checkThread("ManagedObject::valueForKey");
  // entity() dereferences the ID's entity, so an object without an ID must return before any
  // lookup.
  if (id_.isNull())
    return {};
  if (const auto* a = entity().attributeNamed(key)) {
    fire();
    // The result of fire() is not looked at; when no fields are there after it, this check makes
    // the attribute read as null.
    if (static_cast<size_t>(a->slot) >= fields_.size())
      return {};
    return detail::valueFromField(*a, fields_[a->slot]);
  }
  if (const auto* r = entity().relationshipNamed(key)) {
    if (!r->toMany) {
      auto o = objectForKey(key);
      return o ? Value(o) : Value();
    }
    platform::Array out;
    for (auto& o : objectsForKey(key))
      out.push_back(Value(o));
    return Value(std::move(out));
  }
  if (key == "self" || key == "SELF")
    return Value(std::const_pointer_cast<ManagedObject>(
        std::static_pointer_cast<const ManagedObject>(shared_from_this())));
  return {};
}

Value ManagedObject::valueForAttribute(const AttributeDescription& attribute) const {
  const detail::Field* f = storedField(attribute);
  return f ? detail::valueFromField(attribute, *f) : Value();
}

// Shared by the three attribute readers, which turn a null result into a null Value or 0. The
// pointer leads into fields_, so it should be used at once and not kept.
const detail::Field* ManagedObject::storedField(const AttributeDescription& attribute) const {
  checkThread("ManagedObject::valueForAttribute");
  if (id_.isNull())
    return nullptr;
  fire();
  // The description comes from the caller, so the slot is checked at both ends. That does not
  // prove the attribute belongs to this entity: a foreign one with a slot in range reads whatever
  // field is there.
  if (attribute.slot < 0 || static_cast<size_t>(attribute.slot) >= fields_.size())
    return nullptr;
  return &fields_[attribute.slot];
}

double ManagedObject::doubleForAttribute(const AttributeDescription& attribute) const {
  const detail::Field* f = storedField(attribute);
  return f ? detail::doubleFromField(attribute, *f) : 0;
}

std::int64_t ManagedObject::integerForAttribute(const AttributeDescription& attribute) const {
  const detail::Field* f = storedField(attribute);
  return f ? detail::integerFromField(attribute, *f) : 0;
}

Value ManagedObject::valueForKeyPath(std::string_view keyPath) const {
  auto self =
      std::static_pointer_cast<ManagedObject>(std::const_pointer_cast<Object>(shared_from_this()));
  return coredata::valueForKeyPath(Value(self), keyPath);
}

Status ManagedObject::setValue(std::string_view key, const Value& value) {
  checkThread("ManagedObject::setValue");
  auto ctx = context_.lock();
  // Tested before entity() is used, and needed because a changed field must also be marked in the
  // context.
  if (!ctx || (flags_ & kGone)) {
    return coreDataError(kManagedObjectReferentialIntegrityError,
                         "The object is no longer in a context");
  }
  if (const auto* a = entity().attributeNamed(key)) {
    // Conversion comes before any change, so a value of the wrong kind leaves the object as it
    // was.
    auto f = detail::fieldFromValue(*a, value);
    if (!f)
      return f.error();
    fire();
    // Writing an equal value stops here, so it does not mark the object as changed.
    if (detail::fieldsEqual(fields_[a->slot], *f))
      return {};
    fields_[a->slot] = std::move(*f);
    ctx->markChanged(*this, a->slot);
    return {};
  }
  if (const auto* r = entity().relationshipNamed(key)) {
    if (!r->toMany) {
      if (value.isNull())
        return setObject(key, nullptr);
      auto o = value.asObjectOf<ManagedObject>();
      if (!o)
        return keyError(entity(), key, "object value for relationship");
      return setObject(key, o);
    }
    if (!value.isArray() && !value.isNull())
      return keyError(entity(), key, "array value for relationship");
    // objectsForKey returns its own vector, so removing members does not disturb this loop.
    for (auto& o : objectsForKey(key)) {
      if (auto st = removeObject(key, o); !st)
        return st;
    }
    // The list is rebuilt rather than merged: with members a, b and the array b, c, both a and b
    // are removed, then b and c are added at the end in array order. A repeated object is added
    // once, because addObject finds it already there.
    for (const auto& v : value.asArray()) {
      auto o = v.asObjectOf<ManagedObject>();
      if (!o)
        return keyError(entity(), key, "object in the array for relationship");
      if (auto st = addObject(key, o); !st)
        return st;
    }
    return {};
  }
  return keyError(entity(), key, "property");
}

ManagedObjectPtr ManagedObject::objectForKey(std::string_view relationship) const {
  checkThread("ManagedObject::objectForKey");
  const auto* r = entity().relationshipNamed(relationship);
  auto ctx = context_.lock();
  // toOne_ can be indexed only after a successful load, so fire() is the last test.
  if (!r || r->toMany || !ctx || !fire())
    return nullptr;
  const auto& id = toOne_[r->slot];
  return id ? ctx->objectWithID(id) : nullptr;
}

namespace {
// Checks shared by the relationship setters: the key names a relationship of the wanted kind, the
// object's entity fits the destination, and both objects live in the same context. A null object
// passes once the relationship itself is valid, which lets setObject clear a to-one.
Status checkMember(const ManagedObject& self,
                   const RelationshipDescription* r,
                   const ManagedObjectPtr& object,
                   std::string_view key,
                   bool toMany) {
  if (!r || r->toMany != toMany) {
    return keyError(self.entity(), key, toMany ? "to-many relationship" : "to-one relationship");
  }
  if (!object)
    return {};
  if (!object->entity().isKindOfEntity(*r->destinationEntity)) {
    return coreDataError(kValidationValueError, "An object of " + object->entity().name() +
                                                    " cannot be in " + self.entity().name() + "." +
                                                    r->name);
  }
  // Two objects that have both lost their context would compare equal here, so the second test
  // refuses a null context too.
  if (object->managedObjectContext() != self.managedObjectContext() ||
      !self.managedObjectContext()) {
    return coreDataError(kManagedObjectReferentialIntegrityError,
                         "Objects of different contexts cannot be related");
  }
  return {};
}
}  // namespace

Status ManagedObject::setObject(std::string_view relationship, const ManagedObjectPtr& object) {
  checkThread("ManagedObject::setObject");
  const auto* r = entity().relationshipNamed(relationship);
  if (auto st = checkMember(*this, r, object, relationship, false); !st)
    return st;
  // Checked here as well because checkMember skips its context test for a null object.
  auto ctx = context_.lock();
  if (!ctx)
    return coreDataError(kManagedObjectReferentialIntegrityError, "The object has no context");
  fire();
  // An empty ID stands for no object and clears the relationship.
  ctx->setToOne(*this, *r, object ? object->id_ : ManagedObjectID(), true);
  return {};
}

std::vector<ManagedObjectPtr> ManagedObject::objectsForKey(std::string_view relationship) const {
  checkThread("ManagedObject::objectsForKey");
  std::vector<ManagedObjectPtr> out;
  const auto* r = entity().relationshipNamed(relationship);
  auto ctx = context_.lock();
  if (!r || !r->toMany || !ctx || !fire())
    return out;
  auto* list = ctx->loadToMany(const_cast<ManagedObject&>(*this), *r);
  out.reserve(list->members.size());
  // Members the context gives no object for are left out, so the result can be shorter than
  // countForKey, which counts the stored IDs.
  for (const auto& id : list->members) {
    if (auto o = ctx->objectWithID(id))
      out.push_back(std::move(o));
  }
  // Passes the whole result to the context in one call instead of firing each object separately.
  ctx->fulfillFaults(out);
  return out;
}

size_t ManagedObject::countForKey(std::string_view relationship) const {
  checkThread("ManagedObject::countForKey");
  const auto* r = entity().relationshipNamed(relationship);
  auto ctx = context_.lock();
  if (!r || !r->toMany || !ctx || !fire())
    return 0;
  return ctx->loadToMany(const_cast<ManagedObject&>(*this), *r)->members.size();
}

Status ManagedObject::addObject(std::string_view relationship, const ManagedObjectPtr& object) {
  checkThread("ManagedObject::addObject");
  const auto* r = entity().relationshipNamed(relationship);
  if (!object)
    return coreDataError(kValidationValueError, "No object to add");
  if (auto st = checkMember(*this, r, object, relationship, true); !st)
    return st;
  // Not tested for null: the object is non-null at this point, so checkMember has already required
  // a live context.
  auto ctx = context_.lock();
  fire();
  // The member must be loaded too, since the next test reads its side of the relationship.
  object->fire();
  // Inverses are kept in step, so a member pointing here is already listed.
  if (object->toOne_[r->inverseRelationship->slot] == id_)
    return {};
  // SIZE_MAX as the index asks for the end of the list.
  ctx->insertMember(*this, *r, *object, SIZE_MAX, true);
  return {};
}

Status ManagedObject::insertObject(std::string_view relationship,
                                   const ManagedObjectPtr& object,
                                   size_t index) {
  checkThread("ManagedObject::insertObject");
  const auto* r = entity().relationshipNamed(relationship);
  if (!object)
    return coreDataError(kValidationValueError, "No object to insert");
  if (auto st = checkMember(*this, r, object, relationship, true); !st)
    return st;
  // An index has no meaning in an unordered relationship, so this becomes a plain add. The ordered
  // path has no early return for an object already listed, because inserting it again is how it is
  // moved.
  if (!r->ordered)
    return addObject(relationship, object);
  auto ctx = context_.lock();
  fire();
  object->fire();
  ctx->insertMember(*this, *r, *object, index, true);
  return {};
}

Status ManagedObject::removeObject(std::string_view relationship, const ManagedObjectPtr& object) {
  checkThread("ManagedObject::removeObject");
  const auto* r = entity().relationshipNamed(relationship);
  // Removing null counts as success, unlike adding or inserting it.
  if (!object)
    return {};
  if (auto st = checkMember(*this, r, object, relationship, true); !st)
    return st;
  auto ctx = context_.lock();
  fire();
  ctx->removeMember(*this, *r, object->id_, true);
  return {};
}

// Lists attributes first, then relationships, each in the entity's order. It does not load
// anything: an unloaded to-many has no list and is skipped.
std::vector<std::string> ManagedObject::changedKeys() const {
  checkThread("ManagedObject::changedKeys");
  std::vector<std::string> out;
  if (id_.isNull())
    return out;
  const auto& e = entity();
  size_t nAttr = e.attributes().size();
  for (const auto& a : e.attributes()) {
    if (static_cast<size_t>(a.slot) < dirty_.size() && dirty_[a.slot])
      out.push_back(a.name);
  }
  for (const auto& r : e.relationships()) {
    if (r.toMany) {
      if (toMany_.size() > static_cast<size_t>(r.slot) && toMany_[r.slot] &&
          toMany_[r.slot]->dirty) {
        out.push_back(r.name);
      }
    } else if (nAttr + r.slot < dirty_.size() && dirty_[nAttr + r.slot]) {
      out.push_back(r.name);
    }
  }
  return out;
}

// Objects in different contexts that stand for the same stored object share this URI, so it can
// match them where pointers cannot.
std::string ManagedObject::identityKey() const {
  return id_.URIRepresentation();
}

}  // namespace platform::coredata
