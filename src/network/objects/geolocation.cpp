#include "src/network/objects/geolocation.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

void VXNetworkGeolocationName::encodeWithCoder(platform::Value& archive) const {
  if (geolocationDescription)
    archive.set("description", *geolocationDescription);
  if (latitude)
    archive.set("latitude", *latitude);
  if (longitude)
    archive.set("longitude", *longitude);
  if (name)
    archive.set("name", *name);
}

VXNetworkGeolocationName VXNetworkGeolocationName::initWithCoder(const platform::Value& archive) {
  VXNetworkGeolocationName place;
  place.geolocationDescription = network::stringIfString(objectForKey(archive, "description"));
  if (const auto* v = objectForKey(archive, "latitude"); v && v->isNumber()) {
    place.latitude = v->doubleValue();
  }
  if (const auto* v = objectForKey(archive, "longitude"); v && v->isNumber()) {
    place.longitude = v->doubleValue();
  }
  place.name = network::stringIfString(objectForKey(archive, "name"));
  return place;
}

bool VXNetworkGeolocationName::isEqual(const VXNetworkGeolocationName& other) const {
  return name && other.name && *name == *other.name &&
         geolocationDescription == other.geolocationDescription && latitude == other.latitude &&
         longitude == other.longitude;
}

std::optional<VXNetworkIPLocation> VXNetworkIPLocation::instanceForDictionary(
    const platform::Value& dictionary) {
  const platform::Value* latitude = objectForKey(dictionary, "latitude");
  const platform::Value* longitude = objectForKey(dictionary, "longitude");
  if (!latitude || !longitude)
    return std::nullopt;
  return VXNetworkIPLocation{latitude->floatValue(), longitude->floatValue()};
}

VXNGeolocationNamesSuccessResponse::VXNGeolocationNamesSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  for (const platform::Value& element : this->responseDictionary["results"].asArray()) {
    VXNetworkGeolocationName place;
    place.name = network::stringFrom(objectForKey(element, "name"));
    place.geolocationDescription = network::stringFrom(objectForKey(element, "description"));
    place.latitude = network::doubleFrom(objectForKey(element, "latitude"));
    place.longitude = network::doubleFrom(objectForKey(element, "longitude"));
    geolocationNames.push_back(std::move(place));
  }
}

VXNIPLocationSuccessResponse::VXNIPLocationSuccessResponse(std::int64_t httpStatusCode,
                                                           platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  if (const platform::Value* location = objectForKey(this->responseDictionary, "location")) {
    ipLocation = VXNetworkIPLocation::instanceForDictionary(*location);
  }
}
