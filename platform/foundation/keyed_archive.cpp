/*
 * Turns a Value tree that may hold registered objects into a property list and back. Encoding and
 * decoding recurse between the codec and the objects: the codec gives each object its own archiver
 * or unarchiver, and the object's encoder or decoder calls back into the codec for nested fields.
 * Tags and functions come from one process-wide table, so a class has to be registered before it
 * is archived or read. An unregistered class fails the whole encode, but on reading it becomes
 * null.
 */
#include "platform/foundation/keyed_archive.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"

namespace platform {

namespace {

// These names go into stored archives; changing one that the reader looks up, such as $class,
// would make existing archives unreadable.
constexpr const char* kArchiverKey = "$archiver";
constexpr const char* kArchiverName = "KVKeyedArchiver";
constexpr const char* kVersionKey = "$version";
constexpr const char* kTopKey = "$top";
constexpr const char* kClassKey = "$class";
constexpr const char* kValuesKey = "$values";
constexpr const char* kDictKey = "$dict";
constexpr const char* kNullKey = "$null";
// Shared by both directions: nesting beyond it is an error when writing and a null when reading.
constexpr int kMaxArchiveDepth = 256;

struct Registration {
  std::string tag;
  ArchiveClassRegistry::Encoder encoder;
  ArchiveClassRegistry::Decoder decoder;
};

// Both maps share the Registration objects. The mutex covers only the maps; encoders and decoders
// run after it is released, since nested objects look up their own class and would lock it again.
struct ClassTable {
  std::shared_mutex mutex;
  std::unordered_map<std::type_index, std::shared_ptr<Registration>> byType;
  std::unordered_map<std::string, std::shared_ptr<Registration>> byTag;
};

ClassTable& classTable() {
  // Built on first use, so registration from static initialisers works in whatever order they run.
  static ClassTable r;
  return r;
}

// Matches the exact type: an entry for a base class does not serve a subclass. The returned
// shared_ptr keeps the entry alive even if it is replaced meanwhile.
std::shared_ptr<Registration> registrationFor(const Object& object) {
  auto& r = classTable();
  std::shared_lock lock(r.mutex);
  auto it = r.byType.find(std::type_index(typeid(object)));
  return it == r.byType.end() ? nullptr : it->second;
}

std::shared_ptr<Registration> registrationFor(const std::string& tag) {
  auto& r = classTable();
  std::shared_lock lock(r.mutex);
  auto it = r.byTag.find(tag);
  return it == r.byTag.end() ? nullptr : it->second;
}

Error archiveError(const std::string& why) {
  return Error(kCocoaErrorDomain, kPropertyListWriteInvalidError, "Cannot archive: " + why + ".");
}

Error damaged(const std::string& why) {
  return Error(kCocoaErrorDomain, kFileReadCorruptFileError,
               "The archive is damaged: " + why + ".");
}

}  // namespace

// Null becomes {$null: true}, a dictionary {$dict: {...}} and an object {$class: tag, $values:
// {...}}; arrays stay arrays. Wrapping dictionaries keeps a user key named $class from being taken
// for a marker. Objects are not tracked by identity: one referenced twice is written twice and
// reads back as two, and a cycle ends in the nesting error.
struct ArchiveCodec {
  static bool encode(const Value& v, int depth, Value& out, std::shared_ptr<Error>& error) {
    if (depth > kMaxArchiveDepth) {
      error = std::make_shared<Error>(archiveError("nesting too deep"));
      return false;
    }
    switch (v.type()) {
      case Value::Type::Null:
        // Property lists have no null, and leaving the item out of an array would shift those
        // after it.
        out = Value::dictionary({{kNullKey, true}});
        return true;
      case Value::Type::Array: {
        Array items;
        for (const auto& item : v.asArray()) {
          Value encoded;
          if (!encode(item, depth + 1, encoded, error))
            return false;
          items.push_back(std::move(encoded));
        }
        out = Value(std::move(items));
        return true;
      }
      case Value::Type::Dictionary: {
        Dictionary items;
        for (const auto& [key, item] : v.asDictionary()) {
          Value encoded;
          if (!encode(item, depth + 1, encoded, error))
            return false;
          items.emplace(key, std::move(encoded));
        }
        out = Value::dictionary({{kDictKey, Value(std::move(items))}});
        return true;
      }
      case Value::Type::Object: {
        auto object = v.asObject();
        if (!object) {
          out = Value::dictionary({{kNullKey, true}});
          return true;
        }
        auto reg = registrationFor(*object);
        if (!reg) {
          error = std::make_shared<Error>(
              archiveError("class " + object->className() + " is not registered for archiving"));
          return false;
        }
        // Fields are encoded at this depth: for a root object at 0 they are at 1, and the items of
        // an array field at 2.
        KeyedArchiver archiver(depth + 1);
        reg->encoder(*object, archiver);
        // The encoder returns nothing, so a failed nested field shows only here; passing it up
        // stops the whole encode.
        if (archiver.error_) {
          error = archiver.error_;
          return false;
        }
        out = Value::dictionary(
            {{kClassKey, reg->tag}, {kValuesKey, Value(std::move(archiver.fields_))}});
        return true;
      }
      default:
        out = v;
        return true;
    }
  }

