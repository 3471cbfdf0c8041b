#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// Heading filter that lets every reading through.
inline constexpr double kCLHeadingFilterNone = -1;

// A compass reading. headingAccuracy below 0 marks an invalid reading; trueHeading
// is below 0 when the true north is not known.
struct Heading {
  double magneticHeading = 0;   // degrees 0..359.9, clockwise from magnetic north
  double trueHeading = -1;      // degrees, -1 unknown
  double headingAccuracy = -1;  // degrees of possible error, < 0 invalid
  double x = 0;                 // raw magnetometer reading, microtesla
  double y = 0;
  double z = 0;
  Date timestamp;

  std::string description() const;

  // Archived form: "magneticHeading", "trueHeading", "headingAccuracy", "x", "y",
  // "z" (reals) and "timestamp" (date).
  Value toDictionary() const;
  static Result<Heading> fromDictionary(const Value& dictionary);

  bool operator==(const Heading&) const = default;
};

// A Heading carried inside a Value; archived under the class tag "CLHeading".
class HeadingObject : public Object {
 public:
  explicit HeadingObject(Heading heading) : heading(heading) {}
  std::string className() const override { return "CLHeading"; }

  static void registerArchiveClass();
  void encodeWithCoder(KeyedArchiver& coder) const;
  // nil (nullptr) when the magnetic heading is missing.
  static std::shared_ptr<HeadingObject> initWithCoder(const KeyedUnarchiver& coder);

  const Heading heading;
};

Value toObjectValue(const Heading& heading);
std::optional<Heading> headingFromValue(const Value& value);

}  // namespace platform
