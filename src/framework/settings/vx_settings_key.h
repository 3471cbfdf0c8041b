#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/value.h"

// How a setting's value is read from and written to a store. The codes follow
// the phone's typed accessors (object, float, int, double, BOOL, unsigned int,
// unsigned long, long); long long and unsigned long long share long's codes.
enum class VXSettingsDataType {
  Object = 0,
  Float = 1,
  Int = 2,
  Double = 3,
  Bool = 4,
  UnsignedInt = 5,
  UnsignedLong = 6,
  Long = 7,
};

template <typename T>
struct VXSettingsTraits;

template <>
struct VXSettingsTraits<bool> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::Bool;
  static bool fromValue(const platform::Value& v) { return v.boolValue(); }
  static platform::Value toValue(bool v) { return platform::Value(v); }
};
template <>
struct VXSettingsTraits<std::int32_t> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::Int;
  static std::int32_t fromValue(const platform::Value& v) { return v.intValue(); }
  static platform::Value toValue(std::int32_t v) { return platform::Value(v); }
};
template <>
struct VXSettingsTraits<std::uint32_t> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::UnsignedInt;
  static std::uint32_t fromValue(const platform::Value& v) { return v.unsignedIntValue(); }
  static platform::Value toValue(std::uint32_t v) { return platform::Value(v); }
};
template <>
struct VXSettingsTraits<std::int64_t> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::Long;
  static std::int64_t fromValue(const platform::Value& v) { return v.integerValue(); }
  static platform::Value toValue(std::int64_t v) { return platform::Value(v); }
};
template <>
struct VXSettingsTraits<std::uint64_t> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::UnsignedLong;
  static std::uint64_t fromValue(const platform::Value& v) { return v.unsignedLongLongValue(); }
  static platform::Value toValue(std::uint64_t v) { return platform::Value(v); }
};
template <>
struct VXSettingsTraits<float> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::Float;
  static float fromValue(const platform::Value& v) { return v.floatValue(); }
  static platform::Value toValue(float v) { return platform::Value(v); }
};
template <>
struct VXSettingsTraits<double> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::Double;
  static double fromValue(const platform::Value& v) { return v.doubleValue(); }
  static platform::Value toValue(double v) { return platform::Value(v); }
};
// Any object (number, string, array, ...); null means nil, and writing null removes.
template <>
struct VXSettingsTraits<platform::Value> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::Object;
  static platform::Value fromValue(const platform::Value& v) { return v; }
  static platform::Value toValue(const platform::Value& v) { return v; }
};
// A string object; nullopt means nil (a stored non-string reads as nil).
template <>
struct VXSettingsTraits<std::optional<std::string>> {
  static constexpr VXSettingsDataType kType = VXSettingsDataType::Object;
  static std::optional<std::string> fromValue(const platform::Value& v) {
    if (v.isString())
      return v.asString();
    return std::nullopt;
  }
  static platform::Value toValue(const std::optional<std::string>& v) {
    return v ? platform::Value(*v) : platform::Value();
  }
};

// A typed settings key. Each subsystem declares its keys in its own header:
//
//   namespace settings {
//   VX_SETTING(bool, isMetric);
//   VX_SETTING(std::optional<std::string>, enterpriseServer);
//   }
//
// The user-defaults key is the name.
template <typename T>
class VXSettingsKey {
 public:
  using Type = T;
  static constexpr VXSettingsDataType kDataType = VXSettingsTraits<T>::kType;

  constexpr explicit VXSettingsKey(std::string_view name) : name_(name) {}
  constexpr std::string_view name() const { return name_; }

 private:
  std::string_view name_;
};

#define VX_SETTING(Type, name)                  \
  inline constexpr ::VXSettingsKey<Type> name { \
#name                                       \
  }
