/*
 * Checks how a session body becomes a VXNetworkSession with its traces, zones, records, photos and
 * extra details. The tests go through a small helper that parses a text, and they look closely at
 * which parts exist when their keys are missing, null, empty or of the wrong kind. Separate tests
 * cover the accessors that sit on top of the optional fields, the validity rule for zones and the
 * debug text of photos. Unlike the parsers that build Date values, session times stay whole
 * milliseconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "src/network/objects/session.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;

// Parses a session that is expected to exist. On failure it records the text and returns a blank
// session, so callers can dereference the result without crashing the whole run.
std::shared_ptr<VXNetworkSession> read(std::string_view text) {
  auto session = VXNetworkSession::networkSessionFromResponseDictionary(json(text));
  EXPECT_NE(session, nullptr) << text;
  return session ? session : std::make_shared<VXNetworkSession>();
}

// An untouched zone has its min at this value and its max at the negative of it, an inverted range
// that shows no value has been stored.
constexpr float kLargest = std::numeric_limits<float>::max();

TEST(SessionJSONTest, OnlyAnIdLeavesEverythingElseUnset) {
  auto s = read(R"({"id": 42})");
  EXPECT_EQ(s->globalSessionId, 42u);
  // Start time, duration and distance are plain numbers that fall back to 0; the fields tested
  // below them as optional can show that a key was missing.
  EXPECT_EQ(s->startUnixTimestamp, 0);
  EXPECT_EQ(s->duration, 0);
  EXPECT_EQ(s->distance, 0.0f);
  EXPECT_FALSE(s->manuallyEntered);
  EXPECT_FALSE(s->calories);
  EXPECT_FALSE(s->additionalInfo);
  EXPECT_FALSE(s->cheeringSummary);
  EXPECT_FALSE(s->workout);
  EXPECT_FALSE(s->geoImages);
  EXPECT_FALSE(s->records);
  // Parsing clears the extended data when the key is missing, although a freshly constructed
  // session starts with an empty dictionary.
  EXPECT_FALSE(s->extendedData);
  // The six trace objects are created even when the body names none of them, so their fields can
  // be reached without a null test; what is missing shows in the unset fields inside.
  ASSERT_TRUE(s->locationTraceData && s->heartRateTraceData && s->stepTraceData &&
              s->cadenceTraceData && s->speedTraceData && s->elevationTraceData);
  EXPECT_FALSE(s->locationTraceData->traceData || s->locationTraceData->traceCount ||
               s->locationTraceData->traceAvailable);
}

TEST(SessionJSONTest, NotAnObjectGivesNothing) {
  for (const char* text : {"null", "[1]", "\"x\"", "5"})
    EXPECT_EQ(VXNetworkSession::networkSessionFromResponseDictionary(json(text)), nullptr);
  // A fresh object keeps an empty extended-data dictionary.
  EXPECT_TRUE(VXNetworkSession().extendedData.has_value());
}

TEST(SessionJSONTest, ScalarConversions) {
  // Mixes numbers and numeric texts on purpose, since both forms must convert.
  auto s = read(R"({"id": "77", "wheelCircumference": 2105, "distance": 1234.9, "manual": true,
                   "startTime": 1700000000000, "endTime": "1700000360000", "duration": 360000,
                   "sportTypeId": 3, "calories": null, "updatedAt": 5, "deletedAt": 6,
                   "elevationGain": 12, "elevationLoss": 13, "gpsElevationGain": 14,
                   "liveTrackingEnabled": false, "routeId": 99, "clientId": "obj-1",
                   "encodedTrace": "_p~iF~ps|U", "scheduledTrainingActivityId": "8"})");
  EXPECT_EQ(s->globalSessionId, 77u);
  // 2105 divided by 1000 gives 2.105, which binary cannot hold exactly, hence the tolerant
  // comparison.
  EXPECT_FLOAT_EQ(s->wheelCircumference, 2.105f);
  // The fraction is cut before the value is stored as a float: 1234.9 becomes 1234.0.
  EXPECT_EQ(s->distance, 1234.0f);
  EXPECT_TRUE(s->manuallyEntered);
  // Millisecond times exceed 32 bits, so they need the wide integer type from parsing to storage.
  EXPECT_EQ(s->startUnixTimestamp, 1700000000000);
  EXPECT_EQ(s->endUnixTimestamp, 1700000360000);
  EXPECT_EQ(s->duration, 360000);
  EXPECT_EQ(s->sportType, 3);
  EXPECT_EQ(s->calories, 0);  // null present reads as 0
  EXPECT_EQ(s->updatedOnServerAt, 5);
  EXPECT_EQ(s->deletedOnServerAt, 6);
  EXPECT_EQ(s->upwardInMeter, 12);
  EXPECT_EQ(s->downwardInMeter, 13);
  EXPECT_EQ(s->gpsElevationGain, 14);
  // Gain and loss are independent: the body has just the GPS gain, so the loss stays unset.
  EXPECT_FALSE(s->gpsElevationLoss);
  EXPECT_EQ(s->liveTrackingEnabled, false);
  // The number 99 is kept as text, as route ids are.
  EXPECT_EQ(s->globalRouteId, "99");
  EXPECT_EQ(s->identifier, "obj-1");
  EXPECT_EQ(s->encodedTrace, "_p~iF~ps|U");
  // The training activity id is what brings the workout into being; without that key, as in the
  // first test, there is none.
  ASSERT_TRUE(s->workout);
  EXPECT_EQ(s->workout->trainingActivityReferenceId, 8);
}

TEST(SessionJSONTest, AdditionalInfo) {
  struct Case {
    const char* temperature;
    int expected;
  };
  // Temperatures are rounded, with halves going away from zero, while other integers in these
  // bodies are cut: 21.5 gives 22, -0.5 gives -1, and -2.5 gives -3 rather than -2.
  for (Case c : {Case{"21.5", 22}, Case{"-0.5", -1}, Case{"3.49", 3}, Case{"-2.5", -3}}) {
    auto s = read(std::string(R"({"additionalInfoData": {"temperature": )") + c.temperature + "}}");
    ASSERT_TRUE(s->additionalInfo);
    EXPECT_EQ(s->additionalInfo->temperature, c.expected) << c.temperature;
  }
  struct IdCase {
    const char* id;
    std::optional<int> expected;
  };
  // Ids from 1 to 5 are kept and anything outside becomes unset, not clamped: 0 and 6 both give
  // nothing. Each id is pasted into three keys, so one case checks feeling, surface and weather
  // alike.
  for (IdCase c : {IdCase{"0", {}}, IdCase{"6", {}}, IdCase{"-1", {}}, IdCase{"1", 1},
                   IdCase{"5", 5}, IdCase{"\"3\"", 3}}) {
    auto s = read(std::string(R"({"additionalInfoData": {"feelingId": )") + c.id +
                  R"(, "surfaceId": )" + c.id + R"(, "weatherId": )" + c.id + "}}");
    EXPECT_EQ(s->additionalInfo->feeling, c.expected) << c.id;
    EXPECT_EQ(s->additionalInfo->surface, c.expected) << c.id;
    EXPECT_EQ(s->additionalInfo->weather, c.expected) << c.id;
  }
  auto s = read(R"({"additionalInfoData": {"notes": "windy"}})");
  EXPECT_EQ(s->additionalInfo->note, "windy");
  // The info object exists because of the note; the temperature was not sent and must not appear
  // as 0.
  EXPECT_FALSE(s->additionalInfo->temperature);
}

TEST(SessionJSONTest, CompatibilityAccessors) {
  VXNetworkSession s;
  // -1 stands for unset in this accessor.
  EXPECT_EQ(s.weather(), -1);
  EXPECT_TRUE(s.additionalInfo.has_value());  // the getter leaves an empty info behind
  // The accessors count from 0 while the stored ids count from 1, so setting 0 stores 1 and
  // setting 4 stores 5. Mixing the two forms shifts the meaning by one.
  s.setWeather(0);
  EXPECT_EQ(s.additionalInfo->weather, 1);
  s.setFeeling(4);
  EXPECT_EQ(s.feeling(), 4);
  EXPECT_EQ(s.additionalInfo->feeling, 5);
  EXPECT_EQ(s.surface(), -1);
  // Unset calories read as 0 here, so code that must tell the two apart has to look at the
  // optional field.
  EXPECT_EQ(s.kCal(), 0);
  s.setKCal(350);
  EXPECT_EQ(s.calories, 350);
  s.setNote("n");
  s.setTemperature(-4);
  EXPECT_EQ(s.note(), "n");
  EXPECT_EQ(s.temperature(), -4);
}

TEST(SessionJSONTest, ZonesByPosition) {
  // Builds a JSON list of n zones whose min is ten times their position, so zones(2) is [{"min":
  // 10},{"min": 20}] and a min of 40 later proves that the fourth entry was used.
  auto zones = [](int n) {
    std::string list = "[";
    for (int i = 1; i <= n; ++i)
      list += (i > 1 ? "," : "") + std::string(R"({"min": )") + std::to_string(i * 10) + "}";
    return list + "]";
  };
  auto hr5 = read(R"({"heartRateData": {"zones": )" + zones(5) + "}}");
  // Five heart rate zones are one too few, and then none is taken, not even the first five.
  EXPECT_FALSE(hr5->heartRateTraceData->heartRateZone1);
  EXPECT_FALSE(hr5->heartRateTraceData->heartRateZoneNone);

  // The first five entries fill zones 1 to 5 and the sixth fills the extra zone. With seven
  // entries the last one is ignored, so both counts give the same result.
  for (int n : {6, 7}) {
    auto hr = read(R"({"heartRateData": {"zones": )" + zones(n) + "}}");
    const auto& t = *hr->heartRateTraceData;
    ASSERT_TRUE(t.heartRateZone1 && t.heartRateZone5 && t.heartRateZoneNone) << n;
    EXPECT_EQ(t.heartRateZone1->min, 10.0f);
    EXPECT_EQ(t.heartRateZone5->min, 50.0f);
    EXPECT_EQ(t.heartRateZoneNone->min, 60.0f);
  }

  auto cadence = read(R"({"cadenceData": {"zones": )" + zones(5) + "}}");
  const auto& c = *cadence->cadenceTraceData;
  // Cadence has one zone fewer, so five entries are enough here: four zones and the extra one from
  // the fifth.
  ASSERT_TRUE(c.cadenceZone1 && c.cadenceZone4 && c.cadenceZoneNone);
  EXPECT_EQ(c.cadenceZone4->min, 40.0f);
  EXPECT_EQ(c.cadenceZoneNone->min, 50.0f);

  VXNetworkZoneData zone = VXNetworkSession::zoneDataForDictionary(json(R"({"min": 120})"));
  EXPECT_EQ(zone.min, 120.0f);
  // A missing key keeps the value of a fresh zone, so max stays at its inverted start and the
  // average at -1.
  EXPECT_EQ(zone.max, -kLargest);
  EXPECT_EQ(zone.distance, 0.0f);
  EXPECT_EQ(zone.duration, 0.0f);
  EXPECT_EQ(zone.average, -1.0f);
}

TEST(SessionJSONTest, TracesAndAvailability) {
  auto s = read(R"({"gpsTraceAvailable": false, "heartRateAvailable": true,
      "heartRateData": {"trace": "AAAA", "version": 1, "count": 0, "avg": 140.5, "max": 181,
                        "sensor": {"vendor": "V", "name": "N", "connectionType": "ble",
                                   "firmwareVersion": "1.2"}},
      "stepRateData": {"stepLength": 75, "totalSteps": 9000, "sensor": null},
      "cadenceData": {"totalCrankRevolutions": 400},
      "gpsData": null, "speedData": "x",
      "elevationData": {"isRefined": true, "count": 12}})");
  // Availability comes from a flag at the top level of the session, so it is set even though
  // gpsData is null.
  EXPECT_EQ(s->locationTraceData->traceAvailable, false);
  EXPECT_FALSE(s->locationTraceData->traceData);
  const auto& hr = *s->heartRateTraceData;
  EXPECT_EQ(hr.traceAvailable, true);
  // Four Base64 characters carry 24 bits, so "AAAA" is three zero bytes.
  EXPECT_EQ(hr.traceData, (platform::Data{0, 0, 0}));
  EXPECT_EQ(hr.traceVersion, 1);
  // A count of 0 was sent, so it is present and differs from an unset count.
  EXPECT_EQ(hr.traceCount, 0);
  EXPECT_EQ(hr.avg, 140.5f);
  EXPECT_EQ(hr.max, 181.0f);
  ASSERT_TRUE(hr.heartRateSensorHardwareInfo);
  EXPECT_EQ(hr.heartRateSensorHardwareInfo->vendor, "V");
  EXPECT_EQ(hr.heartRateSensorHardwareInfo->firmwareVersion, "1.2");
  // The step length is divided by 100: 75 becomes 0.75.
  EXPECT_FLOAT_EQ(*s->stepTraceData->stepLength, 0.75f);
  EXPECT_EQ(s->stepTraceData->totalSteps, 9000);
  // A null sensor leaves the hardware info unset instead of creating a blank one.
  EXPECT_FALSE(s->stepTraceData->strideSensorHardwareInfo);
  EXPECT_EQ(s->cadenceTraceData->totalCrankRevolutions, 400);
  // A text in place of the speed object is ignored, and without a flag the availability stays
  // unset rather than false.
  EXPECT_FALSE(s->speedTraceData->traceAvailable);
  EXPECT_EQ(s->elevationTraceData->isRefined, true);
  EXPECT_EQ(s->elevationTraceData->traceCount, 12);
  EXPECT_FALSE(s->elevationTraceData->traceData);
}

TEST(SessionJSONTest, DamagedBase64CarriesNoTrace) {
  // A dangling character or data after padding is no Base64: no bytes rather than a
  // short trace.
  for (const char* trace : {"AAAAA", "AA=A", "A"}) {
    auto s = read(std::string(R"({"gpsData": {"trace": ")") + trace + R"(", "count": 1}})");
    EXPECT_FALSE(s->locationTraceData->traceData) << trace;
    // The count is read on its own, so it can be set while the trace bytes are missing; do not
    // take it as proof of a trace.
    EXPECT_EQ(s->locationTraceData->traceCount, 1);
  }
}

TEST(SessionJSONTest, ExtendedDataRecordsAndPhotos) {
  // Extended data of the wrong kind is unset, while an empty object gives a dictionary that is set
  // but empty.
  EXPECT_FALSE(read(R"({"extData": "x"})")->extendedData);
  auto empty = read(R"({"extData": {}})");
  ASSERT_TRUE(empty->extendedData);
  EXPECT_TRUE(empty->extendedData->empty());
  auto ext = read(R"({"extData": {"humidity": 40, "storyRunKey": "k"}})");
  EXPECT_EQ(ext->extendedData->at("storyRunKey").asString(), "k");

  auto one = read(R"({"records": {"achievements": {"a": 5}, "positions": {}}})");
  // A record takes its name and duration from achievements and its timestamp from the entry of the
  // same name in positions. Here positions has no "a", so the timestamp stays unset.
  ASSERT_TRUE(one->records);
  ASSERT_EQ(one->records->size(), 1u);
  EXPECT_EQ((*one->records)[0].name, "a");
  EXPECT_EQ((*one->records)[0].duration, 5);
  EXPECT_FALSE((*one->records)[0].timestamp);
  // Without a usable achievement the list is unset, not empty, which differs from the photos
  // below.
  EXPECT_FALSE(read(R"({"records": {"achievements": {}}})")->records);
  EXPECT_FALSE(read(R"({"records": {"achievements": "x"}})")->records);

  auto none = read(R"({"records": {"achievements": {"fastestKm": "none"},
                                   "positions": {"fastestKm": "none"}}})");
  // "none" is a present value that holds no number, so it reads as 0 and the epoch instead of
  // being unset.
  EXPECT_EQ((*none->records)[0].duration, 0);
  EXPECT_EQ((*none->records)[0].timestamp, platform::Date(0));

  EXPECT_TRUE(read(R"({"photos": []})")->geoImages->empty());
  auto photos = read(R"({"id": 42, "photos": [{"id": 7, "url": "u", "updatedAt": 1500}, "x"]})");
  // The text among the photos is dropped.
  ASSERT_EQ(photos->geoImages->size(), 1u);
  const VXNetworkGeoImage& image = (*photos->geoImages)[0];
  // The photo itself does not name its session; this id is handed down from the session's own id.
  EXPECT_EQ(image.globalSessionId, 42);
  EXPECT_EQ(image.globalImageId, 7);
  EXPECT_EQ(image.remoteUrl, "u");
  // The update time is kept as the raw JSON value, with no conversion to a Date or to seconds.
  EXPECT_EQ(image.remoteUpdatedAt, platform::Value(1500));
  EXPECT_FALSE(image.longitude || image.latitude || image.note || image.remoteName ||
               image.remoteFileName || image.width);

  auto cheer = read(R"({"cheeringSummary": {}})");
  ASSERT_TRUE(cheer->cheeringSummary);
  // An empty summary object still creates the summary, with both counts unset rather than 0.
  EXPECT_FALSE(cheer->cheeringSummary->numberOfFriends || cheer->cheeringSummary->numberOfCheers);
  auto counts = read(R"({"cheeringSummary": {"noOfFriends": 2, "noOfCheerings": 7}})");
  EXPECT_EQ(counts->cheeringSummary->numberOfFriends, 2);
  EXPECT_EQ(counts->cheeringSummary->numberOfCheers, 7);
}

TEST(SideObjectsTest, ZoneValidity) {
  VXNetworkZoneData fresh;
  EXPECT_EQ(fresh.average, -1.0f);
  EXPECT_EQ(fresh.min, kLargest);
  EXPECT_EQ(fresh.max, -kLargest);
  EXPECT_EQ(fresh.distance, 0.0f);
  EXPECT_EQ(fresh.duration, 0.0f);
  EXPECT_FALSE(fresh.isValid());

  // Holds range and duration at usable values, so the result of isValid depends on the average and
  // distance passed in.
  auto zone = [](float average, float distance) {
    VXNetworkZoneData z;
    z.min = 100;
    z.max = 140;
    z.average = average;
    z.distance = distance;
    z.duration = 60000;
    return z;
  };
  EXPECT_TRUE(zone(120, 500).isValid());
  // An average of 0 is accepted; the fresh value of -1 is what marks it as missing. A distance of
  // 0, by contrast, makes the zone invalid.
  EXPECT_TRUE(zone(0, 500).isValid());
  EXPECT_FALSE(zone(-1, 500).isValid());
  EXPECT_FALSE(zone(120, 0).isValid());
}

TEST(SideObjectsTest, PhotoDebugText) {
  // The line break and indent that come before each field. The comparison below is exact, so a
  // change in spacing or field order fails the test.
  const std::string br = "\n            ";
  EXPECT_EQ(VXNetworkGeoImage().debugDescription(),
            "VXNetworkImage:" + br + "globalSessionId: (null)" + br + "globalImageId: (null)" + br +
                "location: lon: (null) / lat: (null)" + br + "recordingTimestamp: (null)" + br +
                "sessionDistance: (null)" + br + "sessionDuration: (null)" + br +
                "imageSize (w x h) (null) x (null)" + br + "assetSize: (null) bytes" + br +
                "remoteUrl: (null)" + br + "remoteName: (null)" + br + "remoteUpdatedAt: (null)" +
                br + "note: (null)");
  // The session id is passed in beside the dictionary, as the photo body has none.
  VXNetworkGeoImage image = VXNetworkGeoImage::newGeoImageFromRemoteDictionary(
      json(R"({"id": 7, "longitude": 16.5, "latitude": 48.25, "updatedAt": 1500})"), 42);
  // Width and height are set by hand because this body does not supply them.
  image.width = 640;
  image.height = 480;
  std::string text = image.description();
  EXPECT_NE(text.find("globalSessionId: 42"), std::string::npos) << text;
  // Both numbers are exact in binary, so they print without a tail of rounding digits.
  EXPECT_NE(text.find("location: lon: 16.5 / lat: 48.25"), std::string::npos) << text;
  EXPECT_NE(text.find("imageSize (w x h) 640 x 480"), std::string::npos) << text;
  EXPECT_NE(text.find("remoteUpdatedAt: 1500"), std::string::npos) << text;
}

}  // namespace
