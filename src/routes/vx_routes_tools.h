#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/location/location.h"
#include "src/database/objects/vx_database_route.h"

// What the route screens share: routes ordered by the distance of their start from the user,
// and the sport-type icons of route rows, pins and filters.
class VXRoutesTools {
 public:
  using RoutePtr = std::shared_ptr<VXDatabaseRoute>;

  VXRoutesTools() = delete;

  // Nearest start first, from the GPS module's latest position; the given order when there
  // is none. Main thread.
  static std::vector<RoutePtr> sortedRoutesArrayByDistanceToStart(
      const std::vector<RoutePtr>& routes);
  // The same from a given position. Each distance is measured once, and routes at the same
  // distance keep their order.
  static std::vector<RoutePtr> sortedRoutesArrayByDistanceToStart(
      const std::vector<RoutePtr>& routes,
      const std::optional<platform::Location>& position);

  // The sport type's icon (the fallback icon for a type without one) in the style sheet's
  // tint colour; nullptr when there is no icon at all.
  static std::shared_ptr<platform::graphics::Image> coloredImageForRouteSportType(
      std::int64_t sportType);
  // The coloured icon at 25 x 25 points.
  static std::shared_ptr<platform::graphics::Image> smallImageForRouteSportType(
      std::int64_t sportType);
};
