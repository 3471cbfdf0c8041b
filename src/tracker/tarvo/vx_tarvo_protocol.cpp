/*
 * Translates between the app's records and the tracker's byte payloads, with no connection and no
 * state of its own. Request builders start from commandRequest, which writes the command byte, and
 * append their fields in wire order. Parsers take the payload without a command byte, test its
 * length before reading and return either a result or an error. A builder and the parser of the
 * same record must agree on field order and scaling. Timestamps are local seconds: builders add an
 * offset to UTC, while parsers pass the tracker clock to VXTarvoBaseClient for the way back.
 */
#include "src/tracker/tarvo/vx_tarvo_protocol.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/calendar.h"
#include "src/tracker/tarvo/vx_tarvo_base_client.h"
#include "src/tracker/tarvo/vx_tarvo_error.h"

using platform::Result;

namespace {

// Eight day records of 14 bytes.
constexpr size_t kMaximumActivityLength = 112;
constexpr size_t kActivityRecordLength = 14;
// 28 sleeps, each with two timestamps of 4 bytes.
constexpr size_t kMaximumSleepLength = 224;
// 70 timestamps of 4 bytes.
constexpr size_t kMaximumHappyLength = 280;
// This limit and the next two apply to the whole payload, the 4 bytes of the start time included.
constexpr size_t kMaximumAmbientLength = 3364;
constexpr size_t kMaximumTemperatureLength = 1012;
constexpr size_t kMaximumStepLength = 10085;
constexpr size_t kIconLength = 128;
constexpr size_t kDynamicParameterLength = 6;
// An item takes two bytes, so a vibrate request has at most 18 bytes with its command and repeat
// count.
constexpr size_t kMaximumPatternItems = 8;

// A local tracker timestamp: UTC seconds cut to 32 bits plus the offset.
std::uint32_t localTimestamp(platform::Date date, std::int64_t offset) {
  // The cast goes through a 64-bit integer because turning a negative or too large double straight
  // into an unsigned 32-bit number is undefined, while narrowing the integer just wraps.
  auto utc = static_cast<std::uint32_t>(static_cast<std::int64_t>(date.timeIntervalSince1970()));
  // Unsigned addition wraps modulo 2^32, so a negative offset subtracts: 1000000 with an offset of
  // -3600 gives 996400.
  return utc + static_cast<std::uint32_t>(static_cast<std::int32_t>(offset));
}

// The type of the value alone picks the overload, and it must match the format: this one needs a
// conversion such as %.1f, the other one %zu. A mismatch is undefined behaviour, which is why
// callers with a fractional packet count cast it to double.
platform::Error lengthError(const char* format, double value) {
  char message[256];
  std::snprintf(message, sizeof message, format, value);
  return VXTarvoError::errorWithType(kVXTarvoErrorPayloadLength, message);
}

platform::Error lengthError(const char* format, size_t value) {
  char message[256];
  std::snprintf(message, sizeof message, format, value);
  return VXTarvoError::errorWithType(kVXTarvoErrorPayloadLength, message);
}

// Records are counted from 1 in the message, so callers pass the number already parsed plus one.
platform::Error invalidRecordError(const char* format, size_t record) {
  char message[256];
  std::snprintf(message, sizeof message, format, record);
  return VXTarvoError::errorWithType(kVXTarvoErrorInvalidRecord, message);
}

// A series starts with its 4-byte start time; 1 to 3 bytes are a cut-off answer (the
// start time's bytes must not become values). An empty answer is an empty series.
std::optional<platform::Error> checkSeriesHeader(size_t length, const char* operation) {
  // Exactly 4 bytes pass too: a start time without values.
  if (length == 0 || length >= 4)
    return std::nullopt;
  char message[256];
  std::snprintf(message, sizeof message,
                "TV > %s: peripheral sent %zu bytes, fewer than the 4 of the start time!",
                operation, length);
  return VXTarvoError::errorWithType(kVXTarvoErrorPayloadLength, message);
}

// The month is tested first because it indexes the table, which months 0 and 13 would leave. The
// leap rule accepts 29 February 2000 and 2024 but refuses it for 1900 and 2023.
bool isCalendarDay(unsigned day, unsigned month, unsigned year) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1)
    return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1u : 0u);
}

// Keeps the low eight bits, so 256 becomes 0; range checks are left to the caller.
std::uint8_t u8(std::uint64_t value) {
  return static_cast<std::uint8_t>(value);
}

// The cut counts characters rather than UTF-8 bytes, so it cannot split a character that takes
// several bytes.
void putString(const std::string& text, VXTarvoBuffer& buffer, size_t maxLength) {
  auto characters = VXTarvoBaseClient::charactersOfString(text);
  if (characters.size() > maxLength)
    characters.resize(maxLength);
  for (char32_t c : characters) {
    auto code = VXTarvoBaseClient::encodeTarvoCharacter(c);
    if (code != VXTarvoBaseClient::kNoCharacterCode)
      buffer.putByte(code);
  }
}

