#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/error.h"
#include "src/database/objects/vx_database_route.h"
#include "src/framework/common/vx_keyed_mutable_array.h"
#include "src/framework/resources/vx_resource_loader_pool.h"
#include "src/network/client/vx_network_engine.h"
#include "src/routes/vx_routes_search_parameter.h"
#include "src/session/sync/vx_route_sync_service.h"
#include "src/session/vx_session_aware_object.h"
#include "src/session/vx_session_start_parameters.h"
#include "src/user/vx_user_module.h"

class VXDatabaseUser;

inline constexpr const char* VXRouteModuleErrorDomain = "com.kestravon.ios.framework.routes";
enum VXRouteModuleErrorCode : std::int64_t {
  VXRouteModuleErrorNoSearchParameters = 0,
  VXRouteModuleErrorNoRunningSearch = 1,  // no search, or it found nothing
  VXRouteModuleErrorNoRouteId = 2,        // the route has no server id to name in a request
};

// Posted with the module as object.
inline constexpr const char* kNotifyRouteSyncForCurrentUserWillStart =
    "kNotifyRouteSyncForCurrentUserWillStart";
inline constexpr const char* kNotifyRouteSyncForCurrentUserFinished =
    "kNotifyRouteSyncForCurrentUserFinished";
// No object; the user object is a VXRouteModuleError.
inline constexpr const char* kNotifyRouteSyncForCurrentUserFailed =
    "kNotifyRouteSyncForCurrentUserFailed";
// The module as object, the route concerned as user object.
inline constexpr const char* kNotifyRoutesDataChanged = "kNotifyRoutesDataChanged";

// The route chosen for the next session: a stored route or a search result, or none.
inline const VXSessionStartKey<std::shared_ptr<VXDatabaseRoute>> kStartKeySelectedRoute{
    "selectedRoute"};

// An error travelling as a notification's user object.
class VXRouteModuleError : public platform::Object {
 public:
  explicit VXRouteModuleError(platform::Error e) : error(std::move(e)) {}
  platform::Error error;
};

// The route directories of a sync answer, by the role date they set.
enum VXRouteSyncStatus : int {
  VXRouteSyncStatusBookmarked = 1,  // bookmarkedAt
  VXRouteSyncStatusOwned = 2,       // ownedAt
  VXRouteSyncStatusUsed = 3,        // usedAt
};

// The routes subsystem's module: keeps the logged-in user's flagged, created and completed
// routes in step with the server, pages the public route search, rates, flags and unflags
// routes, loads route traces for the maps and links the route chosen for a session to it.
// Public calls and callbacks are on the main thread; sync answers are applied on the routes
// queue.
class VXRouteModule : public VXSessionAwareObject, public VXRouteSyncService {
  VX_MODULE(VXRouteModule, VX_DEPENDENCY(networkEngine), VX_DEPENDENCY(userModule))

 public:
  using RoutePtr = std::shared_ptr<VXDatabaseRoute>;
  using SearchResults = VXKeyedMutableArray<RoutePtr>;
  using ErrorBlock = std::function<void(const platform::Error&)>;
  using RouteBlock = std::function<void(const RoutePtr&)>;
  // The total number of matches, every result so far, this page's new routes.
  using SearchCompletion = std::function<
      void(std::int32_t total, const SearchResults& all, const std::vector<RoutePtr>& newRoutes)>;
  // nullptr when no source had the trace.
  using TraceBlock = std::function<void(const std::shared_ptr<VXDatabaseRouteLocationTrace>&)>;

  // Seconds after the last sync of this run before a return to the foreground syncs again.
  static constexpr double kForegroundSyncInterval = 43200;
  static constexpr const char* kRoutesDispatchQueueLabel =
      "com.kestravon.ios.vx.routesDispatchQueue";

  VXRouteModule();
  ~VXRouteModule() override;

  // Injected by the framework.
  std::weak_ptr<VXNetworkEngine> networkEngine;
  std::weak_ptr<VXUserModule> userModule;

  // Module life.
  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override;
  void shutdownModule() override;

  // The portal address of a route's static map, "%@" standing for the route's id.
  const std::string& routeStaticMapUrlFormat() const { return routeStaticMapUrlFormat_; }
  void setRouteStaticMapUrlFormat(std::string format) {
    routeStaticMapUrlFormat_ = std::move(format);
  }

  // The current user's routes in a role; nullopt when nobody is logged in.
  std::optional<std::vector<RoutePtr>> bookmarkedRoutesForCurrentUser();
  std::optional<std::vector<RoutePtr>> ownedRoutesForCurrentUser();
  std::optional<std::vector<RoutePtr>> usedRoutesForCurrentUser();

