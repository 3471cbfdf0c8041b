#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// The closed set of classes a keyed archive may hold. A class registers under a
// tag (its archived class name); archives name only tags, so reading an archive
// can build nothing but registered classes, and an unknown tag reads as nil.
class ArchiveClassRegistry {
 public:
  using Encoder = std::function<void(const Object&, KeyedArchiver&)>;
  using Decoder = std::function<std::shared_ptr<Object>(const KeyedUnarchiver&)>;

  static void registerClass(std::string tag,
                            std::type_index type,
                            Encoder encoder,
                            Decoder decoder);
  // T has `void encodeWithCoder(KeyedArchiver&) const` and
  // `static std::shared_ptr<T> initWithCoder(const KeyedUnarchiver&)`.
  template <typename T>
  static void registerClass(std::string tag) {
    registerClass(
        std::move(tag), std::type_index(typeid(T)),
        [](const Object& o, KeyedArchiver& a) { static_cast<const T&>(o).encodeWithCoder(a); },
        [](const KeyedUnarchiver& u) -> std::shared_ptr<Object> { return T::initWithCoder(u); });
  }
  static bool isRegistered(std::string_view tag);
};

// Writes an object graph as a keyed property list: plain values as themselves,
// registered objects as their tag and keyed fields.
class KeyedArchiver {
 public:
  // root: a registered object, or an array / dictionary / plain value holding them.
  static Result<Data> archivedDataWithRootObject(const Value& root, bool binary = true);
  // Atomic: the old file stays when archiving or writing fails.
  static Status archiveRootObjectToFile(const Value& root, const std::string& path);

  // Null values are not written (they read back as nil).
  void encodeObject(const Value& value, std::string_view key);
  void encodeBool(bool value, std::string_view key);
  void encodeInt32(std::int32_t value, std::string_view key);
  void encodeInt64(std::int64_t value, std::string_view key);
  void encodeInteger(std::int64_t value, std::string_view key) { encodeInt64(value, key); }
  void encodeFloat(float value, std::string_view key);
  void encodeDouble(double value, std::string_view key);

 private:
  KeyedArchiver(int depth) : depth_(depth) {}
  friend struct ArchiveCodec;
  Dictionary fields_;
  std::shared_ptr<Error> error_;
  int depth_;
};

// Reads what KeyedArchiver wrote. Missing keys and values of another kind read
// as nil, 0 or false; unknown class tags as nil.
class KeyedUnarchiver {
 public:
  // A damaged archive gives an Error.
  static Result<Value> unarchiveObjectWithData(const Data& data);
  static Result<Value> unarchiveObjectWithFile(const std::string& path);
  template <typename T>
  static std::shared_ptr<T> unarchiveObjectOfClass(const Data& data) {
    auto v = unarchiveObjectWithData(data);
    return v.ok() ? v->asObjectOf<T>() : nullptr;
  }

  bool containsValueForKey(std::string_view key) const;
  Value decodeObjectForKey(std::string_view key) const;
  template <typename T>
  std::shared_ptr<T> decodeObjectOfClass(std::string_view key) const {
    return decodeObjectForKey(key).asObjectOf<T>();
  }
  std::optional<std::string> decodeStringForKey(std::string_view key) const;
  bool decodeBoolForKey(std::string_view key) const;
  std::int32_t decodeInt32ForKey(std::string_view key) const;
  std::int64_t decodeInt64ForKey(std::string_view key) const;
  std::int64_t decodeIntegerForKey(std::string_view key) const { return decodeInt64ForKey(key); }
  float decodeFloatForKey(std::string_view key) const;
  double decodeDoubleForKey(std::string_view key) const;

 private:
  KeyedUnarchiver(const Dictionary& fields, int depth) : fields_(fields), depth_(depth) {}
  friend struct ArchiveCodec;
  const Value& number(std::string_view key) const;
  const Dictionary& fields_;
  int depth_;
};

}  // namespace platform
