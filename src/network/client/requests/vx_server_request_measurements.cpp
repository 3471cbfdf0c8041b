/*
 * Builds the requests that sync and upload heart-rate and weight measurements. The upload
 * constructors check each measurement before a group helper turns it into a dictionary, because
 * the helpers read required optionals without testing them. One incomplete measurement refuses the
 * whole request and empties the groups gathered so far, so no partial list stays in the body.
 * Numbers and times inside the groups are sent as text.
 */
#include "src/network/client/requests/vx_server_request_measurements.h"

#include <string>
#include <utility>

#include "src/network/client/requests/request_body.h"

namespace {

// User 0 is nobody: the path would name no user.
constexpr const char* kNoUserId = "A measurement upload needs the user's id.";

// The user id as "%lld".
std::string userIdText(std::uint64_t userId) {
  return std::to_string(static_cast<std::int64_t>(userId));
}

// The caller must have checked date, heartRateValue and measurementType, which are dereferenced
// here; the other fields are left out when unset.
platform::Value heartRateGroup(const VXNetworkHeartRateMeasurement& m) {
  platform::Value measures =
      platform::Dictionary{{"heartRate", request_body::int32Text(*m.heartRateValue)},
                           {"measurementType", request_body::int32Text(*m.measurementType)}};
  // A negative id is left out, while 0 is sent. Saturating keeps the sign, so a very large id is
  // sent as 2147483647 instead of wrapping to a negative one.
  if (m.feelingId && request_body::saturatedInt32(*m.feelingId) >= 0)
    measures.set("feelingId", request_body::int32Text(*m.feelingId));
  if (m.notes && !m.notes->empty())
    measures.set("notes", *m.notes);
  if (m.temperature)
    measures.set("temperature", request_body::fixed(*m.temperature, 6));
  if (m.measurementDuration)
    measures.set("measurementDuration", request_body::int32Text(*m.measurementDuration));
  return platform::Dictionary{{"date", request_body::wholeSecondMillisString(*m.date)},
                              {"measures", std::move(measures)}};
}

// Needs either deletedAt or both measuredAt and weight; the upload constructor makes sure of it.
platform::Value weightGroup(const VXNetworkWeightMeasurement& m) {
  platform::Value group = platform::Dictionary();
  if (m.serverId)
    group.set("id", std::to_string(*m.serverId));
  // A deletion ends here with just the server id, if known, and the time of deletion. Its
  // measuredAt and weight may be unset, so the code below must not be reached.
  if (m.deletedAt) {
    group.set("deletedAt", request_body::wholeSecondMillisString(*m.deletedAt));
    return group;
  }
  group.set("measuredAt", request_body::wholeSecondMillisString(*m.measuredAt));
  platform::Value measures = platform::Dictionary{{"weight", request_body::fixed(*m.weight, 6)}};
  // The pairs hold references to the fields of m, so nothing is copied and the array must not
  // outlive m.
  const std::pair<const char*, const std::optional<float>&> ratios[] = {
      {"fatRatio", m.fatRatio},
      {"waterRatio", m.waterRatio},
      {"muscleRatio", m.muscleRatio},
      {"boneRatio", m.boneRatio},
      {"bmi", m.bmi},
  };
  for (const auto& [key, value] : ratios) {
    // Negative ratios are left out, while 0 is sent as "0.000000".
    if (value && *value >= 0)
      measures.set(key, request_body::fixed(*value, 6));
  }
  const std::pair<const char*, const std::optional<std::int32_t>&> integers[] = {
      {"amr", m.amr}, {"bmr", m.bmr}, {"impedance", m.impedance}, {"originType", m.originType}};
  for (const auto& [key, value] : integers) {
    if (value)
      measures.set(key, std::to_string(*value));
  }
  if (m.notes && !m.notes->empty())
    measures.set("notes", *m.notes);
  group.set("measures", std::move(measures));
  return group;
}

}  // namespace

VXServerRequestSyncHeartRateMeasurements::VXServerRequestSyncHeartRateMeasurements(
    std::optional<platform::Date> lastUpdatedAt,
    const std::vector<std::int64_t>& idsToBeDeleted) {
  requestURL = "/users/heartrate/sync";
  requestHttpMethod = "POST";
  platform::Value body = platform::Dictionary();
  // Without a last sync time the key is left out altogether, not sent as 0.
  if (lastUpdatedAt)
    body.set("lastUpdatedAt", request_body::wholeSecondMillisString(*lastUpdatedAt));
  if (!idsToBeDeleted.empty()) {
    platform::Array ids;
    ids.reserve(idsToBeDeleted.size());
    for (std::int64_t id : idsToBeDeleted)
      ids.emplace_back(std::to_string(id));
    body.set("measurementsToBeDeleted", std::move(ids));
  }
  requestHttpBody = std::move(body);
}

VXServerRequestUploadHeartrateMeasurements::VXServerRequestUploadHeartrateMeasurements(
    const std::vector<VXNetworkHeartRateMeasurement>& measurements,
    std::uint64_t globalUserId) {
  requestURL = "/users/" + userIdText(globalUserId) + "/heartrate";
  requestHttpMethod = "POST";
  if (globalUserId == 0)
    refuseInput(kNoUserId);
  platform::Array groups;
  groups.reserve(measurements.size());
  for (const auto& m : measurements) {
    // Has to precede heartRateGroup, which dereferences all three values.
    if (!m.date || !m.heartRateValue || !m.measurementType) {
      refuseInput("A heart-rate measurement to upload needs its date, value and type.");
      groups.clear();
      break;
    }
    groups.push_back(heartRateGroup(m));
  }
  // An empty list is still sent as an empty measureGroups array, unlike in the weight upload
  // below.
  requestHttpBody = platform::Dictionary{{"measureGroups", std::move(groups)}};
}

VXServerRequestSyncAndUploadWeightMeasurements::VXServerRequestSyncAndUploadWeightMeasurements(
    std::optional<platform::Date> lastUpdatedAt,
    const std::vector<VXNetworkWeightMeasurement>& measurements,
    std::uint64_t globalUserId) {
  requestURL = "/users/v2/" + userIdText(globalUserId) + "/bodyMeasurements";
  requestHttpMethod = "POST";
  if (globalUserId == 0)
    refuseInput(kNoUserId);
  platform::Value body = platform::Dictionary();
  if (lastUpdatedAt)
    body.set("lastUpdatedAt", request_body::wholeSecondMillisString(*lastUpdatedAt));
  platform::Array groups;
  groups.reserve(measurements.size());
  for (const auto& m : measurements) {
    // Without them the server would store a weight of 0 at the epoch.
    if (!m.deletedAt && (!m.measuredAt || !m.weight)) {
      refuseInput("A weight measurement to upload needs its time and weight.");
      groups.clear();
      break;
    }
    groups.push_back(weightGroup(m));
  }
  // With nothing to upload the key is left out, and the request carries at most lastUpdatedAt.
  if (!groups.empty())
    body.set("measureGroups", std::move(groups));
  requestHttpBody = std::move(body);
}
