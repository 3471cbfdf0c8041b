/*
 * Converts attribute values between the general Value and the compact Field, with the attribute's
 * type deciding both directions. On the way in, a kind mismatch is an error, while a number of the
 * right kind is narrowed to the attribute's width. On the way out, the variant index says how the
 * value is stored and the attribute type says how it must read, so an integer stored under a date
 * or floating attribute still comes back as that type. The two direct readers follow the same
 * branches as valueFromField and must change together with it.
 */
#include "platform/coredata/detail/field.h"

#include <cmath>

namespace platform::coredata::detail {

Result<Field> fieldFromValue(const AttributeDescription& a, const Value& v) {
  // Null fits every attribute type here, so whether the attribute may be empty has to be checked
  // elsewhere.
  if (v.isNull())
    return Field();
  // Only the first 40 bytes of the value's description go into the message, which keeps a large
  // value from flooding it.
  auto wrong = [&]() {
    return coreDataError(kValidationValueError, "Value of kind " +
                                                    v.debugDescription().substr(0, 40) +
                                                    " does not fit attribute " + a.name + " (" +
                                                    attributeTypeName(a.type) + ")");
  };
  switch (a.type) {
    case AttributeType::Int16:
      if (!v.isNumber())
        return wrong();
      // Only the low 16 bits are kept, with no range error: 70000 is stored as 4464.
      return Field(static_cast<std::int64_t>(static_cast<std::int16_t>(v.integerValue())));
    case AttributeType::Int32:
      if (!v.isNumber())
        return wrong();
      return Field(static_cast<std::int64_t>(static_cast<std::int32_t>(v.integerValue())));
    case AttributeType::Int64:
    case AttributeType::Integer:
      if (!v.isNumber())
        return wrong();
      // Reals lose their fraction (2.9 becomes 2). Integers skip the double route, which would
      // round values beyond 2^53, such as 9007199254740993.
      if (v.isReal())
        return Field(static_cast<std::int64_t>(v.doubleValue()));
      return Field(static_cast<std::int64_t>(v.integerValue()));
    case AttributeType::Bool:
      if (!v.isNumber())
        return wrong();
      return Field(static_cast<std::int64_t>(v.boolValue() ? 1 : 0));
    case AttributeType::Float:
      if (!v.isNumber())
        return wrong();
      // The round trip through float drops the extra precision at once, so the stored double
      // equals what a float can hold.
      return Field(static_cast<double>(static_cast<float>(v.doubleValue())));
    case AttributeType::Double:
      if (!v.isNumber())
        return wrong();
      return Field(v.doubleValue());
    case AttributeType::Date:
      if (!v.isDate())
        return wrong();
      return Field(v.asDate().secondsSince1970);
    case AttributeType::String:
      if (!v.isString())
        return wrong();
      // Copies of the Field share this one boxed Value; it is const because a change through one
      // copy would show in the others.
      return Field(std::make_shared<const Value>(v));
    case AttributeType::Binary:
      if (!v.isData())
        return wrong();
      return Field(std::make_shared<const Value>(v));
    case AttributeType::Transformable:
      return Field(std::make_shared<const Value>(v));
  }
  // Reached only when the type matches none of the cases above.
  return wrong();
}

Value valueFromField(const AttributeDescription& a, const Field& f) {
  switch (f.index()) {
    case 0:
      return {};
    case 1: {
      std::int64_t i = std::get<1>(f);
      if (a.type == AttributeType::Bool)
        return Value(i != 0);
      if (a.type == AttributeType::Float || a.type == AttributeType::Double)
        return Value(static_cast<double>(i));
      if (a.type == AttributeType::Date)
        return Value(Date(static_cast<double>(i)));
      return Value(static_cast<long long>(i));
    }
    case 2: {
      double d = std::get<2>(f);
      if (a.type == AttributeType::Date)
        return Value(Date(d));
      if (a.type == AttributeType::Bool)
        return Value(d != 0);
      // Integer types are what remains after this test; they drop the fraction below.
      if (!isScalarAttributeType(a.type) || a.type == AttributeType::Float ||
          a.type == AttributeType::Double) {
        return Value(d);
      }
      return Value(static_cast<long long>(d));
    }
    default:
      // Index 3 is dereferenced unchecked, so a boxed Field must never hold an empty pointer.
      return *std::get<3>(f);
  }
}

// Each case reads as the Value valueFromField makes for it would.
double doubleFromField(const AttributeDescription& a, const Field& f) {
  switch (f.index()) {
    case 0:
      return 0;
    case 1: {
      std::int64_t i = std::get<1>(f);
      if (a.type == AttributeType::Bool)
        return i != 0 ? 1 : 0;
      return static_cast<double>(i);
    }
    case 2: {
      double d = std::get<2>(f);
      if (a.type == AttributeType::Bool)
        return d != 0 ? 1 : 0;
      if (a.type == AttributeType::Date || !isScalarAttributeType(a.type) ||
          a.type == AttributeType::Float || a.type == AttributeType::Double) {
        return d;
      }
      return static_cast<double>(static_cast<long long>(d));
    }
    default:
      return std::get<3>(f)->doubleValue();
  }
}

std::int64_t integerFromField(const AttributeDescription& a, const Field& f) {
  switch (f.index()) {
    case 0:
      return 0;
    case 1: {
      std::int64_t i = std::get<1>(f);
      if (a.type == AttributeType::Bool)
        return i != 0 ? 1 : 0;
      if (a.type == AttributeType::Float || a.type == AttributeType::Double)
        return Value(static_cast<double>(i)).integerValue();  // saturating, as a real reads
      if (a.type == AttributeType::Date)
        return 0;  // a date reads no integer
      return i;
    }
    case 2: {
      double d = std::get<2>(f);
      if (a.type == AttributeType::Date)
        return 0;
      if (a.type == AttributeType::Bool)
        return d != 0 ? 1 : 0;
      if (!isScalarAttributeType(a.type) || a.type == AttributeType::Float ||
          a.type == AttributeType::Double) {
        // Going through Value gives the same conversion of large reals as reading the attribute's
        // Value would.
        return Value(d).integerValue();
      }
      return static_cast<long long>(d);
    }
    default:
      return std::get<3>(f)->integerValue();
  }
}

bool fieldsEqual(const Field& a, const Field& b) {
  // Storage kinds are not converted for comparison: an int64 1 and a double 1.0 are unequal.
  if (a.index() != b.index())
    return false;
  switch (a.index()) {
    case 0:
      return true;
    case 1:
      return std::get<1>(a) == std::get<1>(b);
    case 2:
      // NaN counts as equal to NaN, so a field left at NaN does not look changed.
      return std::get<2>(a) == std::get<2>(b) ||
             (std::isnan(std::get<2>(a)) && std::isnan(std::get<2>(b)));
    default:
      return *std::get<3>(a) == *std::get<3>(b);
  }
}

}  // namespace platform::coredata::detail
