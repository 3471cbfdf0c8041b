/*
 * Keeps the state of the current catalogue search and reports its progress through the public
 * hooks. One of the box methods puts the area into the filter, start asks for the first page and
 * loadNextPage for later ones, and the routes collect in foundedRoutes. Each search gets its own
 * number, by which late answers are recognised.
 */
#include "src/routes/screens/vx_routes_search_request.h"

#include "src/routes/screens/vx_routes_search_box.h"
#include "src/routes/vx_route_module.h"
#include "src/session/vx_gps_module.h"

void VXRoutesSearchRequest::setBoxFromLastLocation(VXRoutesSearchParameter& filter,
                                                   std::int64_t sportType,
                                                   const platform::graphics::Size& mapSize) {
  // The device's position is used only while no place is stored, and is then kept for later calls.
  // With neither, the filter keeps the area it had.
  if (!lastUsedSearchLocation) {
    auto gps = VXGPSModule::sharedModule();
    if (!gps || !gps->mostRecentLocation())
      return;
    lastUsedSearchLocation = gps->mostRecentLocation();
    factorForDistanceIncreases = 1;
  }
  const float width =
      VXRoutesSearchBox::boundingBoxDistanceForSportType(sportType, factorForDistanceIncreases);
  setBoxToRegion(
      VXRoutesSearchBox::regionAroundLocation(lastUsedSearchLocation->coordinate, width, mapSize),
      filter);
}

void VXRoutesSearchRequest::setBoxToRegion(const VXUMapRegion& region,
                                           VXRoutesSearchParameter& filter) {
  lastUsedSearchRegion = region;
  VXRoutesSearchBox::applyRegionToFilter(region, filter);
}

void VXRoutesSearchRequest::start(const VXRoutesSearchParameter& filter) {
  foundedRoutes.clear();
  auto module = VXRouteModule::sharedModule();
  // No hook is called in this case.
  if (!module)
    return;
  const std::uint64_t number = ++searchNumber_;
  module->searchRoutes(
      filter,
      weakly([number](VXRoutesSearchRequest& self, std::int32_t,
                      const VXRouteModule::SearchResults& all, const std::vector<RoutePtr>& fresh) {
        if (number != self.searchNumber_)
          return;
        self.foundedRoutes.insert(self.foundedRoutes.end(), fresh.begin(), fresh.end());
        call(self.pageArrived);
        // The factor goes from 1 to 2 to 4, and an empty answer at 4 no longer passes, so an empty
        // area is searched three times at most. Neither found nor nothingFound follows a widening;
        // the widened hook has to start the next search.
        if (all.empty() && self.factorForDistanceIncreases <= 3 && self.shouldResizeBoundingBox) {
          self.factorForDistanceIncreases *= 2;
          call(self.widened);
          return;
        }
        self.factorForDistanceIncreases = 1;
        call(all.empty() ? self.nothingFound : self.found);
      }),
      weakly([number](VXRoutesSearchRequest& self, const platform::Error&) {
        if (number != self.searchNumber_)
          return;
        // An error on the first page calls both hooks, nothingFound first.
        if (self.foundedRoutes.empty())
          call(self.nothingFound);
        call(self.failed);
      }));
  call(started);
}

void VXRoutesSearchRequest::loadNextPage() {
  auto module = VXRouteModule::sharedModule();
  if (foundedRoutes.empty() || !module)
    return;
  // The end of the pages is reported as failed; the routes found so far stay.
  if (!module->hasMoreSearchResults()) {
    call(failed);
    return;
  }
  // Read, not raised: a further page belongs to the current search and goes stale with the next
  // start.
  const std::uint64_t number = searchNumber_;
  module->loadMoreSearchResults(
      weakly([number](VXRoutesSearchRequest& self, std::int32_t,
                      const VXRouteModule::SearchResults&, const std::vector<RoutePtr>& fresh) {
        if (number != self.searchNumber_)
          return;
        self.foundedRoutes.insert(self.foundedRoutes.end(), fresh.begin(), fresh.end());
        call(self.pageArrived);
      }),
      weakly([number](VXRoutesSearchRequest& self, const platform::Error&) {
        if (number == self.searchNumber_)
          call(self.failed);
      }));
  call(started);
}
