#include "platform/location/heading.h"

#include <cstdio>

#include "platform/foundation/keyed_archive.h"
#include "platform/location/value_fields.h"

namespace platform {
namespace {

const bool kRegistered = [] {
  HeadingObject::registerArchiveClass();
  return true;
}();

}  // namespace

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

void HeadingObject::registerArchiveClass() {
  ArchiveClassRegistry::registerClass<HeadingObject>("CLHeading");
}

void HeadingObject::encodeWithCoder(KeyedArchiver& coder) const {
  const Value fields = heading.toDictionary();
  for (const auto& [key, value] : fields.asDictionary())
    coder.encodeObject(value, key);
}

std::shared_ptr<HeadingObject> HeadingObject::initWithCoder(const KeyedUnarchiver& coder) {
  (void)kRegistered;
  if (!coder.containsValueForKey("magneticHeading"))
    return nullptr;
  auto number = [&coder](std::string_view key, double unknown) {
    return coder.containsValueForKey(key) ? coder.decodeDoubleForKey(key) : unknown;
  };
  Heading h;
  h.magneticHeading = number("magneticHeading", 0);
  h.trueHeading = number("trueHeading", -1);
  h.headingAccuracy = number("headingAccuracy", -1);
  h.x = number("x", 0);
  h.y = number("y", 0);
  h.z = number("z", 0);
  Value timestamp = coder.decodeObjectForKey("timestamp");
  h.timestamp = timestamp.isDate() ? timestamp.asDate() : Date();
  return std::make_shared<HeadingObject>(h);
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
