/*
 * Turns many stored rows into in-memory trace points in one pass, reading numbers by column
 * position instead of by name. Each tracePoints() gives readStoredRows() a list of attribute names
 * and a fill function whose column numbers index that list, so the two must change together.
 * StoredRowColumns resolves the names whenever the entity changes between rows. The location
 * methods at the end build a location fix from a single row through its accessors.
 */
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
    // A refused row is not filled, but its default-constructed point stays in the result, so later
    // points keep their index.
    if (row.objectID().isNull())
      return false;
    const EntityDescription* entity = &row.entity();
    // Attribute pointers belong to one entity, so a row of another entity needs a new lookup. A
    // run of rows of the same entity costs one lookup in total.
    if (entity != entity_) {
      entity_ = entity;
      attributes_.clear();
      // A missing attribute is pushed as null rather than skipped. Skipping it would shift the
      // later columns, and fill functions would read the wrong fields.
      for (const char* name : names_)
        attributes_.push_back(entity->attributeNamed(name));
    }
    return true;
  }
  // The Value conversions the accessors apply, read without boxing each field.
  float floatValue(const ManagedObject& row, std::size_t column) const {
    // Needs a preceding use() that returned true for this row, since that fills attributes_. The
    // column is not range-checked.
    const AttributeDescription* attribute = attributes_[column];
    return attribute ? static_cast<float>(row.doubleForAttribute(*attribute)) : 0.0f;
  }
  std::int64_t longLongValue(const ManagedObject& row, std::size_t column) const {
    const AttributeDescription* attribute = attributes_[column];
    return attribute ? row.integerForAttribute(*attribute) : 0;
  }
  std::int32_t intValue(const ManagedObject& row, std::size_t column) const {
    // Narrows through platform::Value instead of a plain cast, to keep to the conversion the
    // accessors use.
    return platform::Value(longLongValue(row, column)).intValue();
  }

 private:
  std::vector<const char*> names_;
  const EntityDescription* entity_ = nullptr;
  std::vector<const AttributeDescription*> attributes_;
};

// One row's columns, read as the accessors convert them.
struct StoredRow {
  // Both members are references, so this view is valid only during the fill call it is made for.
  const StoredRowColumns& columns;
  const ManagedObject& row;
  float floatValue(std::size_t column) const { return columns.floatValue(row, column); }
  std::int64_t longLongValue(std::size_t column) const {
    return columns.longLongValue(row, column);
  }
  std::int32_t intValue(std::size_t column) const { return columns.intValue(row, column); }
};

// Fill(point, read) sets one point from read.floatValue(column) and the like of its row.
template <typename Point, typename Fill>
std::vector<Point> readStoredRows(const std::vector<const ManagedObject*>& rows,
                                  std::initializer_list<const char*> attributes,
                                  Fill fill) {
  StoredRowColumns columns(attributes);
  // Sized up front so that points[i] belongs to rows[i]; no rows give an empty vector. Point must
  // be default-constructible.
  std::vector<Point> points(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Row pointers are dereferenced without a check, so callers must pass no null entries.
    const ManagedObject& row = *rows[i];
    if (columns.use(row))
      fill(points[i], StoredRow{columns, row});
  }
  return points;
}

}  // namespace

// The attributes and conversions below are those of the accessors in the header.

std::vector<VXTraceLocation> VXDatabaseLocation::tracePoints(
    const std::vector<const ManagedObject*>& rows) {
  // Thirteen names serve columns 0 to 12. For example value.longLongValue(8) reads "speedType",
  // the ninth name. Inserting a name in the middle means renumbering each column after it.
  return readStoredRows<VXTraceLocation>(
      rows,
      {"latitude", "longitude", "elevation", "unixTimestamp", "gpsUnixTimestamp",
       "gpsVerticalAccuracy", "gpsHorizontalAccuracy", "speed", "speedType", "sessionDuration",
       "sessionDistance", "sessionElevationGain", "sessionElevationLoss"},
      [](VXTraceLocation& p, const auto& value) {
        p.setLatitude(value.floatValue(0));
        p.setLongitude(value.floatValue(1));
        p.setElevation(value.floatValue(2));
        p.setUnixTimestamp(value.longLongValue(3));
        p.setGpsUnixTimestamp(value.longLongValue(4));
        p.setGpsVerticalAccuracy(value.floatValue(5));
        p.setGpsHorizontalAccuracy(value.floatValue(6));
        p.setSpeed(value.floatValue(7));
        p.setSpeedType(value.longLongValue(8));
        p.setSessionDuration(value.intValue(9));
        p.setSessionDistance(value.floatValue(10));
        p.setSessionElevationGain(value.floatValue(11));
        p.setSessionElevationLoss(value.floatValue(12));
      });
}

