/*
 * Describes the entities of a data model, checks them and keeps models by name. Callers add
 * entities to a model, then attributes and relationships to those; finalize links parents,
 * flattens inherited properties into each entity, numbers their slots and resolves destinations
 * and inverses, stopping at the first error. Property lookups and the walks up to parents and down
 * to children read what finalize built, so they belong after it. registerModel finalizes a model
 * if needed, then shares it through a process-wide map guarded by one mutex.
 */
#include "platform/coredata/model.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/coredata/managed_object.h"

namespace platform::coredata {

Error coreDataError(std::int64_t code, std::string description) {
  return Error(kCoreDataErrorDomain, code, std::move(description));
}

// Dates count as scalar, and so would a newly added type, through the default.
bool isScalarAttributeType(AttributeType type) {
  switch (type) {
    case AttributeType::String:
    case AttributeType::Binary:
    case AttributeType::Transformable:
      return false;
    default:
      return true;
  }
}

// finalize compares these names to tell column kinds apart, so two types must not share one.
const char* attributeTypeName(AttributeType type) {
  switch (type) {
    case AttributeType::Int16:
      return "int16";
    case AttributeType::Int32:
      return "int32";
    case AttributeType::Int64:
      return "int64";
    case AttributeType::Integer:
      return "integer";
    case AttributeType::Float:
      return "float";
    case AttributeType::Double:
      return "double";
    case AttributeType::Bool:
      return "bool";
    case AttributeType::String:
      return "string";
    case AttributeType::Date:
      return "date";
    case AttributeType::Binary:
      return "binary";
    case AttributeType::Transformable:
      return "transformable";
  }
  return "?";
}

namespace {

// Names become SQL identifiers (always quoted) and key-path components, so keep them plain.
bool isPlainName(std::string_view name) {
  if (name.empty())
    return false;
  if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
    return false;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  }
  // Refuses a leading Z_ and a double underscore anywhere: Z_row and my__name fail, _name and Zone
  // pass.
  return name.rfind("Z_", 0) != 0 && name.find("__") == std::string_view::npos;
}

// A null default fits any type and a transformable takes any value; Bool needs a number, like the
// numeric types.
bool defaultFits(const AttributeDescription& a) {
  const Value& v = a.defaultValue;
  if (v.isNull())
    return true;
  switch (a.type) {
    case AttributeType::String:
      return v.isString();
    case AttributeType::Binary:
      return v.isData();
    case AttributeType::Date:
      return v.isDate();
    case AttributeType::Transformable:
      return true;
    default:
      return v.isNumber();
  }
}

}  // namespace

// ---- EntityDescription ------------------------------------------------------------------

EntityDescription::EntityDescription(ManagedObjectModel* model,
                                     std::string name,
                                     std::string parent)
    : model_(model), name_(std::move(name)), parentName_(std::move(parent)) {}

// Goes to the entity's own list: attributeNamed finds the attribute only after finalize has copied
// it into attributes_.
EntityDescription& EntityDescription::addAttribute(AttributeDescription attribute) {
  ownAttributes_.push_back(std::move(attribute));
  return *this;
}

EntityDescription& EntityDescription::addRelationship(RelationshipDescription relationship) {
  ownRelationships_.push_back(std::move(relationship));
  return *this;
}

EntityDescription& EntityDescription::setAbstract(bool abstract) {
  abstract_ = abstract;
  return *this;
}

EntityDescription& EntityDescription::setInstanceFactory(InstanceFactory factory) {
  factory_ = std::move(factory);
  return *this;
}

const AttributeDescription* EntityDescription::attributeNamed(std::string_view name) const {
  for (const auto& a : attributes_) {
    if (a.name == name)
      return &a;
  }
  return nullptr;
}

const RelationshipDescription* EntityDescription::relationshipNamed(std::string_view name) const {
  for (const auto& r : relationships_) {
    if (r.name == name)
      return &r;
  }
  return nullptr;
}

std::vector<const EntityDescription*> EntityDescription::selfAndDescendants() const {
  std::vector<const EntityDescription*> out{this};
  // Breadth first, parents before their children. An index stays valid when push_back moves the
  // vector's storage, where an iterator would not.
  for (size_t i = 0; i < out.size(); ++i) {
    for (auto* s : out[i]->subs_)
      out.push_back(s);
  }
  return out;
}

const EntityDescription& EntityDescription::rootEntity() const {
  const EntityDescription* e = this;
  while (e->super_)
    e = e->super_;
  return *e;
}

