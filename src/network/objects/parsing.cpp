/*
 * Reads optional text and dates from the results of JSON lookups, narrows lookups to nested
 * objects or lists, and supplies helpers for words and numbers. The readers answer nullopt to a
 * null pointer, so a parser can pass a lookup straight to a reader without a check in between.
 */
#include "src/network/objects/parsing.h"

#include <cmath>
#include <limits>

namespace network {

std::optional<std::string> stringFrom(const platform::Value* value) {
  if (!value)
    return std::nullopt;
  if (value->isString() || value->isNumber() || value->isNull())
    return value->stringValue();
  return std::nullopt;
}

std::optional<std::string> stringIfString(const platform::Value* value) {
  if (!value || !value->isString())
    return std::nullopt;
  return value->asString();
}

std::optional<platform::Date> timestampFrom(const platform::Value* value) {
  if (!value)
    return std::nullopt;
  return serverTimestampValue(*value);
}

const platform::Value* dictionaryAt(const platform::Value& dictionary, std::string_view key) {
  const platform::Value* value = objectForKey(dictionary, key);
  return value && value->isDictionary() ? value : nullptr;
}

const platform::Array* arrayAt(const platform::Value& dictionary, std::string_view key) {
  const platform::Value* value = objectForKey(dictionary, key);
  return value && value->isArray() ? &value->asArray() : nullptr;
}

std::string lowercased(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::int32_t truncatedInt32(double value) {
  // NaN compares false with both limits below, so without this test it would reach the cast.
  if (std::isnan(value))
    return 0;
  // The limits come before the cast because converting an out-of-range double to an integer is
  // undefined in C++; 3e9 gives 2147483647, while -2.9 passes both tests and gives -2.
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace network
