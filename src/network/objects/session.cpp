/*
 * Turns the server's session JSON into a VXNetworkSession and the bytes of a GPS trace into
 * locations. networkSessionFromResponseDictionary fills the plain fields itself and hands nested
 * objects to the helpers and trace parsers; a trace parser first runs parseGeneralTraceData for
 * the common part, then adds its own fields. Absent values follow the field type: plain numbers
 * fall back to 0, optionals stay unset or keep their default. The note, temperature, weather,
 * surface and feeling accessors share one additional info object, which is created on first use.
 * decodeGPSTraceData and readData work on raw bytes and do not touch a session.
 */
#include "src/network/objects/session.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "src/framework/encoding/gps_trace_record.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/network/objects/parsing.h"

using network::objectForKey;

namespace {

const platform::Value* at(const platform::Value& dict, std::string_view key) {
  return objectForKey(dict, key);
}

// Feeling, surface and weather ids run from 1 to 5; anything else is no value.
std::optional<std::int32_t> oneToFive(const platform::Value* value) {
  // The range test runs after the check that there is a number, so an absent id is not
  // dereferenced. An id of 5 is kept, while 0 and 6 come back unset.
  auto id = network::int32From(value);
  return id && *id >= 1 && *id <= 5 ? id : std::nullopt;
}

VXNetworkAdditionalSessionInfo parseAdditionalInfo(const platform::Value& dict) {
  VXNetworkAdditionalSessionInfo info;
  info.note = network::stringFrom(at(dict, "notes"));
  info.feeling = oneToFive(at(dict, "feelingId"));
  info.surface = oneToFive(at(dict, "surfaceId"));
  info.weather = oneToFive(at(dict, "weatherId"));
  // Rounding comes before the integer conversion; without it 21.7 would be cut to 21 instead of
  // becoming 22.
  if (auto temperature = network::floatFrom(at(dict, "temperature"))) {
    // Halves away from zero: -2.5 gives -3.
    info.temperature = network::truncatedInt32(std::round(*temperature));
  }
  return info;
}

VXNetworkCheeringSummary parseCheeringSummary(const platform::Value& dict) {
  VXNetworkCheeringSummary summary;
  summary.numberOfFriends = network::int32From(at(dict, "noOfFriends"));
  summary.numberOfCheers = network::int32From(at(dict, "noOfCheerings"));
  return summary;
}

// Joins two dictionaries that share the record names as keys: "achievements" maps a name to its
// duration, "positions" maps the same name to its time. Without achievements there is nothing to
// list, whatever "positions" holds.
std::optional<std::vector<VXNetworkRecord>> parseRecords(const platform::Value& dict) {
  const platform::Value* achievements = network::dictionaryAt(dict, "achievements");
  if (!achievements)
    return std::nullopt;
  const platform::Value* positions = network::dictionaryAt(dict, "positions");
  std::vector<VXNetworkRecord> records;
  for (const auto& [name, duration] : achievements->asDictionary()) {
    VXNetworkRecord record;
    record.name = name;
    record.duration = duration.integerValue();
    // A record does not depend on its position: with no "positions" object it is still listed,
    // just without a timestamp.
    if (positions)
      record.timestamp = network::timestampFrom(objectForKey(*positions, name));
    records.push_back(std::move(record));
  }
  // An empty "achievements" object gives nullopt as well, so a list returned from here has at
  // least one record.
  if (records.empty())
    return std::nullopt;
  return records;
}

// Zones by position: `count` zones, then the no-zone totals; shorter lists set none.
template <typename Trace, std::size_t N>
void parseZones(Trace& trace,
                const platform::Value& dict,
                std::optional<VXNetworkZoneData> Trace::*const (&zones)[N]) {
  // N comes from the length of the caller's table, so the table sets both the order and the
  // minimum list length. Heart rate has six entries: a list of five sets none, and of a list of
  // seven the last is ignored.
  const platform::Array* list = network::arrayAt(dict, "zones");
  if (!list || list->size() < N)
    return;
  for (std::size_t i = 0; i < N; ++i)
    trace.*zones[i] = VXNetworkSession::zoneDataForDictionary((*list)[i]);
}

std::optional<VXNetworkSensorHardwareInfo> parseSensor(const platform::Value& dict) {
  const platform::Value* sensor = network::dictionaryAt(dict, "sensor");
  if (!sensor)
    return std::nullopt;
  return VXNetworkSession::sensorHardwareInfoForDictionary(*sensor);
}

}  // namespace

