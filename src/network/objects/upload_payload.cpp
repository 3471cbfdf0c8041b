/*
 * Builds the value tree that carries one session to the server. dictionaryForSession is the entry
 * point: it writes the summary fields, then calls one builder per trace kind and adds the optional
 * blocks such as gradient, training and records. Each trace builder starts from the fields common
 * to all traces and adds its own numbers, zones and sensor. An unset trace travels back as a null
 * value, which the entry point drops, so null and an empty dictionary must stay distinct. Nothing
 * is kept between calls; everything works on its arguments.
 */
#include "src/network/objects/upload_payload.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "src/network/objects/parsing.h"

namespace {

// The pattern is not checked against the argument at compile time, so callers cast to the type the
// pattern names, such as long long for %lld. Longer output would be cut at 63 characters; the
// widest use here, %.0f of a finite float, needs at most 39 digits and a sign.
std::string format(const char* pattern, auto value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

// The shortest text that reads back as the same float ("0.75", "70.00001").
std::string floatText(float value) {
  char buf[32];
  // Tries six digits first and adds one until the text reads back equal. The float nearest
  // 70.00001 prints as "70" with six digits, which reads back as a different float, so seven are
  // used. Nine digits are enough for any finite float. NaN never equals itself, so it runs through
  // all rounds and keeps the last text.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value)
      break;
  }
  return buf;
}

// A float as a JSON number without the noise of its binary widening (0.1, not 0.100000001).
platform::Value floatNumber(float value) {
  // Widening 0.1f directly would give a double near 0.100000001; parsing its short text gives the
  // double nearest to 0.1 instead.
  return platform::Value(std::strtod(floatText(value).c_str(), nullptr));
}

// Whole-number form for zone values: the fraction is dropped, not rounded, so 12.9 goes out as 12.
platform::Value intNumber(float value) {
  return platform::Value(network::truncatedInt32(value));
}

// Only presence counts here. A set but empty text is still written, unlike extendedData and
// clientId, which dictionaryForSession leaves out when empty.
void setIfPresent(platform::Value& dict, const char* key, const std::optional<std::string>& text) {
  if (text)
    dict.set(key, *text);
}

// Every zone of the kind set, or no "zones" at all.
template <typename Trace, std::size_t N>
void setZones(platform::Value& dict,
              const Trace& trace,
              std::optional<VXNetworkZoneData> Trace::*const (&zones)[N],
              const char* const (&names)[N]) {
  // All zones are checked before anything is built, so a heart rate trace with five of its six
  // zones set sends no list rather than a partial one. The shared N makes the compiler reject a
  // name list whose length differs from the zone list.
  for (auto zone : zones) {
    if (!(trace.*zone))
      return;
  }
  platform::Array list;
  for (std::size_t i = 0; i < N; ++i) {
    // The check above rules out a null result here, so the name can be added. A zone that is set
    // but has no values yields an object with just its name.
    platform::Value zone = VXSessionUploadHelper::dictionaryForZoneData(trace.*zones[i]);
    zone.set("name", names[i]);
    list.push_back(std::move(zone));
  }
  dict.set("zones", std::move(list));
}

// A sensor that is set but has none of its texts still gives an empty "sensor" object; only an
// unset one drops the key.
void setSensor(platform::Value& dict, const std::optional<VXNetworkSensorHardwareInfo>& sensor) {
  if (sensor)
    dict.set("sensor", VXSessionUploadHelper::dictionaryForSensorInfo(sensor));
}

template <typename Trace>
platform::Value traceObject(const std::optional<Trace>& trace) {
  // Null says there is no trace at all. A trace that is set but has no fields gives an empty
  // dictionary, which is still sent.
  if (!trace)
    return {};
  platform::Value dict = platform::Dictionary();
  VXSessionUploadHelper::setGeneralTraceData(*trace, dict);
  return dict;
}

// An unset info and one with nothing to send both come back as an empty dictionary, so the caller
// needs just one count test. Presence decides for the numbers, so a set 0 is written; the note
// must also have text.
platform::Value additionalInfoObject(const std::optional<VXNetworkAdditionalSessionInfo>& info) {
  platform::Value dict = platform::Dictionary();
  if (!info)
    return dict;
  if (info->weather)
    dict.set("weatherId", *info->weather);
  if (info->feeling)
    dict.set("feelingId", *info->feeling);
  if (info->surface)
    dict.set("surfaceId", *info->surface);
  if (info->note && !info->note->empty())
    dict.set("notes", *info->note);
  if (info->temperature)
    dict.set("temperature", *info->temperature);
  return dict;
}

// Averages and maxima appear only for an upward or downward zone that passes isValid, while the
// zone list has three entries in every case. Called when at least one of the three grade zones is
// set; the others then count as 0.
platform::Value gradientObject(const VXNetworkSession& session) {
  platform::Value dict = platform::Dictionary();
  if (session.gradeZoneUpward && session.gradeZoneUpward->isValid()) {
    dict.set("avgUp", floatNumber(session.gradeZoneUpward->average.value_or(0)));
    dict.set("maxUp", floatNumber(session.gradeZoneUpward->max.value_or(0)));
  }
  if (session.gradeZoneDownward && session.gradeZoneDownward->isValid()) {
    dict.set("avgDown", floatNumber(session.gradeZoneDownward->average.value_or(0)));
    dict.set("maxDown", floatNumber(session.gradeZoneDownward->max.value_or(0)));
  }
  // Unset borders and totals become 0 instead of being left out, unlike the zones of a trace. For
  // zone1 "min" is the border nearest the flat zone: with borders -2 and -10 it gets min -2 and
  // max -10.
  auto zone = [](const char* name, std::optional<float> min, std::optional<float> max,
                 const std::optional<VXNetworkZoneData>& totals) {
    float distance = totals ? totals->distance.value_or(0) : 0;
    float duration = totals ? totals->duration.value_or(0) : 0;
    return platform::Value::dictionary({{"name", name},
                                        {"min", floatNumber(min.value_or(0))},
                                        {"max", floatNumber(max.value_or(0))},
                                        {"distance", intNumber(distance)},
                                        {"duration", intNumber(duration)}});
  };
  // Each zone runs from the border next to the flat zone to its outer border.
  dict.set("zones", platform::Value::array({
                        zone("zone1", session.flatGradeZoneBorderLow,
                             session.downwardGradeZoneBorderLow, session.gradeZoneDownward),
                        zone("zone2", session.flatGradeZoneBorderLow,
                             session.flatGradeZoneBorderHigh, session.gradeZoneFlat),
                        zone("zone3", session.flatGradeZoneBorderHigh,
                             session.upwardGradeZoneBorderHigh, session.gradeZoneUpward),
                    }));
  return dict;
}

// Splits each record over two dictionaries under the same name: its duration in one, its time in
// the other. A missing half is written as the text "none", so a name found in one is also found in
// the other.
platform::Value recordsObject(const std::vector<VXNetworkRecord>& records) {
  platform::Value achievements = platform::Dictionary();
  platform::Value positions = platform::Dictionary();
  for (const VXNetworkRecord& record : records) {
    std::string name = record.name.value_or("");
    achievements.set(name, record.duration
                               ? format("%lld", static_cast<long long>(*record.duration))
                               : std::string("none"));
    positions.set(name, record.timestamp ? network::serverTimestampString(*record.timestamp)
                                         : std::string("none"));
  }
  return platform::Value::dictionary(
      {{"achievements", std::move(achievements)}, {"positions", std::move(positions)}});
}

}  // namespace

