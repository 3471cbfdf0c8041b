// The route module's life, route lists and the route sync.
#include "src/routes/vx_route_module.h"

#include <map>
#include <utility>

#include "platform/coredata/predicate.h"
#include "platform/foundation/application.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/client/requests/vx_server_request_routes.h"
#include "src/routes/vx_route_conversions.h"
#include "src/routes/vx_routes_trace_loader.h"

using platform::Date;
using platform::Value;

namespace {

void logRouteSyncError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

// A missing date counts as 0, so any date after 1970 beats a missing one when two are compared.
double secondsOf(const std::optional<Date>& date) {
  return date ? date->timeIntervalSince1970() : 0;
}

// Saves the calling thread's context, so it must run on the thread that made the changes. A store
// that is not set up comes back as an error, not as a silent success.
platform::Status saveRouteContext() {
  auto context = VXDatabaseRoute::contextForCurrentThread();
  if (!context)
    return platform::Error("com.kestravon.database", 1, "The route store is not set up");
  return VXDatabaseContexts::saveToPersistentStoreAndWait(context);
}

// The stored route's role date of a directory.
void setRoleDate(VXDatabaseRoute& route, int status, std::optional<Date> date) {
  // An unknown status changes nothing. An empty date takes the route out of the directory.
  switch (status) {
    case VXRouteSyncStatusBookmarked:
      route.setBookmarkedAt(date);
      break;
    case VXRouteSyncStatusOwned:
      route.setOwnedAt(date);
      break;
    case VXRouteSyncStatusUsed:
      route.setUsedAt(date);
      break;
    default:
      break;
  }
}

// The user's stored routes by server id, read once per sync: one query per route of a large
// answer would cost more than the writes.
using RoutesById = std::map<std::string, std::shared_ptr<VXDatabaseRoute>, std::less<>>;

// A failed read gives nullopt rather than an empty map: with an empty map each route of the answer
// would look new and be stored a second time.
std::optional<RoutesById> routesOfUser(VXDatabaseUser& user) {
  auto all = user.routes();
  if (!all) {
    logRouteSyncError("Cannot read the user's routes: " + all.error().localizedDescription());
    return std::nullopt;
  }
  RoutesById byId;
  for (const auto& route : *all) {
    const std::string id = route->globalRouteId();
    // Routes without a server id can't be matched to an answer and are left out. If two stored
    // routes share an id, the first one is kept in the map.
    if (!id.empty())
      byId.emplace(id, route);
  }
  return byId;
}

// The session links that name a route by its id, read once per sync.
std::multimap<std::string, std::shared_ptr<VXDatabaseRouteInfo>> routeLinksById() {
  // A multimap, because several sessions may have followed the same route.
  std::multimap<std::string, std::shared_ptr<VXDatabaseRouteInfo>> byId;
  auto predicate = platform::coredata::Predicate::parse("globalRouteId != nil");
  auto links =
      predicate ? VXDatabaseRouteInfo::findAllByPredicate(*predicate)
                : VXDatabaseRouteInfo::Found(std::vector<std::shared_ptr<VXDatabaseRouteInfo>>());
  // A failed read is logged and treated as no links, so the new routes are still stored, just not
  // joined to their sessions.
  if (!links) {
    logRouteSyncError("Cannot read the session route links: " +
                      links.error().localizedDescription());
    return byId;
  }
  for (const auto& link : *links)
    byId.emplace(link->globalRouteId(), link);
  return byId;
}

// New and changed routes of the answer; returns the routes whose trace is to be fetched (their
// object ids are read once they are saved: a new object's permanent id costs a store write of
// its own before).
std::vector<std::shared_ptr<VXDatabaseRoute>> saveNewOrUpdateRoutes(
    VXDatabaseUser& user,
    RoutesById& stored,
    const std::vector<std::shared_ptr<VXNetworkRoute>>& routes) {
  std::vector<std::shared_ptr<VXDatabaseRoute>> queued;
  // Filled when the first new route turns up, so an answer with known routes alone costs no link
  // query. The optional tells "not read yet" from "read and empty".
  std::optional<std::multimap<std::string, std::shared_ptr<VXDatabaseRouteInfo>>> links;
  for (const auto& network : routes) {
    // A route without an id can be neither found nor asked for again.
    if (!network || !network->globalRouteId || network->globalRouteId->empty())
      continue;
    const std::string& id = *network->globalRouteId;
    auto it = stored.find(id);
    if (it != stored.end()) {
      auto& route = it->second;
      // Only a later trace on both sides counts as a change.
      const bool traceChanged = route->traceChangedAt() && network->traceChangedAt &&
                                network->traceChangedAt->timeIntervalSince1970() -
                                        route->traceChangedAt()->timeIntervalSince1970() >
                                    0;
      // Decided before the properties are copied, since copying overwrites the stored trace date.
      // Stored 100 and received 160 is a change; equal dates, or a date missing on either side,
      // are not.
      if (traceChanged) {
        route->setShouldReloadStaticMap(true);
        route->deleteAllTraceFiles();
        // The memory cache would answer with the old trace otherwise.
        sharedRouteTraceCache()->removeObject(VXRoutesTraceLoader::identifierForGlobalRouteId(id));
        queued.push_back(route);
      }
      // Runs for each known route, changed trace or not, because name, tags or rating may differ
      // on their own.
      updatePropertiesFromNetworkObject(*route, *network);
      continue;
    }
    auto route = VXDatabaseRoute::createObject();
    if (!route)
      continue;
    // Ties the route to the user whose sync this is; a created route has no owner yet.
    user.addRoute(*route);
    updatePropertiesFromNetworkObject(*route, *network);
    // Sessions that followed the route before it was stored here get it now.
    if (!links)
      links = routeLinksById();
    // The range is empty when no session names this id, and the loop then does nothing.
    auto [from, to] = links->equal_range(id);
    for (auto link = from; link != to; ++link) {
      link->second->setRoute(route);
      link->second->setGlobalRouteId(id);
    }
    // Lets the directory step find the new route, and makes a second entry with the same id in
    // this answer an update instead of another new route.
    stored.emplace(id, route);
    queued.push_back(route);
  }
  return queued;
}

void updateRouteTypeStatus(RoutesById& stored,
                           int status,
                           const std::vector<VXNetworkRouteDirectoriesEntry>& entries) {
  for (const auto& entry : entries) {
    if (!entry.globalRouteId || entry.globalRouteId->empty())
      continue;
    // An entry without any date says nothing about the role.
    if (!entry.createdAt && !entry.deletedAt)
      continue;
    // Directory entries can name routes that are not stored; those are skipped, not created.
    auto it = stored.find(*entry.globalRouteId);
    if (it == stored.end())
      continue;
    auto& route = *it->second;
    // The later date wins. Created 100 and deleted 200 clears the role; created 300 and deleted
    // 200 sets it to 300. With a deletion date alone, 200 is compared with 0 and clears it. Equal
    // dates keep the role.
    if (secondsOf(entry.deletedAt) > secondsOf(entry.createdAt))
      setRoleDate(route, status, std::nullopt);
    else if (entry.createdAt)
      setRoleDate(route, status, entry.createdAt);
  }
}

// A route whose search-result flag was never set is no search result either.
void removeRoutesFromStorageIfNeeded(const std::string& userObjectId) {
  // Picks this user's routes that hold none of the three roles and are not search results. Roles
  // must already be up to date, or a route that is about to get one would match.
  auto predicate = platform::coredata::Predicate::parse(
      "bookmarkedAt == nil AND ownedAt == nil AND usedAt == nil AND "
      "(searchResult == NO OR searchResult == nil) AND userObjectId == %@",
      {Value(userObjectId)});
  if (!predicate) {
    logRouteSyncError("The route removal query does not parse");
    return;
  }
  auto found = VXDatabaseRoute::findAllByPredicate(*predicate);
  if (!found) {
    logRouteSyncError("Cannot look up routes to remove: " + found.error().localizedDescription());
    return;
  }
  // A route that can't be deleted is logged and the rest are still tried.
  for (const auto& route : *found) {
    if (auto st = route->deleteObject(); !st)
      logRouteSyncError("Cannot remove a route: " + st.error().localizedDescription());
  }
}

}  // namespace

