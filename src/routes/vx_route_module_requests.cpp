// The route module's search, rating, flags, static map and trace loading.
#include <cmath>
#include <utility>

#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/helpers/url_helper.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/routes/vx_route_conversions.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_routes_trace_loader.h"

using platform::Date;
using platform::Value;

namespace {

void logRouteRequestError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

platform::Error routeModuleError(VXRouteModuleErrorCode code) {
  switch (code) {
    case VXRouteModuleErrorNoSearchParameters:
      return platform::Error(VXRouteModuleErrorDomain, code, "No route search parameters given");
    case VXRouteModuleErrorNoRunningSearch:
      return platform::Error(VXRouteModuleErrorDomain, code, "There are no more search results");
    case VXRouteModuleErrorNoRouteId:
      return platform::Error(VXRouteModuleErrorDomain, code, "The route has no server id");
  }
  return platform::Error(VXRouteModuleErrorDomain, code, "Route request failed");
}

// The response's own error wins when it carries one. Otherwise the HTTP status becomes the code in
// the module's domain, so a bare 503 arrives as code 503; with no response at all the code is 0.
platform::Error errorOfResponse(const std::shared_ptr<VXNErrorResponse>& response) {
  if (response && response->error)
    return *response->error;
  return platform::Error(VXRouteModuleErrorDomain, response ? response->httpStatusCode : 0,
                         "The route request failed");
}

// Transient routes, such as fresh search results, live in memory only and pass through here
// unsaved. A failed save is logged and not returned to the caller: the values set on the object
// stay.
void saveRoute(VXDatabaseRoute& route) {
  if (route.isTransient())
    return;
  if (auto st = route.save(); !st)
    logRouteRequestError("Cannot save a route: " + st.error().localizedDescription());
}

// Pages of the total at the page size, rounded up; a page size of 0 or less counts as 10.
std::int32_t pagesFor(std::int32_t total, std::int32_t perPage) {
  if (total <= 0)
    return 0;
  if (perPage <= 0)
    perPage = 10;
  // 21 matches at 10 a page give 2.1, rounded up to 3 pages; 20 give 2. The casts matter, since an
  // integer division would drop the part page before the rounding.
  return static_cast<std::int32_t>(
      std::ceil(static_cast<float>(total) / static_cast<float>(perPage)));
}

}  // namespace

void VXRouteModule::postRoutesDataChanged(const RoutePtr& route) {
  notifications::postNotificationName(kNotifyRoutesDataChanged, sharedAs<platform::Object>(),
                                      route ? Value(route) : Value());
}

// MARK: Search

void VXRouteModule::searchRoutes(const std::optional<VXRoutesSearchParameter>& parameters,
                                 SearchCompletion completion,
                                 ErrorBlock error) {
  // Checked before anything is reset: a call without parameters leaves the running search and its
  // results as they are.
  if (!parameters) {
    if (error)
      error(routeModuleError(VXRouteModuleErrorNoSearchParameters));
    return;
  }
  cancelSearchRequests();
  // The number must move on before the new request captures it. Cancelling alone does not cover an
  // answer that is already on its way back; such an answer finds another number here and is
  // dropped.
  ++searchGeneration_;
  totalSearchResultCount_ = 0;
  maxPageCount_ = 0;
  currentSearchParameters_ = *parameters;
  // A page number set by the caller is ignored: the stored copy of the parameters is what
  // loadMoreSearchResults moves forward, starting from 1.
  currentSearchParameters_->page = 1;
  totalSearchResults_ = SearchResults::arrayWithCapacity(10);
  performNetworkSearchRequest(std::move(completion), std::move(error));
}

void VXRouteModule::loadMoreSearchResults(SearchCompletion completion, ErrorBlock error) {
  // A total of 0 covers three cases: the first page is still on its way, it failed, or it found
  // nothing.
  if (!currentSearchParameters_ || totalSearchResultCount_ == 0) {
    if (error)
      error(routeModuleError(VXRouteModuleErrorNoRunningSearch));
    return;
  }
  auto& page = currentSearchParameters_->page;
  // The page moves when the request is made, not when the answer comes, so two quick calls on page
  // 1 of 3 ask for pages 2 and 3. The number is then held at maxPageCount_: a further call asks
  // for page 3 again, which updates the known routes and adds only ids not seen before.
  page += 1;
  if (page > maxPageCount_)
    page = maxPageCount_;
  if (page <= 0)
    page = 1;
  performNetworkSearchRequest(std::move(completion), std::move(error));
}

