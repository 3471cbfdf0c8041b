#include "src/database/traces/vx_database_trace_points.h"

platform::Location VXDatabaseLocation::createCLLocationWithDate(platform::Date date) const {
  return platform::Location({latitude(), longitude()}, elevation(), gpsHorizontalAccuracy(),
                            gpsVerticalAccuracy(), -1, speed(), date);
}

platform::Location VXDatabaseLocation::createCLLocation() const {
  return createCLLocationWithDate(platform::Date(static_cast<double>(unixTimestamp()) / 1000.0));
}