// Compares addresses, so an entity of the same name in another model does not match.
bool EntityDescription::isKindOfEntity(const EntityDescription& other) const {
  for (const EntityDescription* e = this; e; e = e->super_) {
    if (e == &other)
      return true;
  }
  return false;
}

// Uses the nearest factory up the inheritance chain; one that returns null passes the turn to its
// ancestors, and a plain ManagedObject is the last resort.
std::shared_ptr<ManagedObject> EntityDescription::newInstance() const {
  for (const EntityDescription* e = this; e; e = e->super_) {
    if (e->factory_) {
      if (auto o = e->factory_())
        return o;
    }
  }
  return std::make_shared<ManagedObject>();
}

// ---- ManagedObjectModel -----------------------------------------------------------------

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::create(std::string name) {
  return std::make_shared<ManagedObjectModel>(std::move(name));
}

ManagedObjectModel::ManagedObjectModel(std::string name) : name_(std::move(name)) {}

EntityDescription& ManagedObjectModel::addEntity(std::string name, std::string parent) {
  // Each entity has its own allocation, so references returned earlier stay valid when entities_
  // grows.
  entities_.push_back(
      std::make_unique<EntityDescription>(this, std::move(name), std::move(parent)));
  finalized_ = false;
  return *entities_.back();
}

const EntityDescription* ManagedObjectModel::entityNamed(std::string_view name) const {
  for (const auto& e : entities_) {
    if (e->name_ == name)
      return e.get();
  }
  return nullptr;
}

std::vector<const EntityDescription*> ManagedObjectModel::entities() const {
  std::vector<const EntityDescription*> out;
  for (const auto& e : entities_)
    out.push_back(e.get());
  return out;
}