// Compares the page last asked for, not the one last received: with 3 pages this turns false as
// soon as page 3 is requested. Before the first answer maxPageCount_ is 0, so it is false then
// too.
bool VXRouteModule::hasMoreSearchResults() const {
  return currentSearchParameters_ && currentSearchParameters_->page < maxPageCount_;
}

// Cancels exactly the page requests still alive and leaves other requests on the engine alone. The
// search number, results and parameters stay unchanged; searchRoutes resets those itself.
void VXRouteModule::cancelSearchRequests() {
  std::vector<VXServerOperation*> running;
  for (const auto& weak : searchPageRequests_) {
    // The list holds weak references, so released requests drop out here. The raw pointers are
    // only compared by address in the predicate below, never dereferenced.
    if (auto request = weak.lock())
      running.push_back(request.get());
  }
  searchPageRequests_.clear();
  if (running.empty())
    return;
  if (auto engine = this->engine()) {
    engine->cancelAllRequestsMatching([&running](const VXServerOperation& request) {
      return std::find(running.begin(), running.end(), &request) != running.end();
    });
  }
}

VXServerOperationPtr VXRouteModule::performNetworkSearchRequest(SearchCompletion completion,
                                                                ErrorBlock error) {
  auto engine = this->engine();
  if (!engine || !currentSearchParameters_)
    return nullptr;
  // Captured by value: each callback compares the number of its own search with the member, which
  // may have moved on by the time the answer comes. The weak reference keeps a pending request
  // from holding the module alive.
  const std::uint64_t generation = searchGeneration_;
  std::weak_ptr<VXRouteModule> weakSelf = sharedAs<VXRouteModule>();
  auto request = engine->searchRoutes(
      currentSearchParameters_->networkRoutesSearchParameter(),
      [weakSelf, generation,
       completion](const std::shared_ptr<VXNRouteSearchSuccessResponse>& response) {
        auto self = weakSelf.lock();
        // A page of an earlier search never mixes into this one.
        if (!self || self->searchGeneration_ != generation || !response)
          return;
        self->applySearchPage(*response, completion);
      },
      [weakSelf, generation, error](const std::shared_ptr<VXNErrorResponse>& response) {
        auto self = weakSelf.lock();
        if (!self || self->searchGeneration_ != generation)
          return;
        if (error)
          error(errorOfResponse(response));
      });
  if (request)
    searchPageRequests_.push_back(request);
  return request;
}

// Merges one page into the results by server id. A known id keeps its route object and is updated
// in place, so holders of the pointer see the new values; an unknown id gets a transient route. An
// answer without a route list still updates the counts and calls completion with no new routes.
void VXRouteModule::applySearchPage(const VXNRouteSearchSuccessResponse& response,
                                    const SearchCompletion& completion) {
  std::vector<RoutePtr> newRoutes;
  if (response.routes) {
    for (const auto& network : *response.routes) {
      if (!network || !network->globalRouteId || network->globalRouteId->empty())
        continue;
      const std::string& id = *network->globalRouteId;
      RoutePtr route = totalSearchResults_.objectForKey(id).value_or(nullptr);
      if (!route) {
        route = VXDatabaseRoute::createTransientObject();
        route->setGlobalRouteId(id);
        newRoutes.push_back(route);
      }
      updatePropertiesFromNetworkObject(*route, *network);
      // Done inside the loop, so an id repeated within the same page is found the second time and
      // enters newRoutes only once.
      totalSearchResults_.setObject(route, id);
    }
  }
  totalSearchResultCount_ = std::max<std::int32_t>(0, response.totalCount.value_or(0));
  maxPageCount_ =
      pagesFor(totalSearchResultCount_,
               currentSearchParameters_ ? currentSearchParameters_->resultsPerPage : 10);
  if (completion)
    completion(totalSearchResultCount_, totalSearchResults_, newRoutes);
}

