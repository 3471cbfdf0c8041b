#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"

namespace platform {

// Posted (no object) when resetSystemTimeZone finds that the device's zone changed.
inline constexpr const char* kNSSystemTimeZoneDidChangeNotification =
    "NSSystemTimeZoneDidChangeNotification";

// A time zone: a named zone with its rules ("Europe/Berlin") or a fixed offset
// from GMT. Cheap to copy; safe to share between threads.
class TimeZone {
 public:
  // The device's zone: the TZ environment variable, else the host's setting.
  static TimeZone system();
  // Reads the system zone again (after TZ changed); posts
  // kNSSystemTimeZoneDidChangeNotification when it is another zone than before.
  static void resetSystemTimeZone();
  // The zone formatters and calendars use unless told otherwise: the system
  // zone, or the one set with setDefault().
  static TimeZone defaultTimeZone();
  static void setDefault(std::optional<TimeZone> zone);
  // nullopt for a name the zone database does not know. "UTC" and "GMT" work.
  static std::optional<TimeZone> named(std::string_view name);
  // A fixed offset, named "GMT+0130" ("GMT" for 0); nullopt beyond ±18 hours.
  static std::optional<TimeZone> forSecondsFromGMT(int seconds);
  static TimeZone gmt();
  static std::vector<std::string> knownTimeZoneNames();

  const std::string& name() const { return name_; }
  int secondsFromGMT(Date date) const;
  int secondsFromGMT() const { return secondsFromGMT(Date::now()); }
  bool isDaylightSavingTime(Date date) const;
  // Seconds added by daylight-saving time at date (usually 0 or 3600).
  double daylightSavingTimeOffset(Date date) const;
  // The first change of offset after date; nullopt for zones without changes.
  std::optional<Date> nextDaylightSavingTimeTransition(Date after) const;
  // Short name at date ("CET", "CEST", "GMT+1"), as the locale en_US writes it.
  std::string abbreviation(Date date) const;

  bool operator==(const TimeZone& o) const { return name_ == o.name_; }

  // The name ICU knows the zone by (fixed offsets: "GMT+01:30").
  const std::string& icuIdentifier() const { return icuId_; }

 private:
  TimeZone(std::string name, std::string icuId);
  struct Rules;
  std::string name_;
  std::string icuId_;
  std::shared_ptr<const Rules> rules_;
};

}  // namespace platform
