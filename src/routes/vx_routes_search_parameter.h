#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/user_defaults.h"
#include "platform/location/location.h"
#include "src/network/objects/route_search_parameter.h"

// The user-defaults key of the route search screen's filter (a keyed archive).
inline constexpr const char* kVXRoutesSearchParameterUserDefaultsKey =
    "kVXRoutesSearchParameterUserDefaultsKey";

// The route search filter the search screen edits and the route module runs: the map box,
// distance and elevation-gain ranges, sport types, paging and the point filters. A value:
// a copy has its own sport list. Keyed archives hold it under the class tag
// "VXRoutesSearchParameter".
struct VXRoutesSearchParameter {
  static void registerArchiveClass();

  // Every key is written (the sport types only when there is a list); a key the archive
  // lacks reads as the default of a new filter, so an older archive never searches for
  // routes of at most 0 m.
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static VXRoutesSearchParameter initWithCoder(const platform::KeyedUnarchiver& coder);
  std::optional<platform::Data> archivedData() const;
  // nullopt when the data holds no filter.
  static std::optional<VXRoutesSearchParameter> unarchive(const platform::Data& data);

  // Stores the filter under kVXRoutesSearchParameterUserDefaultsKey and writes the defaults.
  void saveToUserDefaults() const;
  void saveToUserDefaults(platform::UserDefaults& defaults) const;
  // The stored filter; without one (or one that does not read) a new default filter, which
  // is stored first.
  static VXRoutesSearchParameter loadFromUserDefaults();
  static VXRoutesSearchParameter loadFromUserDefaults(platform::UserDefaults& defaults);

  // The server's search object: the bounds always, the first sport type only.
  VXNetworkRoutesSearchParameter networkRoutesSearchParameter() const;

  platform::Coordinate2D nwLocation;
  platform::Coordinate2D seLocation;
  std::int32_t minDistance = 0;
  std::int32_t maxDistance = std::numeric_limits<std::int32_t>::max();
  std::int32_t minElevationGain = 0;
  std::int32_t maxElevationGain = std::numeric_limits<std::int32_t>::max();
  // nullopt or empty: every sport type.
  std::optional<std::vector<std::int64_t>> sportTypes = std::vector<std::int64_t>();
  std::int32_t page = 1;
  std::int32_t resultsPerPage = 10;
  bool startPoint = true;
  bool throughPoint = false;
  bool endPoint = true;
  std::optional<std::string> junction = std::string("AND");
};
