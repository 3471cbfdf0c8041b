#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform::coredata {

class ManagedObject;
class ManagedObjectModel;
class EntityDescription;

// Error domain of the object store; codes follow the phone's numbering where one exists.
inline constexpr const char* kCoreDataErrorDomain = "NSCocoaErrorDomain";
enum CoreDataError : std::int64_t {
  kValidationMissingMandatoryPropertyError = 1570,
  kValidationRelationshipDeniedDeleteError = 1600,
  kValidationValueError = 1620,
  kManagedObjectReferentialIntegrityError = 133000,
  kPersistentStoreInvalidTypeError = 134000,
  kPersistentStoreIncompatibleSchemaError = 134020,
  kPersistentStoreOpenError = 134080,
  kPersistentStoreSaveError = 134030,
  kPersistentStoreIncompatibleVersionHashError = 134100,
  kPersistentStoreOperationError = 134070,
  kFileReadCorruptFileError = 259,
  kModelInvalidError = 134060,
  kPredicateParseError = 2048,
};

Error coreDataError(std::int64_t code, std::string description);

enum class AttributeType {
  Int16,
  Int32,
  Int64,
  Integer,  // the platform integer (64-bit)
  Float,    // 32-bit float
  Double,
  Bool,
  String,
  Date,
  Binary,
  Transformable,  // any Value, stored archived
};

// True for the kinds kept as a number (integers, floats, bool, date).
bool isScalarAttributeType(AttributeType type);
const char* attributeTypeName(AttributeType type);

struct AttributeDescription {
  std::string name = {};
  AttributeType type = AttributeType::String;
  bool optional = true;     // nil differs from 0; a mandatory one must hold a value when saved
  Value defaultValue = {};  // given to new objects; null means none
  bool indexed = false;
  int slot = -1;  // index among the entity's attributes (set by the model)
};

enum class DeleteRule { NoAction, Nullify, Cascade, Deny };

struct RelationshipDescription {
  std::string name = {};
  std::string destination = {};  // entity name
  std::string inverse = {};  // relationship of the destination pointing back; required for to-many
  bool toMany = false;
  bool ordered = false;  // to-many only
  DeleteRule deleteRule = DeleteRule::Nullify;
  bool optional = true;

  // Resolved when the model is finalized.
  const EntityDescription* destinationEntity = nullptr;
  const RelationshipDescription* inverseRelationship = nullptr;
  int slot = -1;  // index among to-one or among to-many relationships of the entity
};

using InstanceFactory = std::function<std::shared_ptr<ManagedObject>()>;

class EntityDescription {
 public:
  EntityDescription(ManagedObjectModel* model, std::string name, std::string parent);
  EntityDescription(const EntityDescription&) = delete;
  EntityDescription& operator=(const EntityDescription&) = delete;

  // Declaration (before the model is finalized).
  EntityDescription& addAttribute(AttributeDescription attribute);
  EntityDescription& addRelationship(RelationshipDescription relationship);
  EntityDescription& setAbstract(bool abstract);
  // Makes the objects of this entity (and of sub-entities without their own) instances of a
  // ManagedObject subclass.
  EntityDescription& setInstanceFactory(InstanceFactory factory);

  const std::string& name() const { return name_; }
  const std::string& parentName() const { return parentName_; }
  bool isAbstract() const { return abstract_; }
  const ManagedObjectModel& model() const { return *model_; }

  // Introspection; inherited properties come first.
  const std::vector<AttributeDescription>& attributes() const { return attributes_; }
  const std::vector<RelationshipDescription>& relationships() const { return relationships_; }
  const AttributeDescription* attributeNamed(std::string_view name) const;
  const RelationshipDescription* relationshipNamed(std::string_view name) const;
  bool hasAttribute(std::string_view name) const { return attributeNamed(name) != nullptr; }
  bool hasRelationship(std::string_view name) const { return relationshipNamed(name) != nullptr; }
  bool hasProperty(std::string_view name) const {
    return hasAttribute(name) || hasRelationship(name);
  }
  size_t toOneCount() const { return toOneCount_; }
  size_t toManyCount() const { return toManyCount_; }

  const EntityDescription* superentity() const { return super_; }
  const std::vector<const EntityDescription*>& subentities() const { return subs_; }
  // This entity and every entity below it.
  std::vector<const EntityDescription*> selfAndDescendants() const;
  const EntityDescription& rootEntity() const;
  bool isKindOfEntity(const EntityDescription& other) const;

  std::shared_ptr<ManagedObject> newInstance() const;

 private:
  friend class ManagedObjectModel;
  ManagedObjectModel* model_;
  std::string name_;
  std::string parentName_;
  bool abstract_ = false;
  InstanceFactory factory_;
  std::vector<AttributeDescription> ownAttributes_;
  std::vector<RelationshipDescription> ownRelationships_;
  std::vector<AttributeDescription> attributes_;
  std::vector<RelationshipDescription> relationships_;
  size_t toOneCount_ = 0;
  size_t toManyCount_ = 0;
  const EntityDescription* super_ = nullptr;
  std::vector<const EntityDescription*> subs_;
};

// The C++ declaration of a compiled data model. Declare the entities, then finalize() (or
// registerModel(), which finalizes) before opening a store with it.
class ManagedObjectModel : public std::enable_shared_from_this<ManagedObjectModel> {
 public:
  static std::shared_ptr<ManagedObjectModel> create(std::string name);
  explicit ManagedObjectModel(std::string name);
  ManagedObjectModel(const ManagedObjectModel&) = delete;
  ManagedObjectModel& operator=(const ManagedObjectModel&) = delete;

  const std::string& name() const { return name_; }
  EntityDescription& addEntity(std::string name, std::string parent = {});

  // Resolves inheritance, destinations and inverses and checks the declaration.
  Status finalize();
  bool isFinalized() const { return finalized_; }

  const EntityDescription* entityNamed(std::string_view name) const;
  std::vector<const EntityDescription*> entities() const;

  // Process-wide registry of models by name (the stand-in for the bundle's compiled models).
  static Status registerModel(std::shared_ptr<ManagedObjectModel> model);
  static std::shared_ptr<ManagedObjectModel> modelNamed(std::string_view name);
  static void unregisterModel(std::string_view name);

 private:
  std::string name_;
  bool finalized_ = false;
  std::vector<std::unique_ptr<EntityDescription>> entities_;
};

using ManagedObjectModelPtr = std::shared_ptr<ManagedObjectModel>;

}  // namespace platform::coredata
