#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "src/network/objects/network_object.h"
#include "src/network/objects/response.h"

// A named place of the place-name search; also kept as a stored search entry.
struct VXNetworkGeolocationName : VXNetworkObject {
  const std::optional<std::string>& description() const { return geolocationDescription; }
  void setDescription(std::optional<std::string> text) { geolocationDescription = std::move(text); }

  // Archive form: a dictionary with "description", "latitude", "longitude" and "name",
  // each only when set.
  void encodeWithCoder(platform::Value& archive) const;
  static VXNetworkGeolocationName initWithCoder(const platform::Value& archive);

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

  std::vector<VXNetworkGeolocationName> geolocationNames;
};

// GET /locations/approximate.
class VXNIPLocationSuccessResponse : public VXNSuccessResponse {
 public:
  VXNIPLocationSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<VXNetworkIPLocation> ipLocation;
};
