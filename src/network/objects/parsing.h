#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/network/objects/wire/wire_helpers.h"

// How parsers turn decoded JSON into fields. A `const Value*` is the result of a lookup:
// nullptr means absent. A JSON null that is present reads as "", 0, NO or the epoch.
namespace network {

// A text field assigned from a raw value: strings unchanged, numbers as their decimal
// text, a null as the empty text; containers are not text and leave the field unset.
std::optional<std::string> stringFrom(const platform::Value* value);
// Only a JSON string counts; anything else leaves the field unset.
std::optional<std::string> stringIfString(const platform::Value* value);
// A millisecond timestamp when present.
std::optional<platform::Date> timestampFrom(const platform::Value* value);

inline std::optional<std::int32_t> int32From(const platform::Value* value) {
  if (!value)
    return std::nullopt;
  return value->intValue();
}
inline std::optional<std::int64_t> int64From(const platform::Value* value) {
  if (!value)
    return std::nullopt;
  return value->integerValue();
}
inline std::optional<float> floatFrom(const platform::Value* value) {
  if (!value)
    return std::nullopt;
  return value->floatValue();
}
inline std::optional<double> doubleFrom(const platform::Value* value) {
  if (!value)
    return std::nullopt;
  return value->doubleValue();
}
inline std::optional<bool> boolFrom(const platform::Value* value) {
  if (!value)
    return std::nullopt;
  return value->boolValue();
}

// A nested object or list where one is expected; a null or a value of another kind
// counts as absent.
const platform::Value* dictionaryAt(const platform::Value& dictionary, std::string_view key);
const platform::Array* arrayAt(const platform::Value& dictionary, std::string_view key);

// ASCII lower case, for the protocol's enumeration words.
std::string lowercased(std::string_view text);

// Saturating conversion of a double to 32 bits, truncating toward zero.
std::int32_t truncatedInt32(double value);

}  // namespace network
