/*
 * Converts the heart-rate and weight answers into measurement records. All three constructors
 * store the dictionary in the base class, fetch the list through groupsOf and walk it once, with
 * the millis helpers converting dates. The two sync answers drop groups that are no dictionaries,
 * while the upload answer keeps one summary per group.
 */
#include "src/network/objects/measurements.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

namespace {

// Divides as a double, so 1500 becomes 1.5 seconds after the epoch. A null pointer gives the epoch
// itself, so callers can't tell a missing date from a real 0.
platform::Date millisDate(const platform::Value* value) {
  return platform::Date(value ? value->doubleValue() / 1000.0 : 0.0);
}

// Keeps a missing date unset. This matters most for deletedAt, where an epoch date would make a
// live measurement look deleted.
std::optional<platform::Date> millisDateIfPresent(const platform::Value* value) {
  if (!value)
    return std::nullopt;
  return millisDate(value);
}

// Never returns null, so callers may dereference the result at once. The empty fallback is static
// because its address outlives the call.
const platform::Array* groupsOf(const platform::Value& d) {
  static const platform::Array kNone;
  const platform::Array* list = network::arrayAt(d, "measureGroups");
  return list ? list : &kNone;
}

}  // namespace

VXNSyncHeartRateMeasurementsSuccessResponse::VXNSyncHeartRateMeasurementsSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& d = this->responseDictionary;
  serverSyncDate = millisDate(objectForKey(d, "now"));
  const platform::Array& groups = *groupsOf(d);
  // An upper bound, since skipped groups leave the vector shorter than the list.
  updatedHeartRateMeasurements.reserve(groups.size());
  for (const platform::Value& g : groups) {
    if (!g.isDictionary())
      continue;
    VXNetworkHeartRateMeasurement m;
    // A missing id becomes 0 and the optional is still set, so test for 0 rather than for an empty
    // serverId.
    m.serverId = network::int64From(objectForKey(g, "id")).value_or(0);
    m.deletedAt = millisDateIfPresent(objectForKey(g, "deletedAt"));
    m.date = millisDateIfPresent(objectForKey(g, "date"));
    m.updatedAt = millisDateIfPresent(objectForKey(g, "updatedAt"));
    // Without a measures dictionary the record is still added, with its id and dates but no
    // readings.
    if (const platform::Value* measures = network::dictionaryAt(g, "measures")) {
      m.heartRateValue = network::int64From(objectForKey(*measures, "heartRate"));
      m.measurementType = network::int64From(objectForKey(*measures, "measurementType"));
      m.feelingId = network::int64From(objectForKey(*measures, "feelingId"));
      m.temperature = network::floatFrom(objectForKey(*measures, "temperature"));
      m.measurementDuration = network::int64From(objectForKey(*measures, "measurementDuration"));
      m.notes = network::stringFrom(objectForKey(*measures, "notes"));
    }
    updatedHeartRateMeasurements.push_back(std::move(m));
  }
}

VXNUploadHeartRateMeasurementsSuccessResponse::VXNUploadHeartRateMeasurementsSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Array& groups = *groupsOf(this->responseDictionary);
  measureSummaries.reserve(groups.size());
  // Summaries answer the uploads by position: an unreadable group still takes its place.
  for (const platform::Value& g : groups) {
    // clientLocalId stays 0 here, as the answer is not searched for it; the caller can match
    // summaries to its uploads by index.
    VXNHeartRateMeasurementSummary summary;
    summary.date = millisDate(objectForKey(g, "date"));
    // If the second of three groups has no id, its summary has serverId 0 and the third keeps
    // index 2. Skipping it would pair the third with the wrong upload.
    summary.serverId = network::int64From(objectForKey(g, "id")).value_or(0);
    summary.updatedAt = millisDate(objectForKey(g, "updatedAt"));
    measureSummaries.push_back(summary);
  }
}

VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse::
    VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse(std::int64_t httpStatusCode,
                                                            platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& d = this->responseDictionary;
  serverSyncDate = millisDate(objectForKey(d, "now"));
  const platform::Array& groups = *groupsOf(d);
  measurements.reserve(groups.size());
  for (const platform::Value& g : groups) {
    if (!g.isDictionary())
      continue;
    VXNetworkWeightMeasurement m;
    // Unlike date in the heart-rate sync, a missing measuredAt or updatedAt becomes the epoch
    // here, so both optionals are always set. Only deletedAt can stay empty.
    m.measuredAt = millisDate(objectForKey(g, "measuredAt"));
    m.serverId = network::int64From(objectForKey(g, "id")).value_or(0);
    m.updatedAt = millisDate(objectForKey(g, "updatedAt"));
    m.deletedAt = millisDateIfPresent(objectForKey(g, "deletedAt"));
    // Each reading is converted on its own, so one that is missing does not keep the others from
    // being read.
    if (const platform::Value* measures = network::dictionaryAt(g, "measures")) {
      const platform::Value& v = *measures;
      m.weight = network::floatFrom(objectForKey(v, "weight"));
      m.fatRatio = network::floatFrom(objectForKey(v, "fatRatio"));
      m.waterRatio = network::floatFrom(objectForKey(v, "waterRatio"));
      m.muscleRatio = network::floatFrom(objectForKey(v, "muscleRatio"));
      m.boneRatio = network::floatFrom(objectForKey(v, "boneRatio"));
      m.bmi = network::floatFrom(objectForKey(v, "bmi"));
      m.amr = network::int32From(objectForKey(v, "amr"));
      m.bmr = network::int32From(objectForKey(v, "bmr"));
      m.impedance = network::int32From(objectForKey(v, "impedance"));
      m.notes = network::stringFrom(objectForKey(v, "notes"));
      m.originType = network::int32From(objectForKey(v, "originType"));
    }
    measurements.push_back(std::move(m));
  }
}
