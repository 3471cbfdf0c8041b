#include "platform/location/heading.h"

#include <cstdio>

#include "platform/location/value_fields.h"

namespace platform {

std::string Heading::description() const {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer,
                "magneticHeading %.2f trueHeading %.2f accuracy %.2f x %+.3f y %+.3f z %+.3f @ ",
                magneticHeading, trueHeading, headingAccuracy, x, y, z);
  return buffer + timestamp.description();
}

Value Heading::toDictionary() const {
  return Value::dictionary({{"magneticHeading", magneticHeading},
                            {"trueHeading", trueHeading},
                            {"headingAccuracy", headingAccuracy},
                            {"x", x},
                            {"y", y},
                            {"z", z},
                            {"timestamp", timestamp}});
}

Result<Heading> Heading::fromDictionary(const Value& dictionary) {
  location_internal::FieldReader in(dictionary, "heading");
  Heading h;
  h.magneticHeading = in.real("magneticHeading");
  h.trueHeading = in.real("trueHeading");
  h.headingAccuracy = in.real("headingAccuracy");
  h.x = in.real("x");
  h.y = in.real("y");
  h.z = in.real("z");
  h.timestamp = in.date("timestamp");
  if (in.error())
    return *in.error();
  return h;
}

Value toObjectValue(const Heading& heading) {
  return Value(std::make_shared<HeadingObject>(heading));
}

std::optional<Heading> headingFromValue(const Value& value) {
  if (auto object = value.asObjectOf<HeadingObject>())
    return object->heading;
  if (value.isDictionary()) {
    auto read = Heading::fromDictionary(value);
    if (read)
      return *read;
  }
  return std::nullopt;
}

}  // namespace platform
