/*
 * Fills one session with traces, zones and summary fields, turns it into the upload dictionary and
 * checks both the wire form and the way back. The round trip sends the dictionary through JSON
 * text and into the response parser, after copying two values to the keys that the parser reads.
 * The other tests look at the dictionary itself: numbers written as text, zone lists, grade
 * borders, and keys that must be missing when there is nothing to send. Each test builds its own
 * session, so no state passes between tests and their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/json.h"
#include "src/framework/encoding/gps_trace_record.h"
#include "src/network/objects/session.h"
#include "src/network/objects/upload_payload.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

// Average is the midpoint, so filledZone(1.5, 12.5) has an average of 7, which GradeZones expects
// as "avgUp". Distance and duration are the same for each zone, and several expectations below
// repeat 500 and 60000, so change them together.
VXNetworkZoneData filledZone(float min, float max) {
  VXNetworkZoneData zone;
  zone.min = min;
  zone.max = max;
  zone.average = (min + max) / 2;
  zone.distance = 500;
  zone.duration = 60000;
  return zone;
}

// Stands in for an encoded trace: four header bytes, then count * recordSize filler bytes, so
// bytes(40, 18) has 724 bytes. The count goes into one header byte and must therefore stay below
// 256. The filler wraps around at 256.
platform::Data bytes(std::size_t count, std::size_t recordSize) {
  platform::Data data(4 + count * recordSize);
  data[3] = static_cast<std::uint8_t>(count);
  for (std::size_t i = 4; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>(i * 7);
  return data;
}

// A session with every part the upload carries.
VXNetworkSession fullSession() {
  VXNetworkSession s;
  s.globalSessionId = 4711;
  s.startUnixTimestamp = 1700000000000;
  s.endUnixTimestamp = 1700003600000;
  // Duration and pause add up to the span between the two timestamps: 3500000 + 100000 = 3600000
  // ms.
  s.duration = 3500000;
  s.pause = 100000;
  // The fraction makes the rounding visible: the upload sends "10235", and that is what comes
  // back.
  s.distance = 10234.6f;
  s.sportType = 1;
  s.calories = 720;
  s.upwardInMeter = 120;
  s.downwardInMeter = 118;
  s.gpsElevationGain = 130;
  s.wheelCircumference = 2.096f;
  s.globalRouteId = "route-9";
  s.identifier = "x-coredata://session/p12";

  // Three fixes one second and 0.001 degrees of latitude apart. The decoding checks at the end of
  // the round trip rely on these times, the speed and the accuracy.
  std::vector<VXGPSTraceRecord> fixes(3);
  for (int i = 0; i < 3; ++i) {
    fixes[i].unixTimestamp = 1700000000000 + i * 1000;
    fixes[i].latitude = 48.2f + i * 0.001f;
    fixes[i].longitude = 16.4f;
    fixes[i].speedKmh = 10.8f;
    fixes[i].horizontalAccuracy = 200;
  }
  VXNetworkLocationTraceData gps;
  // This trace needs the real encoder because the round trip decodes it again. The other traces
  // are compared as plain bytes, so filler is enough for them.
  gps.traceData = encodeGPSTrace(fixes);
  gps.traceCount = 3;
  gps.traceVersion = 1;
  gps.avg = 10.8f;
  gps.max = 12.5f;
  gps.longitude = 16.4f;
  gps.latitude = 48.2f;
  s.locationTraceData = gps;

  VXNetworkHeartRateTraceData hr;
  hr.traceData = bytes(40, 18);
  hr.traceCount = 40;
  hr.traceVersion = 1;
  hr.avg = 141;
  hr.max = 178;
  hr.heartRateZone1 = filledZone(100, 120);
  hr.heartRateZone2 = filledZone(120, 140);
  hr.heartRateZone3 = filledZone(140, 160);
  hr.heartRateZone4 = filledZone(160, 180);
  hr.heartRateZone5 = filledZone(180, 200);
  // The upload needs this zone too: without it the "zones" list is left out altogether, as
  // TraceObjects shows by resetting it.
  hr.heartRateZoneNone = filledZone(0, 100);
  hr.heartRateSensorHardwareInfo = VXNetworkSensorHardwareInfo{"Polar", "ble", "H10", "3.1"};
  s.heartRateTraceData = hr;

  VXNetworkSpeedTraceData speed;
  speed.traceData = bytes(20, 22);
  speed.traceCount = 20;
  // The firmware version is left empty so that the round trip can show that a missing text stays
  // missing.
  speed.speedSensorHardwareInfo = VXNetworkSensorHardwareInfo{"W", "ant", "S", {}};
  s.speedTraceData = speed;

  VXNetworkElevationTraceData elevation;
  elevation.traceData = bytes(30, 25);
  elevation.traceCount = 30;
  elevation.isRefined = true;
  s.elevationTraceData = elevation;

  VXNetworkStepTraceData steps;
  steps.traceData = bytes(2, 9);
  steps.totalSteps = 9000;
  // Sent as the text "75", that is times 100, and read back as 0.75.
  steps.stepLength = 0.75f;
  s.stepTraceData = steps;

  VXNetworkCadenceTraceData cadence;
  cadence.traceData = bytes(2, 10);
  cadence.totalCrankRevolutions = 400;
  cadence.cadenceZone1 = filledZone(60, 70);
  cadence.cadenceZone2 = filledZone(70, 80);
  cadence.cadenceZone3 = filledZone(80, 90);
  cadence.cadenceZone4 = filledZone(90, 100);
  cadence.cadenceZoneNone = filledZone(0, 60);
  s.cadenceTraceData = cadence;

  // After the note come temperature, feeling, surface and weather. The four numbers differ, so a
  // mix-up between the keys would show.
  s.additionalInfo = VXNetworkAdditionalSessionInfo{"easy run", 21, 2, 3, 4};
  VXNetworkWorkout workout;
  workout.trainingActivityReferenceId = 31;
  workout.trainingDayReferenceId = 32;
  workout.trainingPlanReferenceId = 33;
  s.workout = workout;
  s.extendedData = platform::Dictionary{{"humidity", 40}, {"storyRunKey", "k"}};
  // One record has a time with half a second, the other has none. The upload writes them as
  // "1700000240500" and "none".
  s.records = std::vector<VXNetworkRecord>{
      {"fastestKm", 240000, platform::Date(1700000240.5)},
      {"fastest5k", 1800000, std::nullopt},
  };
  return s;
}

// Works for each trace type that has these five fields. Fields that fullSession() leaves unset,
// such as the step count of the trace, are compared too, so the trip must bring back the same
// default. The kind names the trace in a failure message.
template <typename Trace>
void expectGeneral(const Trace& sent, const Trace& got, const char* kind) {
  EXPECT_EQ(got.traceData, sent.traceData) << kind;
  EXPECT_EQ(got.traceCount, sent.traceCount) << kind;
  EXPECT_EQ(got.traceVersion, sent.traceVersion) << kind;
  EXPECT_EQ(got.avg, sent.avg) << kind;
  EXPECT_EQ(got.max, sent.max) << kind;
}

// Goes through real JSON text instead of handing the dictionary straight to the parser, so values
// must also survive being written and parsed.
TEST(UploadPayloadTest, FullSessionRoundTripsThroughJSONText) {
  VXNetworkSession sent = fullSession();
  platform::Value upload = VXSessionUploadHelper::dictionaryForSession(sent);
  auto text = platform::JSONSerialization::dataWithJSONObject(upload);
  ASSERT_TRUE(text.ok());
  auto decoded = platform::JSONSerialization::JSONObjectWithData(*text);
  ASSERT_TRUE(decoded.ok());
  // The server echoes the upload with its id under "id".
  platform::Value answer = *decoded;
  // The upload names the session id "oldSessionId" and the extended data "extendedData", while the
  // parser is given them as "id" and "extData". Without these copies the id and extended data
  // checks below would have nothing to read.
  answer.set("id", answer["oldSessionId"]);
  answer.set("extData", answer["extendedData"]);
  auto got = VXNetworkSession::networkSessionFromResponseDictionary(answer);
  ASSERT_NE(got, nullptr);

  EXPECT_EQ(got->globalSessionId, 4711u);
  EXPECT_EQ(got->startUnixTimestamp, sent.startUnixTimestamp);
  EXPECT_EQ(got->endUnixTimestamp, sent.endUnixTimestamp);
  EXPECT_EQ(got->duration, sent.duration);
  // 10234.6 was rounded when the upload was written, so this field cannot equal the sent value.
  EXPECT_EQ(got->distance, 10235.0f);
  EXPECT_EQ(got->calories, 720);
  EXPECT_EQ(got->upwardInMeter, 120);
  EXPECT_EQ(got->downwardInMeter, 118);
  EXPECT_EQ(got->gpsElevationGain, 130);
  // fullSession() does not set the loss. The upload still writes it as "0".
  EXPECT_EQ(got->gpsElevationLoss, 0);
  // Travels as the text "2096" and is scaled back by 1000, hence the comparison with a float
  // tolerance.
  EXPECT_FLOAT_EQ(got->wheelCircumference, 2.096f);
  EXPECT_EQ(got->globalRouteId, "route-9");
  EXPECT_EQ(got->identifier, sent.identifier);
  EXPECT_EQ(got->extendedData, sent.extendedData);

  expectGeneral(*sent.locationTraceData, *got->locationTraceData, "gps");
  EXPECT_EQ(got->locationTraceData->latitude, 48.2f);
  expectGeneral(*sent.heartRateTraceData, *got->heartRateTraceData, "hr");
  EXPECT_EQ(got->heartRateTraceData->heartRateZone3->min, 140.0f);
  EXPECT_EQ(got->heartRateTraceData->heartRateZoneNone->duration, 60000.0f);
  EXPECT_EQ(got->heartRateTraceData->heartRateSensorHardwareInfo->name, "H10");
  expectGeneral(*sent.speedTraceData, *got->speedTraceData, "speed");
  EXPECT_FALSE(got->speedTraceData->speedSensorHardwareInfo->firmwareVersion);
  expectGeneral(*sent.elevationTraceData, *got->elevationTraceData, "elevation");
  EXPECT_EQ(got->elevationTraceData->isRefined, true);
  expectGeneral(*sent.stepTraceData, *got->stepTraceData, "steps");
  EXPECT_FLOAT_EQ(*got->stepTraceData->stepLength, 0.75f);
  expectGeneral(*sent.cadenceTraceData, *got->cadenceTraceData, "cadence");
  EXPECT_EQ(got->cadenceTraceData->cadenceZone4->max, 100.0f);

  // Decodes the bytes that came back, which shows that the Base64 text in the upload still holds a
  // readable trace.
  auto locations = VXNetworkSession::decodeGPSTraceData(*got->locationTraceData->traceData);
  ASSERT_TRUE(locations.ok());
  ASSERT_EQ(locations->size(), 3u);
  // The third fix is two steps after the first: 1700000000000 + 2 * 1000.
  EXPECT_EQ((*locations)[2].unixTimestamp, 1700000002000);
  EXPECT_EQ((*locations)[0].gpsHorizontalAccuracy, 200.0f);
  // The record holds km/h and the decoded location m/s: 10.8 / 3.6 = 3.
  EXPECT_NEAR((*locations)[1].sessionSpeed, 3.0f, 1e-5);

  EXPECT_EQ(got->additionalInfo->note, "easy run");
  EXPECT_EQ(got->additionalInfo->temperature, 21);
  EXPECT_EQ(got->additionalInfo->feeling, 2);
  ASSERT_EQ(got->records->size(), 2u);
  // Records come back keyed by name.
  const VXNetworkRecord& fiveK = (*got->records)[0];
  const VXNetworkRecord& km = (*got->records)[1];
  EXPECT_EQ(fiveK.name, "fastest5k");
  EXPECT_EQ(fiveK.duration, 1800000);
  // The upload wrote "none" for the missing time, which holds no number and reads as the epoch. An
  // absent time therefore does not come back as absent.
  EXPECT_EQ(fiveK.timestamp, platform::Date(0));
  EXPECT_EQ(km.duration, 240000);
  EXPECT_EQ(km.timestamp, platform::Date(1700000240.5));
}

// A fresh session still sends its plain summary values, as "0" or "false", but leaves out the id
// and the optional parts.
TEST(UploadPayloadTest, SummaryValuesAsText) {
  VXNetworkSession s;
  platform::Value fresh = VXSessionUploadHelper::dictionaryForSession(s);
  EXPECT_FALSE(fresh.contains("oldSessionId"));
  EXPECT_EQ(fresh["calories"], platform::Value("0"));
  EXPECT_EQ(fresh["manual"], platform::Value("false"));
  EXPECT_EQ(fresh["gpsElevationLoss"], platform::Value("0"));
  for (const char* key : {"gpsData", "heartRateData", "additionalInfoData", "extendedData",
                          "clientId", "records", "gradientData", "training", "routeId"}) {
    EXPECT_FALSE(fresh.contains(key)) << key;
  }

  platform::Value full = VXSessionUploadHelper::dictionaryForSession(fullSession());
  // Each value is compared as text, because a number in its place would be a different JSON value.
  // The wheel circumference goes from 2.096 to "2096".
  const std::pair<const char*, const char*> expected[] = {
      {"oldSessionId", "4711"},     {"startTime", "1700000000000"},
      {"endTime", "1700003600000"}, {"duration", "3500000"},
      {"distance", "10235"},        {"sportTypeId", "1"},
      {"pause", "100000"},          {"calories", "720"},
      {"elevationGain", "120"},     {"elevationLoss", "118"},
      {"gpsElevationGain", "130"},  {"wheelCircumference", "2096"},
  };
  for (auto [key, text] : expected)
    EXPECT_EQ(full[key], platform::Value(text)) << key;
  // Cutting off the fraction would give "1234", so this tells rounding from truncation.
  s.distance = 1234.6f;
  EXPECT_EQ(VXSessionUploadHelper::dictionaryForSession(s)["distance"], platform::Value("1235"));
  EXPECT_EQ(full["training"], kv::test::json(R"({"activityReferenceId": "31",
      "dayReferenceId": "32", "trainingPlanReferenceId": "33"})"));
  // Durations go under "achievements" and times in milliseconds under "positions", both keyed by
  // record name. A record without a time keeps its entry there, with "none".
  EXPECT_EQ(full["records"], kv::test::json(R"({
      "achievements": {"fastestKm": "240000", "fastest5k": "1800000"},
      "positions": {"fastestKm": "1700000240500", "fastest5k": "none"}})"));
  // Unlike the summary values, the numbers in this object stay JSON numbers.
  EXPECT_EQ(full["additionalInfoData"], kv::test::json(R"({"notes": "easy run",
      "temperature": 21, "feelingId": 2, "surfaceId": 3, "weatherId": 4})"));
}

TEST(UploadPayloadTest, TraceObjects) {
  VXNetworkSession s = fullSession();
  // One missing zone drops the whole list, while the other keys of the trace object stay.
  s.heartRateTraceData->heartRateZoneNone.reset();
  platform::Value hr = VXSessionUploadHelper::dictionaryForSession(s)["heartRateData"];
  EXPECT_FALSE(hr.contains("zones"));
  for (const char* key : {"trace", "count", "version", "avg", "max", "sensor"})
    EXPECT_TRUE(hr.contains(key)) << key;

  platform::Value full = VXSessionUploadHelper::dictionaryForSession(fullSession());
  // Refers into full, which has to outlive it.
  const platform::Value& zones = full["heartRateData"]["zones"];
  ASSERT_EQ(zones.count(), 6u);
  // The zone's average is not sent, although filledZone() sets one.
  EXPECT_EQ(zones[0], kv::test::json(
                          R"({"name": "zone1", "min": 100, "max": 120, "distance": 500,
                              "duration": 60000})"));
  // The zone for values outside the numbered ones comes last: sixth for heart rate, fifth for
  // cadence, which has four numbered zones.
  EXPECT_EQ(zones[5]["name"], platform::Value("nozone"));
  EXPECT_EQ(full["cadenceData"]["zones"].count(), 5u);
  EXPECT_EQ(full["cadenceData"]["zones"][4]["name"], platform::Value("nozone"));
  EXPECT_EQ(full["stepRateData"]["stepLength"], platform::Value("75"));
  // Compared with the decimal 48.2, not with the float 48.2f widened to double, which is about
  // 48.2000008.
  EXPECT_EQ(full["gpsData"]["latitude"], platform::Value(48.2));
  EXPECT_EQ(full["heartRateData"]["sensor"], kv::test::json(R"({"vendor": "Polar",
      "connectionType": "ble", "name": "H10", "firmwareVersion": "3.1"})"));
  // 76-character lines, no line feed at the end.
  const std::string& trace = full["heartRateData"]["trace"].asString();
  // The trace has 724 bytes, which make 968 Base64 characters: twelve full lines and one of 56.
  // The first line feed therefore sits at index 76, counted from 0.
  EXPECT_EQ(trace.find('\n'), 76u);
  EXPECT_NE(trace.back(), '\n');

  // A zone that was never filled sends only what is set, which is every field.
  EXPECT_EQ(VXSessionUploadHelper::dictionaryForZoneData(VXNetworkZoneData())["max"],
            platform::Value(-2147483647 - 1));
  // A missing zone or trace gives a null value. For the sensor just the count is checked, which is
  // 0 for null as well as for an empty dictionary.
  EXPECT_TRUE(VXSessionUploadHelper::dictionaryForZoneData(std::nullopt).isNull());
  EXPECT_EQ(VXSessionUploadHelper::dictionaryForSensorInfo(std::nullopt).count(), 0u);
  EXPECT_TRUE(VXSessionUploadHelper::buildSpeedTraceData(std::nullopt).isNull());
}

// The grade zones take their limits from the session's border fields and their distance and
// duration from the zone data.
TEST(UploadPayloadTest, GradeZones) {
  VXNetworkSession s;
  s.gradeZoneFlat = VXNetworkZoneData();  // present but not valid
  s.flatGradeZoneBorderLow = -1.5f;
  s.flatGradeZoneBorderHigh = 1.5f;
  platform::Value grade = VXSessionUploadHelper::dictionaryForSession(s)["gradientData"];
  // Borders that were not set count as 0, so zone3 runs from the flat high border 1.5 to 0.
  // Comparing the whole object also shows that no average or maximum is sent yet.
  EXPECT_EQ(grade, kv::test::json(R"({"zones": [
      {"name": "zone1", "min": -1.5, "max": 0, "distance": 0, "duration": 0},
      {"name": "zone2", "min": -1.5, "max": 1.5, "distance": 0, "duration": 0},
      {"name": "zone3", "min": 1.5, "max": 0, "distance": 0, "duration": 0}]})"));

  s.gradeZoneUpward = filledZone(1.5f, 12.5f);
  // The helper gives this zone an average of (-15 - 1.5) / 2 = -8.25, which the next line
  // replaces.
  s.gradeZoneDownward = filledZone(-15, -1.5f);
  s.gradeZoneDownward->average = -1;  // not known: no "Down" values
  s.upwardGradeZoneBorderHigh = 30;
  grade = VXSessionUploadHelper::dictionaryForSession(s)["gradientData"];
  EXPECT_EQ(grade["avgUp"], platform::Value(7.0));
  EXPECT_EQ(grade["maxUp"], platform::Value(12.5));
  EXPECT_FALSE(grade.contains("avgDown") || grade.contains("maxDown"));
  // The maximum is the border 30 and not the zone's own 12.5, while distance and duration now come
  // from the filled zone.
  EXPECT_EQ(grade["zones"][2], kv::test::json(R"({"name": "zone3", "min": 1.5, "max": 30,
      "distance": 500, "duration": 60000})"));
}

TEST(UploadPayloadTest, AdditionalInfoAndOptionalKeys) {
  struct Case {
    const char* name;
    VXNetworkAdditionalSessionInfo info;
    const char* expected;  // JSON or nullptr for no key
  };
  // An empty note counts as no note, and with nothing else set the whole key goes. A temperature
  // of 0 is a real value and is sent.
  const Case cases[] = {
      {"empty note", {"", {}, {}, {}, {}}, nullptr},
      {"only a note", {"n", {}, {}, {}, {}}, R"({"notes": "n"})"},
      {"nothing", {}, nullptr},
      {"zero temperature", {{}, 0, {}, {}, {}}, R"({"temperature": 0})"},
  };
  for (const Case& c : cases) {
    VXNetworkSession s;
    s.additionalInfo = c.info;
    // An empty dictionary and an empty identifier must be treated like unset ones, which the last
    // check of the loop verifies for each case.
    s.extendedData = platform::Dictionary();
    s.identifier = "";
    platform::Value upload = VXSessionUploadHelper::dictionaryForSession(s);
    if (c.expected)
      EXPECT_EQ(upload["additionalInfoData"], kv::test::json(c.expected)) << c.name;
    else
      EXPECT_FALSE(upload.contains("additionalInfoData")) << c.name;
    EXPECT_FALSE(upload.contains("extendedData") || upload.contains("clientId")) << c.name;
  }
}

}  // namespace