// The serial queue makes sync answers get written one after another, away from the main thread.
// The observers capture the bare this pointer, so they must be removed before the module is
// destroyed.
VXRouteModule::VXRouteModule()
    : routesDispatchQueue_(platform::DispatchQueue::createSerial(kRoutesDispatchQueueLabel)),
      loaderPool_(std::make_shared<VXResourceLoaderPool>()) {
  notifications::addObserver(
      this, kNotifyVXUserModuleUserLoggedOut,
      [this](const platform::Notification&) { userLoggedOutNotificationReceived(); });
  // Without background support there is no return to the foreground to react to.
  if (VXHelper::isBackgroundSupported()) {
    notifications::addObserver(
        this, platform::kUIApplicationWillEnterForegroundNotification,
        [this](const platform::Notification&) { applicationWillEnterForeground(); });
  }
}

// Observers go first, so no notification reaches a module that is half taken down.
VXRouteModule::~VXRouteModule() {
  notifications::removeObserver(this);
  cancelSearchRequests();
  // Nothing of an unfinished sync is written once the module is gone.
  syncGeneration_->fetch_add(1);
  loaderPool_->cancelAllLoader();
}

bool VXRouteModule::checkForCorrectConfiguration() {
  return !routeStaticMapUrlFormat_.empty();
}

