#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/network/objects/network_object.h"
#include "src/network/objects/response.h"

// Dates of the measurement answers are milliseconds since 1970 read as a double, so
// fractions of a millisecond stay.

// One heart-rate measurement; every field may be unset.
struct VXNetworkHeartRateMeasurement : VXNetworkObject {
  std::optional<platform::Date> date;
  std::optional<std::int64_t> clientLocalId;   // the caller's own id, never sent
  std::optional<std::int64_t> heartRateValue;  // beats per minute
  std::optional<std::int64_t> measurementType;
  std::optional<std::int64_t> feelingId;
  std::optional<std::string> notes;
  std::optional<float> temperature;
  std::optional<std::int64_t> measurementDuration;
  std::optional<std::int64_t> serverId;
  std::optional<platform::Date> updatedAt;
  std::optional<platform::Date> deletedAt;
};

// One body-weight measurement with its body-composition values.
struct VXNetworkWeightMeasurement : VXNetworkObject {
  std::optional<platform::Date> measuredAt;
  std::optional<float> weight;  // kg
  std::optional<std::int32_t> impedance;
  std::optional<float> bmi;
  std::optional<float> fatRatio;
  std::optional<float> waterRatio;
  std::optional<float> muscleRatio;
  std::optional<float> boneRatio;
  std::optional<std::int32_t> bmr;
  std::optional<std::int32_t> amr;
  std::optional<std::string> notes;
  std::optional<std::int32_t> originType;
  std::optional<std::int64_t> serverId;
  std::optional<platform::Date> updatedAt;
  std::optional<platform::Date> deletedAt;
};

// POST /users/heartrate/sync.
class VXNSyncHeartRateMeasurementsSuccessResponse : public VXNSuccessResponse {
 public:
  VXNSyncHeartRateMeasurementsSuccessResponse(std::int64_t httpStatusCode,
                                              platform::Value responseDictionary);

  platform::Date serverSyncDate;  // the epoch when "now" is missing
  std::vector<VXNetworkHeartRateMeasurement> updatedHeartRateMeasurements;
};

// What the server made of one uploaded heart-rate measurement.
struct VXNHeartRateMeasurementSummary {
  platform::Date date;
  std::int64_t clientLocalId = 0;  // for the caller
  std::int64_t serverId = 0;
  platform::Date updatedAt;
};

// POST /users/<id>/heartrate: one summary per uploaded measurement, in upload order.
class VXNUploadHeartRateMeasurementsSuccessResponse : public VXNSuccessResponse {
 public:
  VXNUploadHeartRateMeasurementsSuccessResponse(std::int64_t httpStatusCode,
                                                platform::Value responseDictionary);

  std::vector<VXNHeartRateMeasurementSummary> measureSummaries;
};

// POST /users/v2/<id>/bodyMeasurements: the changed measurements.
class VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse : public VXNSuccessResponse {
 public:
  VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse(std::int64_t httpStatusCode,
                                                          platform::Value responseDictionary);

  platform::Date serverSyncDate;  // the epoch when "now" is missing
  std::vector<VXNetworkWeightMeasurement> measurements;
};

// A heart-rate summary to share.
struct VXNHeartRateMeasurementSocialMedia {
  std::int32_t heartRate = 0;
  std::int32_t measurementType = 0;
  std::int32_t averageRestingHeartRate = 0;
  std::int32_t numberOfMeasurements = 0;
  std::uint64_t sportSessionId = 0;
};
