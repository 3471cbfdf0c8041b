/*
 * Models named places and an approximate position by IP address, read from server answers, and
 * lets named places be stored in keyed archives. The response constructors fill the objects from
 * JSON, while encoding and decoding use a separate path with the same four keys. Coordinates of a
 * named place are optional on both paths, so an unknown position is not confused with 0.
 */
#include "src/network/objects/geolocation.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

namespace {

// Initialising this constant runs the registration as a side effect; without it the class tag
// would have to be registered by an explicit call.
const bool kRegistered = [] {
  VXNetworkGeolocationName::registerArchiveClass();
  return true;
}();

// Tests the type before converting, so a missing or non-numeric entry comes back unset instead of
// as a number.
std::optional<double> numberIn(const platform::KeyedUnarchiver& coder, std::string_view key) {
  platform::Value value = coder.decodeObjectForKey(key);
  if (!value.isInteger() && !value.isReal())
    return std::nullopt;
  return value.doubleValue();
}

}  // namespace

void VXNetworkGeolocationName::registerArchiveClass() {
  platform::ArchiveClassRegistry::registerClass<VXNetworkGeolocationName>(
      "VXNetworkGeolocationName");
}

void VXNetworkGeolocationName::encodeWithCoder(platform::KeyedArchiver& coder) const {
  if (geolocationDescription)
    coder.encodeObject(*geolocationDescription, "description");
  if (latitude)
    coder.encodeObject(*latitude, "latitude");
  if (longitude)
    coder.encodeObject(*longitude, "longitude");
  if (name)
    coder.encodeObject(*name, "name");
}

std::shared_ptr<VXNetworkGeolocationName> VXNetworkGeolocationName::initWithCoder(
    const platform::KeyedUnarchiver& coder) {
  (void)kRegistered;
  auto place = std::make_shared<VXNetworkGeolocationName>();
  place->geolocationDescription = coder.decodeStringForKey("description");
  place->latitude = numberIn(coder, "latitude");
  place->longitude = numberIn(coder, "longitude");
  place->name = coder.decodeStringForKey("name");
  return place;
}

bool VXNetworkGeolocationName::isEqual(const VXNetworkGeolocationName& other) const {
  // Coordinates are compared exactly, without a tolerance, so places that differ by a rounding
  // step are not equal.
  return name && other.name && *name == *other.name &&
         geolocationDescription == other.geolocationDescription && latitude == other.latitude &&
         longitude == other.longitude;
}

std::optional<VXNetworkIPLocation> VXNetworkIPLocation::instanceForDictionary(
    const platform::Value& dictionary) {
  const platform::Value* latitude = objectForKey(dictionary, "latitude");
  const platform::Value* longitude = objectForKey(dictionary, "longitude");
  // Half a position is useless, so one missing coordinate rejects the whole location.
  if (!latitude || !longitude)
    return std::nullopt;
  return VXNetworkIPLocation{latitude->floatValue(), longitude->floatValue()};
}

VXNGeolocationNamesSuccessResponse::VXNGeolocationNamesSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // Places keep the order of the answer, and one without a name or coordinates is still added.
  for (const platform::Value& element : this->responseDictionary["results"].asArray()) {
    auto place = std::make_shared<VXNetworkGeolocationName>();
    place->name = network::stringFrom(objectForKey(element, "name"));
    place->geolocationDescription = network::stringFrom(objectForKey(element, "description"));
    place->latitude = network::doubleFrom(objectForKey(element, "latitude"));
    place->longitude = network::doubleFrom(objectForKey(element, "longitude"));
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