void VXRouteModule::frameworkDidFinishStartup() {
  registerSelfAsTransformer();
}

// Ends running work as the destructor does: raising the generation makes a sync that is under way
// drop its remaining steps, even when its answer still arrives.
void VXRouteModule::shutdownModule() {
  notifications::removeObserver(this, kNotifyVXUserModuleUserLoggedOut);
  notifications::removeObserver(this, platform::kUIApplicationWillEnterForegroundNotification);
  cancelSearchRequests();
  syncGeneration_->fetch_add(1);
  loaderPool_->cancelAllLoader();
  removeSelfAsTransformer();
}

// The user module is held weakly; nullptr when it is gone or has no user.
std::shared_ptr<VXDatabaseUser> VXRouteModule::currentUser() const {
  auto users = userModule.lock();
  return users ? users->currentUser() : nullptr;
}

bool VXRouteModule::isCurrentUserLoggedIn() const {
  auto users = userModule.lock();
  return users && users->isCurrentUserLoggedIn();
}

namespace {
// Runs one of the user's route queries, chosen by member pointer. No user gives nullopt, while a
// failed query is logged and gives an empty list, so callers can't tell a failure from having no
// routes.
std::optional<std::vector<std::shared_ptr<VXDatabaseRoute>>> routesOrNothing(
    const std::shared_ptr<VXDatabaseUser>& user,
    VXDatabaseUser::Routes (VXDatabaseUser::*query)()) {
  if (!user)
    return std::nullopt;
  auto found = ((*user).*query)();
  if (!found) {
    logRouteSyncError("Cannot read the user's routes: " + found.error().localizedDescription());
    return std::vector<std::shared_ptr<VXDatabaseRoute>>();
  }
  // The list sits inside the query result, so without the explicit move the whole vector would be
  // copied.
  return std::move(*found);
}
}  // namespace

std::optional<std::vector<VXRouteModule::RoutePtr>>
VXRouteModule::bookmarkedRoutesForCurrentUser() {
  return isCurrentUserLoggedIn() ? routesOrNothing(currentUser(), &VXDatabaseUser::bookmarkedRoutes)
                                 : std::nullopt;
}
std::optional<std::vector<VXRouteModule::RoutePtr>> VXRouteModule::ownedRoutesForCurrentUser() {
  return isCurrentUserLoggedIn() ? routesOrNothing(currentUser(), &VXDatabaseUser::ownedRoutes)
                                 : std::nullopt;
}
std::optional<std::vector<VXRouteModule::RoutePtr>> VXRouteModule::usedRoutesForCurrentUser() {
  return isCurrentUserLoggedIn() ? routesOrNothing(currentUser(), &VXDatabaseUser::usedRoutes)
                                 : std::nullopt;
}

