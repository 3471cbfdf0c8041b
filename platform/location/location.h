#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// Error domain of location, heading and geocoding failures.
inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";

// Codes of kCLErrorDomain as the app tests them.
enum CLError : int {
  kCLErrorLocationUnknown = 0,
  kCLErrorDenied = 1,
  kCLErrorNetwork = 2,
  kCLErrorHeadingFailure = 3,
  kCLErrorGeocodeFoundNoResult = 8,
  kCLErrorGeocodeFoundPartialResult = 9,
  kCLErrorGeocodeCanceled = 10,
};

// Desired-accuracy values (metres; the two "best" values are markers).
inline constexpr double kCLLocationAccuracyBestForNavigation = -2;
inline constexpr double kCLLocationAccuracyBest = -1;
inline constexpr double kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr double kCLLocationAccuracyHundredMeters = 100;
inline constexpr double kCLLocationAccuracyKilometer = 1000;
inline constexpr double kCLLocationAccuracyThreeKilometers = 3000;
// Distance filter that lets every fix through.
inline constexpr double kCLDistanceFilterNone = -1;

// Latitude and longitude in degrees (WGS84).
struct Coordinate2D {
  double latitude = 0;
  double longitude = 0;

  bool operator==(const Coordinate2D&) const = default;
};

// True when the latitude lies in [-90, 90] and the longitude in [-180, 180].
bool coordinate2DIsValid(const Coordinate2D& c);

// A position fix. Accuracies of 0 or less mark the value as invalid; speed and
// course are -1 when unknown.
struct Location {
  Coordinate2D coordinate;
  double altitude = 0;            // metres above sea level
  double horizontalAccuracy = 0;  // metres, <= 0 invalid
  double verticalAccuracy = -1;   // metres, <= 0 invalid
  double course = -1;             // degrees clockwise from true north, -1 unknown
  double speed = -1;              // metres per second, -1 unknown
  Date timestamp;

  Location() = default;
  // A fix at a coordinate, stamped now: altitude 0, horizontal accuracy 0,
  // vertical accuracy, course and speed unknown.
  Location(double latitude, double longitude);
  Location(Coordinate2D coordinate,
           double altitude,
           double horizontalAccuracy,
           double verticalAccuracy,
           Date timestamp);
  Location(Coordinate2D coordinate,
           double altitude,
           double horizontalAccuracy,
           double verticalAccuracy,
           double course,
           double speed,
           Date timestamp);

  // Geodesic distance in metres on the WGS84 ellipsoid; NaN when either
  // coordinate is not valid.
  double distanceFromLocation(const Location& other) const;

  // "<+52.52000000,+13.40500000> +/- 5.00m (speed 3.20 mps / course 90.00) @ <date>"
  std::string description() const;

  // Archived form: a dictionary with "latitude", "longitude", "altitude",
  // "horizontalAccuracy", "verticalAccuracy", "course", "speed" (reals) and
  // "timestamp" (date).
  Value toDictionary() const;
  // Reads the archived form; an error names the first missing or mistyped key.
  static Result<Location> fromDictionary(const Value& dictionary);

  bool operator==(const Location&) const = default;
};

// A Location carried inside a Value (notification user objects, arrays of
// mixed content); keyed archives hold it under the class tag "CLLocation" with
// the keys of the archived dictionary form.
class LocationObject : public Object {
 public:
  explicit LocationObject(Location location) : location(std::move(location)) {}
  std::string className() const override { return "CLLocation"; }

  static void registerArchiveClass();
  void encodeWithCoder(KeyedArchiver& coder) const;
  // nil (nullptr) when the coordinate is missing; other missing fields read as unknown.
  static std::shared_ptr<LocationObject> initWithCoder(const KeyedUnarchiver& coder);

  const Location location;
};

// Wraps a fix into an object Value.
Value toObjectValue(const Location& location);
// The fix inside an object Value made by toObjectValue, or read from the
// archived dictionary form; nullopt for anything else.
std::optional<Location> locationFromValue(const Value& value);

}  // namespace platform