// ---- compatibility accessors ---------------------------------------------------

VXNetworkAdditionalSessionInfo& VXNetworkSession::internalAdditionalInfo() {
  // Reading through a getter therefore changes the session: afterwards additionalInfo is set even
  // if the server sent none. The returned reference points into the optional and ends when
  // additionalInfo is reset.
  if (!additionalInfo)
    additionalInfo.emplace();
  return *additionalInfo;
}

std::optional<std::string> VXNetworkSession::note() {
  return internalAdditionalInfo().note;
}
void VXNetworkSession::setNote(std::optional<std::string> note) {
  internalAdditionalInfo().note = std::move(note);
}
std::optional<std::int32_t> VXNetworkSession::temperature() {
  return internalAdditionalInfo().temperature;
}
void VXNetworkSession::setTemperature(std::optional<std::int32_t> temperature) {
  internalAdditionalInfo().temperature = temperature;
}
// Id 3 reads as 2. An unset id counts as 0 and so reads as -1, which no id from 1 to 5 can
// produce.
std::int32_t VXNetworkSession::weather() {
  return internalAdditionalInfo().weather.value_or(0) - 1;
}
// Inverse of weather(): 2 is stored as id 3. Passing -1 stores id 0 rather than clearing the
// field, and it reads back as -1. The 1 to 5 check belongs to the JSON parsing and is not applied
// here.
void VXNetworkSession::setWeather(std::int32_t weather) {
  internalAdditionalInfo().weather = weather + 1;
}
// Same shift as weather(): ids 1 to 5 read as 0 to 4, unset as -1.
std::int32_t VXNetworkSession::surface() {
  return internalAdditionalInfo().surface.value_or(0) - 1;
}
void VXNetworkSession::setSurface(std::int32_t surface) {
  internalAdditionalInfo().surface = surface + 1;
}
std::int32_t VXNetworkSession::feeling() {
  return internalAdditionalInfo().feeling.value_or(0) - 1;
}
// Adds back the 1 that feeling() takes off, so a value set here is returned unchanged.
void VXNetworkSession::setFeeling(std::int32_t feeling) {
  internalAdditionalInfo().feeling = feeling + 1;
}

// ---- session JSON --------------------------------------------------------------

