/*
 * Builds position fixes, measures the distance between them, and converts them to text,
 * dictionaries and keyed archives. Distances go through a small per-thread cache in front of the
 * geodesic solver. For storage, toDictionary() defines the keys that encodeWithCoder() writes, and
 * fromDictionary() and initWithCoder() read them back by the same names. The first reports an
 * error for a bad field, the second needs only the coordinate and falls back to defaults for the
 * rest.
 */
#include "platform/location/location.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/location/value_fields.h"

namespace platform {
namespace {

// Registration is a side effect of initialising this constant, so no caller has to register the
// class before unarchiving.
const bool kRegistered = [] {
  LocationObject::registerArchiveClass();
  return true;
}();

}  // namespace

bool coordinate2DIsValid(const Coordinate2D& c) {
  return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90.0 &&
         c.latitude <= 90.0 && c.longitude >= -180.0 && c.longitude <= 180.0;
}

// Horizontal accuracy keeps its member default of 0, which counts as invalid, so a caller that
// needs a usable fix has to set it afterwards.
Location::Location(double latitude, double longitude)
    : coordinate{latitude, longitude}, timestamp(Date::now()) {}

// Course and speed keep their member defaults of -1, unknown.
Location::Location(Coordinate2D coordinate,
                   double altitude,
                   double horizontalAccuracy,
                   double verticalAccuracy,
                   Date timestamp)
    : coordinate(coordinate),
      altitude(altitude),
      horizontalAccuracy(horizontalAccuracy),
      verticalAccuracy(verticalAccuracy),
      timestamp(timestamp) {}

// Course comes before speed, and both are plain doubles: swapped arguments compile without
// complaint.
Location::Location(Coordinate2D coordinate,
                   double altitude,
                   double horizontalAccuracy,
                   double verticalAccuracy,
                   double course,
                   double speed,
                   Date timestamp)
    : coordinate(coordinate),
      altitude(altitude),
      horizontalAccuracy(horizontalAccuracy),
      verticalAccuracy(verticalAccuracy),
      course(course),
      speed(speed),
      timestamp(timestamp) {}

// Only the coordinates count; altitude and timestamp play no part. Invalid coordinates return
// before the cache is touched, so neither the cache nor the solver sees them.
double Location::distanceFromLocation(const Location& other) const {
  if (!coordinate2DIsValid(coordinate) || !coordinate2DIsValid(other.coordinate))
    return std::numeric_limits<double>::quiet_NaN();
  // A fix is measured against the one before it by several of its consumers: the last few
  // answers are kept per thread. The inverse solution orders the two points itself, so a pair
  // asked the other way round has the same answer.
  struct Answer {
    double a[2], b[2];
    double metres;
  };
  constexpr int kAnswers = 4;
  // Being thread-local, the cache needs no lock, but each thread has to compute its own answers
  // first.
  thread_local Answer answers[kAnswers];
  thread_local int filled = 0, next = 0;
  const double a[2] = {coordinate.latitude, coordinate.longitude};
  const double b[2] = {other.coordinate.latitude, other.coordinate.longitude};
  // Bitwise, so that -0 and 0 stay apart as they do for the solver.
  const auto same = [](const double* x, const double* y) {
    return std::memcmp(x, y, 2 * sizeof(double)) == 0;
  };
  // Only filled slots are compared; the others hold no computed answer yet.
  for (int i = 0; i < filled; ++i) {
    const Answer& answer = answers[i];
    if ((same(answer.a, a) && same(answer.b, b)) || (same(answer.a, b) && same(answer.b, a)))
      return answer.metres;
  }
  double metres = 0;
  // This overload takes degrees, latitude before longitude, and yields just the distance in
  // metres.
  GeographicLib::Geodesic::WGS84().Inverse(a[0], a[1], b[0], b[1], metres);
  answers[next] = Answer{{a[0], a[1]}, {b[0], b[1]}, metres};
  // The slots form a ring: four new pairs fill 0 to 3, next wraps to 0, and the fifth pair
  // replaces the oldest. A hit does not renew a slot's age.
  next = (next + 1) % kAnswers;
  filled = std::min(filled + 1, kAnswers);
  return metres;
}

std::string Location::description() const {
  char buffer[160];
  // Speed is printed before course, the reverse of the member order, so the arguments must follow
  // the format. Eight decimals of a degree resolve about a millimetre of latitude.
  std::snprintf(buffer, sizeof buffer, "<%+.8f,%+.8f> +/- %.2fm (speed %.2f mps / course %.2f) @ ",
                coordinate.latitude, coordinate.longitude, horizontalAccuracy, speed, course);
  return buffer + timestamp.description();
}

Value Location::toDictionary() const {
  return Value::dictionary({{"latitude", coordinate.latitude},
                            {"longitude", coordinate.longitude},
                            {"altitude", altitude},
                            {"horizontalAccuracy", horizontalAccuracy},
                            {"verticalAccuracy", verticalAccuracy},
                            {"course", course},
                            {"speed", speed},
                            {"timestamp", timestamp}});
}

Result<Location> Location::fromDictionary(const Value& dictionary) {
  location_internal::FieldReader in(dictionary, "location");
  Location l;
  l.coordinate.latitude = in.real("latitude");
  l.coordinate.longitude = in.real("longitude");
  l.altitude = in.real("altitude");
  l.horizontalAccuracy = in.real("horizontalAccuracy");
  l.verticalAccuracy = in.real("verticalAccuracy");
  l.course = in.real("course");
  l.speed = in.real("speed");
  l.timestamp = in.date("timestamp");
  // The fix leaves this function only if no read failed, so callers never get one with fields
  // silently left at their defaults.
  if (in.error())
    return *in.error();
  return l;
}

void LocationObject::registerArchiveClass() {
  ArchiveClassRegistry::registerClass<LocationObject>("CLLocation");
}

void LocationObject::encodeWithCoder(KeyedArchiver& coder) const {
  location_internal::encodeFields(location.toDictionary(), coder);
}

std::shared_ptr<LocationObject> LocationObject::initWithCoder(const KeyedUnarchiver& coder) {
  (void)kRegistered;
  // Checked up front because 0, 0 is a valid coordinate: falling back to it would pass off a
  // missing position as a real place.
  if (!coder.containsValueForKey("latitude") || !coder.containsValueForKey("longitude"))
    return nullptr;
  location_internal::CoderReader in{coder};
  Location l;
  l.coordinate = {in.number("latitude", 0), in.number("longitude", 0)};
  l.altitude = in.number("altitude", 0);
  // A missing accuracy becomes -1, which is invalid just like the member default of 0, though the
  // two do not compare equal.
  l.horizontalAccuracy = in.number("horizontalAccuracy", -1);
  l.verticalAccuracy = in.number("verticalAccuracy", -1);
  l.course = in.number("course", -1);
  l.speed = in.number("speed", -1);
  l.timestamp = in.date("timestamp");
  return std::make_shared<LocationObject>(l);
}

Value toObjectValue(const Location& location) {
  return Value(std::make_shared<LocationObject>(location));
}

std::optional<Location> locationFromValue(const Value& value) {
  return location_internal::unboxed(value, &LocationObject::location);
}

}  // namespace platform
