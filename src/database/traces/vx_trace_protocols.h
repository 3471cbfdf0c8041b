/*
 * Declares one set of abstract accessors per series kind; the trace encoders read through them and
 * the decoders write through them. The two kinds with a position share a base for latitude,
 * longitude and elevation, while elevation, speed and heart rate stand alone. The record functions
 * of VXFTraceConverter take these types by reference, so a class can be decoded once it implements
 * the matching interface and has a static createObject().
 */
#pragma once

#include <cstdint>

// Accessors that stored rows and in-memory trace points answer alike, so code
// that reads a series runs on a running session's rows and on a decoded file.

class VXLocationProtocol {
 public:
  // Virtual, so that an object may be destroyed through a pointer to the interface; the standalone
  // interfaces below do the same.
  virtual ~VXLocationProtocol() = default;
  // In degrees. The polyline code takes latitudes from -90 to 90 and longitudes above -180 up to
  // 180, so exactly -180 is refused.
  virtual float latitude() const = 0;
  virtual void setLatitude(float value) = 0;
  virtual float longitude() const = 0;
  virtual void setLongitude(float value) = 0;
  virtual float elevation() const = 0;
  virtual void setElevation(float value) = 0;
};

// The base is virtual so that a class implementing this and VXRouteLocationProtocol holds one
// position, not two, and latitude() stays unambiguous. The price is that going from the base down
// to this type takes a dynamic_cast; static_cast does not compile.
class VXSessionLocationProtocol : public virtual VXLocationProtocol {
 public:
  virtual std::int64_t unixTimestamp() const = 0;
  virtual void setUnixTimestamp(std::int64_t value) = 0;
  // Kept apart from unixTimestamp(): in VXTraceLocation, setting one leaves the other as it was.
  virtual std::int64_t gpsUnixTimestamp() const = 0;
  virtual void setGpsUnixTimestamp(std::int64_t value) = 0;
  virtual float gpsVerticalAccuracy() const = 0;
  virtual void setGpsVerticalAccuracy(float value) = 0;
  virtual float gpsHorizontalAccuracy() const = 0;
  virtual void setGpsHorizontalAccuracy(float value) = 0;
  virtual float speed() const = 0;
  virtual void setSpeed(float value) = 0;
  virtual std::int64_t speedType() const = 0;
  virtual void setSpeedType(std::int64_t value) = 0;
  virtual std::int32_t sessionDuration() const = 0;
  virtual void setSessionDuration(std::int32_t value) = 0;
  virtual float sessionDistance() const = 0;
  virtual void setSessionDistance(float value) = 0;
  virtual float sessionElevationGain() const = 0;
  virtual void setSessionElevationGain(float value) = 0;
  virtual float sessionElevationLoss() const = 0;
  virtual void setSessionElevationLoss(float value) = 0;
};

// The converter declares a reader for this kind but no append function, so route points are
// decoded there and not encoded.
class VXRouteLocationProtocol : public virtual VXLocationProtocol {
 public:
  virtual float routeDistance() const = 0;
  virtual void setRouteDistance(float value) = 0;
  virtual float routeElevationGain() const = 0;
  virtual void setRouteElevationGain(float value) = 0;
  virtual float routeElevationLoss() const = 0;
  virtual void setRouteElevationLoss(float value) = 0;
};

// Not derived from VXLocationProtocol although elevation() has the same signature, because a
// sample has no latitude or longitude to answer with.
class VXSessionElevationProtocol {
 public:
  virtual ~VXSessionElevationProtocol() = default;
  virtual std::int64_t unixTimestamp() const = 0;
  virtual void setUnixTimestamp(std::int64_t value) = 0;
  virtual std::int64_t sourceType() const = 0;
  virtual void setSourceType(std::int64_t value) = 0;
  virtual float elevation() const = 0;
  virtual void setElevation(float value) = 0;
  virtual std::int32_t tileSetId() const = 0;
  virtual void setTileSetId(std::int32_t value) = 0;
  virtual std::int32_t sessionDuration() const = 0;
  virtual void setSessionDuration(std::int32_t value) = 0;
  virtual float sessionDistance() const = 0;
  virtual void setSessionDistance(float value) = 0;
  virtual float sessionElevationGain() const = 0;
  virtual void setSessionElevationGain(float value) = 0;
  virtual float sessionElevationLoss() const = 0;
  virtual void setSessionElevationLoss(float value) = 0;
};

class VXSessionSpeedProtocol {
 public:
  virtual ~VXSessionSpeedProtocol() = default;
  virtual std::int64_t unixTimestamp() const = 0;
  virtual void setUnixTimestamp(std::int64_t value) = 0;
  // Metres per second.
  virtual float speed() const = 0;
  virtual void setSpeed(float value) = 0;
  virtual std::int64_t sourceType() const = 0;
  virtual void setSourceType(std::int64_t value) = 0;
  // VXSessionHeartRateProtocol declares the same accessor, but the two share no base.
  virtual float signalStrength() const = 0;
  virtual void setSignalStrength(float value) = 0;
  virtual std::int32_t sessionDuration() const = 0;
  virtual void setSessionDuration(std::int32_t value) = 0;
  virtual float sessionDistance() const = 0;
  virtual void setSessionDistance(float value) = 0;
};

// Time, signal strength, duration and distance match VXSessionSpeedProtocol in name and type.
// Without a common base, code for both kinds has to be a template.
class VXSessionHeartRateProtocol {
 public:
  virtual ~VXSessionHeartRateProtocol() = default;
  virtual std::int64_t unixTimestamp() const = 0;
  virtual void setUnixTimestamp(std::int64_t value) = 0;
  virtual std::int32_t heartRate() const = 0;
  virtual void setHeartRate(std::int32_t value) = 0;
  virtual float signalStrength() const = 0;
  virtual void setSignalStrength(float value) = 0;
  virtual std::int32_t sessionDuration() const = 0;
  virtual void setSessionDuration(std::int32_t value) = 0;
  virtual float sessionDistance() const = 0;
  virtual void setSessionDistance(float value) = 0;
};