  // Counts levels as encode does, so nothing encode accepted is cut off here. Problems are not
  // reported; the value concerned becomes null.
  static Value decode(const Value& v, int depth) {
    if (depth > kMaxArchiveDepth)
      return Value();
    if (v.isArray()) {
      Array items;
      items.reserve(v.asArray().size());
      for (const auto& item : v.asArray())
        items.push_back(decode(item, depth + 1));
      return Value(std::move(items));
    }
    if (!v.isDictionary())
      return v;
    const Value& dict = v[kDictKey];
    if (dict.isDictionary()) {
      Dictionary items;
      for (const auto& [key, item] : dict.asDictionary()) {
        Value decoded = decode(item, depth + 1);
        // Null entries vanish from a dictionary, while the array branch keeps them in place.
        if (!decoded.isNull())
          items.emplace(key, std::move(decoded));
      }
      return Value(std::move(items));
    }
    const Value& tag = v[kClassKey];
    const Value& values = v[kValuesKey];
    if (!tag.isString() || !values.isDictionary())
      return Value();  // "$null" or unknown shape
    auto reg = registrationFor(tag.asString());
    if (!reg)
      return Value();
    // The unarchiver refers to the fields without copying them, so a decoder must not keep it
    // after returning.
    KeyedUnarchiver unarchiver(values.asDictionary(), depth + 1);
    auto object = reg->decoder(unarchiver);
    return object ? Value(object) : Value();
  }
};

void ArchiveClassRegistry::registerClass(std::string tag,
                                         std::type_index type,
                                         Encoder encoder,
                                         Decoder decoder) {
  // tag is copied here because it is moved into byTag below.
  auto reg =
      std::make_shared<Registration>(Registration{tag, std::move(encoder), std::move(decoder)});
  auto& r = classTable();
  std::unique_lock lock(r.mutex);
  // Replaces only the entries for this type and this tag. Registering a type as A and then as B
  // writes B from then on, while archives tagged A still read.
  r.byType.insert_or_assign(type, reg);
  r.byTag.insert_or_assign(std::move(tag), reg);
}

bool ArchiveClassRegistry::isRegistered(std::string_view tag) {
  return registrationFor(std::string(tag)) != nullptr;
}

Result<Data> KeyedArchiver::archivedDataWithRootObject(const Value& root, bool binary) {
  Value encoded;
  std::shared_ptr<Error> error;
  if (!ArchiveCodec::encode(root, 0, encoded, error))
    return *error;
  Value archive = Value::dictionary({{kArchiverKey, kArchiverName},
                                     {kVersionKey, 1},
                                     {kTopKey, Value::dictionary({{"root", encoded}})}});
  return PropertyListSerialization::dataWithPropertyList(
      archive, binary ? PropertyListFormat::Binary : PropertyListFormat::XML);
}

Status KeyedArchiver::archiveRootObjectToFile(const Value& root, const std::string& path) {
  // The whole archive is built in memory first, so an encoding error leaves the file untouched.
  auto data = archivedDataWithRootObject(root);
  if (!data.ok())
    return data.error();
  return writeFileAtomically(path, *data);
}

void KeyedArchiver::encodeObject(const Value& value, std::string_view key) {
  // After the first error no further object is encoded, so that error is the one reported.
  if (error_ || value.isNull() || (value.isObject() && !value.asObject()))
    return;
  Value encoded;
  if (ArchiveCodec::encode(value, depth_, encoded, error_)) {
    fields_.insert_or_assign(std::string(key), std::move(encoded));
  }
}

void KeyedArchiver::encodeBool(bool value, std::string_view key) {
  // A key used twice keeps its last value, in the other encode methods too.
  fields_.insert_or_assign(std::string(key), Value(value));
}
void KeyedArchiver::encodeInt32(std::int32_t value, std::string_view key) {
  fields_.insert_or_assign(std::string(key), Value(static_cast<int>(value)));
}
void KeyedArchiver::encodeInt64(std::int64_t value, std::string_view key) {
  fields_.insert_or_assign(std::string(key), Value(static_cast<long long>(value)));
}
void KeyedArchiver::encodeFloat(float value, std::string_view key) {
  fields_.insert_or_assign(std::string(key), Value(value));
}
void KeyedArchiver::encodeDouble(double value, std::string_view key) {
  fields_.insert_or_assign(std::string(key), Value(value));
}

Result<Value> KeyedUnarchiver::unarchiveObjectWithData(const Data& data) {
  auto plist = PropertyListSerialization::propertyListWithData(data);
  if (!plist.ok())
    return damaged(plist.error().localizedDescription());
  if ((*plist)[kArchiverKey].asString() != kArchiverName || !(*plist)[kTopKey].isDictionary()) {
    return damaged("not a keyed archive");
  }
  // An ok result can still hold null, for example when the root's class is not registered.
  return ArchiveCodec::decode((*plist)[kTopKey]["root"], 0);
}

Result<Value> KeyedUnarchiver::unarchiveObjectWithFile(const std::string& path) {
  auto data = readFile(path);
  if (!data.ok())
    return data.error();
  return unarchiveObjectWithData(*data);
}

// Also true for a field whose class tag is unknown, though decodeObjectForKey then gives null.
bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
  return fields_.find(key) != fields_.end();
}

