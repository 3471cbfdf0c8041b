/*
 * Works out sunrise and sunset for a date and place and formats them in the place's own time zone.
 * The constructor finds the zone, takes the calendar day there, runs the sun model for
 * neighbouring days and keeps the one that fits the local day. The model goes from a day number to
 * the sun's position and from there to hours of universal time. Zones come from a table file that
 * is parsed on first use and cached under a mutex.
 */
#include "src/metrics/sun/sun_statistic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale.h"

namespace {

constexpr double kRadians = 0.017453292519943295;
constexpr double kDegrees = 57.29577951308232;

double sind(double x) {
  return std::sin(x * kRadians);
}
double cosd(double x) {
  return std::cos(x * kRadians);
}
double atan2d(double y, double x) {
  return kDegrees * std::atan2(y, x);
}
double acosd(double x) {
  return kDegrees * std::acos(x);
}
// Brings an angle into 0 up to but not including 360: -30 becomes 330.
double rev(double x) {
  return x - 360.0 * std::floor(x / 360.0);
}
// Brings an angle into -180 up to but not including 180: 350 becomes -10.
double rev180(double x) {
  return x - 360.0 * std::floor(x / 360.0 + 0.5);
}

struct VXZoneEntry {
  std::vector<std::string> countries;
  double latitude;
  double longitude;
  std::string name;
};

// Guards both the path and the cache below, which must be used only with this lock held.
std::mutex& zoneTableMutex() {
  static std::mutex m;
  return m;
}
std::string& zoneTablePath() {
  static std::string path = "/usr/share/zoneinfo/zone1970.tab";
  return path;
}
std::optional<std::vector<VXZoneEntry>>& zoneTableCache() {
  static std::optional<std::vector<VXZoneEntry>> table;
  return table;
}

// ISO 6709 "+DDMM", "+DDMMSS" (latitude) or "+DDDMM", "+DDDMMSS" (longitude).
std::optional<double> sexagesimal(const std::string& text, std::size_t degreeDigits) {
  if (text.size() < 1 + degreeDigits + 2 || (text[0] != '+' && text[0] != '-'))
    return std::nullopt;
  // With digits alone from here on, the std::stod calls below cannot throw.
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
  const std::string digits = text.substr(1);
  const double degrees = std::stod(digits.substr(0, degreeDigits));
  const double minutes = std::stod(digits.substr(degreeDigits, 2));
  const double seconds =
      digits.size() >= degreeDigits + 4 ? std::stod(digits.substr(degreeDigits + 2, 2)) : 0.0;
  const double value = degrees + minutes / 60.0 + seconds / 3600.0;
  // The sign is applied to the finished sum, so it also covers the minutes and survives zero
  // degrees: "-0030" gives -0.5.
  return text[0] == '-' ? -value : value;
}

std::optional<VXZoneEntry> parseZoneLine(const std::string& line) {
  if (line.empty() || line[0] == '#')
    return std::nullopt;
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');)
    fields.push_back(field);
  if (fields.size() < 3)
    return std::nullopt;
  const std::string& position = fields[1];
  // Starts at 1 to step over the latitude's own sign. "+4230+01315" splits at 5 into 42.5 and
  // 13.25.
  const std::size_t split = position.find_first_of("+-", 1);
  if (split == std::string::npos)
    return std::nullopt;
  auto latitude = sexagesimal(position.substr(0, split), 2);
  auto longitude = sexagesimal(position.substr(split), 3);
  if (!latitude || !longitude)
    return std::nullopt;
  VXZoneEntry entry{{}, *latitude, *longitude, fields[2]};
  std::stringstream codes(fields[0]);
  for (std::string code; std::getline(codes, code, ',');)
    entry.countries.push_back(code);
  return entry;
}

// Great-circle angle between two positions, in radians.
double angleBetween(double lat1, double lon1, double lat2, double lon2) {
  // Haversine formula. The squared sines make longitudes 179 and -179 lie two degrees apart, with
  // no special case at the date line.
  const double a = std::sin((lat2 - lat1) * kRadians / 2);
  const double b = std::sin((lon2 - lon1) * kRadians / 2);
  const double h = a * a + std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * b * b;
  // Rounding can lift h slightly above 1, where asin would give NaN.
  return 2 * std::asin(std::sqrt(std::min(1.0, h)));
}

}  // namespace