// MARK: Rating and flags

void VXRouteModule::rateRoute(const RoutePtr& route,
                              std::int32_t rating,
                              RouteBlock newServerRatingsReceived,
                              ErrorBlock error) {
  if (!route)
    return;
  const std::optional<double> previous = route->ownRating();
  // An unset rating counts as 0, so rating an unrated route 0 sends nothing, nor does repeating
  // the present rating. Neither callback runs in these cases.
  if (rating == static_cast<std::int32_t>(previous.value_or(0)))
    return;
  const std::string id = route->globalRouteId();
  auto engine = this->engine();
  if (id.empty() || !engine) {
    if (error)
      error(routeModuleError(VXRouteModuleErrorNoRouteId));
    return;
  }
  // The new rating is set and saved before the server answers; previous is kept for the failure
  // callback to put back. The id and engine are checked first so that a refused call changes
  // nothing.
  route->setOwnRating(rating);
  saveRoute(*route);
  std::weak_ptr<VXRouteModule> weakSelf = sharedAs<VXRouteModule>();
  engine->rateRoute(
      networkObject(*route), rating, engine->user().value_or(VXNetworkUser()),
      [weakSelf, route,
       newServerRatingsReceived](const std::shared_ptr<VXNRouteRatingSuccessResponse>& response) {
        auto self = weakSelf.lock();
        if (!self || !response)
          return;
        route->setCommunityRating(response->communityRating
                                      ? std::optional<double>(*response->communityRating)
                                      : std::nullopt);
        route->setRatingsCount(response->ratingsCount
                                   ? std::optional<std::int64_t>(*response->ratingsCount)
                                   : std::nullopt);
        // The user's stored copy of a search result follows the server too.
        if (auto user = self->currentUser()) {
          // A search result and the user's stored route can be two objects with the same server
          // id. Comparing object ids picks out that case, so a route that is itself the stored one
          // is not written twice.
          auto stored = user->routeWithGlobalRouteId(route->globalRouteId());
          if (stored && *stored && (*stored)->objectId() != route->objectId()) {
            auto& copy = **stored;
            copy.setCommunityRating(route->communityRating());
            copy.setRatingsCount(route->ratingsCount());
            copy.setOwnRating(response->ownRating ? std::optional<double>(*response->ownRating)
                                                  : route->ownRating());
            saveRoute(copy);
          }
        }
        saveRoute(*route);
        if (newServerRatingsReceived)
          newServerRatingsReceived(route);
        self->postRoutesDataChanged(route);
      },
      [route, rating, previous, error](const std::shared_ptr<VXNErrorResponse>& response) {
        // The server has not taken the rating: the old one is the user's rating again, so the
        // rating can be sent once more. A newer rating made meanwhile stays.
        if (route->ownRating() == std::optional<double>(rating)) {
          // With 3 stored and 5 sent, a failure restores 3 only while the route still holds 5; if
          // it has gone on to 4, the 4 stays. A rating that was unset before becomes unset again.
          route->setOwnRating(previous);
          saveRoute(*route);
        }
        if (error)
          error(errorOfResponse(response));
      });
}

void VXRouteModule::flagRoute(const RoutePtr& route, RouteBlock completed, ErrorBlock error) {
  changeFlagOfRoute(route, true, std::move(completed), std::move(error));
}

void VXRouteModule::unflagRoute(const RoutePtr& route, RouteBlock completed, ErrorBlock error) {
  changeFlagOfRoute(route, false, std::move(completed), std::move(error));
}