// Decodes afresh on each call, so asking twice for the same object runs its decoder twice.
Value KeyedUnarchiver::decodeObjectForKey(std::string_view key) const {
  auto it = fields_.find(key);
  if (it == fields_.end())
    return Value();
  return ArchiveCodec::decode(it->second, depth_);
}

std::optional<std::string> KeyedUnarchiver::decodeStringForKey(std::string_view key) const {
  auto it = fields_.find(key);
  if (it == fields_.end() || !it->second.isString())
    return std::nullopt;
  return it->second.asString();
}

const Value& KeyedUnarchiver::number(std::string_view key) const {
  // Static because a reference to it is returned and must outlive the call.
  static const Value zero(0);
  auto it = fields_.find(key);
  if (it == fields_.end() || !it->second.isNumber())
    return zero;
  return it->second;
}

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
  return number(key).boolValue();
}
std::int32_t KeyedUnarchiver::decodeInt32ForKey(std::string_view key) const {
  return number(key).intValue();
}
std::int64_t KeyedUnarchiver::decodeInt64ForKey(std::string_view key) const {
  return number(key).integerValue();
}
float KeyedUnarchiver::decodeFloatForKey(std::string_view key) const {
  return number(key).floatValue();
}
double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) const {
  return number(key).doubleValue();
}

}  // namespace platform