// Gives the sun's ecliptic longitude in degrees and its distance in astronomical units for day
// number d. E solves Kepler's equation in a single step, which is enough for the Earth's nearly
// round orbit; kDegrees is there because the angles are in degrees.
void sunpos(double d, double& lon, double& r) {
  const double M = rev(356.047 + 0.9856002585 * d);
  const double w = 282.9404 + 4.70935e-5 * d;
  const double e = 0.016709 - 1.151e-9 * d;
  const double E = M + e * kDegrees * sind(M) * (1.0 + e * cosd(M));
  const double x = cosd(E) - e;
  const double y = std::sqrt(1.0 - e * e) * sind(E);
  r = std::sqrt(x * x + y * y);
  const double v = atan2d(y, x);
  lon = v + w;
  // One subtraction is enough: v is at most 180 and w about 283, so the sum stays below 720.
  if (lon >= 360.0)
    lon -= 360.0;
}

void sun_RA_dec(double d, double& ra, double& dec, double& r) {
  double lon;
  sunpos(d, lon, r);
  double x = r * cosd(lon);
  double y = r * sind(lon);
  const double obliquity = 23.4393 - 3.563e-7 * d;
  // Needs the ecliptic y, so it must come before the next line overwrites it with the equatorial
  // one.
  const double z = y * sind(obliquity);
  y = y * cosd(obliquity);
  ra = atan2d(y, x);
  dec = atan2d(z, std::sqrt(x * x + y * y));
}

// Hours are universal time counted from the given day's midnight; rise can be negative and set can
// pass 24. Returns 0 when the sun crosses the altitude, -1 when it stays below it and 1 when it
// stays above.
int sunriset(int year,
             int month,
             int day,
             double longitude,
             double latitude,
             double altitude,
             bool upperLimb,
             double& rise,
             double& set) {
  // The divisions must stay in integers. 1 January 2000 gives 734000 - 3500 + 30 + 1 - 730530 = 1.
  // The day is simply added, so 0 or 32 reaches into the neighbouring month, which the constructor
  // relies on.
  double d =
      367L * year - (7L * (year + (month + 9) / 12)) / 4 + (275L * month) / 9 + day - 730530L;
  // Moves to about noon at the longitude: 90° east is a quarter of a day earlier.
  d = d + 0.5 - longitude / 360.0;
  const double sidereal = rev(rev(818.9874 + 0.985647352 * d) + 180.0 + longitude);
  double ra, dec, r;
  sun_RA_dec(d, ra, dec, r);
  // The sky turns 15 degrees an hour, so a difference of 30 degrees puts the transit at 10 h.
  const double transit = 12.0 - rev180(sidereal - ra) / 15.0;
  // The upper edge appears before the centre does, by the sun's apparent radius of about 0.27
  // degrees, slightly more when it is nearer.
  if (upperLimb)
    altitude -= 0.2666 / r;
  // Cosine of the hour angle at which the sun reaches the altitude. Beyond -1 or 1 no such angle
  // exists, and the branches below use 0 or 12 hours instead of acos.
  const double c = (sind(altitude) - sind(latitude) * sind(dec)) / (cosd(latitude) * cosd(dec));
  double t;
  int result;
  if (c >= 1.0) {
    t = 0.0;
    result = -1;
  } else if (c <= -1.0) {
    t = 12.0;
    result = 1;
  } else {
    t = acosd(c) / 15.0;
    result = 0;
  }
  rise = transit - t;
  set = transit + t;
  return result;
}

// Dropping the cache under the same lock makes the next lookup read the new file.
void VXSetZoneTablePath(std::string path) {
  std::lock_guard lock(zoneTableMutex());
  zoneTablePath() = std::move(path);
  zoneTableCache().reset();
}

std::optional<platform::TimeZone> VXTimeZoneForPosition(double latitude,
                                                        double longitude,
                                                        const std::string& countryCode) {
  std::vector<VXZoneEntry> table;
  {
    std::lock_guard lock(zoneTableMutex());
    auto& cached = zoneTableCache();
    if (!cached) {
      std::ifstream file(zoneTablePath());
      // The cache stays unset when the file cannot be opened, so the next call tries again.
      if (!file)
        return std::nullopt;
      std::vector<VXZoneEntry> read;
      for (std::string line; std::getline(file, line);)
        if (auto entry = parseZoneLine(line))
          read.push_back(std::move(*entry));
      cached = std::move(read);
    }
    // Copied so that the search runs without the lock and a path change cannot disturb it.
    table = *cached;
  }
  auto nearest = [&](bool byCountry) -> const VXZoneEntry* {
    const VXZoneEntry* best = nullptr;
    double bestAngle = 0;
    for (const auto& entry : table) {
      if (byCountry && std::find(entry.countries.begin(), entry.countries.end(), countryCode) ==
                           entry.countries.end())
        continue;
      const double angle = angleBetween(latitude, longitude, entry.latitude, entry.longitude);
      // The strict comparison lets the earlier table entry win a tie.
      if (!best || angle < bestAngle) {
        best = &entry;
        bestAngle = angle;
      }
    }
    return best;
  };
  // A zone of the given country wins over a nearer one across the border; a code that is empty or
  // not in the table falls back to the nearest zone overall.
  const VXZoneEntry* found = countryCode.empty() ? nullptr : nearest(true);
  if (!found)
    found = nearest(false);
  if (!found)
    return std::nullopt;
  return platform::TimeZone::named(found->name);
}

