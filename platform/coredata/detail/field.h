#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "platform/coredata/model.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform::coredata::detail {

// Compact storage of one attribute value: integers and bools as int64, floats, doubles and
// dates as double, strings, data and transformable values boxed.
using Field = std::variant<std::monostate, std::int64_t, double, std::shared_ptr<const Value>>;

inline bool isNull(const Field& f) {
  return f.index() == 0;
}

// Converts a value for the attribute; a value of the wrong kind is an error.
Result<Field> fieldFromValue(const AttributeDescription& attribute, const Value& value);
Value valueFromField(const AttributeDescription& attribute, const Field& field);
// valueFromField(attribute, field).doubleValue() and .integerValue(), without making the Value.
double doubleFromField(const AttributeDescription& attribute, const Field& field);
std::int64_t integerFromField(const AttributeDescription& attribute, const Field& field);
bool fieldsEqual(const Field& a, const Field& b);

}  // namespace platform::coredata::detail