std::vector<VXTraceElevation> VXDatabaseElevation::tracePoints(
    const std::vector<const ManagedObject*>& rows) {
  return readStoredRows<VXTraceElevation>(
      rows,
      {"unixTimestamp", "sourceType", "elevationValue", "tileSetId", "sessionDuration",
       "sessionDistance", "sessionElevationGain", "sessionElevationLoss"},
      [](VXTraceElevation& p, const auto& value) {
        p.setUnixTimestamp(value.longLongValue(0));
        // Read with 32 bits, as the accessor does, although the setter takes a 64-bit value.
        p.setSourceType(value.intValue(1));
        // The attribute is called "elevationValue"; the name "elevation" belongs to the property.
        p.setElevation(value.floatValue(2));
        p.setTileSetId(value.intValue(3));
        p.setSessionDuration(value.intValue(4));
        p.setSessionDistance(value.floatValue(5));
        p.setSessionElevationGain(value.floatValue(6));
        p.setSessionElevationLoss(value.floatValue(7));
      });
}

std::vector<VXTraceSpeed> VXDatabaseSpeed::tracePoints(
    const std::vector<const ManagedObject*>& rows) {
  // Speed and source type are stored as "speedValue" and "speedSourceType", so these names differ
  // from the accessors. A misspelt name raises no error here: the column just reads 0.
  return readStoredRows<VXTraceSpeed>(rows,
                                      {"unixTimestamp", "speedValue", "speedSourceType",
                                       "signalStrength", "sessionDuration", "sessionDistance"},
                                      [](VXTraceSpeed& p, const auto& value) {
                                        p.setUnixTimestamp(value.longLongValue(0));
                                        p.setSpeed(value.floatValue(1));
                                        p.setSourceType(value.intValue(2));
                                        p.setSignalStrength(value.floatValue(3));
                                        p.setSessionDuration(value.intValue(4));
                                        p.setSessionDistance(value.floatValue(5));
                                      });
}

std::vector<VXTraceHeartRate> VXDatabaseHeartRate::tracePoints(
    const std::vector<const ManagedObject*>& rows) {
  return readStoredRows<VXTraceHeartRate>(
      rows,
      {"unixTimestamp", "heartRateValue", "signalStrength", "sessionDuration", "sessionDistance"},
      [](VXTraceHeartRate& p, const auto& value) {
        p.setUnixTimestamp(value.longLongValue(0));
        // Kept as a 32-bit number at this stage; the limit of one byte applies only when a trace
        // record is written.
        p.setHeartRate(value.intValue(1));
        p.setSignalStrength(value.floatValue(2));
        p.setSessionDuration(value.intValue(3));
        p.setSessionDistance(value.floatValue(4));
      });
}

platform::Location VXDatabaseLocation::createCLLocationWithDate(platform::Date date) const {
  // Horizontal accuracy comes before vertical here, the reverse of the column order in
  // tracePoints(). The -1 is the unknown course.
  return platform::Location({latitude(), longitude()}, elevation(), gpsHorizontalAccuracy(),
                            gpsVerticalAccuracy(), -1, speed(), date);
}

platform::Location VXDatabaseLocation::createCLLocation() const {
  // The stored time is in milliseconds and Date takes seconds. Dividing by 1000.0 keeps the
  // fraction: 1500 becomes 1.5, where integer division would give 1.
  return createCLLocationWithDate(platform::Date(static_cast<double>(unixTimestamp()) / 1000.0));
}
