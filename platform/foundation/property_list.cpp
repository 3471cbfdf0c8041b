#include "platform/foundation/property_list.h"

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/foundation/file_manager.h"

namespace platform {

namespace {

// Deeper nesting than this is refused: no real property list comes close, and
// the conversion recurses.
constexpr int kMaxPlistDepth = 512;

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

Error invalidValue(const std::string& what) {
  return Error(kCocoaErrorDomain, kPropertyListWriteInvalidError,
               "Property list invalid for format: " + what + " has no property list form.");
}

Error corrupt(const std::string& why) {
  return Error(
      kCocoaErrorDomain, kPropertyListReadCorruptError,
      "The data couldn\u2019t be read because it isn\u2019t in the correct format (" + why + ").");
}

// Returns nullptr and sets error when the value has no plist form.
plist_t toNode(const Value& v, int depth, Error& error) {
  if (depth > kMaxPlistDepth) {
    error = invalidValue("nesting deeper than " + std::to_string(kMaxPlistDepth));
    return nullptr;
  }
  switch (v.type()) {
    case Value::Type::Null:
      error = invalidValue("null");
      return nullptr;
    case Value::Type::Object:
      error = invalidValue("an object reference");
      return nullptr;
    case Value::Type::Bool:
      return plist_new_bool(v.boolValue() ? 1 : 0);
    case Value::Type::Int:
      return plist_new_uint(static_cast<std::uint64_t>(v.integerValue()));
    case Value::Type::UInt:
      return plist_new_uint(v.unsignedLongLongValue());
    case Value::Type::Real:
      return plist_new_real(v.doubleValue());
    case Value::Type::String:
      return plist_new_string(v.asString().c_str());
    case Value::Type::Date: {
      double t = v.asDate().timeIntervalSinceReferenceDate();
      double sec = std::floor(t);
      if (!(sec >= std::numeric_limits<std::int32_t>::min() &&
            sec <= std::numeric_limits<std::int32_t>::max())) {
        error = invalidValue("a date outside the years 1933 to 2069");
        return nullptr;
      }
      auto usec = static_cast<std::int32_t>(std::llround((t - sec) * 1e6));
      if (usec >= 1000000)
        usec = 999999;
      return plist_new_date(static_cast<std::int32_t>(sec), usec);
    }
    case Value::Type::Data: {
      const Data& d = v.asData();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Type::Array: {
      PlistPtr array(plist_new_array());
      for (const auto& item : v.asArray()) {
        plist_t child = toNode(item, depth + 1, error);
        if (!child)
          return nullptr;
        plist_array_append_item(array.get(), child);
      }
      return array.release();
    }
    case Value::Type::Dictionary: {
      PlistPtr dict(plist_new_dict());
      for (const auto& [key, item] : v.asDictionary()) {
        plist_t child = toNode(item, depth + 1, error);
        if (!child)
          return nullptr;
        plist_dict_set_item(dict.get(), key.c_str(), child);
      }
      return dict.release();
    }
  }
  error = invalidValue("an unknown kind");
  return nullptr;
}

// What toNode accepts, checked without building the nodes: states are checked on every save.
bool hasPlistForm(const Value& v, int depth) {
  if (depth > kMaxPlistDepth)
    return false;
  switch (v.type()) {
    case Value::Type::Null:
    case Value::Type::Object:
      return false;
    case Value::Type::Date: {
      const double sec = std::floor(v.asDate().timeIntervalSinceReferenceDate());
      return sec >= std::numeric_limits<std::int32_t>::min() &&
             sec <= std::numeric_limits<std::int32_t>::max();
    }
    case Value::Type::Array:
      for (const auto& item : v.asArray()) {
        if (!hasPlistForm(item, depth + 1))
          return false;
      }
      return true;
    case Value::Type::Dictionary:
      for (const auto& [key, item] : v.asDictionary()) {
        if (!hasPlistForm(item, depth + 1))
          return false;
      }
      return true;
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::UInt:
    case Value::Type::Real:
    case Value::Type::String:
    case Value::Type::Data:
      return true;
  }
  return false;
}

bool fromNode(plist_t node, int depth, Value& out, Error& error) {
  if (depth > kMaxPlistDepth) {
    error = corrupt("nesting deeper than " + std::to_string(kMaxPlistDepth));
    return false;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      out = Value(b != 0);
      return true;
    }
    case PLIST_UINT: {
      std::uint64_t u = 0;
      plist_get_uint_val(node, &u);
      out = Value(static_cast<std::int64_t>(u));
      return true;
    }
    case PLIST_UID: {
      std::uint64_t u = 0;
      plist_get_uid_val(node, &u);
      out = Value(static_cast<std::int64_t>(u));
      return true;
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      out = Value(d);
      return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      std::uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      out = Value(std::string(s ? s : "", s ? length : 0));
      return true;
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // The library reports the fraction of a date before 2001 without its sign.
      double fraction = std::abs(usec) / 1e6;
      double t = sec < 0 ? sec - fraction : sec + fraction;
      out = Value(Date::withTimeIntervalSinceReferenceDate(t));
      return true;
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* p = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
      out = Value(p ? Data(bytes, bytes + length) : Data());
      return true;
    }
    case PLIST_ARRAY: {
      Array array;
      std::uint32_t n = plist_array_get_size(node);
      array.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        Value item;
        if (!fromNode(plist_array_get_item(node, i), depth + 1, item, error))
          return false;
        array.push_back(std::move(item));
      }
      out = Value(std::move(array));
      return true;
    }
    case PLIST_DICT: {
      Dictionary dict;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, it, &key, &child);
        if (!child) {
          std::free(key);
          break;
        }
        std::string k = key ? key : "";
        std::free(key);
        Value item;
        if (!fromNode(child, depth + 1, item, error)) {
          std::free(it);
          return false;
        }
        dict.insert_or_assign(std::move(k), std::move(item));
      }
      std::free(it);
      out = Value(std::move(dict));
      return true;
    }
    default:
      error = corrupt("unknown element");
      return false;
  }
}

