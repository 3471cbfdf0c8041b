/*
 * Supplies concrete point classes for the accessor interfaces of the trace protocols. Each one
 * pairs VXTraceObjectClass, which handles creation and copying, with one interface, whose
 * accessors a macro implements field by field. Decoders call T::createObject() and then the
 * setters, so whatever they do not set stays zero.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/object.h"
#include "src/database/traces/vx_trace_protocols.h"

// A read-write scalar property of a trace point, starting at zero.
#define VX_TRACE_PROPERTY(Type, name, setter) \
 public:                                      \
  Type name() const override {                \
    return name##_;                           \
  }                                           \
  void setter(Type value) override {          \
    name##_ = value;                          \
  }                                           \
                                              \
 private:                                     \
  Type name##_ = 0;

// In-memory trace points: what decoded trace files, polylines and route traces
// produce. They answer the persistence calls of the stored rows (createObject,
// save, copyObject, transientCopy) so code written for rows runs on them too.
// Equal only when they are the same object.
class VXTraceObject : public platform::Object {
 public:
  // Does nothing: these points have no row behind them, so row code may call it without effect.
  void save() {}
};

// T has to be the deriving class itself, since copy() casts this object to T. T also needs public
// default and copy constructors, because std::make_shared calls them from outside the class.
template <typename T>
class VXTraceObjectClass : public VXTraceObject {
 public:
  using Ptr = std::shared_ptr<T>;
  // Does not return null: std::make_shared throws when memory runs out.
  static Ptr createObject() { return std::make_shared<T>(); }
  // Every field copied; changing the copy leaves this one alone.
  Ptr copy() const { return std::make_shared<T>(static_cast<const T&>(*this)); }
  // This and transientCopy() are the same as copy() here: a new, separate object.
  Ptr copyObject() const { return copy(); }
  Ptr transientCopy() const { return copy(); }

 protected:
  // Protected, so only deriving classes can use these constructors. The copying one starts a fresh
  // VXTraceObject base, which gives the copy its own identity; the fields are copied by the
  // defaulted copy constructor of T.
  VXTraceObjectClass() = default;
  // Only copy() copies; Object itself is not copyable.
  VXTraceObjectClass(const VXTraceObjectClass&) : VXTraceObject() {}
};

// Serves both decoded location traces and polylines. A polyline sets only latitude and longitude,
// so a zero elevation, time or speed on such a point means "not set" and cannot be told from a
// measured zero.
class VXTraceLocation : public VXTraceObjectClass<VXTraceLocation>,
                        public VXSessionLocationProtocol {
  // Each use ends in a private section and the next one opens a public section again, which is why
  // "public:" has to come back before the constructors.
  VX_TRACE_PROPERTY(float, latitude, setLatitude)
  VX_TRACE_PROPERTY(float, longitude, setLongitude)
  VX_TRACE_PROPERTY(float, elevation, setElevation)
  VX_TRACE_PROPERTY(std::int64_t, unixTimestamp, setUnixTimestamp)
  VX_TRACE_PROPERTY(std::int64_t, gpsUnixTimestamp, setGpsUnixTimestamp)
  VX_TRACE_PROPERTY(float, gpsVerticalAccuracy, setGpsVerticalAccuracy)
  VX_TRACE_PROPERTY(float, gpsHorizontalAccuracy, setGpsHorizontalAccuracy)
  VX_TRACE_PROPERTY(float, speed, setSpeed)
  VX_TRACE_PROPERTY(std::int64_t, speedType, setSpeedType)
  VX_TRACE_PROPERTY(std::int32_t, sessionDuration, setSessionDuration)
  VX_TRACE_PROPERTY(float, sessionDistance, setSessionDistance)
  VX_TRACE_PROPERTY(float, sessionElevationGain, setSessionElevationGain)
  VX_TRACE_PROPERTY(float, sessionElevationLoss, setSessionElevationLoss)
 public:
  // Has to be spelled out: declaring the copy constructor below suppresses the implicit default
  // one.
  VXTraceLocation() = default;
  // Copies every field the macro made, so a new property needs no change here.
  VXTraceLocation(const VXTraceLocation&) = default;
};

// Has an elevation() but is no VXLocationProtocol, so code that takes a location does not accept
// it.
class VXTraceElevation : public VXTraceObjectClass<VXTraceElevation>,
                         public VXSessionElevationProtocol {
  VX_TRACE_PROPERTY(std::int64_t, unixTimestamp, setUnixTimestamp)
  VX_TRACE_PROPERTY(std::int64_t, sourceType, setSourceType)
  VX_TRACE_PROPERTY(float, elevation, setElevation)
  VX_TRACE_PROPERTY(std::int32_t, tileSetId, setTileSetId)
  VX_TRACE_PROPERTY(std::int32_t, sessionDuration, setSessionDuration)
  VX_TRACE_PROPERTY(float, sessionDistance, setSessionDistance)
  VX_TRACE_PROPERTY(float, sessionElevationGain, setSessionElevationGain)
  VX_TRACE_PROPERTY(float, sessionElevationLoss, setSessionElevationLoss)
 public:
  VXTraceElevation() = default;
  VXTraceElevation(const VXTraceElevation&) = default;
};

// An accessor added to VXSessionSpeedProtocol needs its line here too; without it the class stays
// abstract and createObject() does not compile. The same goes for the other classes and their
// interfaces.
class VXTraceSpeed : public VXTraceObjectClass<VXTraceSpeed>, public VXSessionSpeedProtocol {
  VX_TRACE_PROPERTY(std::int64_t, unixTimestamp, setUnixTimestamp)
  VX_TRACE_PROPERTY(float, speed, setSpeed)
  VX_TRACE_PROPERTY(std::int64_t, sourceType, setSourceType)
  VX_TRACE_PROPERTY(float, signalStrength, setSignalStrength)
  VX_TRACE_PROPERTY(std::int32_t, sessionDuration, setSessionDuration)
  VX_TRACE_PROPERTY(float, sessionDistance, setSessionDistance)
 public:
  VXTraceSpeed() = default;
  VXTraceSpeed(const VXTraceSpeed&) = default;
};

// Carries no position: a sample is placed only by its time, session duration and session distance.
class VXTraceHeartRate : public VXTraceObjectClass<VXTraceHeartRate>,
                         public VXSessionHeartRateProtocol {
  VX_TRACE_PROPERTY(std::int64_t, unixTimestamp, setUnixTimestamp)
  VX_TRACE_PROPERTY(std::int32_t, heartRate, setHeartRate)
  VX_TRACE_PROPERTY(float, signalStrength, setSignalStrength)
  VX_TRACE_PROPERTY(std::int32_t, sessionDuration, setSessionDuration)
  VX_TRACE_PROPERTY(float, sessionDistance, setSessionDistance)
 public:
  VXTraceHeartRate() = default;
  VXTraceHeartRate(const VXTraceHeartRate&) = default;
};

// Has no time fields, and its totals are named route... instead of session..., so templates
// written for session totals do not compile with it.
class VXTraceRouteLocation : public VXTraceObjectClass<VXTraceRouteLocation>,
                             public VXRouteLocationProtocol {
  VX_TRACE_PROPERTY(float, latitude, setLatitude)
  VX_TRACE_PROPERTY(float, longitude, setLongitude)
  VX_TRACE_PROPERTY(float, elevation, setElevation)
  VX_TRACE_PROPERTY(float, routeDistance, setRouteDistance)
  VX_TRACE_PROPERTY(float, routeElevationGain, setRouteElevationGain)
  VX_TRACE_PROPERTY(float, routeElevationLoss, setRouteElevationLoss)
 public:
  VXTraceRouteLocation() = default;
  VXTraceRouteLocation(const VXTraceRouteLocation&) = default;
};

#undef VX_TRACE_PROPERTY