// Unlike a rating, the flag is set locally only after the server has accepted it, so a failure has
// nothing to take back and just reports the error.
void VXRouteModule::changeFlagOfRoute(const RoutePtr& route,
                                      bool flag,
                                      RouteBlock completed,
                                      ErrorBlock error) {
  if (!route)
    return;
  auto engine = this->engine();
  if (route->globalRouteId().empty() || !engine) {
    if (error)
      error(routeModuleError(VXRouteModuleErrorNoRouteId));
    return;
  }
  std::weak_ptr<VXRouteModule> weakSelf = sharedAs<VXRouteModule>();
  auto success = [weakSelf, route, flag, completed](const std::shared_ptr<VXNSuccessResponse>&) {
    auto self = weakSelf.lock();
    if (!self)
      return;
    route->setBookmarkedAt(flag ? std::optional<Date>(Date::now()) : std::nullopt);
    saveRoute(*route);
    self->postRoutesDataChanged(route);
    // A flagged route is stored through the sync; an unflagged one leaves with the next one
    // when no other role keeps it.
    if (flag)
      self->syncRoutesForCurrentUser();
    if (completed)
      completed(route);
  };
  auto failure = [error](const std::shared_ptr<VXNErrorResponse>& response) {
    if (error)
      error(errorOfResponse(response));
  };
  if (flag)
    engine->flagRoute(route->globalRouteId(), std::move(success), std::move(failure));
  else
    engine->unflagRoute(route->globalRouteId(), std::move(success), std::move(failure));
}

// MARK: Static map

std::string VXRouteModule::staticMapUrlForRoute(const VXDatabaseRoute& route) const {
  return staticMapUrlForRoute(route, 112, 112);
}

std::string VXRouteModule::staticMapUrlForRoute(const VXDatabaseRoute& route,
                                                std::int32_t width,
                                                std::int32_t height) const {
  return staticMapUrlForRoute(route, width, height, "007CD3");
}

std::string VXRouteModule::staticMapUrlForRoute(const VXDatabaseRoute& route,
                                                std::int32_t width,
                                                std::int32_t height,
                                                const std::string& color) const {
  return staticMapUrlForRoute(route, width, height, color,
                              VXHelper::bundleIdentifierInWebsiteFormat(),
                              VXHelper::appVersionInWebsiteFormat());
}

std::string VXRouteModule::staticMapUrlForRoute(const VXDatabaseRoute& route,
                                                std::int32_t width,
                                                std::int32_t height,
                                                const std::string& color,
                                                const std::string& appKey,
                                                const std::string& appVersion) const {
  std::string url = routeStaticMapUrlFormat_;
  // The id comes from the server: one path segment, whatever it holds.
  const std::string id = stringByURLEncodingString(route.globalRouteId());
  // Only the first placeholder is replaced, and the 2 is its length. With the id r7, a format
  // ending in routes/%@/map ends in routes/r7/map. A format without the placeholder is used as it
  // stands.
  if (auto at = url.find("%@"); at != std::string::npos)
    url.replace(at, 2, id);
  // The question mark is added here, so the configured format must not bring a query of its own.
  url += "?width=" + std::to_string(width) + "&height=" + std::to_string(height) +
         "&app_key=" + stringByURLEncodingString(appKey) +
         "&app_version=" + stringByURLEncodingString(appVersion) +
         "&color=" + stringByURLEncodingString(color);
  return url;
}

// MARK: Trace

void VXRouteModule::loadGPSTraceForRoute(const RoutePtr& route,
                                         TraceBlock completion,
                                         ErrorBlock error) {
  if (!route)
    return;
  const std::string id = route->globalRouteId();
  auto engine = this->engine();
  // The answer goes through the main queue, so completion does not run inside this call. A route
  // without an id is answered with nullptr, not with an error.
  if (id.empty()) {
    // Nothing names the route on the server, and nothing else holds its trace.
    platform::DispatchQueue::main()->async([completion] {
      if (completion)
        completion(nullptr);
    });
    return;
  }
  auto loader = loaderForRouteObjectId(*loaderPool_, route->objectId(), id, engine);
  // Each request under its own token: a second request for the route while its loader runs
  // is answered too, not instead of the first.
  loader->addCompletionBlock(
      [completion, error](VXResourceLoader& finished) {
        // The cast is unchecked: loaderForRouteObjectId must hand out a VXRoutesTraceLoader.
        auto& traceLoader = static_cast<VXRoutesTraceLoader&>(finished);
        if (auto failure = traceLoader.error()) {
          if (error)
            error(*failure);
          return;
        }
        if (completion)
          completion(traceLoader.loadedTrace());
      },
      VXNewResourceRequesterToken());
  loader->setPriority(platform::Operation::Priority::High);
  // Started last, after the block and the priority are in place, so that a loader finishing at
  // once finds this request registered.
  loader->start();
}
