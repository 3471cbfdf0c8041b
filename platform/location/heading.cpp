/*
 * Turns compass readings into text, dictionaries and keyed archives, and back. toDictionary() sets
 * the key names and encodeWithCoder() archives that same dictionary, while fromDictionary() and
 * initWithCoder() look the keys up by name, so a renamed key has to change in all three. The
 * readers differ in strictness: a bad field fails fromDictionary(), whereas initWithCoder()
 * insists only on the magnetic heading.
 */
#include "platform/location/heading.h"

#include <cstdio>

#include "platform/location/value_fields.h"

namespace platform {
namespace {

const bool kHeadingRegistered = [] {
  HeadingObject::registerArchiveClass();
  return true;
}();

}  // namespace

std::string Heading::description() const {
  char buffer[160];
  // snprintf stops at the buffer's size, so extremely large values cut the text short instead of
  // overrunning it.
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
  // One check after the reads is enough because the reader holds on to its error; a partly filled
  // heading is never returned.
  if (in.error())
    return *in.error();
  return h;
}

void HeadingObject::registerArchiveClass() {
  // The tag has to equal className(), since archives name the class by it.
  ArchiveClassRegistry::registerClass<HeadingObject>("CLHeading");
}

void HeadingObject::encodeWithCoder(KeyedArchiver& coder) const {
  location_internal::encodeFields(heading.toDictionary(), coder);
}

std::shared_ptr<HeadingObject> HeadingObject::initWithCoder(const KeyedUnarchiver& coder) {
  (void)kHeadingRegistered;
  if (!coder.containsValueForKey("magneticHeading"))
    return nullptr;
  location_internal::CoderReader in{coder};
  Heading h;
  h.magneticHeading = in.number("magneticHeading", 0);
  // Without these keys the heading reads as true north unknown and accuracy invalid, not as a
  // precise 0 degrees.
  h.trueHeading = in.number("trueHeading", -1);
  h.headingAccuracy = in.number("headingAccuracy", -1);
  h.x = in.number("x", 0);
  h.y = in.number("y", 0);
  h.z = in.number("z", 0);
  h.timestamp = in.date("timestamp");
  return std::make_shared<HeadingObject>(h);
}

Value toObjectValue(const Heading& heading) {
  return Value(std::make_shared<HeadingObject>(heading));
}

std::optional<Heading> headingFromValue(const Value& value) {
  return location_internal::unboxed(value, &HeadingObject::heading);
}

}  // namespace platform
