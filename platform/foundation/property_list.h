#pragma once

#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform {

enum class PropertyListFormat { XML, Binary };

// Apple property lists to and from Value. Strings, integers, reals, booleans,
// dates, data, arrays and dictionaries have a plist form; null and object
// references do not, and make a write fail with an Error.
// Integers are stored as 64-bit: an unsigned value above the signed range keeps
// its bits and reads back as the negative signed integer (unsignedLongLongValue()
// restores it). XML keeps dates to the second, binary to the microsecond.
class PropertyListSerialization {
 public:
  static Result<Data> dataWithPropertyList(const Value& plist,
                                           PropertyListFormat format = PropertyListFormat::XML);
  // Reads XML or binary; format receives which one it was.
  static Result<Value> propertyListWithData(const Data& data, PropertyListFormat* format = nullptr);
  static Result<Value> propertyListWithContentsOfFile(const std::string& path,
                                                      PropertyListFormat* format = nullptr);
  // Serializes first, then writes atomically: on failure the old file stays.
  static Status writePropertyListToFile(const Value& plist,
                                        const std::string& path,
                                        PropertyListFormat format = PropertyListFormat::XML);
  // Whether every part of the value has a plist form.
  static bool propertyListIsValid(const Value& plist);
};

}  // namespace platform