// An absent text adds no bytes at all, whereas an empty one is padded like any short text.
void putDynamicParameter(const std::optional<std::string>& text, VXTarvoBuffer& buffer) {
  if (!text)
    return;
  auto characters = VXTarvoBaseClient::charactersOfString(*text);
  // One call both pads and cuts: "42" gains four spaces, and "1234567" loses its last character.
  characters.resize(kDynamicParameterLength, U' ');
  for (char32_t c : characters) {
    auto code = VXTarvoBaseClient::encodeTarvoCharacter(c);
    if (code != VXTarvoBaseClient::kNoCharacterCode)
      buffer.putByte(code);
  }
}

// An alarm takes five bytes in the order hour, minute, day, month, weekday, with 0xFF in the
// fields it does not use. The type itself is not sent; readAlarm infers it from the unused fields,
// so the two functions must change together.
void putAlarm(const VXTarvoAlarm& alarm, VXTarvoBuffer& buffer) {
  switch (alarm.alarmType) {
    case kVXTarvoAlarmTypeOff:
      for (int i = 0; i < 5; ++i)
        buffer.putByte(0xFF);
      break;
    case kVXTarvoAlarmTypeDate:
      buffer.putByte(u8(alarm.hour));
      buffer.putByte(u8(alarm.minute));
      buffer.putByte(u8(alarm.day));
      buffer.putByte(u8(alarm.month));
      buffer.putByte(0xFF);
      break;
    // Weekday alarms, and any type other than off and date, are written here with day and month
    // unused.
    default:
      buffer.putByte(u8(alarm.hour));
      buffer.putByte(u8(alarm.minute));
      buffer.putByte(0xFF);
      buffer.putByte(0xFF);
      buffer.putByte(static_cast<std::int32_t>(alarm.weekday));
      break;
  }
}

// Undoes putAlarm by looking at which fields are unused: 7, 30, 24, 12 and 255 make a date alarm
// for 24 December at 7:30, while 7, 30, 255, 255 and a real weekday make a weekday alarm. An off
// alarm keeps the raw bytes in its fields.
VXTarvoAlarm readAlarm(VXTarvoBuffer& buffer) {
  VXTarvoAlarm alarm;
  alarm.hour = buffer.getByte();
  alarm.minute = buffer.getByte();
  alarm.day = buffer.getByte();
  alarm.month = buffer.getByte();
  alarm.weekday = buffer.getByte();
  // The date test has to come first, because a date alarm leaves the weekday unused and the next
  // test would take it for an alarm that is off.
  if (alarm.hour != 255 && alarm.minute != 255 && alarm.month != 255 && alarm.day != 255)
    alarm.alarmType = kVXTarvoAlarmTypeDate;
  else if (alarm.hour == 255 || alarm.minute == 255 || alarm.weekday == VXTarvoAlarm::kNoWeekday)
    alarm.alarmType = kVXTarvoAlarmTypeOff;
  else
    alarm.alarmType = kVXTarvoAlarmTypeWeekday;
  return alarm;
}

}  // namespace

// An empty result means the length fits, which lets parsers return the error straight from the if.
// VXTarvoClient::sendSet uses it too, with an expected length of 0.
std::optional<platform::Error> VXTarvoProtocol::checkLength(size_t length,
                                                            size_t expected,
                                                            const char* operation) {
  if (length == expected)
    return std::nullopt;
  char message[256];
  // The expected length is cast because the format prints it with %d; a size_t there would not
  // match.
  std::snprintf(message, sizeof message,
                "TV > Received payload length: %zu bytes (instead of %d bytes) (%s)", length,
                static_cast<int>(expected), operation);
  return VXTarvoError::errorWithType(kVXTarvoErrorPayloadLength, message);
}

