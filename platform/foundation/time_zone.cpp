/*
 * Wraps ICU time zones as values that pair a display name with an ICU identifier and share one ICU
 * zone object between copies. Offset, daylight-saving and abbreviation queries read that object.
 * The system zone is looked up once and cached until resetSystemTimeZone clears it, and
 * defaultTimeZone prefers an override when one is set; one mutex guards both.
 */
#include "platform/foundation/time_zone.h"

#include <unicode/basictz.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/foundation/icu_bridge.h"
#include "platform/foundation/notification_center.h"

namespace platform {

struct TimeZone::Rules {
  std::unique_ptr<icu::TimeZone> zone;
};

namespace {

std::mutex& zoneMutex() {
  static std::mutex m;
  return m;
}
std::optional<TimeZone>& cachedSystem() {
  static std::optional<TimeZone> z;
  return z;
}
std::optional<TimeZone>& defaultOverride() {
  static std::optional<TimeZone> z;
  return z;
}

using icu_bridge::toUDate;

// ICU can also build zones from custom identifiers such as "GMT+01:30", but isSystem is false for
// those, so only names from its database pass.
bool knownByICU(const std::string& id) {
  icu::UnicodeString canonical;
  UBool isSystem = false;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getCanonicalID(icu_bridge::toUnicode(id), canonical, isSystem, status);
  return U_SUCCESS(status) && isSystem;
}

}  // namespace

namespace icu_bridge {
std::unique_ptr<icu::TimeZone> toICU(const TimeZone& zone) {
  return std::unique_ptr<icu::TimeZone>(
      icu::TimeZone::createTimeZone(icu_bridge::toUnicode(zone.icuIdentifier())));
}
}  // namespace icu_bridge

TimeZone::TimeZone(std::string name, std::string icuId)
    : name_(std::move(name)), icuId_(std::move(icuId)) {
  // Filled in while still mutable, then stored as a pointer to const, which lets copies share the
  // zone.
  auto rules = std::make_shared<Rules>();
  rules->zone.reset(icu::TimeZone::createTimeZone(icu_bridge::toUnicode(icuId_)));
  rules_ = std::move(rules);
}

TimeZone TimeZone::system() {
  std::lock_guard lock(zoneMutex());
  auto& cached = cachedSystem();
  if (!cached) {
    const char* tz = std::getenv("TZ");
    std::string name = tz ? tz : "";
    // POSIX allows a leading colon in TZ, so ":Europe/Berlin" is looked up as "Europe/Berlin". An
    // unset, empty or unknown name falls through to the host's setting.
    if (!name.empty() && name[0] == ':')
      name.erase(0, 1);
    if (!name.empty() && knownByICU(name)) {
      cached = TimeZone(name, name);
    } else {
      std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
      icu::UnicodeString id;
      host->getID(id);
      std::string hostName = icu_bridge::toUTF8(id);
      // Zones are equal when their names are, so these names become "GMT" to match gmt().
      if (hostName == "Etc/UTC" || hostName == "Etc/GMT" || hostName == "Etc/Unknown")
        hostName = "GMT";
      cached = TimeZone(hostName, hostName);
    }
  }
  return *cached;
}

void TimeZone::resetSystemTimeZone() {
  std::optional<TimeZone> before;
  {
    std::lock_guard lock(zoneMutex());
    // Stays empty when the system zone was never read; nobody can have seen an old value then, and
    // nothing is posted.
    before = std::exchange(cachedSystem(), std::nullopt);
  }
  // Posted outside the lock: observers read the zone again.
  if (before && !(system() == *before))
    NotificationCenter::defaultCenter().post(kNSSystemTimeZoneDidChangeNotification);
}

TimeZone TimeZone::defaultTimeZone() {
  {
    // The lock ends with this block because system() takes the same mutex, which is not recursive.
    std::lock_guard lock(zoneMutex());
    if (defaultOverride())
      return *defaultOverride();
  }
  return system();
}

void TimeZone::setDefault(std::optional<TimeZone> zone) {
  std::lock_guard lock(zoneMutex());
  // nullopt removes the override, and defaultTimeZone follows the system zone again.
  defaultOverride() = std::move(zone);
}

std::optional<TimeZone> TimeZone::named(std::string_view name) {
  std::string n(name);
  // The name is kept as given, so "UTC" and "GMT" compare as different zones.
  if (n == "GMT" || n == "UTC")
    return TimeZone(n, n);
  if (!knownByICU(n))
    return std::nullopt;
  return TimeZone(n, n);
}

std::optional<TimeZone> TimeZone::forSecondsFromGMT(int seconds) {
  if (std::abs(seconds) > 18 * 3600)
    return std::nullopt;
  if (seconds == 0)
    return gmt();
  // The sign is written separately, so the divisions work on a positive number. For -5400, 5400 /
  // 3600 is 1 and 90 % 60 is 30, giving "GMT-0130" and the ICU form "GMT-01:30".
  int a = std::abs(seconds);
  char name[32], id[32];
  std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  std::snprintf(id, sizeof id, "GMT%c%02d:%02d", seconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  return TimeZone(name, id);
}

TimeZone TimeZone::gmt() {
  return TimeZone("GMT", "GMT");
}

std::vector<std::string> TimeZone::knownTimeZoneNames() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> all(icu::TimeZone::createTimeZoneIDEnumeration(
      UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
  std::vector<std::string> out;
  if (U_FAILURE(status))
    return out;
  // The enumeration owns the string it returns, so each one is copied out before the next call.
  while (const icu::UnicodeString* id = all->snext(status))
    out.push_back(icu_bridge::toUTF8(*id));
  return out;
}

int TimeZone::secondsFromGMT(Date date) const {
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false argument says the date is in UTC, not local time. ICU answers in milliseconds:
  // Berlin in summer gives 3600000 + 3600000, or 7200 seconds.
  rules_->zone->getOffset(toUDate(date), false, raw, dst, status);
  return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

bool TimeZone::isDaylightSavingTime(Date date) const {
  return daylightSavingTimeOffset(date) != 0;
}

double TimeZone::daylightSavingTimeOffset(Date date) const {
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  rules_->zone->getOffset(toUDate(date), false, raw, dst, status);
  return U_SUCCESS(status) ? dst / 1000.0 : 0.0;
}

std::optional<Date> TimeZone::nextDaylightSavingTimeTransition(Date after) const {
  // Transitions are offered by BasicTimeZone, not by the base class.
  auto* basic = dynamic_cast<const icu::BasicTimeZone*>(rules_->zone.get());
  if (!basic)
    return std::nullopt;
  icu::TimeZoneTransition transition;
  // Passing false leaves out a transition exactly at the given date, so feeding a result back in
  // moves on to the following one.
  if (!basic->getNextTransition(toUDate(after), false, transition))
    return std::nullopt;
  return Date(transition.getTime() / 1000.0);
}

std::string TimeZone::abbreviation(Date date) const {
  // The date only chooses between the standard and the daylight name, such as "CET" or "CEST".
  bool dst = isDaylightSavingTime(date);
  icu::UnicodeString out;
  rules_->zone->getDisplayName(dst, icu::TimeZone::SHORT, icu::Locale("en_US"), out);
  return icu_bridge::toUTF8(out);
}

}  // namespace platform