platform::Value VXSessionUploadHelper::dictionaryForSession(const VXNetworkSession& s) {
  platform::Value dict = platform::Dictionary();
  // An id of 0 means the session has no server id yet to refer to, so the key is left out.
  if (s.globalSessionId != 0)
    dict.set("oldSessionId", format("%lld", static_cast<long long>(s.globalSessionId)));
  dict.set("startTime", format("%lld", static_cast<long long>(s.startUnixTimestamp)));
  dict.set("endTime", format("%lld", static_cast<long long>(s.endUnixTimestamp)));
  dict.set("duration", format("%lld", static_cast<long long>(s.duration)));
  // %.0f rounds to the nearest whole number, so 1234.6 gives "1235", whereas zone distances are
  // cut.
  dict.set("distance", format("%.0f", static_cast<double>(s.distance)));
  dict.set("sportTypeId", format("%lld", static_cast<long long>(s.sportType)));
  // %d needs a plain int argument. Widening one of these fields to 64 bits would require a cast
  // and another pattern.
  dict.set("pause", format("%d", s.pause));
  // Unset calories and GPS elevations are sent as "0", so the receiver cannot tell them from a
  // measured 0.
  dict.set("calories", format("%d", s.calories.value_or(0)));
  dict.set("elevationGain", format("%d", s.upwardInMeter));
  dict.set("elevationLoss", format("%d", s.downwardInMeter));
  dict.set("gpsElevationGain", format("%d", s.gpsElevationGain.value_or(0)));
  dict.set("gpsElevationLoss", format("%d", s.gpsElevationLoss.value_or(0)));
  dict.set("manual", VXServerTools::stringForBOOL(s.manuallyEntered));
  // Millimetres, cut toward zero after the float multiplication.
  dict.set("wheelCircumference",
           format("%d", network::truncatedInt32(s.wheelCircumference * 1000.0f)));

  // Turns the null that a builder returns for an unset trace into an absent key.
  auto setTrace = [&](const char* key, platform::Value trace) {
    if (!trace.isNull())
      dict.set(key, std::move(trace));
  };
  setTrace("gpsData", buildLocationTraceData(s.locationTraceData));
  setTrace("heartRateData", buildHeartRateTraceData(s.heartRateTraceData));
  setTrace("stepRateData", buildStepRateTraceData(s.stepTraceData));
  setTrace("cadenceData", buildCadenceTraceData(s.cadenceTraceData));
  setTrace("speedData", buildSpeedTraceData(s.speedTraceData));
  setTrace("elevationData", buildElevationTraceData(s.elevationTraceData));

  platform::Value info = additionalInfoObject(s.additionalInfo);
  if (info.count() > 0)
    dict.set("additionalInfoData", std::move(info));
  setIfPresent(dict, "routeId", s.globalRouteId);
  // One set grade zone is enough to send the whole block.
  if (s.gradeZoneDownward || s.gradeZoneFlat || s.gradeZoneUpward)
    dict.set("gradientData", gradientObject(s));
  // The three ids go out together; one that was never filled keeps its default and is sent as "0".
  if (s.workout) {
    auto text = [](std::int64_t id) { return format("%lld", static_cast<long long>(id)); };
    dict.set("training",
             platform::Value::dictionary(
                 {{"activityReferenceId", text(s.workout->trainingActivityReferenceId)},
                  {"dayReferenceId", text(s.workout->trainingDayReferenceId)},
                  {"trainingPlanReferenceId", text(s.workout->trainingPlanReferenceId)}}));
  }
  // For this and the next two blocks an empty value is treated like an unset one.
  if (s.extendedData && !s.extendedData->empty())
    dict.set("extendedData", *s.extendedData);
  if (s.identifier && !s.identifier->empty())
    dict.set("clientId", *s.identifier);
  if (s.records && !s.records->empty())
    dict.set("records", recordsObject(*s.records));
  return dict;
}

