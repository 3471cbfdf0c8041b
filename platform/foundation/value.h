#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value_fwd.h"

namespace platform {

// The dynamic value that crosses boundaries untyped: user defaults, property
// lists, JSON, notification user info, server-side settings.
class Value {
 public:
  enum class Type { Null, Bool, Int, UInt, Real, String, Date, Data, Array, Dictionary, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned u) : v_(static_cast<std::int64_t>(u)) {}
  Value(unsigned long u) { setUnsigned(u); }
  Value(unsigned long long u) { setUnsigned(u); }
  Value(float d) : v_(static_cast<double>(d)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(platform::Date d) : v_(d) {}
  Value(platform::Data d) : v_(std::move(d)) {}
  Value(platform::Array a) : v_(std::move(a)) {}
  Value(platform::Dictionary d) : v_(std::move(d)) {}
  template <typename T, typename = std::enable_if_t<std::is_base_of_v<Object, T>>>
  Value(std::shared_ptr<T> o) : v_(std::shared_ptr<Object>(std::move(o))) {}

  // {{"key", 1}, {"other", "x"}} builds a dictionary.
  static Value dictionary(std::initializer_list<std::pair<const std::string, Value>> items);
  static Value array(std::initializer_list<Value> items);

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInteger() const { return type() == Type::Int || type() == Type::UInt; }
  bool isReal() const { return type() == Type::Real; }
  // A number in the phone's sense: bool, integer or real.
  bool isNumber() const { return isBool() || isInteger() || isReal(); }
  bool isString() const { return type() == Type::String; }
  bool isDate() const { return type() == Type::Date; }
  bool isData() const { return type() == Type::Data; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }
  bool isObject() const { return type() == Type::Object; }

  // Objective-C style conversions: numbers and numeric strings convert, strings
  // read their leading number, null and other kinds read as 0 / NO / "".
  bool boolValue() const;
  std::int32_t intValue() const;  // saturates to the 32-bit range
  std::int64_t integerValue() const;
  std::int64_t longLongValue() const { return integerValue(); }
  std::uint64_t unsignedLongLongValue() const;
  std::uint32_t unsignedIntValue() const;
  double doubleValue() const;
  float floatValue() const { return static_cast<float>(doubleValue()); }
  // Text of a string, or the description of a number ("1", "0.5"); "" otherwise.
  std::string stringValue() const;

  // Typed access without conversion; a static empty value when the kind differs.
  const std::string& asString() const;
  const platform::Data& asData() const;
  const platform::Array& asArray() const;
  const platform::Dictionary& asDictionary() const;
  platform::Date asDate() const;
  std::shared_ptr<Object> asObject() const;
  template <typename T>
  std::shared_ptr<T> asObjectOf() const {
    return std::dynamic_pointer_cast<T>(asObject());
  }

  // Mutable access; converts a null value into an empty container first.
  platform::Array& mutableArray();
  platform::Dictionary& mutableDictionary();

  // Dictionary lookup; a shared null value when missing or not a dictionary.
  const Value& operator[](std::string_view key) const;
  const Value& get(std::string_view key) const { return (*this)[key]; }
  bool contains(std::string_view key) const;
  // Array element; null when out of range or not an array.
  const Value& operator[](size_t index) const;
  const Value& at(size_t index) const { return (*this)[index]; }
  // Dictionary assignment (makes this a dictionary when null).
  Value& set(std::string key, Value value);
  void remove(std::string_view key);
  void append(Value value);
  // Element count of an array or dictionary, byte count of data or string.
  size_t count() const;

  // Deep equality; integers and reals compare by numeric value.
  bool operator==(const Value& other) const;

  // Debugging text, not a serialization format.
  std::string debugDescription() const;

 private:
  void setUnsigned(unsigned long long u);

  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string,
               platform::Date, platform::Data, platform::Array, platform::Dictionary,
               std::shared_ptr<Object>>
      v_;
};

// Parsing helpers with Objective-C semantics, shared by Value and the string helpers.
// Leading white space, optional sign, digits; saturating; 0 when no number.
std::int64_t parseLeadingInteger(std::string_view s);
// Leading floating-point number (decimal or exponent form), 0 when none.
double parseLeadingDouble(std::string_view s);
// "Y", "y", "T", "t" or a digit 1-9 after white space, sign and leading zeros.
bool parseLeadingBool(std::string_view s);
// Shortest text that reads back as the same double ("0.1", "1e+20").
std::string formatDouble(double d);

}  // namespace platform