  // Sync: one at a time, for a logged-in user only. The module is the shared route sync from
  // the end of the start-up on.
  void syncRoutesForCurrentUser() override;
  bool isSyncing() const { return isSyncing_; }
  platform::Date lastTimeRouteSyncFinished() const { return lastTimeRouteSyncFinished_; }
  // Writes a sync answer into the stores of the user with that object id, in the calling
  // thread's contexts, and returns the object ids of the stored routes whose trace is to be
  // fetched. Stops writing as soon as stillWanted answers false.
  static std::set<std::string> applyRouteSyncResponse(const VXNRouteSyncSuccessResponse& response,
                                                      const std::string& userObjectId,
                                                      const std::function<bool()>& stillWanted);

  // What the observed notifications run.
  void userLoggedOutNotificationReceived();
  void applicationWillEnterForeground();

  // Search. A new search drops every page of the one before, also those still on their way.
  void searchRoutes(const std::optional<VXRoutesSearchParameter>& parameters,
                    SearchCompletion completion,
                    ErrorBlock error);
  void loadMoreSearchResults(SearchCompletion completion, ErrorBlock error);
  bool hasMoreSearchResults() const;
  void cancelSearchRequests();
  const SearchResults& totalSearchResults() const { return totalSearchResults_; }
  std::int32_t totalSearchResultCount() const { return totalSearchResultCount_; }
  std::int32_t maxPageCount() const { return maxPageCount_; }
  const std::optional<VXRoutesSearchParameter>& currentSearchParameters() const {
    return currentSearchParameters_;
  }

  // Rating and flags. A route without a server id gets VXRouteModuleErrorNoRouteId.
  void rateRoute(const RoutePtr& route,
                 std::int32_t rating,
                 RouteBlock newServerRatingsReceived,
                 ErrorBlock error);
  void flagRoute(const RoutePtr& route, RouteBlock completed, ErrorBlock error);
  void unflagRoute(const RoutePtr& route, RouteBlock completed, ErrorBlock error);

  // The static map address: the format with the id, then the query (width, height, app key,
  // app version, colour). Defaults: 112 x 112, colour "007CD3", the app's key and version.
  std::string staticMapUrlForRoute(const VXDatabaseRoute& route) const;
  std::string staticMapUrlForRoute(const VXDatabaseRoute& route,
                                   std::int32_t width,
                                   std::int32_t height) const;
  std::string staticMapUrlForRoute(const VXDatabaseRoute& route,
                                   std::int32_t width,
                                   std::int32_t height,
                                   const std::string& color) const;
  std::string staticMapUrlForRoute(const VXDatabaseRoute& route,
                                   std::int32_t width,
                                   std::int32_t height,
                                   const std::string& color,
                                   const std::string& appKey,
                                   const std::string& appVersion) const;

  // Every request is answered once, also several for one route while its loader runs.
  void loadGPSTraceForRoute(const RoutePtr& route, TraceBlock completion, ErrorBlock error);
  const std::shared_ptr<VXResourceLoaderPool>& loaderPool() const { return loaderPool_; }

  // Session.
  void sessionWillStart(const platform::Notification& notification) override;
  void sessionWillStop(const platform::Notification& notification) override;
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;
  using VXSessionAwareObject::writeDatabaseObject;

 private:
  std::shared_ptr<VXDatabaseUser> currentUser() const;
  bool isCurrentUserLoggedIn() const;
  std::shared_ptr<VXNetworkEngine> engine() const { return networkEngine.lock(); }
  void startSyncRoutes();
  void syncRoutesFinished(std::optional<platform::Date> date,
                          const std::string& userObjectId,
                          std::uint64_t generation,
                          const std::set<std::string>& queuedRouteObjectIds);
  void syncFailed(const platform::Error& error, std::uint64_t generation);
  void fetchTracesOfSyncedRoutes(const std::set<std::string>& routeObjectIds);
  VXServerOperationPtr performNetworkSearchRequest(SearchCompletion completion, ErrorBlock error);
  void applySearchPage(const VXNRouteSearchSuccessResponse& response,
                       const SearchCompletion& completion);
  void changeFlagOfRoute(const RoutePtr& route, bool flag, RouteBlock completed, ErrorBlock error);
  void postRoutesDataChanged(const RoutePtr& route);
  void cancelRouteRequests();

  platform::DispatchQueuePtr routesDispatchQueue_;
  SearchResults totalSearchResults_{10};
  platform::Date lastTimeRouteSyncFinished_{0};
  std::int32_t totalSearchResultCount_ = 0;
  std::int32_t maxPageCount_ = 0;
  bool isSyncing_ = false;
  std::string routeStaticMapUrlFormat_;
  std::optional<VXRoutesSearchParameter> currentSearchParameters_;
  // The page requests of the running search, and its number: answers of an older one are
  // dropped.
  std::vector<std::weak_ptr<VXServerOperation>> searchPageRequests_;
  std::uint64_t searchGeneration_ = 0;
  // Moves on with every sync and every logout: a sync of an earlier number writes nothing.
  std::shared_ptr<std::atomic<std::uint64_t>> syncGeneration_ =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<VXResourceLoaderPool> loaderPool_;
};