// Adds to whatever the dictionary already holds and clears nothing. Count and version are stored
// as they are, not as text like the session summary.
void VXSessionUploadHelper::setGeneralTraceData(const VXNetworkTraceData& trace,
                                                platform::Value& dict) {
  if (trace.traceData)
    dict.set("trace", VXNetworkHelper::base64StringForData(*trace.traceData));
  if (trace.traceCount)
    dict.set("count", *trace.traceCount);
  if (trace.traceVersion)
    dict.set("version", *trace.traceVersion);
  if (trace.avg)
    dict.set("avg", floatNumber(*trace.avg));
  if (trace.max)
    dict.set("max", floatNumber(*trace.max));
}

platform::Value VXSessionUploadHelper::buildLocationTraceData(
    const std::optional<VXNetworkLocationTraceData>& trace) {
  platform::Value dict = traceObject(trace);
  // The trace itself must be tested again, because dict is null when it is unset and has to be
  // returned that way.
  if (trace && trace->longitude)
    dict.set("longitude", floatNumber(*trace->longitude));
  if (trace && trace->latitude)
    dict.set("latitude", floatNumber(*trace->latitude));
  return dict;
}

platform::Value VXSessionUploadHelper::buildHeartRateTraceData(
    const std::optional<VXNetworkHeartRateTraceData>& trace) {
  using T = VXNetworkHeartRateTraceData;
  platform::Value dict = traceObject(trace);
  if (!trace)
    return dict;
  // Zones and names are paired by position, so both lists must keep the same order. The last entry
  // is the time outside the five numbered zones.
  static std::optional<VXNetworkZoneData> T::*const kZones[] = {
      &T::heartRateZone1, &T::heartRateZone2, &T::heartRateZone3,
      &T::heartRateZone4, &T::heartRateZone5, &T::heartRateZoneNone};
  static const char* const kNames[] = {"zone1", "zone2", "zone3", "zone4", "zone5", "nozone"};
  setZones(dict, *trace, kZones, kNames);
  setSensor(dict, trace->heartRateSensorHardwareInfo);
  return dict;
}