Status ManagedObjectModel::finalize() {
  auto fail = [&](const std::string& what) {
    return Status(coreDataError(kModelInvalidError, "Model " + name_ + ": " + what));
  };
  std::set<std::string, std::less<>> names;
  // All entities are reset before the next loop links them, because a parent may be declared after
  // its child and would otherwise lose links just made. The reset also lets finalize run again
  // without doubling subs_.
  for (auto& e : entities_) {
    if (!isPlainName(e->name_))
      return fail("invalid entity name '" + e->name_ + "'");
    if (!names.insert(e->name_).second)
      return fail("duplicate entity " + e->name_);
    e->super_ = nullptr;
    e->subs_.clear();
  }
  for (auto& e : entities_) {
    if (e->parentName_.empty())
      continue;
    auto* parent = const_cast<EntityDescription*>(entityNamed(e->parentName_));
    if (!parent)
      return fail("unknown parent entity " + e->parentName_ + " of " + e->name_);
    e->super_ = parent;
    parent->subs_.push_back(e.get());
  }
  // Inherited properties first, in declaration order from the root down.
  for (auto& e : entities_) {
    std::vector<const EntityDescription*> chain;
    for (const EntityDescription* p = e.get(); p; p = p->super_) {
      // A chain without a cycle has at most one link per entity. With A under B and B under A, the
      // chain grows to A, B, A, and its length 3 exceeds the 2 entities.
      if (chain.size() > entities_.size())
        return fail("inheritance cycle at " + e->name_);
      chain.insert(chain.begin(), p);
    }
    e->attributes_.clear();
    e->relationships_.clear();
    // Attributes and relationships share this set, so a child cannot redeclare an inherited name,
    // even as the other sort of property.
    std::set<std::string, std::less<>> props;
    for (const auto* p : chain) {
      for (const auto& a : p->ownAttributes_) {
        if (!isPlainName(a.name))
          return fail("invalid attribute name '" + a.name + "'");
        if (!props.insert(a.name).second)
          return fail("duplicate property " + e->name_ + "." + a.name);
        if (!defaultFits(a))
          return fail("default of " + e->name_ + "." + a.name + " has the wrong kind");
        e->attributes_.push_back(a);
      }
      for (const auto& r : p->ownRelationships_) {
        if (!isPlainName(r.name))
          return fail("invalid relationship name '" + r.name + "'");
        if (!props.insert(r.name).second)
          return fail("duplicate property " + e->name_ + "." + r.name);
        e->relationships_.push_back(r);
      }
    }
    int slot = 0;
    for (auto& a : e->attributes_)
      a.slot = slot++;
    e->toOneCount_ = e->toManyCount_ = 0;
    for (auto& r : e->relationships_) {
      // To-ones and to-manys are numbered apart: a to-one, a to-many and a to-one get slots 0, 0
      // and 1. As inherited ones come first, a property keeps its slot in every descendant.
      r.slot = static_cast<int>(r.toMany ? e->toManyCount_++ : e->toOneCount_++);
      if (r.ordered && !r.toMany)
        return fail(e->name_ + "." + r.name + ": only a to-many can be ordered");
    }
  }
  // Columns of one table are shared by a hierarchy: same name must mean same kind.
  for (auto& e : entities_) {
    if (e->super_)
      continue;
    // The prefix keeps attributes and to-ones distinct: a string attribute is stored as astring, a
    // to-one to Trip as rTrip. Inherited copies come up again and agree, while siblings declaring
    // one name as int64 and double fail.
    std::map<std::string, std::string, std::less<>> kinds;
    for (const auto* d : e->selfAndDescendants()) {
      for (const auto& a : d->attributes_) {
        auto [it, added] = kinds.emplace(a.name, std::string("a") + attributeTypeName(a.type));
        if (!added && it->second != std::string("a") + attributeTypeName(a.type)) {
          return fail("attribute " + a.name + " has two kinds in the hierarchy of " + e->name_);
        }
      }
      for (const auto& r : d->relationships_) {
        if (r.toMany)
          continue;
        auto [it, added] = kinds.emplace(r.name, "r" + r.destination);
        if (!added && it->second != "r" + r.destination) {
          return fail("relationship " + r.name + " has two meanings in the hierarchy of " +
                      e->name_);
        }
      }
    }
  }
  for (auto& e : entities_) {
    for (auto& r : e->relationships_) {
      r.destinationEntity = entityNamed(r.destination);
      if (!r.destinationEntity)
        return fail("unknown destination " + r.destination + " of " + e->name_ + "." + r.name);
      // A to-one may go without an inverse, and then this null stays.
      r.inverseRelationship = nullptr;
      if (!r.inverse.empty()) {
        // Resolved against the finished destination below.
      } else if (r.toMany) {
        return fail(e->name_ + "." + r.name + ": a to-many relationship needs an inverse");
      }
    }
  }
  for (auto& e : entities_) {
    for (auto& r : e->relationships_) {
      if (r.inverse.empty())
        continue;
      // The result points into the destination's relationships_, so that vector must be complete
      // by now and must not grow afterwards.
      const RelationshipDescription* inv = r.destinationEntity->relationshipNamed(r.inverse);
      if (!inv)
        return fail("unknown inverse " + r.inverse + " of " + e->name_ + "." + r.name);
      // Both sides must name each other; a to-one that is its own inverse passes too.
      if (inv->inverse != r.name)
        return fail("inverse of " + r.destination + "." + r.inverse + " is not " + r.name);
      if (r.toMany && inv->toMany) {
        return fail(e->name_ + "." + r.name + ": many-to-many relationships are not supported");
      }
      r.inverseRelationship = inv;
    }
  }
  finalized_ = true;
  return {};
}

namespace {
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
// Built on first use, so it is ready even for callers that run during static initialization. Hold
// registryMutex while using the reference.
std::map<std::string, std::shared_ptr<ManagedObjectModel>, std::less<>>& registry() {
  static std::map<std::string, std::shared_ptr<ManagedObjectModel>, std::less<>> r;
  return r;
}
}  // namespace

Status ManagedObjectModel::registerModel(std::shared_ptr<ManagedObjectModel> model) {
  if (!model)
    return coreDataError(kModelInvalidError, "No model to register");
  // Finalizing before taking the lock keeps the mutex free during the checks, and a model that
  // fails them is not added.
  if (!model->isFinalized()) {
    if (auto st = model->finalize(); !st)
      return st;
  }
  std::lock_guard lock(registryMutex());
  // Replaces a model already registered under this name; holders of the old shared_ptr keep
  // theirs. std::move is only a cast, so model->name() is still read from a live pointer.
  registry()[model->name()] = std::move(model);
  return {};
}

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::modelNamed(std::string_view name) {
  std::lock_guard lock(registryMutex());
  auto it = registry().find(name);
  // The shared_ptr is copied while the lock is held, so the caller's model survives a later
  // unregisterModel.
  return it == registry().end() ? nullptr : it->second;
}

void ManagedObjectModel::unregisterModel(std::string_view name) {
  std::lock_guard lock(registryMutex());
  auto it = registry().find(name);
  if (it != registry().end())
    registry().erase(it);
}

}  // namespace platform::coredata
