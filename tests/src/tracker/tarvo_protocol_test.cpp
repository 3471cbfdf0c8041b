// Request bytes and response parsing of the tracker commands, with the
// records' conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/foundation/calendar.h"
#include "platform/foundation/time_zone.h"
#include "src/framework/settings/vx_settings.h"
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"
#include "src/tracker/bluetooth/ybt_peripheral_io.h"
#include "src/tracker/tarvo/vx_tarvo_base_client.h"
#include "src/tracker/tarvo/vx_tarvo_error.h"
#include "src/tracker/tarvo/vx_tarvo_protocol.h"
#include "src/tracker/tarvo/vx_tarvo_settings.h"

namespace {

using Bytes = VXTarvoBuffer::Bytes;
using P = VXTarvoProtocol;

// Reads two hex digits per byte and skips spaces between the pairs. A single digit left at the end
// is dropped by the loop condition, and std::stoi throws when a pair does not start with a hex
// digit.
Bytes hexBytes(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Drops the command number in front, so the rest can be compared with, or fed to, the parsers,
// which take payloads without it. The request must hold at least one byte.
Bytes body(const VXTarvoBuffer& request) {
  return Bytes(request.data().begin() + 1, request.data().end());
}

std::string message(const platform::Error& e) {
  return e.localizedDescription();
}

// Setting and reading the core configuration share one layout, so a request body can serve as an
// answer. Counted from 0, byte 5 (FA) is a signed -6 or its twin at byte 2, bytes 8 to 11 hold the
// last sleep end, and byte 12 the advertising interval.
TEST(TarvoProtocol, CoreConfigurationBytesBothWays) {
  auto defaults = VXTarvoCoreConfiguration::defaultCoreConfiguration();
  auto request = P::setCoreConfigurationRequest(defaults, 0);
  EXPECT_EQ(request.data()[0], 5);
  EXPECT_EQ(body(request), hexBytes("01 06 FA 3C 06 FA 0C FF 00 00 00 00 10 00 00 04 1B"));

  VXTarvoCoreConfiguration viewer;
  viewer.tarvoMode = 2;
  viewer.assigned = true;
  EXPECT_EQ(body(P::setCoreConfigurationRequest(viewer, 0))[0], 0x98);

  // Reuses the request body and swaps in the first byte that mode 2 with the assigned flag
  // produced above, so writer and parser must agree on it.
  auto answer = body(request);
  answer[0] = 0x98;
  auto read = P::parseCoreConfiguration(answer, nullptr);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->tarvoMode, 2u);
  EXPECT_TRUE(read->assigned);
  // The interval travels in sixteenths: byte 12 is 0x10, or 16, which reads as 1.0.
  EXPECT_FLOAT_EQ(read->advertisingPacketInterval, 1.0f);
  EXPECT_EQ(read->stepSensitivityLowerThreshold, -6);
  // The four time bytes are zero and no tracker date is passed, so there is no moment to report.
  EXPECT_FALSE(read->lastSleepEndDate);
  // Clears the bits 0x88 of 0x98, after which the mode reads as 0.
  answer[0] = 0x10;
  EXPECT_EQ(P::parseCoreConfiguration(answer, nullptr)->tarvoMode, 0u);

  VXTarvoCoreConfiguration slow = defaults;
  slow.advertisingPacketInterval = 0.03f;
  // 0.03 times 16 is 0.48, less than one unit, so the byte becomes 0.
  EXPECT_EQ(body(P::setCoreConfigurationRequest(slow, 0))[12], 0);
  // A duration of 100 is not kept, and the getter gives 0 afterwards.
  slow.setAdvertisingDuration(100);
  EXPECT_EQ(slow.advertisingDuration(), 0u);
}

// An alarm takes five bytes: hour, minute, day, month and weekday, with FF for what does not
// apply. The kind of alarm is not sent but has to be worked out from which of these bytes are
// filled.
TEST(TarvoProtocol, AlarmsBothWays) {
  VXTarvoAlarm christmas;
  christmas.alarmType = kVXTarvoAlarmTypeDate;
  christmas.hour = 7;
  christmas.minute = 30;
  christmas.day = 24;
  christmas.month = 12;
  VXTarvoAlarmSet set;
  set.alarm1 = christmas;
  set.alarm2 = VXTarvoAlarm();
  // Alarm 1 is 7:30 on 24 December with FF as weekday, and the default alarm 2 becomes five FF
  // bytes. Alarm 3 is not set and adds nothing, hence ten bytes rather than fifteen.
  EXPECT_EQ(body(P::setAlarmRequest(set)), hexBytes("07 1E 18 0C FF FF FF FF FF FF"));
  // The weekday of a default alarm is 128 in memory, although the request above carries FF for it.
  EXPECT_EQ(VXTarvoAlarm().weekday, 128);

  // An answer has all three alarms. The second has neither time nor date and weekday 0x80, which
  // reads as off; the third has a time of 6:00, no date and the weekday bits 0x1F.
  auto read = P::parseAlarm(hexBytes("07 1E 18 0C FF FF FF FF FF 80 06 00 FF FF 1F"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->alarm1->alarmType, kVXTarvoAlarmTypeDate);
  EXPECT_EQ(read->alarm2->alarmType, kVXTarvoAlarmTypeOff);
  EXPECT_EQ(read->alarm3->alarmType, kVXTarvoAlarmTypeWeekday);
  EXPECT_EQ(read->alarm3->weekday, 0x1F);
}

// Each parser returns a different result type, so the lambdas reduce them to an optional error and
// one loop can run them. The length must match exactly: one byte more is refused just like an
// empty payload.
TEST(TarvoProtocol, ExactLengthsAreCheckedBeforeParsing) {
  struct Case {
    std::function<std::optional<platform::Error>(const Bytes&)> parse;
    size_t good;
    const char* name;
  } cases[] = {
      {[](auto& b) {
         auto r = P::parseDate(b, 0);
         return r.ok() ? std::nullopt : std::optional(r.error());
       },
       5, "getDate:"},
      {[](auto& b) {
         auto r = P::parseUserData(b);
         return r.ok() ? std::nullopt : std::optional(r.error());
       },
       10, "getUserData:"},
      {[](auto& b) {
         auto r = P::parseAlarm(b);
         return r.ok() ? std::nullopt : std::optional(r.error());
       },
       15, "getAlarm:"},
      {[](auto& b) {
         auto r = P::parseParameterOffsetData(b);
         return r.ok() ? std::nullopt : std::optional(r.error());
       },
       14, "getParameterOffsetData:"},
      {[](auto& b) {
         auto r = P::parseIdleNotificationConfiguration(b);
         return r.ok() ? std::nullopt : std::optional(r.error());
       },
       7, "getIdleNotificationConfiguration:"},
      {[](auto& b) {
         auto r = P::parseViewerModeConfiguration(b);
         return r.ok() ? std::nullopt : std::optional(r.error());
       },
       11, "getViewerModeConfiguration:"},
      {[](auto& b) {
         auto r = P::parseMasterToken(b);
         return r.ok() ? std::nullopt : std::optional(r.error());
       },
       4, "getMasterToken:"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A payload of zeros with the right length has to pass, since zeros stand for absent values in
    // several records and are no error by themselves.
    EXPECT_FALSE(c.parse(Bytes(c.good, 0)));
    auto error = c.parse(Bytes(c.good + 1, 0));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kVXTarvoErrorDomain);
    EXPECT_EQ(error->code, 4);
    EXPECT_EQ(message(*error), "TV > Received payload length: " + std::to_string(c.good + 1) +
                                   " bytes (instead of " + std::to_string(c.good) + " bytes) (" +
                                   c.name + ")");
    EXPECT_TRUE(c.parse(Bytes()));
  }
  // Commands that expect no payload in the answer use the same check with an expected length of 0.
  EXPECT_EQ(message(*P::checkLength(1, 0, "setAlarm:completion:")),
            "TV > Received payload length: 1 bytes (instead of 0 bytes) (setAlarm:completion:)");
}

// Downloads vary in length, so they are checked against a range instead of one exact size, and
// each kind of record is then decoded from a small hand-made payload.
TEST(TarvoProtocol, DownloadLimitsAndRecords) {
  auto activity = [](size_t n) { return P::parseActivitySummaryData(Bytes(n, 0)); };
  // 13 bytes are less than one record of 14, and 13 / 14 is printed as 0.9. Further down, 126
  // bytes are 9.0 records, one above the maximum of 8.
  EXPECT_EQ(message(activity(13).error()),
            "TV > getActivitySummaryData: peripheral sent 0.9 packets, which is less than the "
            "minimum of 1 packet or more than the maximum of 8 packets with 14 bytes per packet!");
  EXPECT_NE(message(activity(126).error()).find("sent 9.0 packets"), std::string::npos);
  // One whole record and six further bytes: the incomplete rest is ignored and does not become a
  // second day.
  Bytes dayAndRest = hexBytes("0E 06 73 10 27 00 A0 0F 00 20 01 00 2D 00");
  dayAndRest.resize(20, 0);
  EXPECT_EQ(P::parseActivitySummaryData(dayAndRest)->size(), 1u);

  // Day 14, month 6 and year 115 + 1900 come first. Steps, distance and calories follow with three
  // bytes each, so 10 27 00 is 0x2710 or 10000 steps, and the active minutes take the last two
  // bytes.
  auto days = P::parseActivitySummaryData(hexBytes("0E 06 73 10 27 00 A0 0F 00 20 01 00 2D 00"));
  ASSERT_TRUE(days.ok());
  EXPECT_EQ((*days)[0].year, 2015u);
  EXPECT_EQ((*days)[0].stepCount, 10000u);
  EXPECT_EQ((*days)[0].distance, 4000u);
  EXPECT_EQ((*days)[0].activeMinutes, 45u);

  // A sleep record has 8 bytes, and 225 / 8 is 28.125, which the message rounds to 28.1.
  EXPECT_NE(message(P::parseSleepSummaryData(Bytes(225, 0), nullptr).error()).find("(28.1)"),
            std::string::npos);
  // No sleep at all is a valid answer and gives an empty list.
  EXPECT_TRUE(P::parseSleepSummaryData({}, nullptr)->empty());

  VXTarvoDate date;
  date.secondsFromGMT = 3600;
  // Two timestamps of four bytes: the zero one is skipped, and 0x0E10 is 3600 in local time, from
  // which the tracker's offset of 3600 is taken away.
  auto happy = P::parseHappyTrackingData(hexBytes("00 00 00 00 10 0E 00 00"), &date);
  ASSERT_EQ(happy->size(), 1u);
  EXPECT_EQ((*happy)[0].timeIntervalSince1970(), 3600 - 3600);

  // Four bytes of start time, then one byte per value. Temperatures are signed, so FE is -2, while
  // the same byte in the ambient data below is 254.
  auto temperature = P::parseTemperatureData(hexBytes("01 00 00 00 FE 15"), &date);
  EXPECT_EQ(temperature->values, (std::vector<std::int32_t>{-2, 21}));
  auto ambient = P::parseAmbientData(hexBytes("01 00 00 00 FE 15"), &date);
  EXPECT_EQ(ambient->values, (std::vector<std::int32_t>{254, 21}));

  // The longest answer accepted: 4 bytes of start time and 10081 values. One more byte is refused.
  EXPECT_TRUE(P::parseStepData(Bytes(10085, 1), &date).ok());
  EXPECT_EQ(message(P::parseStepData(Bytes(10086, 1), &date).error()),
            "TV > getStepData: peripheral sent more (10086) than the maximum response payload "
            "length of 10085 bytes!");

  // After the start time come x, y and z with one signed byte each. Five bytes make one full
  // sample and a second one whose missing z is filled with 0.
  auto acceleration = P::parseAccelerometerData(hexBytes("10 0E 00 00 01 FF 02 03 04"), &date);
  ASSERT_EQ(acceleration->accelerations.size(), 2u);
  EXPECT_EQ(acceleration->accelerations[0].y, -1);
  EXPECT_EQ(acceleration->accelerations[1].z, 0);
  EXPECT_EQ(acceleration->startDate->timeIntervalSince1970(), 0);

  // Four zero bytes parse without an error but mean that the tracker has no token, so the outer
  // result is good and the optional inside it is empty.
  EXPECT_FALSE(*P::parseMasterToken(Bytes(4, 0)));
  // The first star opens the result, the second the optional token; the bytes are little-endian.
  EXPECT_EQ(**P::parseMasterToken(hexBytes("78 56 34 12")), 0x12345678u);
  // The last byte is 2, which does not count as switched on.
  EXPECT_FALSE(P::parseViewerModeConfiguration(hexBytes("01 02 03 04 05 06 07 00 00 00 02"))
                   ->displayAlwaysOn);
}

// A series answer shorter than its start time is cut off: its bytes are no samples.
TEST(TarvoProtocol, SeriesShorterThanTheirStartTimeAreLengthErrors) {
  VXTarvoDate date;
  using Parse = std::function<std::optional<platform::Error>(const Bytes&)>;
  // Takes any parser's result, so the table below can hold parsers of different types.
  auto errorOf = [](const auto& result) -> std::optional<platform::Error> {
    return result.ok() ? std::nullopt : std::optional<platform::Error>(result.error());
  };
  const struct {
    const char* name;
    Parse parse;
  } series[] = {
      {"getAmbientData", [&](const Bytes& b) { return errorOf(P::parseAmbientData(b, &date)); }},
      {"getTemperatureData",
       [&](const Bytes& b) { return errorOf(P::parseTemperatureData(b, &date)); }},
      {"getStepData", [&](const Bytes& b) { return errorOf(P::parseStepData(b, &date)); }},
      {"getAccelerometerData",
       [&](const Bytes& b) { return errorOf(P::parseAccelerometerData(b, &date)); }},
  };
  for (const auto& s : series) {
    // One to three bytes cannot hold the start time of four. Reading them anyway would give a zero
    // time and turn the leftover bytes into samples.
    for (size_t n = 1; n <= 3; ++n) {
      auto error = s.parse(Bytes(n, 0x2A));
      ASSERT_TRUE(error) << s.name << " " << n;
      EXPECT_EQ(error->code, kVXTarvoErrorPayloadLength);
      EXPECT_EQ(message(*error), "TV > " + std::string(s.name) + ": peripheral sent " +
                                     std::to_string(n) +
                                     " bytes, fewer than the 4 of the start "
                                     "time!");
    }
    EXPECT_FALSE(s.parse(Bytes{})) << s.name;         // nothing recorded yet
    EXPECT_FALSE(s.parse(Bytes(4, 0x2A))) << s.name;  // a start time without values
  }
  EXPECT_TRUE(P::parseStepData(Bytes{}, &date)->values.empty());
  EXPECT_TRUE(P::parseStepData(Bytes(4, 1), &date)->values.empty());
  EXPECT_TRUE(P::parseAccelerometerData(Bytes{}, &date)->accelerations.empty());

  // The buffer reader on its own takes no start time's bytes for values either.
  VXTarvoBuffer cut(Bytes{1, 2, 3});
  auto set = VXTarvoBaseClient::valueSetFromBuffer(cut, false, &date);
  EXPECT_TRUE(set.values.empty());
  EXPECT_FALSE(set.startDate);
}

// A single impossible record makes the parser refuse the whole download, so a caller does not get
// a list with silent gaps.
TEST(TarvoProtocol, ImpossibleRecordsRefuseTheDownload) {
  // Day, month, year byte (+1900), then steps, distance, calories and minutes.
  auto day = [](std::uint8_t d, std::uint8_t m, std::uint8_t y) {
    Bytes record{d, m, y, 0x10, 0x27, 0, 0xA0, 0x0F, 0, 0x20, 0x01, 0, 0x2D, 0};
    return record;
  };
  const struct {
    const char* what;
    Bytes record;
    bool valid;
  } days[] = {
      {"14 June 2015", day(14, 6, 115), true},      {"day 0", day(0, 6, 115), false},
      {"month 13", day(1, 13, 115), false},         {"month 0", day(1, 0, 115), false},
      {"31 April", day(31, 4, 115), false},         {"29 February 2016", day(29, 2, 116), true},
      {"29 February 2015", day(29, 2, 115), false},
  };
  // The tested record comes second in the payload, and the message counts from 1, hence record 2.
  // For 29 February the year decides: 116 is 2016, a leap year, and 115 is 2015.
  for (const auto& d : days) {
    Bytes payload = day(13, 6, 115);  // a good day first: the whole download is refused
    payload.insert(payload.end(), d.record.begin(), d.record.end());
    auto result = P::parseActivitySummaryData(payload);
    EXPECT_EQ(result.ok(), d.valid) << d.what;
    if (!result.ok()) {
      EXPECT_EQ(result.error().code, kVXTarvoErrorInvalidRecord) << d.what;
      EXPECT_EQ(message(result.error()),
                "TV > getActivitySummaryData: day record 2 has no calendar date!");
    }
  }

  VXTarvoDate date;
  date.secondsFromGMT = 0;
  // Start and end are local seconds: 0x0E10 is 3600 and 0x1C20 is 7200. An end of 0 means that the
  // sleep is still going on, so it must not be compared with the start, although 0 is smaller than
  // 3600.
  const struct {
    const char* what;
    Bytes record;
    bool valid;
  } sleeps[] = {
      {"an hour", hexBytes("10 0E 00 00 20 1C 00 00"), true},
      {"ends before it starts", hexBytes("20 1C 00 00 10 0E 00 00"), false},
      {"starts and ends at once", hexBytes("10 0E 00 00 10 0E 00 00"), true},
      {"no end yet", hexBytes("10 0E 00 00 00 00 00 00"), true},
  };
  for (const auto& sl : sleeps) {
    auto result = P::parseSleepSummaryData(sl.record, &date);
    EXPECT_EQ(result.ok(), sl.valid) << sl.what;
    if (!result.ok()) {
      EXPECT_EQ(message(result.error()),
                "TV > getSleepSummaryData: sleep record 1 ends before it starts!");
    }
  }
}

TEST(TarvoProtocol, ClearDataRequests) {
  EXPECT_EQ(P::clearDataRequest(VXTarvoClearData::defaultClearData(), platform::Date(0), 0).data(),
            hexBytes("10 7E"));
  VXTarvoClearData keep = VXTarvoClearData::defaultClearData();
  // Keeping recent minutes needs a point in time in the request, which makes it six bytes long
  // instead of two: the command, one more byte and four bytes of time.
  keep.keepRecentMinutes = 2;
  // 12:00:42 UTC, tracker at +1 h: keep from 11:58:00 local 12:58:00.
  platform::Date now(1500000042.0 - 1500000042 % 60 + 42);
  auto request = P::clearDataRequest(keep, now, 3600);
  ASSERT_EQ(request.length(), 6u);
  VXTarvoBuffer read(body(request));
  // Moves the cursor past the byte in front of the time.
  read.getByte();
  auto start = static_cast<std::int64_t>(now.timeIntervalSince1970());
  auto secondOfMinute = platform::Calendar::current().component(platform::kCalendarUnitSecond, now);
  // The start is cut to the full minute before the two minutes are taken off, then shifted to the
  // tracker's local time: 1500000042 - 42 - 120 + 3600 = 1500003480.
  EXPECT_EQ(read.get4Bytes(), start - secondOfMinute - 120 + 3600);
}

TEST(TarvoProtocol, DisplayAndLiveSessionRequests) {
  // The first byte carries the text length shifted left by one, so two characters give 0x04. The
  // characters follow in the display's own codes.
  EXPECT_EQ(body(P::setDisplayMessageRequest("Hi", std::nullopt, false)), (Bytes{0x04, 17, 44}));
  // 130 characters are cut to 127, the most that the length field can hold: 127 shifted left by
  // one is 0xFE, and 1 + 127 bytes are sent.
  auto longText = std::string(130, 'a');
  auto header = body(P::setDisplayMessageRequest(longText, std::nullopt, false));
  EXPECT_EQ(header[0], 0xFE);
  EXPECT_EQ(header.size(), 128u);
  // With no text the length part is 0 and the low bit remains, followed by the 128 icon bytes.
  Bytes icon(128, 0x5A);
  auto withIcon = body(P::setDisplayMessageRequest("", icon, true));
  EXPECT_EQ(withIcon.size(), 129u);
  EXPECT_EQ(withIcon[0], 0x01);
  // An icon that is not exactly 128 bytes long is left out, and the first byte is all that is
  // sent.
  EXPECT_EQ(body(P::setDisplayMessageRequest("", Bytes(127, 0), true)).size(), 1u);

  VXTarvoViewerData viewer;
  viewer.distance = 12.34f;
  viewer.averageSpeed = 10.55f;
  viewer.dynamicParameter1 = "abcd";
  viewer.dynamicParameter2 = "abcdefghi";
  auto live = body(P::setViewerDataRequest(viewer));
  // Distance is sent in hundredths with three bytes: 12.34 becomes 1234, or 0x04D2.
  EXPECT_EQ(Bytes(live.begin() + 4, live.begin() + 7), hexBytes("D2 04 00"));
  // Speed is sent in tenths, and what is left over is cut off, not rounded: 10.55 becomes 105, or
  // 0x69.
  EXPECT_EQ(Bytes(live.begin() + 11, live.begin() + 13), hexBytes("69 00"));
  // The fixed part has 16 bytes. Each text that is set adds exactly six: shorter ones are filled
  // with 62, the code of the space, and longer ones are cut. The unset third text adds nothing.
  ASSERT_EQ(live.size(), 16u + 12u);
  EXPECT_EQ(Bytes(live.begin() + 16, live.begin() + 22), (Bytes{36, 37, 38, 39, 62, 62}));
  EXPECT_EQ(Bytes(live.begin() + 22, live.end()), (Bytes{36, 37, 38, 39, 40, 41}));

  VXTarvoVibration vibration;
  vibration.repeatCount = 2;
  // Ten items are given, but the request below has 17 bytes: the repeat count and eight pairs.
  // Times travel in sixteenths of a second unit, so 0.625 is 10 and 0.25 is 4.
  vibration.pattern.assign(10, VXTarvoVibrationPatternItem{0.625f, 0.25f});
  auto buzz = body(P::vibrateRequest(vibration));
  ASSERT_EQ(buzz.size(), 17u);
  EXPECT_EQ(buzz[0], 2);
  for (size_t i = 1; i < buzz.size(); i += 2)
    EXPECT_EQ(Bytes(buzz.begin() + i, buzz.begin() + i + 2), hexBytes("0A 04"));

  VXTarvoViewerModeConfiguraton layout;
  layout.viewerPositionDynamicParameter2 = 0;
  layout.viewerPositionDynamicParameter3 = 3;
  layout.icon2 = Bytes(128, 1);
  layout.icon3 = Bytes(128, 2);
  // Two icons are given, yet just one follows the 11 fixed bytes, because parameter 2 is at
  // position 0 and so has no place on the screen.
  EXPECT_EQ(body(P::setViewerModeConfigurationRequest(layout)).size(), 11u + 128u);
}

// The weight takes bytes 1 and 2, then come gender, day, month and the year less 1900.
TEST(TarvoProtocol, UserDataBytes) {
  VXTarvoUser user;
  user.weight = 300;
  auto none = body(P::setUserDataRequest(user));
  EXPECT_EQ(Bytes(none.begin() + 1, none.begin() + 3), hexBytes("2C 01"));
  // Without a birthday the request carries day 1, month 1 and year byte 0.
  EXPECT_EQ(Bytes(none.begin() + 4, none.begin() + 7), (Bytes{1, 1, 0}));
  platform::DateComponents born;
  born.year = 2000;
  born.month = 2;
  born.day = 29;
  user.birthday = platform::Calendar::current().dateFromComponents(born);
  user.gender = 2;
  auto bytes = body(P::setUserDataRequest(user));
  // The gender value 2 is written as 1, so the record read back below holds 1 and not 2. The year
  // 2000 becomes 100.
  EXPECT_EQ(Bytes(bytes.begin() + 3, bytes.begin() + 7), (Bytes{1, 29, 2, 100}));
  auto back = P::parseUserData(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->birthday, user.birthday);
  EXPECT_EQ(back->gender, 1u);
  EXPECT_EQ(user.description().find("Female") != std::string::npos, true);
}

// Offsets travel as half hours; a quarter-hour zone must still read back exactly.
TEST(TarvoProtocol, ZoneBytesAndExactDatesReadBack) {
  // The zone byte counts units of 1800 seconds: 19800 gives 11, and -12600 gives -7, which is
  // 0xF9. 20700 is 11.5 units and also gives 11, so the byte alone cannot tell the two zones
  // apart.
  struct Case {
    std::int64_t offset;
    std::uint8_t byte;
  } cases[] = {{19800, 11}, {-12600, 0xF9}, {20700, 11}, {0, 0}, {3600, 2}};
  const platform::Date moment(1500000000.0);
  for (auto c : cases) {
    SCOPED_TRACE(c.offset);
    auto date = VXTarvoDate::dateWithUTCDate(moment, c.offset);
    auto request = body(P::setDateRequest(*date));
    ASSERT_EQ(request.size(), 5u);
    EXPECT_EQ(request[4], c.byte);
    // The tracker answers with its clock and the half hours it was given.
    auto read = P::parseDate(request, c.offset);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ((*read)->timeIntervalSince1970(), moment.timeIntervalSince1970());
    // A sleep recorded at local time comes back as the same moment.
    VXTarvoBuffer sleep;
    sleep.put4Bytes(static_cast<std::int64_t>(moment.timeIntervalSince1970()) + 600 + c.offset);
    // An end of 0 stands for a sleep that has not ended and must not become a date.
    sleep.put4Bytes(0);
    auto sleeps = P::parseSleepSummaryData(sleep.data(), read->get());
    ASSERT_EQ(sleeps->size(), 1u);
    EXPECT_EQ(sleeps->at(0).sleepModeActivatedDate->timeIntervalSince1970(),
              moment.timeIntervalSince1970() + 600);
    EXPECT_FALSE(sleeps->at(0).sleepModeDeactivatedDate);
  }
  // Five zero bytes are a clock at 0 in zone 0, and are accepted as such.
  auto zero = P::parseDate(Bytes(5, 0), 0);
  EXPECT_EQ((*zero)->tarvoTimeIntervalSince1970, 0);
  EXPECT_EQ((*zero)->secondsFromGMT, 0);
  // Another phone's half-hour zone is not mistaken for ours.
  EXPECT_EQ((*P::parseDate(hexBytes("00 00 00 00 04"), 20700))->secondsFromGMT, 7200);
}

TEST(TarvoProtocol, LastSleepEndIsWrittenWithTheTrackersOffset) {
  VXTarvoCoreConfiguration c;
  c.lastSleepEndDate = platform::Date(1500000000.0);
  VXTarvoBuffer again(body(P::setCoreConfigurationRequest(c, 19800)));
  // Eight bytes of the body come before the time.
  for (int i = 0; i < 8; ++i)
    again.getByte();
  EXPECT_EQ(again.get4Bytes(), 1500000000u + 19800u);
  // The parser takes the offset from the tracker date it is given, so the moment is restored only
  // when this matches the offset used for writing.
  VXTarvoDate date;
  date.secondsFromGMT = 19800;
  auto back = P::parseCoreConfiguration(body(P::setCoreConfigurationRequest(c, 19800)), &date);
  EXPECT_EQ(back->lastSleepEndDate, c.lastSleepEndDate);
}

// Digits use their own value as code, capitals count from 10 and small letters from 36, so H is 17
// and e is 40. Encoding and validity differ in strictness: encoding skips what it does not know,
// while the check refuses the whole string.
TEST(TarvoBaseClient, DisplayCharacters) {
  EXPECT_EQ(VXTarvoBaseClient::dataFromDisplayString("Hello World!"),
            (Bytes{17, 40, 47, 47, 50, 62, 32, 50, 53, 47, 39, 69}));
  EXPECT_TRUE(VXTarvoBaseClient::isValidTarvoString("Hello World!"));
  EXPECT_TRUE(VXTarvoBaseClient::isValidTarvoString("\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC$\"'"));
  EXPECT_FALSE(VXTarvoBaseClient::isValidTarvoString("caf\u00E9"));
  // The euro sign has no code and is dropped, leaving the digit 1.
  EXPECT_EQ(VXTarvoBaseClient::dataFromDisplayString("\u20AC1"), Bytes{1});
  EXPECT_FALSE(VXTarvoBaseClient::isValidTarvoString(""));
  // 127 characters is the limit here as well, matching what a display message can carry.
  EXPECT_TRUE(VXTarvoBaseClient::isValidTarvoString(std::string(127, 'x')));
  EXPECT_FALSE(VXTarvoBaseClient::isValidTarvoString(std::string(128, 'x')));
  EXPECT_FALSE(VXTarvoBaseClient::isValidTarvoString("\xC3"));  // broken UTF-8
  EXPECT_EQ(VXTarvoBaseClient::encodeTarvoCharacter(U'$'), 90);
  // 0xFF is the mark for a character without a code.
  EXPECT_EQ(VXTarvoBaseClient::encodeTarvoCharacter(U'<'), 0xFF);
}

// An assigned tracker whose clock still shows an early date has its timestamps converted with the
// offset last stored in the settings. With a later date its own offset counts, which is 0 here, so
// 10000 stays 10000.
TEST(TarvoBaseClient, ProtectionDateRule) {
  VXSettings::settings()->set(settings::lastSetTarvoSecondsFromGMT, std::int64_t{3600});
  VXTarvoDate early;
  early.isDeviceAssigned = true;
  early.tarvoTimeIntervalSince1970 = 1388534400;  // 2014-01-01
  EXPECT_EQ(VXTarvoBaseClient::dateFromLocalTimestamp(10000, &early)->timeIntervalSince1970(),
            10000 - 3600);
  VXTarvoDate late = early;
  late.tarvoTimeIntervalSince1970 = 1401580800;  // 2014-06-01
  EXPECT_EQ(VXTarvoBaseClient::dateFromLocalTimestamp(10000, &late)->timeIntervalSince1970(),
            10000);
  // A timestamp of 0 means none, and without a tracker date there is no offset to convert with;
  // both give an empty result.
  EXPECT_FALSE(VXTarvoBaseClient::dateFromLocalTimestamp(0, &early));
  EXPECT_FALSE(VXTarvoBaseClient::dateFromLocalTimestamp(10000, nullptr));
  // The settings are shared by the whole process, so the stored offset must not stay behind for
  // other tests.
  VXSettings::settings()->remove(settings::lastSetTarvoSecondsFromGMT);
}

TEST(TarvoRecords, ViewerDataConversions) {
  VXTarvoViewerData metric;
  // Metres become kilometres rounded to two places, so 12.345 ends as 12.35.
  metric.setDistance(12345);
  EXPECT_FLOAT_EQ(metric.distance, 12.35f);
  metric.setDuration(3725);
  EXPECT_EQ(metric.durationHours, 1);
  EXPECT_EQ(metric.durationMinutes, 2);
  EXPECT_EQ(metric.durationSeconds, 5);
  // 2.5 metres per second are 9 km/h, and 60 / 9 minutes per kilometre is 6 minutes and 40
  // seconds.
  metric.setCurrentSpeed(2.5f);
  EXPECT_FLOAT_EQ(metric.currentSpeed, 9.0f);
  EXPECT_EQ(metric.currentPaceMinutes, 6);
  EXPECT_EQ(metric.currentPaceSeconds, 40);
  // At a standstill a pace would mean dividing by zero, so speed and pace are all set to 0.
  metric.setCurrentSpeed(0);
  EXPECT_EQ(metric.currentSpeed, 0);
  EXPECT_EQ(metric.currentPaceMinutes, 0);
  EXPECT_EQ(metric.currentPaceSeconds, 0);

  VXTarvoViewerData imperial;
  imperial.setDistance(1609.344f);  // still metric: kilometres
  EXPECT_FLOAT_EQ(imperial.distance, 1.61f);
  // The unit is applied when a value is set. Changing the flag leaves stored values as they are,
  // so it has to be set before the distance.
  imperial.isMetric = false;
  EXPECT_FLOAT_EQ(imperial.distance, 1.61f);
  imperial.setDistance(1609.344f);
  EXPECT_FLOAT_EQ(imperial.distance, 1.0f);
}

TEST(TarvoRecords, DatesAndDescriptions) {
  auto date = VXTarvoDate::dateWithUTCDate(platform::Date(1433160000.0), 7200);
  // The stored interval is local time with the offset already added, while timeIntervalSince1970()
  // takes it off again.
  EXPECT_EQ(date->tarvoTimeIntervalSince1970, 1433160000.0 + 7200);
  EXPECT_EQ(date->timeIntervalSince1970(), 1433160000.0);
  EXPECT_EQ(date->description(), "VXTarvoDate <2015-06-01 12:00:00 +0000 (Timezone: 2.00 hrs)>");
  EXPECT_EQ(date->timeZone().secondsFromGMT(), 7200);
  // Filled by position, in the order steps, calories, distance, active minutes; the negative value
  // shows that offsets are signed.
  VXTarvoOffsetData offsets{1, -2, 3, 4};
  EXPECT_EQ(offsets.description(),
            "VXTarvoOffsetData <Steps: 1 / Calories: -2 / Distance: 3 / Active Min: 4>");
}

// The first byte says whether the tracker is assigned, and the address is the six bytes from index
// 2. Data shorter than these 8 bytes gives no address.
TEST(TarvoBluetoothTools, ManufacturerData) {
  EXPECT_FALSE(VXTarvoBluetoothTools::hardwareAddressFromManufacturerData(Bytes(7, 1)));
  EXPECT_EQ(*VXTarvoBluetoothTools::hardwareAddressFromManufacturerData(
                hexBytes("01 00 A1 B2 C3 D4 E5 F6")),
            "A1B2C3D4E5F6");
  platform::AdvertisementData advertisement;
  EXPECT_FALSE(VXTarvoBluetoothTools::deviceIsAssignedFromAdvData(advertisement));
  advertisement.manufacturerData = Bytes{0};
  EXPECT_FALSE(VXTarvoBluetoothTools::deviceIsAssignedFromAdvData(advertisement));
  EXPECT_FALSE(VXTarvoBluetoothTools::deviceIdFromAdvData(advertisement));
  advertisement.manufacturerData = hexBytes("01 00 A1 B2 C3 D4 E5 F6");
  EXPECT_TRUE(VXTarvoBluetoothTools::deviceIsAssignedFromAdvData(advertisement));
  // This helper writes small letters, unlike the hardware address above with its capitals.
  EXPECT_EQ(hexEncodedString({0x0A, 0xFF}), "0aff");
}

TEST(TarvoDevice, DescriptionNeverShowsTheMasterToken) {
  auto device = std::make_shared<VXDevice>();
  device->setMasterToken(0x12345678);
  auto text = device->description();
  // The token is searched for in its decimal form, as std::to_string writes it.
  EXPECT_EQ(text.find(std::to_string(0x12345678)), std::string::npos);
  EXPECT_NE(text.find("token: ***"), std::string::npos);
  // An unknown state number has no text and gives an empty result.
  EXPECT_FALSE(VXDevice::stringForConnectionState(7));
  EXPECT_EQ(*VXDevice::stringForConnectionState(5), "All Characteristics Discovered");
}

}  // namespace
