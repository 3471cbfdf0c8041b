#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/location/location.h"
#include "src/database/objects/vx_database_route.h"
#include "src/maps/vx_u_map_types.h"
#include "src/routes/vx_routes_search_parameter.h"

// The route search's requests to the catalogue: the area it searches (around a place, or the
// map's region), the first page and the ones after, the routes found so far, and the widening
// of an empty area. Answers to a search that a newer one replaced are dropped.
class VXRoutesSearchRequest : public std::enable_shared_from_this<VXRoutesSearchRequest> {
 public:
  using RoutePtr = std::shared_ptr<VXDatabaseRoute>;

  // A page was asked for.
  std::function<void()> started;
  // foundedRoutes grew.
  std::function<void()> pageArrived;
  // A page did not come, or there is none more.
  std::function<void()> failed;
  // The first page had routes, or the search ended without any.
  std::function<void()> found;
  std::function<void()> nothingFound;
  // The area was empty and is now twice as wide: search it again.
  std::function<void()> widened;

  // The area around the last place (the device's position when there is none), as wide as
  // the sport type and the widening make it, in the shape of the map.
  void setBoxFromLastLocation(VXRoutesSearchParameter& filter,
                              std::int64_t sportType,
                              const platform::graphics::Size& mapSize);
  void setBoxToRegion(const VXUMapRegion& region, VXRoutesSearchParameter& filter);
  // A new search with the filter; routes found before are dropped.
  void start(const VXRoutesSearchParameter& filter);
  void loadNextPage();

  std::vector<RoutePtr> foundedRoutes;
  std::optional<platform::Location> lastUsedSearchLocation;
  VXUMapRegion lastUsedSearchRegion{};
  std::int32_t factorForDistanceIncreases = 1;
  // Widen an empty area (the list, or a typed place); the map's own region stays as it is.
  bool shouldResizeBoundingBox = false;

 private:
  static void call(const std::function<void()>& hook) {
    if (hook)
      hook();
  }
  // The callback runs with the request while it exists, and does nothing after.
  template <typename F>
  auto weakly(F&& f) {
    std::weak_ptr<VXRoutesSearchRequest> weak = weak_from_this();
    return [weak, f = std::forward<F>(f)](auto&&... args) {
      if (auto self = weak.lock())
        f(*self, std::forward<decltype(args)>(args)...);
    };
  }

  std::uint64_t searchNumber_ = 0;
};
