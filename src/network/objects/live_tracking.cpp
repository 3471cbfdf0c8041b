/*
 * Turns the answers to starting, updating and ending a live session into typed fields. Each
 * constructor first hands the dictionary to the base class, then reads its fields from the stored
 * copy. The update answer also builds a list of cheers through parseCheeringsDictionaries.
 */
#include "src/network/objects/live_tracking.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::int32From;
using network::int64From;
using network::objectForKey;

VXNStartLiveTrackingSuccessResponse::VXNStartLiveTrackingSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // The parameter has the same name as the member and has already been moved from, so this-> is
  // needed to read the stored dictionary.
  globalSessionId = int64From(objectForKey(this->responseDictionary, "runSessionId"));
}

VXNLiveTrackingUpdateSuccessResponse::VXNLiveTrackingUpdateSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& dict = this->responseDictionary;
  updateIntervalInSeconds = int32From(objectForKey(dict, "updateInterval"));
  maxNumberOfLocations = int32From(objectForKey(dict, "maxNumberOfLocations"));
  cheers = parseCheeringsDictionaries(objectForKey(dict, "cheerings"));
}

std::vector<VXNetworkCheering> VXNLiveTrackingUpdateSuccessResponse::parseCheeringsDictionaries(
    const platform::Value* list) {
  // A missing list gives an empty vector, so callers can't tell it from a list without cheers. No
  // element is skipped: three elements give three cheers, even if some lack fields.
  std::vector<VXNetworkCheering> result;
  if (!list)
    return result;
  for (const platform::Value& element : list->asArray()) {
    VXNetworkCheering cheer;
    cheer.mimeType = network::stringFrom(objectForKey(element, "mimeType"));
    cheer.urlString = network::stringFrom(objectForKey(element, "url"));
    // Without a location dictionary both coordinates stay unset, which keeps an unknown place
    // distinct from latitude 0, longitude 0.
    if (const platform::Value* location = network::dictionaryAt(element, "location")) {
      cheer.latitude = network::doubleFrom(objectForKey(*location, "latitude"));
      cheer.longitude = network::doubleFrom(objectForKey(*location, "longitude"));
    }
    cheer.username = network::stringFrom(objectForKey(element, "userName"));
    result.push_back(std::move(cheer));
  }
  return result;
}

VXNEndLiveTrackingSuccessResponse::VXNEndLiveTrackingSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& dict = this->responseDictionary;
  globalSessionId = int64From(objectForKey(dict, "runSessionId"));
  updatedAt = network::timestampFrom(objectForKey(dict, "updatedAt"));
  numberOfFriends = int32From(objectForKey(dict, "noOfFriends"));
  numberOfCheers = int32From(objectForKey(dict, "noOfCheerings"));
}
