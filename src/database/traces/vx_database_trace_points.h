/*
 * Declares four kinds of stored row whose accessors read and write attributes by name, most of
 * them generated in pairs by a macro that is undefined again at the end. Each class implements the
 * same protocol that the trace converter encodes from and decodes into, so rows and in-memory
 * points are interchangeable there. The batch readers do not use the macro: they repeat the
 * attribute names and widths in their own lists, which must be kept equal to the properties
 * declared here.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/location/location.h"
#include "src/database/core/vx_database_object.h"
#include "src/database/traces/vx_trace_objects.h"
#include "src/database/traces/vx_trace_protocols.h"

// Stored series points, one row each while a session records. They answer the
// same accessors as the in-memory trace points; unset values read 0.
//
// Each class also reads many stored rows at once into in-memory points (its TracePoint), with the
// same values its accessors give, looking every attribute up once instead of per value. Call it
// on the rows' context thread; the rows must be stored objects of one context.

// A stored scalar: the attribute's number, boxed with the property's width.
#define VX_ROW_PROPERTY(Type, name, setter, attribute, reader) \
  Type name() const override {                                 \
    return static_cast<Type>(reader(#name, attribute));        \
  }                                                            \
  void setter(Type value) override {                           \
    setValue(#name, attribute, platform::Value(value));        \
  }

// A GPS point. Its properties and attributes share the same names throughout, unlike in the other
// row classes.
class VXDatabaseLocation : public VXDatabaseObjectClass<VXDatabaseLocation>,
                           public VXSessionLocationProtocol {
 public:
  static constexpr const char* kClassName = "VXDatabaseLocation";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;
  using TracePoint = VXTraceLocation;
  // Gives one point per row, in row order. A new property needs its own entry in this reader's
  // name list and fill function, or the in-memory points keep its default value.
  static std::vector<TracePoint> tracePoints(
      const std::vector<const platform::coredata::ManagedObject*>& rows);

  // Type and reader must match in width, because the setter boxes a Type and the getter reads
  // through the reader. Millisecond timestamps need int64Value: 1700000000000 is far beyond the
  // 32-bit maximum of 2147483647.
  VX_ROW_PROPERTY(float, latitude, setLatitude, "latitude", floatValue)
  VX_ROW_PROPERTY(float, longitude, setLongitude, "longitude", floatValue)
  VX_ROW_PROPERTY(float, elevation, setElevation, "elevation", floatValue)
  VX_ROW_PROPERTY(std::int64_t, unixTimestamp, setUnixTimestamp, "unixTimestamp", int64Value)
  VX_ROW_PROPERTY(std::int64_t,
                  gpsUnixTimestamp,
                  setGpsUnixTimestamp,
                  "gpsUnixTimestamp",
                  int64Value)
  VX_ROW_PROPERTY(float,
                  gpsVerticalAccuracy,
                  setGpsVerticalAccuracy,
                  "gpsVerticalAccuracy",
                  floatValue)
  VX_ROW_PROPERTY(float,
                  gpsHorizontalAccuracy,
                  setGpsHorizontalAccuracy,
                  "gpsHorizontalAccuracy",
                  floatValue)
  VX_ROW_PROPERTY(float, speed, setSpeed, "speed", floatValue)
  VX_ROW_PROPERTY(std::int64_t, speedType, setSpeedType, "speedType", int64Value)
  VX_ROW_PROPERTY(std::int32_t, sessionDuration, setSessionDuration, "sessionDuration", int32Value)
  VX_ROW_PROPERTY(float, sessionDistance, setSessionDistance, "sessionDistance", floatValue)
  VX_ROW_PROPERTY(float,
                  sessionElevationGain,
                  setSessionElevationGain,
                  "sessionElevationGain",
                  floatValue)
  VX_ROW_PROPERTY(float,
                  sessionElevationLoss,
                  setSessionElevationLoss,
                  "sessionElevationLoss",
                  floatValue)

  // A location-service fix of the point (course unknown) stamped with the date.
  platform::Location createCLLocationWithDate(platform::Date date) const;
  // Stamped with unixTimestamp.
  platform::Location createCLLocation() const;
};

// An elevation point with the source and tile set it came from. The source type is written by hand
// because the protocol uses 64 bits and the attribute 32, which the macro cannot express with its
// single Type.
class VXDatabaseElevation : public VXDatabaseObjectClass<VXDatabaseElevation>,
                            public VXSessionElevationProtocol {
 public:
  static constexpr const char* kClassName = "VXDatabaseElevation";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;
  using TracePoint = VXTraceElevation;
  // Reads the source type through the 32-bit conversion too, so a batch gives the same number as
  // sourceType().
  static std::vector<TracePoint> tracePoints(
      const std::vector<const platform::coredata::ManagedObject*>& rows);

  VX_ROW_PROPERTY(std::int64_t, unixTimestamp, setUnixTimestamp, "unixTimestamp", int64Value)
  // Stored and read back as a 32-bit value.
  std::int64_t sourceType() const override { return int32Value("sourceType"); }
  // The cast drops the high bits before boxing, so 4294967297 would be stored as 1. Values must
  // fit 32 bits to survive a round trip.
  void setSourceType(std::int64_t value) override {
    setValue("sourceType", platform::Value(static_cast<std::int32_t>(value)));
  }
  // The property name and the attribute name differ here. The macro passes both to the reader and
  // to setValue, while the batch reader lists just "elevationValue".
  VX_ROW_PROPERTY(float, elevation, setElevation, "elevationValue", floatValue)
  VX_ROW_PROPERTY(std::int32_t, tileSetId, setTileSetId, "tileSetId", int32Value)
  VX_ROW_PROPERTY(std::int32_t, sessionDuration, setSessionDuration, "sessionDuration", int32Value)
  VX_ROW_PROPERTY(float, sessionDistance, setSessionDistance, "sessionDistance", floatValue)
  VX_ROW_PROPERTY(float,
                  sessionElevationGain,
                  setSessionElevationGain,
                  "sessionElevationGain",
                  floatValue)
  VX_ROW_PROPERTY(float,
                  sessionElevationLoss,
                  setSessionElevationLoss,
                  "sessionElevationLoss",
                  floatValue)
};

// A speed point. Both its speed and its source type live under attribute names of their own, so
// code that reads by attribute must not use the property names.
class VXDatabaseSpeed : public VXDatabaseObjectClass<VXDatabaseSpeed>,
                        public VXSessionSpeedProtocol {
 public:
  static constexpr const char* kClassName = "VXDatabaseSpeed";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;
  using TracePoint = VXTraceSpeed;
  // The points come back in the order of the rows; nothing is sorted by timestamp.
  static std::vector<TracePoint> tracePoints(
      const std::vector<const platform::coredata::ManagedObject*>& rows);

  VX_ROW_PROPERTY(std::int64_t, unixTimestamp, setUnixTimestamp, "unixTimestamp", int64Value)
  VX_ROW_PROPERTY(float, speed, setSpeed, "speedValue", floatValue)
  // Stored and read back as a 32-bit value.
  std::int64_t sourceType() const override { return int32Value("sourceType", "speedSourceType"); }
  // Takes the property name and the attribute name separately, as the getter above does. Both must
  // name the same pair, or a written value would not be read back.
  void setSourceType(std::int64_t value) override {
    setValue("sourceType", "speedSourceType", platform::Value(static_cast<std::int32_t>(value)));
  }
  // A fraction, not a percentage: the trace converter multiplies it by 100 to fill one byte, so
  // 0.5 is written as 50.
  VX_ROW_PROPERTY(float, signalStrength, setSignalStrength, "signalStrength", floatValue)
  VX_ROW_PROPERTY(std::int32_t, sessionDuration, setSessionDuration, "sessionDuration", int32Value)
  VX_ROW_PROPERTY(float, sessionDistance, setSessionDistance, "sessionDistance", floatValue)
};

// A heart rate point. It has no source type, so the macro covers all its properties.
class VXDatabaseHeartRate : public VXDatabaseObjectClass<VXDatabaseHeartRate>,
                            public VXSessionHeartRateProtocol {
 public:
  static constexpr const char* kClassName = "VXDatabaseHeartRate";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;
  using TracePoint = VXTraceHeartRate;
  // Rows without an identity still take a place in the result, as a default point, so its size
  // equals the number of rows.
  static std::vector<TracePoint> tracePoints(
      const std::vector<const platform::coredata::ManagedObject*>& rows);

  // A row can hold a heart rate above 255, but a trace record cannot: 300 is kept here and becomes
  // 255 once encoded.
  VX_ROW_PROPERTY(std::int64_t, unixTimestamp, setUnixTimestamp, "unixTimestamp", int64Value)
  VX_ROW_PROPERTY(std::int32_t, heartRate, setHeartRate, "heartRateValue", int32Value)
  VX_ROW_PROPERTY(float, signalStrength, setSignalStrength, "signalStrength", floatValue)
  VX_ROW_PROPERTY(std::int32_t, sessionDuration, setSessionDuration, "sessionDuration", int32Value)
  VX_ROW_PROPERTY(float, sessionDistance, setSessionDistance, "sessionDistance", floatValue)
};

#undef VX_ROW_PROPERTY