std::shared_ptr<VXNetworkSession> VXNetworkSession::networkSessionFromResponseDictionary(
    const platform::Value& dict) {
  if (!dict.isDictionary())
    return nullptr;
  auto session = std::make_shared<VXNetworkSession>();
  // For fields that are not optional. After this an absent number and a sent 0 look the same;
  // fields that must tell them apart call int32From directly, as calories does.
  auto int32At = [&](std::string_view key) {
    return network::int32From(at(dict, key)).value_or(0);
  };
  auto int64At = [&](std::string_view key) {
    return network::int64From(at(dict, key)).value_or(0);
  };

  // Read before the photos, which are given this id further down.
  session->globalSessionId = static_cast<std::uint64_t>(int64At("id"));
  session->startUnixTimestamp = int64At("startTime");
  session->endUnixTimestamp = int64At("endTime");
  session->duration = int64At("duration");
  // Whole metres: the fraction is dropped on purpose.
  session->distance = static_cast<float>(int32At("distance"));
  session->sportType = int32At("sportTypeId");
  session->calories = network::int32From(at(dict, "calories"));
  // Sent in millimetres, kept in metres: 2100 becomes 2.1. Dividing by a float keeps the fraction.
  session->wheelCircumference = static_cast<float>(int32At("wheelCircumference")) / 1000.0f;
  session->manuallyEntered = network::boolFrom(at(dict, "manual")).value_or(false);
  session->updatedOnServerAt = int64At("updatedAt");
  session->deletedOnServerAt = int64At("deletedAt");
  session->upwardInMeter = int32At("elevationGain");
  session->downwardInMeter = int32At("elevationLoss");
  session->gpsElevationGain = network::int32From(at(dict, "gpsElevationGain"));
  session->gpsElevationLoss = network::int32From(at(dict, "gpsElevationLoss"));
  // Keeps three states, unlike "manual" above: true, false, or unset when the server does not say.
  session->liveTrackingEnabled = network::boolFrom(at(dict, "liveTrackingEnabled"));

  if (const platform::Value* summary = network::dictionaryAt(dict, "cheeringSummary"))
    session->cheeringSummary = parseCheeringSummary(*summary);
  if (const platform::Value* info = network::dictionaryAt(dict, "additionalInfoData"))
    session->additionalInfo = parseAdditionalInfo(*info);
  // An empty array still sets geoImages, to an empty list; without an array it stays unset.
  // Entries that are not objects are skipped, so the list can be shorter than the array.
  if (const platform::Array* photos = network::arrayAt(dict, "photos")) {
    std::vector<VXNetworkGeoImage> images;
    for (const platform::Value& photo : *photos) {
      if (photo.isDictionary()) {
        // The cast undoes the one made when the id was read, so the photo gets the signed value
        // from the JSON.
        images.push_back(VXNetworkGeoImage::newGeoImageFromRemoteDictionary(
            photo, static_cast<std::int64_t>(session->globalSessionId)));
      }
    }
    session->geoImages = std::move(images);
  }

  // Generic because the parsers return different trace types. The data object and its availability
  // flag are separate keys of the session, so a trace can be flagged as available without its data
  // being sent.
  auto trace = [&](std::string_view key, auto parse, auto& property,
                   std::string_view availabilityKey) {
    // The parsers return an empty trace for a null pointer, so the property is set after this line
    // and the flag below has an object to go into. When the flag is absent, traceAvailable keeps
    // its default.
    property = parse(network::dictionaryAt(dict, key));
    if (const platform::Value* available = at(dict, availabilityKey))
      property->traceAvailable = available->boolValue();
  };
  // Both keys are spelled out because they follow no common pattern: "stepRateData" goes with
  // "stepTraceAvailable", and "elevationData" with "altitudeTraceAvailable".
  trace("gpsData", &parseLocationData, session->locationTraceData, "gpsTraceAvailable");
  trace("heartRateData", &parseHeartRateData, session->heartRateTraceData, "heartRateAvailable");
  trace("stepRateData", &parseStepRateData, session->stepTraceData, "stepTraceAvailable");
  trace("cadenceData", &parseCadenceData, session->cadenceTraceData, "cadenceTraceAvailable");
  trace("speedData", &parseSpeedData, session->speedTraceData, "speedTraceAvailable");
  trace("elevationData", &parseElevationData, session->elevationTraceData,
        "altitudeTraceAvailable");

  session->globalRouteId = network::stringFrom(at(dict, "routeId"));
  // Only the reference to the training activity is known here, so the workout carries that id and
  // otherwise its defaults. Without the id no workout is created.
  if (auto activity = network::int64From(at(dict, "scheduledTrainingActivityId"))) {
    VXNetworkWorkout workout;
    workout.trainingActivityReferenceId = *activity;
    session->workout = std::move(workout);
  }
  // A new session starts with an empty dictionary here, so the reset is what separates "not sent"
  // from an empty object that was sent.
  if (const platform::Value* extData = network::dictionaryAt(dict, "extData"))
    session->extendedData = extData->asDictionary();
  else
    session->extendedData.reset();
  session->identifier = network::stringFrom(at(dict, "clientId"));
  session->encodedTrace = network::stringFrom(at(dict, "encodedTrace"));
  if (const platform::Value* records = network::dictionaryAt(dict, "records"))
    session->records = parseRecords(*records);
  return session;
}

