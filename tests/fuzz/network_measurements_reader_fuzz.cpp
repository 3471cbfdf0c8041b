// The heart-rate and weight measurement readers on arbitrary bodies.
#include "src/network/objects/measurements.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_network_measurements_reader(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);
  VXNSyncHeartRateMeasurementsSuccessResponse heartRateSync(200, body);
  VXNUploadHeartRateMeasurementsSuccessResponse heartRateUpload(200, body);
  VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse weight(200, body);
  const platform::Value& groups = body["measureGroups"];
  const std::size_t sent = groups.isArray() ? groups.count() : 0;
  // Summaries are matched to uploads by position: never more than the groups sent.
  kv::fuzz::check(heartRateUpload.measureSummaries.size() <= sent, "more summaries than groups");
  kv::fuzz::check(weight.measurements.size() <= sent, "more measurements than groups");
  return 0;
}