platform::Value VXSessionUploadHelper::buildStepRateTraceData(
    const std::optional<VXNetworkStepTraceData>& trace) {
  platform::Value dict = traceObject(trace);
  if (!trace)
    return dict;
  if (trace->totalSteps)
    dict.set("totalSteps", *trace->totalSteps);
  // Sent as text, while avg and max go as numbers: a length of 0.75 becomes "75".
  if (trace->stepLength)
    dict.set("stepLength", floatText(*trace->stepLength * 100.0f));  // centimetres
  setSensor(dict, trace->strideSensorHardwareInfo);
  return dict;
}

platform::Value VXSessionUploadHelper::buildCadenceTraceData(
    const std::optional<VXNetworkCadenceTraceData>& trace) {
  using T = VXNetworkCadenceTraceData;
  platform::Value dict = traceObject(trace);
  if (!trace)
    return dict;
  if (trace->totalCrankRevolutions)
    dict.set("totalCrankRevolutions", *trace->totalCrankRevolutions);
  // Paired with kNames by position; here four numbered zones and "nozone" must all be set for the
  // list to be sent.
  static std::optional<VXNetworkZoneData> T::*const kZones[] = {
      &T::cadenceZone1, &T::cadenceZone2, &T::cadenceZone3, &T::cadenceZone4, &T::cadenceZoneNone};
  static const char* const kNames[] = {"zone1", "zone2", "zone3", "zone4", "nozone"};
  setZones(dict, *trace, kZones, kNames);
  setSensor(dict, trace->cadenceSensorHardwareInfo);
  return dict;
}

// Beyond the common fields this kind adds just its sensor.
platform::Value VXSessionUploadHelper::buildSpeedTraceData(
    const std::optional<VXNetworkSpeedTraceData>& trace) {
  platform::Value dict = traceObject(trace);
  if (trace)
    setSensor(dict, trace->speedSensorHardwareInfo);
  return dict;
}

platform::Value VXSessionUploadHelper::buildElevationTraceData(
    const std::optional<VXNetworkElevationTraceData>& trace) {
  platform::Value dict = traceObject(trace);
  // The test is for presence, so a set false is sent too.
  if (trace && trace->isRefined)
    dict.set("isRefined", *trace->isRefined);
  return dict;
}

platform::Value VXSessionUploadHelper::dictionaryForZoneData(
    const std::optional<VXNetworkZoneData>& zone) {
  if (!zone)
    return {};
  platform::Value dict = platform::Dictionary();
  // Walks key and member pointer pairs so the four fields share one rule: unset ones are left out,
  // set ones lose their fraction, for example 119.6 becomes 119.
  for (auto [key, field] :
       {std::pair{"min", &VXNetworkZoneData::min}, std::pair{"max", &VXNetworkZoneData::max},
        std::pair{"distance", &VXNetworkZoneData::distance},
        std::pair{"duration", &VXNetworkZoneData::duration}}) {
    if ((*zone).*field)
      dict.set(key, intNumber(*((*zone).*field)));
  }
  return dict;
}

platform::Value VXSessionUploadHelper::dictionaryForSensorInfo(
    const std::optional<VXNetworkSensorHardwareInfo>& sensor) {
  // Unlike dictionaryForZoneData, an unset input gives an empty dictionary, not null. setSensor
  // tests the sensor itself, because it could not rely on a null result.
  platform::Value dict = platform::Dictionary();
  if (!sensor)
    return dict;
  setIfPresent(dict, "vendor", sensor->vendor);
  setIfPresent(dict, "connectionType", sensor->connectionType);
  setIfPresent(dict, "name", sensor->name);
  setIfPresent(dict, "firmwareVersion", sensor->firmwareVersion);
  return dict;
}