// Fills the part common to the trace types, through a reference to their base. A field is written
// only if its key gives a value, so the defaults survive and the parsers can call this before
// adding their own fields.
void VXNetworkSession::parseGeneralTraceData(VXNetworkTraceData& trace,
                                             const platform::Value& dict) {
  if (auto text = network::stringFrom(at(dict, "trace"))) {
    // Text that is no valid Base64 carries no trace, rather than a damaged one.
    trace.traceData = VXNetworkHelper::dataForBase64String(*text);
  }
  if (auto version = network::int32From(at(dict, "version")))
    trace.traceVersion = version;
  if (auto count = network::int32From(at(dict, "count")))
    trace.traceCount = count;
  if (auto avg = network::floatFrom(at(dict, "avg")))
    trace.avg = avg;
  if (auto max = network::floatFrom(at(dict, "max")))
    trace.max = max;
}

VXNetworkLocationTraceData VXNetworkSession::parseLocationData(const platform::Value* dict) {
  VXNetworkLocationTraceData trace;
  if (!dict)
    return trace;
  parseGeneralTraceData(trace, *dict);
  if (auto longitude = network::floatFrom(at(*dict, "longitude")))
    trace.longitude = longitude;
  if (auto latitude = network::floatFrom(at(*dict, "latitude")))
    trace.latitude = latitude;
  return trace;
}

VXNetworkHeartRateTraceData VXNetworkSession::parseHeartRateData(const platform::Value* dict) {
  using T = VXNetworkHeartRateTraceData;
  VXNetworkHeartRateTraceData trace;
  if (!dict)
    return trace;
  parseGeneralTraceData(trace, *dict);
  // The order is the order of the list on the wire, with the no-zone totals last. Swapping two
  // entries would still compile but file the totals under the wrong zone.
  static std::optional<VXNetworkZoneData> T::*const kZones[] = {
      &T::heartRateZone1, &T::heartRateZone2, &T::heartRateZone3,
      &T::heartRateZone4, &T::heartRateZone5, &T::heartRateZoneNone};
  parseZones(trace, *dict, kZones);
  if (auto sensor = parseSensor(*dict))
    trace.heartRateSensorHardwareInfo = std::move(sensor);
  return trace;
}

VXNetworkStepTraceData VXNetworkSession::parseStepRateData(const platform::Value* dict) {
  VXNetworkStepTraceData trace;
  if (!dict)
    return trace;
  parseGeneralTraceData(trace, *dict);
  if (auto total = network::int32From(at(*dict, "totalSteps")))
    trace.totalSteps = total;
  // Sent as whole centimetres, kept in metres: 75 becomes 0.75.
  if (auto centimetres = network::int32From(at(*dict, "stepLength")))
    trace.stepLength = static_cast<float>(*centimetres) / 100.0f;
  if (auto sensor = parseSensor(*dict))
    trace.strideSensorHardwareInfo = std::move(sensor);
  return trace;
}

VXNetworkCadenceTraceData VXNetworkSession::parseCadenceData(const platform::Value* dict) {
  using T = VXNetworkCadenceTraceData;
  VXNetworkCadenceTraceData trace;
  if (!dict)
    return trace;
  parseGeneralTraceData(trace, *dict);
  if (auto total = network::int32From(at(*dict, "totalCrankRevolutions")))
    trace.totalCrankRevolutions = total;
  // Four zones and the no-zone totals, so "zones" needs at least five entries here, one fewer than
  // for heart rate.
  static std::optional<VXNetworkZoneData> T::*const kZones[] = {
      &T::cadenceZone1, &T::cadenceZone2, &T::cadenceZone3, &T::cadenceZone4, &T::cadenceZoneNone};
  parseZones(trace, *dict, kZones);
  if (auto sensor = parseSensor(*dict))
    trace.cadenceSensorHardwareInfo = std::move(sensor);
  return trace;
}

VXNetworkSpeedTraceData VXNetworkSession::parseSpeedData(const platform::Value* dict) {
  VXNetworkSpeedTraceData trace;
  if (!dict)
    return trace;
  parseGeneralTraceData(trace, *dict);
  if (auto sensor = parseSensor(*dict))
    trace.speedSensorHardwareInfo = std::move(sensor);
  return trace;
}