// MARK: Sync

void VXRouteModule::syncRoutesForCurrentUser() {
  // One sync at a time: a call during a running sync is dropped, not queued for later.
  if (isSyncing_ || !isCurrentUserLoggedIn())
    return;
  startSyncRoutes();
}

void VXRouteModule::startSyncRoutes() {
  // Sends the sync request and sets up its way back: the answer is written on the serial queue,
  // then finished on the main queue. Each hop compares the generation taken here with the current
  // one and gives up if they differ.
  auto user = currentUser();
  auto engine = this->engine();
  // Checked before the notification is posted and the flag is set, so leaving here can't block
  // later syncs.
  if (!user || !engine)
    return;
  notifications::postNotificationName(kNotifyRouteSyncForCurrentUserWillStart,
                                      sharedAs<platform::Object>(), Value());
  isSyncing_ = true;
  // The sync stays with this user: its answer is written into this user's routes only, and
  // not at all once the user logged out.
  const std::string userObjectId = user->objectId();
  const std::optional<Date> sent = user->lastRouteSyncCompletedAt();
  // fetch_add returns the old value, so 1 is added to get this sync's own number: a counter at 4
  // becomes 5 and the sync is 5. A logout or shutdown then moves it to 6, and the sync knows it is
  // outdated.
  const std::uint64_t generation = syncGeneration_->fetch_add(1) + 1;
  // The request may outlive the module, so the callbacks hold it weakly.
  std::weak_ptr<VXRouteModule> weakSelf = sharedAs<VXRouteModule>();
  engine->routeSyncWithLastSyncCompletedAt(
      sent,
      [weakSelf, sent, userObjectId,
       generation](const std::shared_ptr<VXNRouteSyncSuccessResponse>& response) {
        auto self = weakSelf.lock();
        if (!self || *self->syncGeneration_ != generation)
          return;
        // Nothing changed on the server, so no writing is needed. Passing the date that was sent
        // keeps the user's sync date as it was.
        if (!response || response->isEmpty) {
          self->syncRoutesFinished(sent, userObjectId, generation, {});
          return;
        }
        // The queued work takes the counter itself, so it can check whether it is still wanted
        // without keeping the module alive.
        auto counter = self->syncGeneration_;
        self->routesDispatchQueue_->async([weakSelf, response, userObjectId, generation, counter] {
          auto stillWanted = [counter, generation] { return *counter == generation; };
          std::set<std::string> queued =
              applyRouteSyncResponse(*response, userObjectId, stillWanted);
          // An outdated sync ends without a finished notification; whoever raised the generation
          // takes over the state.
          if (!stillWanted())
            return;
          // Back to the main queue, where the sync flag is cleared and the notifications are
          // posted.
          platform::DispatchQueue::main()->async(
              [weakSelf, date = response->lastRouteSyncCompletedAt, userObjectId, generation,
               queued = std::move(queued)] {
                if (auto self = weakSelf.lock())
                  self->syncRoutesFinished(date, userObjectId, generation, queued);
              });
        });
      },
      [weakSelf, generation](const std::shared_ptr<VXNErrorResponse>& response) {
        auto self = weakSelf.lock();
        if (!self)
          return;
        // Prefers the error that came with the response; otherwise one is built from the HTTP
        // status, or from 0 when there was no response at all.
        platform::Error error =
            response && response->error
                ? *response->error
                : platform::Error(VXRouteModuleErrorDomain, response ? response->httpStatusCode : 0,
                                  "The route sync failed");
        self->syncFailed(error, generation);
      });
}