SunStatistic::SunStatistic(platform::Date date,
                           const std::optional<platform::Location>& location,
                           const std::string& countryCode)
    : basedOnDate_(date), timeZone_(platform::TimeZone::gmt()) {
  // Without a location the calculation runs for latitude 0, longitude 0.
  const double latitude = location ? location->coordinate.latitude : 0.0;
  const double longitude = location ? location->coordinate.longitude : 0.0;
  timeZone_ = VXTimeZoneForPosition(latitude, longitude, countryCode)
                  .value_or(platform::TimeZone::defaultTimeZone());

  // The day is read in the place's zone, since the same instant can fall on another date there.
  platform::Calendar local(platform::Locale::current(), timeZone_);
  const auto day = local.components(
      platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay,
      date);
  platform::DateComponents noon;
  noon.year = day.year;
  noon.month = day.month;
  noon.day = day.day;
  noon.hour = 12;
  noon.minute = 0;
  noon.second = 0;
  const double localNoon = local.dateFromComponents(noon).value_or(date).timeIntervalSince1970();
  platform::Calendar universal(platform::Locale::current(), platform::TimeZone::gmt());
  platform::DateComponents midnight = noon;
  midnight.hour = 0;
  const double sameDateMidnight =
      universal.dateFromComponents(midnight).value_or(date).timeIntervalSince1970();

  // The model answers in hours of universal time for a day of universal time. Where the zone
  // lies far from the position's meridian (Samoa, +13 h at 172° W; Kiritimati, +14 h at
  // 157° W) the sun's local day is the universal day before or after the date: take the one
  // whose noon (the transit) lies nearest the local day's noon.
  double bestMidnight = sameDateMidnight;
  double rise = 0, set = 0;
  double bestDistance = 0;
  bool found = false;
  for (int offset = -2; offset <= 2; ++offset) {
    double r = 0, s2 = 0;
    const int state = sunriset(static_cast<int>(day.year), static_cast<int>(day.month),
                               static_cast<int>(day.day) + offset, longitude, latitude,
                               -35.0 / 60.0, true, r, s2);
    const double midnightOfDay = sameDateMidnight + offset * 86400.0;
    // Rise and set lie evenly around the transit, so their mean gives it back, even in the polar
    // cases. At +13 h and 172° W local noon is 1 h before the same date's midnight UT; the transit
    // near 23.5 h fits it with offset -1, about half an hour away.
    const double transit = midnightOfDay + (r + s2) / 2 * 3600.0;
    const double distance = std::fabs(transit - localNoon);
    if (!found || distance < bestDistance) {
      found = true;
      bestDistance = distance;
      bestMidnight = midnightOfDay;
      rise = r;
      set = s2;
      // Kept together with the times, so the state belongs to the chosen day.
      polarState_ = state;
    }
  }
  // Midnight UT of that day plus the event's hours, to the whole minute.
  auto instant = [bestMidnight](double hours) {
    // Floor goes to the earlier minute on both sides of midnight: 5.51 h gives 05:30, -0.51 h
    // gives 23:29 of the day before.
    return platform::Date(bestMidnight + std::floor(hours * 60.0) * 60.0);
  };
  sunriseDate_ = instant(rise);
  sunsetDate_ = instant(set);
}

std::string SunStatistic::stringForSunDate(platform::Date date) const {
  platform::DateFormatter formatter;
  formatter.setDateStyle(platform::DateFormatter::Style::None);
  formatter.setTimeStyle(platform::DateFormatter::Style::Short);
  // Without the place's zone the text would show the hour of the formatter's default zone.
  formatter.setTimeZone(timeZone_);
  return formatter.stringFromDate(date);
}
