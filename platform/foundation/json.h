#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform {

// JSON to and from Value. Integers that fit a signed 64-bit integer read as
// integers, larger positive ones as unsigned, everything else as reals.
class JSONSerialization {
 public:
  enum ReadingOptions : unsigned {
    kReadingNone = 0,
    // Accept a bare string, number, boolean or null at the top level.
    kReadingAllowFragments = 1u << 0,
  };
  enum WritingOptions : unsigned {
    kWritingNone = 0,
    kWritingPrettyPrinted = 1u << 0,
    // Accept a top-level value that is not an array or dictionary.
    kWritingFragmentsAllowed = 1u << 1,
  };

  // Malformed input gives an Error whose description and user info
  // ("NSJSONSerializationErrorIndex") carry the byte position.
  static Result<Value> JSONObjectWithData(std::string_view json, unsigned options = kReadingNone);
  static Result<Value> JSONObjectWithData(const Data& json, unsigned options = kReadingNone);
  // Compact UTF-8 unless pretty printed. Dates, data, objects, non-finite reals
  // and invalid UTF-8 have no JSON form and give an Error.
  static Result<std::string> dataWithJSONObject(const Value& value,
                                                unsigned options = kWritingNone);
  static bool isValidJSONObject(const Value& value);
};

}  // namespace platform