// Writes an answer in a fixed order: routes, save, roles, save, removal. Roles need the routes to
// be in the map, and removal needs the saved roles, since a new route has none until its directory
// entry is applied. Returns the object ids of routes whose trace should be fetched, or an empty
// set when it stops early.
std::set<std::string> VXRouteModule::applyRouteSyncResponse(
    const VXNRouteSyncSuccessResponse& response,
    const std::string& userObjectId,
    const std::function<bool()>& stillWanted) {
  if (userObjectId.empty() || !stillWanted())
    return {};
  // Every write happens in this thread's own contexts.
  auto found = VXDatabaseUser::findByObjectId(userObjectId);
  // Covers both a failed lookup and a user that no longer exists.
  if (!found || !*found) {
    logRouteSyncError("The user of a route sync is gone");
    return {};
  }
  // Once the sync is not wanted any more (its user logged out) nothing more is written, and
  // what it changed unsaved is dropped, so no later save of this thread stores it.
  auto stopped = [&stillWanted] {
    if (stillWanted())
      return false;
    // The rollback runs inside the context's own block, and waiting for it means the changes are
    // gone before this function returns.
    if (auto context = VXDatabaseRoute::contextForCurrentThread())
      context->performBlockAndWait([&context] { context->rollback(); });
    return true;
  };
  VXDatabaseUser& user = **found;
  auto stored = routesOfUser(user);
  if (!stored)
    return {};
  std::vector<std::shared_ptr<VXDatabaseRoute>> toFetch;
  if (response.routes)
    toFetch = saveNewOrUpdateRoutes(user, *stored, *response.routes);
  // Checked again because storing a large answer can take long enough for the user to log out
  // meanwhile.
  if (stopped())
    return {};
  // Must come before the object ids are read below. A failed save is logged and the sync goes on.
  if (auto st = saveRouteContext(); !st)
    logRouteSyncError("Cannot save the synced routes: " + st.error().localizedDescription());
  // A set, so a route that was queued twice is fetched once.
  std::set<std::string> queued;
  for (const auto& route : toFetch)
    queued.insert(route->objectId());
  // An empty object id could not be looked up later.
  queued.erase(std::string());
  // Pairs each role with its list in the response; pointers avoid copying the lists.
  const std::pair<int, const std::optional<std::vector<VXNetworkRouteDirectoriesEntry>>*>
      directories[] = {{VXRouteSyncStatusBookmarked, &response.bookmarkedRouteEntries},
                       {VXRouteSyncStatusOwned, &response.ownedRouteEntries},
                       {VXRouteSyncStatusUsed, &response.usedRouteEntries}};
  // A list missing from the response leaves that role alone on every route, and so does an empty
  // one: roles end through a deletion date, not through absence.
  for (const auto& [status, entries] : directories) {
    if (*entries)
      updateRouteTypeStatus(*stored, status, **entries);
  }
  if (stopped())
    return {};
  // Saved here, before the removal query reads the roles.
  if (auto st = saveRouteContext(); !st)
    logRouteSyncError("Cannot save the route roles: " + st.error().localizedDescription());
  // The last point at which the removal can still be held back.
  if (stopped())
    return {};
  removeRoutesFromStorageIfNeeded(userObjectId);
  return queued;
}

void VXRouteModule::syncRoutesFinished(std::optional<Date> date,
                                       const std::string& userObjectId,
                                       std::uint64_t generation,
                                       const std::set<std::string>& queuedRouteObjectIds) {
  // A logout or a newer sync may have come in while this call waited for the main queue.
  if (*syncGeneration_ != generation)
    return;
  lastTimeRouteSyncFinished_ = Date::now();
  auto user = currentUser();
  // The current user may have changed since the request was sent; the date must not land on
  // another account, whose next sync would then start from the wrong point. No date leaves the
  // stored one alone.
  if (date && user && user->objectId() == userObjectId) {
    user->setLastRouteSyncCompletedAt(date);
    if (auto st = user->save(); !st)
      logRouteSyncError("Cannot save the route sync date: " + st.error().localizedDescription());
  }
  // Cleared before the notification, so an observer may start the next sync right away.
  isSyncing_ = false;
  notifications::postNotificationName(kNotifyRouteSyncForCurrentUserFinished,
                                      sharedAs<platform::Object>(), Value());
  // Comes last, so observers need not wait for the traces.
  fetchTracesOfSyncedRoutes(queuedRouteObjectIds);
}

