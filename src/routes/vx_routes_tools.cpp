/*
 * Orders routes by how far their start lies from the user and makes tinted sport-type icons. The
 * one-argument sort fetches the GPS position and hands it to the two-argument one, which does the
 * work; the small icon is likewise built from the coloured one. Nothing is kept between calls.
 */
#include "src/routes/vx_routes_tools.h"

#include <algorithm>
#include <utility>

#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/session/vx_gps_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

std::vector<VXRoutesTools::RoutePtr> VXRoutesTools::sortedRoutesArrayByDistanceToStart(
    const std::vector<RoutePtr>& routes) {
  // Stays empty without a GPS module, and the routes then come back in the order given.
  std::optional<platform::Location> position;
  if (auto gps = VXGPSModule::sharedModule())
    position = gps->mostRecentLocation();
  return sortedRoutesArrayByDistanceToStart(routes, position);
}

std::vector<VXRoutesTools::RoutePtr> VXRoutesTools::sortedRoutesArrayByDistanceToStart(
    const std::vector<RoutePtr>& routes,
    const std::optional<platform::Location>& position) {
  if (!position)
    return routes;
  // The position is read once and every distance measured once: a comparison that read a
  // moving position, or never answered "equal", would break the sort's ordering rules.
  std::vector<std::pair<double, RoutePtr>> measured;
  measured.reserve(routes.size());
  for (const auto& route : routes) {
    // Infinity puts null routes and those whose distance is NaN at the end, in their given order.
    // NaN itself compares false with everything and would upset the sort. Distances of 300, NaN
    // and 120 come out as 120, 300, NaN.
    double distance = std::numeric_limits<double>::infinity();
    if (route) {
      const auto start = route->startLocation();
      const double d =
          platform::Location(start.latitude, start.longitude).distanceFromLocation(*position);
      if (!std::isnan(d))
        distance = d;
    }
    measured.emplace_back(distance, route);
  }
  // Only the distance is compared, never the pointer, so null entries are harmless here and ties
  // keep their order.
  std::stable_sort(measured.begin(), measured.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RoutePtr> sorted;
  sorted.reserve(measured.size());
  for (auto& entry : measured)
    sorted.push_back(std::move(entry.second));
  return sorted;
}

std::shared_ptr<platform::graphics::Image> VXRoutesTools::coloredImageForRouteSportType(
    std::int64_t sportType) {
  auto name = VXSportTypesHelper::imageNameForSportType(sportType);
  if (!name)
    return nullptr;
  auto image = platform::graphics::Image::imageNamed(*name);
  if (!image)
    return nullptr;
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Black stands in when there is no style sheet or it has no tint colour.
  auto tint = sheet ? sheet->tintColor() : std::nullopt;
  return colorWith(*image, tint.value_or(platform::graphics::Color::blackColor()));
}

std::shared_ptr<platform::graphics::Image> VXRoutesTools::smallImageForRouteSportType(
    std::int64_t sportType) {
  auto colored = coloredImageForRouteSportType(sportType);
  return colored ? resizedImageWithSize(*colored, {25, 25}) : nullptr;
}
