#pragma once

#include <cstdint>

#include "src/database/core/vx_database_object.h"

// One sample of a session's elevation series, held by the location info until the series is
// written to its trace file. Source 11 is the elevation tile service (with its tile set), 0 the
// altitude of the location fix.
class VXDatabaseElevation : public VXDatabaseObjectClass<VXDatabaseElevation> {
 public:
  static constexpr const char* kClassName = "VXDatabaseElevation";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  std::int64_t unixTimestamp() const { return int64Value("unixTimestamp"); }
  void setUnixTimestamp(std::int64_t v) { setValue("unixTimestamp", platform::Value(v)); }
  // Stored and read back as a 32-bit value.
  std::int64_t sourceType() const { return int32Value("sourceType"); }
  void setSourceType(std::int64_t v) {
    setValue("sourceType", platform::Value(static_cast<std::int32_t>(v)));
  }
  float elevation() const { return floatValue("elevation", "elevationValue"); }
  void setElevation(float v) { setValue("elevation", "elevationValue", platform::Value(v)); }
  std::int32_t tileSetId() const { return int32Value("tileSetId"); }
  void setTileSetId(std::int32_t v) { setValue("tileSetId", platform::Value(v)); }
  std::int32_t sessionDuration() const { return int32Value("sessionDuration"); }
  void setSessionDuration(std::int32_t v) { setValue("sessionDuration", platform::Value(v)); }
  float sessionDistance() const { return floatValue("sessionDistance"); }
  void setSessionDistance(float v) { setValue("sessionDistance", platform::Value(v)); }
  float sessionElevationGain() const { return floatValue("sessionElevationGain"); }
  void setSessionElevationGain(float v) { setValue("sessionElevationGain", platform::Value(v)); }
  float sessionElevationLoss() const { return floatValue("sessionElevationLoss"); }
  void setSessionElevationLoss(float v) { setValue("sessionElevationLoss", platform::Value(v)); }
  const platform::coredata::ManagedObjectPtr& coreDataElevation() const { return coreDataObject(); }
};
