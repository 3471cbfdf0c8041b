#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/network/objects/network_object.h"
#include "src/network/objects/response.h"

// One cheer of a friend following a live session.
struct VXNetworkCheering {
  std::optional<std::string> mimeType;  // "audio/mp3"
  std::optional<std::string> urlString;
  std::optional<std::string> username;
  std::optional<double> latitude;
  std::optional<double> longitude;
};

// Friends that followed a live session and the cheers it received.
struct VXNetworkCheeringSummary : VXNetworkObject {
  std::optional<std::int32_t> numberOfFriends;
  std::optional<std::int32_t> numberOfCheers;
};

// Answer to opening a live session.
class VXNStartLiveTrackingSuccessResponse : public VXNSuccessResponse {
 public:
  VXNStartLiveTrackingSuccessResponse(std::int64_t httpStatusCode,
                                      platform::Value responseDictionary);

  std::optional<std::int64_t> globalSessionId;  // "runSessionId"
};

// Answer to a location update: the next interval, the location limit and new cheers.
class VXNLiveTrackingUpdateSuccessResponse : public VXNSuccessResponse {
 public:
  VXNLiveTrackingUpdateSuccessResponse(std::int64_t httpStatusCode,
                                       platform::Value responseDictionary);

  std::optional<std::int32_t> updateIntervalInSeconds;
  std::optional<std::int32_t> maxNumberOfLocations;
  std::vector<VXNetworkCheering> cheers;  // in the server's order

 private:
  static std::vector<VXNetworkCheering> parseCheeringsDictionaries(const platform::Value* list);
};

// Answer to closing a live session.
class VXNEndLiveTrackingSuccessResponse : public VXNSuccessResponse {
 public:
  VXNEndLiveTrackingSuccessResponse(std::int64_t httpStatusCode,
                                    platform::Value responseDictionary);

  std::optional<std::int64_t> globalSessionId;
  std::optional<platform::Date> updatedAt;
  std::optional<std::int32_t> numberOfFriends;  // "noOfFriends"
  std::optional<std::int32_t> numberOfCheers;   // "noOfCheerings"
};