VXNetworkElevationTraceData VXNetworkSession::parseElevationData(const platform::Value* dict) {
  VXNetworkElevationTraceData trace;
  if (!dict)
    return trace;
  parseGeneralTraceData(trace, *dict);
  // Stays at its default when the key is absent, so "not refined" is recorded only if the server
  // says so.
  if (auto refined = network::boolFrom(at(*dict, "isRefined")))
    trace.isRefined = refined;
  return trace;
}

// Copies the values that are present over a new zone, so an absent key keeps the default that
// marks it as unset: without "max" the upper border stays at the lowest float. The average is not
// read here and keeps its -1.
VXNetworkZoneData VXNetworkSession::zoneDataForDictionary(const platform::Value& dict) {
  VXNetworkZoneData zone;
  // Pairs a key with the member it fills. The list needs a single element type, so a field that is
  // not an optional float cannot be added to it.
  for (auto [key, field] :
       {std::pair{"min", &VXNetworkZoneData::min}, std::pair{"max", &VXNetworkZoneData::max},
        std::pair{"distance", &VXNetworkZoneData::distance},
        std::pair{"duration", &VXNetworkZoneData::duration}}) {
    if (auto value = network::floatFrom(at(dict, key)))
      zone.*field = value;
  }
  return zone;
}

VXNetworkSensorHardwareInfo VXNetworkSession::sensorHardwareInfoForDictionary(
    const platform::Value& dict) {
  VXNetworkSensorHardwareInfo sensor;
  sensor.vendor = network::stringFrom(at(dict, "vendor"));
  sensor.connectionType = network::stringFrom(at(dict, "connectionType"));
  sensor.name = network::stringFrom(at(dict, "name"));
  sensor.firmwareVersion = network::stringFrom(at(dict, "firmwareVersion"));
  return sensor;
}

// ---- GPS decoding --------------------------------------------------------------

platform::Result<std::vector<VXNetworkLocation>> VXNetworkSession::decodeGPSTraceData(
    std::span<const std::uint8_t> trace) {
  auto records = decodeGPSTrace(trace);
  // Returning before any location is built means a caller gets the full list or the error, not a
  // part of the list. A trace without records gives an empty list, which is a success.
  if (!records.ok())
    return records.error();
  std::vector<VXNetworkLocation> locations;
  locations.reserve(records->size());
  for (const VXGPSTraceRecord& record : *records) {
    VXNetworkLocation location;
    location.unixTimestamp = record.unixTimestamp;
    location.longitude = record.longitude;
    location.latitude = record.latitude;
    location.altitude = record.altitude;
    location.gpsVerticalAccuracy = record.verticalAccuracy;
    location.gpsHorizontalAccuracy = record.horizontalAccuracy;
    // The record has km/h and the location takes m/s: 36 becomes 10.
    location.sessionSpeed = VXUnitConverter::kphToMps(record.speedKmh);
    location.sessionDuration = record.sessionDuration;
    location.sessionDistance = static_cast<float>(record.sessionDistance);
    location.sessionElevationGain = record.sessionElevationGain;
    location.sessionElevationLoss = record.sessionElevationLoss;
    locations.push_back(location);
  }
  return locations;
}

std::optional<platform::Data> VXNetworkSession::readData(std::span<const std::uint8_t> data,
                                                         std::uint32_t& position,
                                                         std::int32_t length) {
  // The order matters: a negative length must be caught before its cast to an unsigned type, and
  // position must be within the data before the subtraction, which would otherwise wrap to a huge
  // number. With 10 bytes and position 8, length 2 passes and length 3 does not. Length 0 at
  // position 10 gives empty data, not nullopt.
  if (length < 0 || position > data.size() ||
      static_cast<std::size_t>(length) > data.size() - position) {
    return std::nullopt;
  }
  auto slice = data.subspan(position, static_cast<std::size_t>(length));
  position += static_cast<std::uint32_t>(length);
  // Copies the bytes, so the result does not depend on the buffer behind the span.
  return platform::Data(slice.begin(), slice.end());
}