bool looksLikeXml(const Data& data) {
  // XML plists may start with a byte order mark or white space before "<".
  for (std::uint8_t c : data) {
    if (c == 0xEF || c == 0xBB || c == 0xBF || c == ' ' || c == '\t' || c == '\n' || c == '\r')
      continue;
    return c == '<';
  }
  return false;
}

}  // namespace

Result<Data> PropertyListSerialization::dataWithPropertyList(const Value& plist,
                                                             PropertyListFormat format) {
  Error error;
  PlistPtr root(toNode(plist, 0, error));
  if (!root)
    return error;
  char* bytes = nullptr;
  std::uint32_t length = 0;
  if (format == PropertyListFormat::Binary) {
    plist_to_bin(root.get(), &bytes, &length);
  } else {
    plist_to_xml(root.get(), &bytes, &length);
  }
  if (!bytes)
    return invalidValue("the value");
  Data data(reinterpret_cast<std::uint8_t*>(bytes),
            reinterpret_cast<std::uint8_t*>(bytes) + length);
  if (format == PropertyListFormat::Binary)
    plist_to_bin_free(bytes);
  else
    plist_to_xml_free(bytes);
  return data;
}

Result<Value> PropertyListSerialization::propertyListWithData(const Data& data,
                                                              PropertyListFormat* format) {
  if (data.empty())
    return corrupt("no data");
  if (data.size() > std::numeric_limits<std::uint32_t>::max())
    return corrupt("too large");
  const char* bytes = reinterpret_cast<const char*>(data.data());
  auto length = static_cast<std::uint32_t>(data.size());
  bool binary = data.size() >= 8 && std::memcmp(bytes, "bplist00", 8) == 0;
  if (!binary && !looksLikeXml(data))
    return corrupt("not a property list");
  plist_t node = nullptr;
  if (binary)
    plist_from_bin(bytes, length, &node);
  else
    plist_from_xml(bytes, length, &node);
  if (!node)
    return corrupt(binary ? "damaged binary property list" : "damaged XML property list");
  PlistPtr root(node);
  Value value;
  Error error;
  if (!fromNode(root.get(), 0, value, error))
    return error;
  if (format)
    *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
  return value;
}

Result<Value> PropertyListSerialization::propertyListWithContentsOfFile(
    const std::string& path,
    PropertyListFormat* format) {
  auto data = readFile(path);
  if (!data.ok())
    return data.error();
  auto value = propertyListWithData(*data, format);
  if (!value.ok()) {
    Error e = value.error();
    e.userInfo.set(kFilePathErrorKey, path);
    return e;
  }
  return value;
}

Status PropertyListSerialization::writePropertyListToFile(const Value& plist,
                                                          const std::string& path,
                                                          PropertyListFormat format) {
  auto data = dataWithPropertyList(plist, format);
  if (!data.ok())
    return data.error();
  return writeFileAtomically(path, *data);
}

bool PropertyListSerialization::propertyListIsValid(const Value& plist) {
  return hasPlistForm(plist, 0);
}

}  // namespace platform