// Leaves both the user's sync date and the time of the last finished sync untouched, so the next
// attempt asks from the same point and is not held back by this failure.
void VXRouteModule::syncFailed(const platform::Error& error, std::uint64_t generation) {
  if (*syncGeneration_ != generation)
    return;
  isSyncing_ = false;
  notifications::postNotificationName(kNotifyRouteSyncForCurrentUserFailed, nullptr,
                                      Value(std::make_shared<VXRouteModuleError>(error)));
}

// Takes object ids rather than route objects because the routes were written in another thread's
// context; each one is looked up again here.
void VXRouteModule::fetchTracesOfSyncedRoutes(const std::set<std::string>& routeObjectIds) {
  auto engine = this->engine();
  if (!engine)
    return;
  for (const auto& objectId : routeObjectIds) {
    auto found = VXDatabaseRoute::findByObjectId(objectId);
    // A queued route may be gone by now, for instance through the removal at the end of the same
    // sync.
    if (!found || !*found || (*found)->globalRouteId().empty())
      continue;
    auto loader = loaderForRouteObjectId(*loaderPool_, objectId, (*found)->globalRouteId(), engine);
    // Nobody waits for these: the fetched trace becomes the route's trace file and stays out of
    // the memory cache. A loader already at work for a screen keeps its own settings.
    if (!loader->isExecuting()) {
      loader->setUseMemoryCache(false);
      loader->setUseDiskCache(true);
    }
    loader->start();
  }
}

// MARK: Logout and foreground

void VXRouteModule::cancelRouteRequests() {
  if (auto engine = this->engine()) {
    // A failed dynamic_cast on a pointer gives null, so requests of other types don't match. A new
    // kind of route request has to be added to this list to be cancelled at logout.
    engine->cancelAllRequestsMatching([](const VXServerOperation& request) {
      return dynamic_cast<const VXServerRequestRouteSync*>(&request) ||
             dynamic_cast<const VXServerRequestRouteTrace*>(&request) ||
             dynamic_cast<const VXServerRequestSearchRoutes*>(&request) ||
             dynamic_cast<const VXServerRequestRateRoute*>(&request) ||
             dynamic_cast<const VXServerRequestFlagRoute*>(&request) ||
             dynamic_cast<const VXServerRequestUnflagRoute*>(&request);
    });
  }
}

void VXRouteModule::userLoggedOutNotificationReceived() {
  // Puts the last sync far in the past, so the next return to the foreground with a logged-in user
  // starts one without waiting for the interval.
  lastTimeRouteSyncFinished_ = Date(0);
  // Raised before the requests are cancelled, so callbacks that arrive during the cancelling
  // already count as outdated.
  syncGeneration_->fetch_add(1);
  loaderPool_->cancelAllLoader();
  // Only the module's own requests: the engine's queue holds other modules' too.
  cancelRouteRequests();
  // Searches have a counter of their own; raising it sets the searches begun before the logout
  // apart from later ones.
  ++searchGeneration_;
  searchPageRequests_.clear();
  // Has to be reset here: the outdated sync returns early in its callbacks and never clears the
  // flag, which would block the next user's sync.
  isSyncing_ = false;
}

void VXRouteModule::applicationWillEnterForeground() {
  if (!isCurrentUserLoggedIn())
    return;
  // Counts from the last finished sync, so quick switching between apps does not start one each
  // time. Exactly the interval is not yet enough. A sync already running is caught by the check in
  // syncRoutesForCurrentUser.
  if (Date::now().timeIntervalSince1970() - lastTimeRouteSyncFinished_.timeIntervalSince1970() >
      kForegroundSyncInterval)
    syncRoutesForCurrentUser();
}
