#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/value.h"
#include "platform/location/location.h"
#include "src/network/objects/network_object.h"

// The user-defaults key of the stored search (a keyed archive).
inline constexpr const char* kVXFRoutesSearchParameterUserDefaultsKey =
    "kVXFRoutesSearchParameterUserDefaultsKey";

// Input of one route search: a map rectangle, which points of a route must lie in it,
// optional distance and elevation-gain ranges, a sport type and the result page.
// A value: copies are independent. Keyed archives hold it under the class tag
// "VXNetworkRoutesSearchParameter".
struct VXNetworkRoutesSearchParameter : VXNetworkObject {
  // Makes the class tag known to keyed archives; repeating it is harmless.
  static void registerArchiveClass();

  VXNetworkRoutesSearchParameter copy() const { return *this; }

  // A bound that is unset is not written, so it reads back unset.
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  // Keys the archive lacks read as 0, false or unset; no creation defaults apply.
  static VXNetworkRoutesSearchParameter initWithCoder(const platform::KeyedUnarchiver& coder);

  // The keyed archive of this parameter; nullopt when it cannot be written.
  std::optional<platform::Data> archivedData() const;
  // The parameter of a keyed archive; nullopt when the data holds none.
  static std::optional<VXNetworkRoutesSearchParameter> unarchive(const platform::Data& data);

  // Stores this parameter under the user-defaults key and writes the defaults at once.
  void saveToUserDefaults() const;
  void saveToUserDefaults(platform::UserDefaults& defaults) const;
  // The stored parameter; when none is stored or it does not read, a new one with the
  // defaults, which is stored first.
  static VXNetworkRoutesSearchParameter loadFromUserDefaults();
  static VXNetworkRoutesSearchParameter loadFromUserDefaults(platform::UserDefaults& defaults);

  platform::Coordinate2D nwLocation;
  platform::Coordinate2D seLocation;
  std::optional<std::int32_t> minDistance;
  std::optional<std::int32_t> maxDistance;
  std::optional<std::int32_t> minElevationGain;
  std::optional<std::int32_t> maxElevationGain;
  std::int64_t sportType = 0;  // 0: any sport type
  std::int32_t page = 1;       // from 1
  std::int32_t resultsPerPage = 10;
  bool startPoint = true;
  bool throughPoint = false;
  bool endPoint = true;
  std::optional<std::string> junction = std::string("AND");
};