// This is already the complete request for commands without arguments, such as the downloads.
VXTarvoBuffer VXTarvoProtocol::commandRequest(VXTarvoCommand command) {
  VXTarvoBuffer buffer;
  buffer.putByte(command);
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::setDateRequest(const VXTarvoDate& date) {
  auto buffer = commandRequest(kVXTarvoCommandSetDate);
  // The timestamp includes the offset to the second, although the byte after it can state only
  // whole half hours; parseDate makes up for the difference.
  buffer.put4Bytes(
      localTimestamp(platform::Date(date.timeIntervalSince1970()), date.secondsFromGMT));
  // The cast cuts towards zero: 20700 seconds (5:45) give 11.5 and are sent as 11, while -12600
  // seconds give exactly -7. parseDate repeats this calculation on the saved offset, so the two
  // must stay the same.
  auto halfHours =
      static_cast<std::int32_t>(static_cast<float>(date.secondsFromGMT) / 60.0f / 30.0f);
  buffer.putByte(halfHours);
  return buffer;
}

// Writes ten bytes after the command, the length that parseUserData demands.
VXTarvoBuffer VXTarvoProtocol::setUserDataRequest(const VXTarvoUser& user) {
  auto buffer = commandRequest(kVXTarvoCommandSetUserData);
  buffer.putByte(u8(user.height));
  buffer.put2Bytes(static_cast<std::int32_t>(user.weight));
  buffer.putByte(user.gender == 0 ? 0 : 1);
  // The format has no way to mark a missing birthday, so 1 January 1900 goes out as the bytes 1, 1
  // and 0, and parseUserData builds a date from them like from any other.
  std::int64_t day = 1, month = 1, year = 1900;
  if (user.birthday) {
    // The birthday is sent as a calendar day rather than a moment, so no tracker offset is
    // involved.
    auto parts = platform::Calendar::current().components(
        platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay,
        *user.birthday);
    day = parts.day;
    month = parts.month;
    year = parts.year;
  }
  buffer.putByte(static_cast<std::int32_t>(day));
  buffer.putByte(static_cast<std::int32_t>(month));
  // The year is counted from 1900 to fit one byte: 1985 goes out as 85, and 2155 is the last year
  // that fits.
  buffer.putByte(static_cast<std::int32_t>(year - 1900));
  buffer.putByte(u8(user.strideLength));
  // Two bytes hold at most 65535 steps.
  buffer.put2Bytes(static_cast<std::int32_t>(user.dailyGoalInSteps));
  return buffer;
}

// Writes 17 bytes after the command, the length that parseCoreConfiguration demands. The offset is
// used only for the last sleep end.
VXTarvoBuffer VXTarvoProtocol::setCoreConfigurationRequest(const VXTarvoCoreConfiguration& c,
                                                           std::int64_t offset) {
  auto buffer = commandRequest(kVXTarvoCommandSetCoreConfiguration);
  // The default configuration gives 0x01 here, as only the imperial unit bit is set.
  std::uint8_t flags = 0;
  if (c.unitSystem == 1)
    flags |= 0x01;
  if (c.timeFormat == 1)
    flags |= 0x02;
  if (c.testModeEnabled)
    flags |= 0x04;
  // Mode 2 sets bit 0x08 together with 0x10, so a reader has to look for both bits before it looks
  // for 0x08 alone.
  if (c.tarvoMode == 1)
    flags |= 0x08;
  else if (c.tarvoMode == 2)
    flags |= 0x18;
  if (c.assigned)
    flags |= 0x80;
  buffer.putByte(flags);
  buffer.putByte(static_cast<std::int32_t>(c.stepSensitivityUpperThreshold));
  buffer.putByte(static_cast<std::int32_t>(c.stepSensitivityLowerThreshold));
  buffer.putByte(u8(c.correlationThreshold));
  buffer.putByte(static_cast<std::int32_t>(c.sleepSensitivityUpperThreshold));
  buffer.putByte(static_cast<std::int32_t>(c.sleepSensitivityLowerThreshold));
  buffer.putByte(u8(c.smartPedometerDelay));
  buffer.putByte(u8(c.maximumStepsPerMinute));
  // A missing sleep end is written as a plain 0; adding the offset to it would make it look like a
  // real time.
  buffer.put4Bytes(c.lastSleepEndDate ? localTimestamp(*c.lastSleepEndDate, offset) : 0);
  // Counted in sixteenths of a second: 1.0 goes out as 16, and 15.9375 is the longest interval one
  // byte can hold.
  buffer.putByte(static_cast<std::int32_t>(c.advertisingPacketInterval * 16.0f));
  // The value is always 0, but its two bytes must go out to keep the fields after it in place.
  buffer.put2Bytes(static_cast<std::int32_t>(c.advertisingDuration()));
  buffer.putByte(u8(c.transmissionPower));
  // The default configuration gives 0x1B: time, steps, calories and active minutes are shown
  // (0x01, 0x02, 0x08 and 0x10), distance is not.
  std::uint8_t views = 0;
  if (c.timeSubView)
    views |= 0x01;
  if (c.stepsSubView)
    views |= 0x02;
  if (c.distanceSubView)
    views |= 0x04;
  if (c.caloriesSubView)
    views |= 0x08;
  if (c.activeMinutesSubView)
    views |= 0x10;
  buffer.putByte(views);
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::setAlarmRequest(const VXTarvoAlarmSet& alarms) {
  auto buffer = commandRequest(kVXTarvoCommandSetAlarm);
  // The encoding stops at the first absent alarm.
  for (const auto* alarm : {&alarms.alarm1, &alarms.alarm2, &alarms.alarm3}) {
    // With alarm2 absent, alarm3 is not sent even if it is set, and the request is 6 bytes long:
    // the command and alarm1. Three alarms make 16 bytes.
    if (!*alarm)
      break;
    putAlarm(**alarm, buffer);
  }
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::setDisplayMessageRequest(const std::string& text,
                                                        const std::optional<Bytes>& icon,
                                                        bool shouldShowIcon) {
  auto buffer = commandRequest(kVXTarvoCommandSetDisplayMessage);
  // The length is limited to the same maximum that putString cuts the text to.
  size_t length = std::min(VXTarvoBaseClient::charactersOfString(text).size(),
                           kMaximumTarvoDisplayMessageLength);
  // Bit 0 is the icon flag and the length sits above it: 5 characters with an icon give 5 * 2 + 1
  // = 11.
  buffer.putByte(static_cast<std::int32_t>((length << 1) | (shouldShowIcon ? 1 : 0)));
  putString(text, buffer, kMaximumTarvoDisplayMessageLength);
  // The icon follows the text only when it is wanted and has exactly 128 bytes.
  if (shouldShowIcon && icon && icon->size() == kIconLength)
    buffer.putData(*icon);
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::clearDataRequest(const VXTarvoClearData& what,
                                                platform::Date now,
                                                std::int64_t offset) {
  auto buffer = commandRequest(kVXTarvoCommandClearData);
  // Each kind of data has its own bit, so one command can clear several kinds.
  std::uint8_t flags = 0;
  if (what.clearActivityData)
    flags |= 0x01;
  if (what.clearActivityDataWithoutToday)
    flags |= 0x02;
  if (what.clearSleepData)
    flags |= 0x04;
  if (what.clearHappyData)
    flags |= 0x08;
  if (what.clearStepData)
    flags |= 0x10;
  if (what.clearTemperatureData)
    flags |= 0x20;
  if (what.clearAmbientData)
    flags |= 0x40;
  buffer.putByte(flags);
  // Without a positive number of minutes the request ends after the flags and has 2 bytes;
  // otherwise a 4-byte time follows and it has 6.
  if (what.keepRecentMinutes && *what.keepRecentMinutes > 0) {
    // Taking off the current seconds puts the limit on a whole minute. At 10:20:35 with 30 minutes
    // to keep, 35 + 1800 seconds are subtracted, which gives 9:50:00; localTimestamp then cuts the
    // fraction of a second.
    auto second = platform::Calendar::current().component(platform::kCalendarUnitSecond, now);
    auto keepFrom = now.addingTimeInterval(-static_cast<double>(second) -
                                           static_cast<double>(*what.keepRecentMinutes) * 60.0);
    buffer.put4Bytes(localTimestamp(keepFrom, offset));
  }
  return buffer;
}

// The fixed part has 17 bytes with the command; the dynamic parameters that are present follow it
// in order.
VXTarvoBuffer VXTarvoProtocol::setViewerDataRequest(const VXTarvoViewerData& d) {
  auto buffer = commandRequest(kVXTarvoCommandSetViewerData);
  buffer.putByte((d.activateDisplay ? 0x01 : 0) | (d.shouldVibrate ? 0x02 : 0));
  buffer.putByte(static_cast<std::int32_t>(d.durationHours));
  buffer.putByte(static_cast<std::int32_t>(d.durationMinutes));
  buffer.putByte(static_cast<std::int32_t>(d.durationSeconds));
  // Sent in hundredths, with further digits cut: 5.25 becomes 525.
  buffer.put3Bytes(static_cast<std::int32_t>(d.distance * 100.0f));
  buffer.putByte(static_cast<std::int32_t>(d.currentPaceMinutes));
  buffer.putByte(static_cast<std::int32_t>(d.currentPaceSeconds));
  buffer.putByte(static_cast<std::int32_t>(d.averagePaceMinutes));
  buffer.putByte(static_cast<std::int32_t>(d.averagePaceSeconds));
  // Sent in tenths: 12.5 becomes 125.
  buffer.put2Bytes(static_cast<std::int32_t>(d.averageSpeed * 10.0f));
  buffer.putByte(static_cast<std::int32_t>(d.heartRate));
  buffer.put2Bytes(static_cast<std::int32_t>(d.calories));
  putDynamicParameter(d.dynamicParameter1, buffer);
  putDynamicParameter(d.dynamicParameter2, buffer);
  putDynamicParameter(d.dynamicParameter3, buffer);
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::vibrateRequest(const VXTarvoVibration& vibration) {
  auto buffer = commandRequest(kVXTarvoCommandVibrate);
  buffer.putByte(u8(vibration.repeatCount));
  // Items after the eighth are dropped without an error.
  size_t count = std::min(vibration.pattern.size(), kMaximumPatternItems);
  for (size_t i = 0; i < count; ++i) {
    // Durations are scaled by 16 and cut towards zero, so 0.5 becomes 8 and anything positive
    // below 0.0625 becomes 0.
    buffer.putByte(static_cast<std::int32_t>(vibration.pattern[i].vibrationDuration * 16.0f));
    buffer.putByte(static_cast<std::int32_t>(vibration.pattern[i].pauseDuration * 16.0f));
  }
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::setModeRequest(std::uint64_t mode) {
  auto buffer = commandRequest(kVXTarvoCommandSetMode);
  // Only the low byte of the mode is sent.
  buffer.putByte(u8(mode));
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::setViewerModeConfigurationRequest(
    const VXTarvoViewerModeConfiguraton& c) {
  auto buffer = commandRequest(kVXTarvoCommandSetViewerModeConfiguration);
  // The list gives the wire order, and parseViewerModeConfiguration reads the positions back in
  // the same one.
  for (auto position :
       {c.viewerPositionDuration, c.viewerPositionDistance, c.viewerPositionCurrentPace,
        c.viewerPositionAveragePace, c.viewerPositionAverageSpeed, c.viewerPositionHeartRate,
        c.viewerPositionCalories, c.viewerPositionDynamicParameter1,
        c.viewerPositionDynamicParameter2, c.viewerPositionDynamicParameter3})
    buffer.putByte(position);
  buffer.putByte(c.displayAlwaysOn ? 1 : 0);
  // Ties each icon to the position of the dynamic parameter with the same number, which decides
  // whether the icon is sent.
  const std::pair<std::int32_t, const std::optional<Bytes>*> icons[] = {
      {c.viewerPositionDynamicParameter1, &c.icon1},
      {c.viewerPositionDynamicParameter2, &c.icon2},
      {c.viewerPositionDynamicParameter3, &c.icon3}};
  // In the default layout the positions are 0, so no icon goes out and the request is 12 bytes
  // long: the command, ten positions and the flag.
  for (auto& [position, icon] : icons)
    if (position >= 1 && *icon && (*icon)->size() <= kIconLength)
      buffer.putData(**icon);
  return buffer;
}

// Three offsets of four bytes and one of two make the 14 bytes that parseParameterOffsetData
// expects.
VXTarvoBuffer VXTarvoProtocol::setParameterOffsetDataRequest(const VXTarvoOffsetData& o) {
  auto buffer = commandRequest(kVXTarvoCommandSetParameterOffsetData);
  buffer.put4Bytes(o.stepsOffset);
  buffer.put4Bytes(o.caloriesOffset);
  buffer.put4Bytes(o.distanceOffset);
  buffer.put2Bytes(static_cast<std::int32_t>(o.activeMinutesOffset));
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::setIdleNotificationConfigurationRequest(
    const VXTarvoIdleNotificationConfiguration& c) {
  auto buffer = commandRequest(kVXTarvoCommandSetIdleNotificationConfiguration);
  buffer.putByte(c.idleNotificationEnabled ? 1 : 0);
  // Hours and minutes go out as separate bytes, so 17:00 is sent as 17 and 0. The order must match
  // parseIdleNotificationConfiguration.
  for (auto value : {c.inactiveThresholdPerMinute, c.inactiveTimePeriod, c.activeStartTimeHours,
                     c.activeStartTimeMinutes, c.activeEndTimeHours, c.activeEndTimeMinutes})
    buffer.putByte(u8(value));
  return buffer;
}

VXTarvoBuffer VXTarvoProtocol::setMasterTokenRequest(std::uint32_t token) {
  auto buffer = commandRequest(kVXTarvoCommandSetMasterToken);
  // A token of 0 would be read back as no token, because parseMasterToken gives zero that meaning.
  buffer.put4Bytes(token);
  return buffer;
}

// Rebuilds the clock from 4 bytes of local time and one byte of half hours, using the saved offset
// to recover the minutes that the half hours cannot express.
Result<std::shared_ptr<VXTarvoDate>> VXTarvoProtocol::parseDate(
    const Bytes& payload,
    std::int64_t lastSetSecondsFromGMT) {
  if (auto error = checkLength(payload.size(), 5, "getDate:"))
    return *error;
  VXTarvoBuffer buffer(payload);
  auto date = std::make_shared<VXTarvoDate>();
  date->tarvoTimeIntervalSince1970 = buffer.get4Bytes();
  // Read as signed because zones west of Greenwich have negative offsets: -7 half hours are -12600
  // seconds.
  std::int64_t halfHours = buffer.getSignedByte();
  date->secondsFromGMT = halfHours * 1800;
  // We wrote the timestamp with the full offset but could send only its half
  // hours: read it back with the offset we wrote.
  auto writtenHalfHours =
      static_cast<std::int64_t>(static_cast<float>(lastSetSecondsFromGMT) / 60.0f / 30.0f);
  // After setting 20700 seconds the tracker returns 11 half hours, which alone would mean 19800.
  // The saved offset also cuts to 11, so 20700 is restored. If the numbers differ, the saved
  // offset does not belong to this clock, and the tracker's own half hours stand.
  if (writtenHalfHours == halfHours)
    date->secondsFromGMT = lastSetSecondsFromGMT;
  return date;
}

Result<VXTarvoUser> VXTarvoProtocol::parseUserData(const Bytes& payload) {
  if (auto error = checkLength(payload.size(), 10, "getUserData:"))
    return *error;
  VXTarvoBuffer buffer(payload);
  VXTarvoUser user;
  user.height = buffer.getByte();
  user.weight = buffer.get2Bytes();
  user.gender = buffer.getByte() != 0 ? 1 : 0;
  platform::DateComponents parts;
  parts.day = buffer.getByte();
  parts.month = buffer.getByte();
  parts.year = buffer.getByte() + 1900;
  // setUserDataRequest takes the birthday apart with the same current calendar; a different one
  // here could shift the day.
  user.birthday = platform::Calendar::current().dateFromComponents(parts);
  user.strideLength = buffer.getByte();
  user.dailyGoalInSteps = buffer.get2Bytes();
  return user;
}

// The date is the tracker clock for the sleep end and may be null if neither setDate nor getDate
// has succeeded; the other fields do not depend on it.
Result<VXTarvoCoreConfiguration> VXTarvoProtocol::parseCoreConfiguration(const Bytes& payload,
                                                                         const VXTarvoDate* date) {
  if (auto error = checkLength(payload.size(), 17, "getCoreConfiguration:"))
    return *error;
  VXTarvoBuffer buffer(payload);
  VXTarvoCoreConfiguration c;
  std::uint8_t flags = buffer.getByte();
  c.unitSystem = flags & 0x01;
  c.timeFormat = (flags >> 1) & 0x01;
  c.testModeEnabled = flags & 0x04;
  // Both bits are tested first, because 0x18 also passes the 0x08 test and would be read as mode
  // 1. Bit 0x10 alone counts as mode 0.
  if ((flags & 0x18) == 0x18)
    c.tarvoMode = 2;
  else if (flags & 0x08)
    c.tarvoMode = 1;
  else
    c.tarvoMode = 0;
  c.assigned = flags & 0x80;
  // The thresholds need signed reads: the default lower one, -6, is the byte 0xFA, which an
  // unsigned read would turn into 250.
  c.stepSensitivityUpperThreshold = buffer.getSignedByte();
  c.stepSensitivityLowerThreshold = buffer.getSignedByte();
  c.correlationThreshold = buffer.getByte();
  c.sleepSensitivityUpperThreshold = buffer.getSignedByte();
  c.sleepSensitivityLowerThreshold = buffer.getSignedByte();
  c.smartPedometerDelay = buffer.getByte();
  c.maximumStepsPerMinute = buffer.getByte();
  c.lastSleepEndDate = VXTarvoBaseClient::dateFromBuffer(buffer, date);
  // 0.0625 is 1/16 and exact in a float, so a byte of 16 gives 1.0 and each byte value survives
  // being sent back.
  c.advertisingPacketInterval = static_cast<float>(buffer.getByte()) * 0.0625f;
  // The two bytes are read only to move past them; without this the transmission power would be
  // taken from the duration.
  buffer.get2Bytes();  // advertising duration, no longer used
  c.transmissionPower = buffer.getByte();
  std::uint8_t views = buffer.getByte();
  c.timeSubView = views & 0x01;
  c.stepsSubView = views & 0x02;
  c.distanceSubView = views & 0x04;
  c.caloriesSubView = views & 0x08;
  c.activeMinutesSubView = views & 0x10;
  return c;
}

// The answer must hold three alarms of five bytes, so on success all three are set, and an unused
// one is recognised by its type, off.
Result<VXTarvoAlarmSet> VXTarvoProtocol::parseAlarm(const Bytes& payload) {
  if (auto error = checkLength(payload.size(), 15, "getAlarm:"))
    return *error;
  VXTarvoBuffer buffer(payload);
  VXTarvoAlarmSet set;
  set.alarm1 = readAlarm(buffer);
  set.alarm2 = readAlarm(buffer);
  set.alarm3 = readAlarm(buffer);
  return set;
}

Result<std::vector<VXTarvoActivitySummaryDay>> VXTarvoProtocol::parseActivitySummaryData(
    const Bytes& payload) {
  // Unlike the sleep and happy downloads, an empty answer is an error here, since at least one day
  // record is required.
  if (payload.size() < kActivityRecordLength || payload.size() > kMaximumActivityLength)
    return lengthError(
        "TV > getActivitySummaryData: peripheral sent %.1f packets, which is less than the "
        "minimum of 1 packet or more than the maximum of 8 packets with 14 bytes per packet!",
        static_cast<double>(static_cast<float>(payload.size()) / 14.0f));
  VXTarvoBuffer buffer(payload);
  std::vector<VXTarvoActivitySummaryDay> days;
  // Bytes after the last whole record are ignored: an answer of 20 bytes gives one day.
  while (buffer.hasAtLeastBytesLeft(kActivityRecordLength)) {
    VXTarvoActivitySummaryDay day;
    day.day = buffer.getByte();
    day.month = buffer.getByte();
    // The year is counted from 1900, so a byte of 124 is 2024.
    day.year = buffer.getByte() + 1900u;
    day.stepCount = buffer.get3Bytes();
    day.distance = buffer.get3Bytes();
    day.calories = buffer.get3Bytes();
    day.activeMinutes = buffer.get2Bytes();
    // A bad date ends the parse instead of skipping the record, so the caller gets the full list
    // or none of it.
    if (!isCalendarDay(day.day, day.month, day.year))
      return invalidRecordError("TV > getActivitySummaryData: day record %zu has no calendar date!",
                                days.size() + 1);
    days.push_back(day);
  }
  return days;
}

Result<std::vector<VXTarvoSleep>> VXTarvoProtocol::parseSleepSummaryData(const Bytes& payload,
                                                                         const VXTarvoDate* date) {
  // Only the upper limit is tested; an empty answer gives an empty list, meaning no sleeps.
  if (payload.size() > kMaximumSleepLength)
    return lengthError(
        "TV > getSleepSummaryData: peripheral sent more (%.1f) than the maximum of 28 packets of "
        "8 bytes each!",
        static_cast<double>(static_cast<float>(payload.size()) * 0.125f));
  VXTarvoBuffer buffer(payload);
  std::vector<VXTarvoSleep> sleeps;
  while (buffer.hasAtLeastBytesLeft(8)) {
    VXTarvoSleep sleep;
    // The start precedes the end in the record, so these two reads must keep their order.
    sleep.sleepModeActivatedDate = VXTarvoBaseClient::dateFromBuffer(buffer, date);
    sleep.sleepModeDeactivatedDate = VXTarvoBaseClient::dateFromBuffer(buffer, date);
    // The order can be judged only when both dates are present; a record that lacks one is kept.
    // Equal dates pass as a sleep of no length.
    if (sleep.sleepModeActivatedDate && sleep.sleepModeDeactivatedDate &&
        *sleep.sleepModeDeactivatedDate < *sleep.sleepModeActivatedDate)
      return invalidRecordError("TV > getSleepSummaryData: sleep record %zu ends before it starts!",
                                sleeps.size() + 1);
    sleeps.push_back(sleep);
  }
  return sleeps;
}

Result<std::vector<platform::Date>> VXTarvoProtocol::parseHappyTrackingData(
    const Bytes& payload,
    const VXTarvoDate* date) {
  if (payload.size() > kMaximumHappyLength)
    return lengthError(
        "TV > getHappyTrackingData: peripheral sent more (%.1f) than the maximum of 70 packets of "
        "4 bytes each!",
        static_cast<double>(static_cast<float>(payload.size()) * 0.25f));
  VXTarvoBuffer buffer(payload);
  std::vector<platform::Date> dates;
  // Entries for which dateFromBuffer gives no date are left out, so the list can be shorter than
  // the number of 4-byte entries.
  while (buffer.hasAtLeastBytesLeft(4))
    if (auto d = VXTarvoBaseClient::dateFromBuffer(buffer, date))
      dates.push_back(*d);
  return dates;
}

Result<VXTarvoValueSet> VXTarvoProtocol::parseAmbientData(const Bytes& payload,
                                                          const VXTarvoDate* date) {
  if (payload.size() > kMaximumAmbientLength)
    return lengthError(
        "TV > getAmbientData: peripheral sent more (%zu) than the maximum response payload "
        "length of 3364 bytes!",
        payload.size());
  // An empty answer passes this test and the limit above, so valueSetFromBuffer is also called
  // with an empty buffer.
  if (auto error = checkSeriesHeader(payload.size(), "getAmbientData"))
    return *error;
  VXTarvoBuffer buffer(payload);
  return VXTarvoBaseClient::valueSetFromBuffer(buffer, false, date);
}

Result<VXTarvoValueSet> VXTarvoProtocol::parseTemperatureData(const Bytes& payload,
                                                              const VXTarvoDate* date) {
  // The limit is tested before the start time, so an answer that is too long is reported with its
  // full byte count.
  if (payload.size() > kMaximumTemperatureLength)
    return lengthError(
        "TV > getTemperatureData: peripheral sent more (%zu) than the maximum response payload "
        "length of 1012 bytes!",
        payload.size());
  if (auto error = checkSeriesHeader(payload.size(), "getTemperatureData"))
    return *error;
  VXTarvoBuffer buffer(payload);
  return VXTarvoBaseClient::valueSetFromBuffer(buffer, true, date);
}

Result<VXTarvoValueSet> VXTarvoProtocol::parseStepData(const Bytes& payload,
                                                       const VXTarvoDate* date) {
  // At 10085 bytes this is the largest of the limits tested here.
  if (payload.size() > kMaximumStepLength)
    return lengthError(
        "TV > getStepData: peripheral sent more (%zu) than the maximum response payload length "
        "of 10085 bytes!",
        payload.size());
  if (auto error = checkSeriesHeader(payload.size(), "getStepData"))
    return *error;
  VXTarvoBuffer buffer(payload);
  return VXTarvoBaseClient::valueSetFromBuffer(buffer, false, date);
}

// Only the start time is tested; the number of samples has no upper limit.
Result<VXTarvoAccelerationData> VXTarvoProtocol::parseAccelerometerData(const Bytes& payload,
                                                                        const VXTarvoDate* date) {
  if (auto error = checkSeriesHeader(payload.size(), "getAccelerometerData"))
    return *error;
  VXTarvoBuffer buffer(payload);
  VXTarvoAccelerationData data;
  data.startDate = VXTarvoBaseClient::dateFromBuffer(buffer, date);
  // Reserves slightly more than needed to avoid reallocation: 304 bytes hold 100 samples after the
  // start time, and room is made for 102.
  data.accelerations.reserve(payload.size() / 3 + 1);
  while (buffer.hasMoreBytes()) {
    VXTarvoAcceleration a;
    // The axes are signed, so a byte of 0xFF is -1 and not 255.
    a.x = buffer.getSignedByte();
    a.y = buffer.getSignedByte();
    a.z = buffer.getSignedByte();
    data.accelerations.push_back(a);
  }
  return data;
}

// The 11 bytes are ten positions and one flag. The answer carries no icons, so those stay unset in
// the result.
Result<VXTarvoViewerModeConfiguraton> VXTarvoProtocol::parseViewerModeConfiguration(
    const Bytes& payload) {
  if (auto error = checkLength(payload.size(), 11, "getViewerModeConfiguration:"))
    return *error;
  VXTarvoBuffer buffer(payload);
  VXTarvoViewerModeConfiguraton c;
  for (auto* position :
       {&c.viewerPositionDuration, &c.viewerPositionDistance, &c.viewerPositionCurrentPace,
        &c.viewerPositionAveragePace, &c.viewerPositionAverageSpeed, &c.viewerPositionHeartRate,
        &c.viewerPositionCalories, &c.viewerPositionDynamicParameter1,
        &c.viewerPositionDynamicParameter2, &c.viewerPositionDynamicParameter3})
    *position = buffer.getByte();
  // Only the value 1 counts as on, whereas parseIdleNotificationConfiguration takes anything but
  // 0.
  c.displayAlwaysOn = buffer.getByte() == 1;
  return c;
}

Result<VXTarvoOffsetData> VXTarvoProtocol::parseParameterOffsetData(const Bytes& payload) {
  if (auto error = checkLength(payload.size(), 14, "getParameterOffsetData:"))
    return *error;
  VXTarvoBuffer buffer(payload);
  VXTarvoOffsetData o;
  // The offsets are read as signed numbers, so a correction downwards keeps its sign.
  o.stepsOffset = buffer.get4SignedBytes();
  o.caloriesOffset = buffer.get4SignedBytes();
  o.distanceOffset = buffer.get4SignedBytes();
  o.activeMinutesOffset = buffer.get2SignedBytes();
  return o;
}

Result<VXTarvoIdleNotificationConfiguration> VXTarvoProtocol::parseIdleNotificationConfiguration(
    const Bytes& payload) {
  if (auto error = checkLength(payload.size(), 7, "getIdleNotificationConfiguration:"))
    return *error;
  VXTarvoBuffer buffer(payload);
  VXTarvoIdleNotificationConfiguration c;
  c.idleNotificationEnabled = buffer.getByte() != 0;
  // The pointers list the fields in wire order, so moving one here without changing the request
  // builder would swap settings between reading and writing.
  for (auto* value : {&c.inactiveThresholdPerMinute, &c.inactiveTimePeriod, &c.activeStartTimeHours,
                      &c.activeStartTimeMinutes, &c.activeEndTimeHours, &c.activeEndTimeMinutes})
    *value = buffer.getByte();
  return c;
}

Result<std::optional<std::uint32_t>> VXTarvoProtocol::parseMasterToken(const Bytes& payload) {
  if (auto error = checkLength(payload.size(), 4, "getMasterToken:"))
    return *error;
  VXTarvoBuffer buffer(payload);
  std::uint32_t token = buffer.get4Bytes();
  // Zero stands for no token and becomes an empty optional inside a successful result, so a
  // tracker without a token is not reported as an error.
  return token == 0 ? std::optional<std::uint32_t>() : std::optional<std::uint32_t>(token);
}
