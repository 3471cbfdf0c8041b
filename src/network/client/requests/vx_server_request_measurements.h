#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/date.h"
#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/objects/measurements.h"

// The heart-rate and body-weight measurement requests. Server ids travel in full
// ("%lld"), never cut to 32 bits.

// POST /users/heartrate/sync: what changed since a time, and server ids to delete.
class VXServerRequestSyncHeartRateMeasurements
    : public VXTypedServerRequest<VXNSyncHeartRateMeasurementsSuccessResponse> {
 public:
  VXServerRequestSyncHeartRateMeasurements(
      std::optional<platform::Date> lastUpdatedAt,
      const std::vector<std::int64_t>& measurementsServerIdsToBeDeleted);
};

// POST /users/<id>/heartrate. The answer's summaries match the measurements by
// position, so a measurement without date, value or type refuses the whole upload.
class VXServerRequestUploadHeartrateMeasurements
    : public VXTypedServerRequest<VXNUploadHeartRateMeasurementsSuccessResponse> {
 public:
  VXServerRequestUploadHeartrateMeasurements(
      const std::vector<VXNetworkHeartRateMeasurement>& measurements,
      std::uint64_t globalUserId);
};

// POST /users/v2/<id>/bodyMeasurements: uploads and sync in one. A measurement that
// is not deleted needs its time and weight, or the request is refused.
class VXServerRequestSyncAndUploadWeightMeasurements
    : public VXTypedServerRequest<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse> {
 public:
  VXServerRequestSyncAndUploadWeightMeasurements(
      std::optional<platform::Date> lastUpdatedAt,
      const std::vector<VXNetworkWeightMeasurement>& unsyncedMeasurements,
      std::uint64_t globalUserId);
};
