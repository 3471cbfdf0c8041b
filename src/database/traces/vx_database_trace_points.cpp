#include "src/database/traces/vx_database_trace_points.h"

#include <initializer_list>

#include "platform/coredata/managed_object.h"

using platform::coredata::AttributeDescription;
using platform::coredata::EntityDescription;
using platform::coredata::ManagedObject;

namespace {

// Attributes by position, looked up once per entity. A name the entity lacks reads null, as it
// does by key.
class StoredRowColumns {
 public:
  StoredRowColumns(std::initializer_list<const char*> names) : names_(names) {}

  // False for a row without an identity, which reads nothing.
  bool use(const ManagedObject& row) {
    if (row.objectID().isNull())
      return false;
    const EntityDescription* entity = &row.entity();
    if (entity != entity_) {
      entity_ = entity;
      attributes_.clear();
      for (const char* name : names_)
        attributes_.push_back(entity->attributeNamed(name));
    }
    return true;
  }
  platform::Value value(const ManagedObject& row, std::size_t column) const {
    const AttributeDescription* attribute = attributes_[column];
    return attribute ? row.valueForAttribute(*attribute) : platform::Value();
  }

 private:
  std::vector<const char*> names_;
  const EntityDescription* entity_ = nullptr;
  std::vector<const AttributeDescription*> attributes_;
};

// Fill(point, value) sets one point from value(column) of its row.
template <typename Point, typename Fill>
std::vector<Point> readStoredRows(const std::vector<const ManagedObject*>& rows,
                                  std::initializer_list<const char*> attributes,
                                  Fill fill) {
  StoredRowColumns columns(attributes);
  std::vector<Point> points(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ManagedObject& row = *rows[i];
    if (columns.use(row))
      fill(points[i], [&](std::size_t column) { return columns.value(row, column); });
  }
  return points;
}

}  // namespace

// The attributes and conversions below are those of the accessors in the header.

std::vector<VXTraceLocation> VXDatabaseLocation::tracePoints(
    const std::vector<const ManagedObject*>& rows) {
  return readStoredRows<VXTraceLocation>(
      rows,
      {"latitude", "longitude", "elevation", "unixTimestamp", "gpsUnixTimestamp",
       "gpsVerticalAccuracy", "gpsHorizontalAccuracy", "speed", "speedType", "sessionDuration",
       "sessionDistance", "sessionElevationGain", "sessionElevationLoss"},
      [](VXTraceLocation& p, const auto& value) {
        p.setLatitude(value(0).floatValue());
        p.setLongitude(value(1).floatValue());
        p.setElevation(value(2).floatValue());
        p.setUnixTimestamp(value(3).longLongValue());
        p.setGpsUnixTimestamp(value(4).longLongValue());
        p.setGpsVerticalAccuracy(value(5).floatValue());
        p.setGpsHorizontalAccuracy(value(6).floatValue());
        p.setSpeed(value(7).floatValue());
        p.setSpeedType(value(8).longLongValue());
        p.setSessionDuration(value(9).intValue());
        p.setSessionDistance(value(10).floatValue());
        p.setSessionElevationGain(value(11).floatValue());
        p.setSessionElevationLoss(value(12).floatValue());
      });
}

std::vector<VXTraceElevation> VXDatabaseElevation::tracePoints(
    const std::vector<const ManagedObject*>& rows) {
  return readStoredRows<VXTraceElevation>(
      rows,
      {"unixTimestamp", "sourceType", "elevationValue", "tileSetId", "sessionDuration",
       "sessionDistance", "sessionElevationGain", "sessionElevationLoss"},
      [](VXTraceElevation& p, const auto& value) {
        p.setUnixTimestamp(value(0).longLongValue());
        p.setSourceType(value(1).intValue());
        p.setElevation(value(2).floatValue());
        p.setTileSetId(value(3).intValue());
        p.setSessionDuration(value(4).intValue());
        p.setSessionDistance(value(5).floatValue());
        p.setSessionElevationGain(value(6).floatValue());
        p.setSessionElevationLoss(value(7).floatValue());
      });
}

std::vector<VXTraceSpeed> VXDatabaseSpeed::tracePoints(
    const std::vector<const ManagedObject*>& rows) {
  return readStoredRows<VXTraceSpeed>(rows,
                                      {"unixTimestamp", "speedValue", "speedSourceType",
                                       "signalStrength", "sessionDuration", "sessionDistance"},
                                      [](VXTraceSpeed& p, const auto& value) {
                                        p.setUnixTimestamp(value(0).longLongValue());
                                        p.setSpeed(value(1).floatValue());
                                        p.setSourceType(value(2).intValue());
                                        p.setSignalStrength(value(3).floatValue());
                                        p.setSessionDuration(value(4).intValue());
                                        p.setSessionDistance(value(5).floatValue());
                                      });
}

std::vector<VXTraceHeartRate> VXDatabaseHeartRate::tracePoints(
    const std::vector<const ManagedObject*>& rows) {
  return readStoredRows<VXTraceHeartRate>(
      rows,
      {"unixTimestamp", "heartRateValue", "signalStrength", "sessionDuration", "sessionDistance"},
      [](VXTraceHeartRate& p, const auto& value) {
        p.setUnixTimestamp(value(0).longLongValue());
        p.setHeartRate(value(1).intValue());
        p.setSignalStrength(value(2).floatValue());
        p.setSessionDuration(value(3).intValue());
        p.setSessionDistance(value(4).floatValue());
      });
}

platform::Location VXDatabaseLocation::createCLLocationWithDate(platform::Date date) const {
  return platform::Location({latitude(), longitude()}, elevation(), gpsHorizontalAccuracy(),
                            gpsVerticalAccuracy(), -1, speed(), date);
}

platform::Location VXDatabaseLocation::createCLLocation() const {
  return createCLLocationWithDate(platform::Date(static_cast<double>(unixTimestamp()) / 1000.0));
}
