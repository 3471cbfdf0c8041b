#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/network/objects/network_object.h"
#include "src/network/objects/response.h"

// A named place of the place-name search; the route search also keeps the places the
// user searched for in a keyed archive, under the class tag "VXNetworkGeolocationName".
class VXNetworkGeolocationName : public VXNetworkObject, public platform::Object {
 public:
  // Makes the class known to keyed archives; done at load time, repeating it is harmless.
  static void registerArchiveClass();

  const std::optional<std::string>& description() const { return geolocationDescription; }
  void setDescription(std::optional<std::string> text) { geolocationDescription = std::move(text); }
  std::string className() const override { return "VXNetworkGeolocationName"; }

  // Keys "description", "latitude", "longitude" and "name"; unset fields are not written.
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static std::shared_ptr<VXNetworkGeolocationName> initWithCoder(
      const platform::KeyedUnarchiver& coder);

  // Equal names (a place without a name equals nothing), and descriptions and
  // coordinates both unset or equal.
  bool isEqual(const VXNetworkGeolocationName& other) const;

  std::optional<std::string> name;
  std::optional<std::string> geolocationDescription;
  std::optional<double> latitude;
  std::optional<double> longitude;
};

// Approximate position of the device from its IP address.
struct VXNetworkIPLocation {
  // A location when the dictionary has both "latitude" and "longitude", else nullopt.
  static std::optional<VXNetworkIPLocation> instanceForDictionary(
      const platform::Value& dictionary);

  float latitude = 0;
  float longitude = 0;
};

// POST /geolocation/search.
class VXNGeolocationNamesSuccessResponse : public VXNSuccessResponse {
 public:
  VXNGeolocationNamesSuccessResponse(std::int64_t httpStatusCode,
                                     platform::Value responseDictionary);

  std::vector<std::shared_ptr<VXNetworkGeolocationName>> geolocationNames;
};

// GET /locations/approximate.
class VXNIPLocationSuccessResponse : public VXNSuccessResponse {
 public:
  VXNIPLocationSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<VXNetworkIPLocation> ipLocation;
};
