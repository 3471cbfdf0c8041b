#pragma once

#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"
#include "platform/location/location.h"

// Sunrise and sunset of a calendar day at a position, from the mean elements of the sun's
// apparent motion. The day is the one of the date in the position's time zone; the events are
// exact instants (to the minute) and the texts show the position's local time.
class SunStatistic {
 public:
  // A missing location counts as 0° N, 0° E; the country code (ISO 3166, as the reverse
  // geocoder gives it) narrows the search for the position's time zone.
  SunStatistic(platform::Date date,
               const std::optional<platform::Location>& location,
               const std::string& countryCode = "");

  platform::Date basedOnDate() const { return basedOnDate_; }
  platform::Date sunriseDate() const { return sunriseDate_; }
  platform::Date sunsetDate() const { return sunsetDate_; }
  const platform::TimeZone& timeZone() const { return timeZone_; }
  // -1 when the sun stays below the horizon all day, +1 when it stays above, else 0.
  int polarState() const { return polarState_; }

  std::string sunriseAsString() const { return stringForSunDate(sunriseDate_); }
  std::string sunsetAsString() const { return stringForSunDate(sunsetDate_); }
  // Short time style in the position's time zone.
  std::string stringForSunDate(platform::Date date) const;

 private:
  platform::Date basedOnDate_;
  platform::Date sunriseDate_;
  platform::Date sunsetDate_;
  platform::TimeZone timeZone_;
  int polarState_ = 0;
};

// The routines of the solar model; all angles in degrees, hours in universal time.
// Rise and set of the day y-m-d at the position for the given altitude of the sun's centre
// (or upper limb); returns -1 (always below), +1 (always above) or 0.
int sunriset(int year,
             int month,
             int day,
             double longitude,
             double latitude,
             double altitude,
             bool upperLimb,
             double& rise,
             double& set);
void sun_RA_dec(double d, double& ra, double& dec, double& r);
void sunpos(double d, double& lon, double& r);

// The zone of a position: among the zones of the zone table (tzdata's zone1970.tab) that list
// the country, the one whose principal location is nearest; without a country code, or when no
// zone lists it, the nearest of all. nullopt when the table cannot be read.
std::optional<platform::TimeZone> VXTimeZoneForPosition(double latitude,
                                                        double longitude,
                                                        const std::string& countryCode);
// Where the zone table is read from; tests may point it elsewhere.
void VXSetZoneTablePath(std::string path);
