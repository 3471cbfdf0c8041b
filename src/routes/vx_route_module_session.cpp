// The route module's session link: the chosen route at start, its completion at stop and the
// route id in the session's server form.
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/objects/session.h"
#include "src/routes/vx_route_module.h"

namespace {

void logSessionLinkError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

// Null stands for an empty id, a failed lookup, which is logged, and a route the user does not
// have; the callers treat the three alike.
std::shared_ptr<VXDatabaseRoute> userRouteWithId(VXDatabaseUser& user, const std::string& id) {
  if (id.empty())
    return nullptr;
  auto found = user.routeWithGlobalRouteId(id);
  if (!found) {
    logSessionLinkError("Cannot look up the user's route: " + found.error().localizedDescription());
    return nullptr;
  }
  return *found;
}

void saveLink(VXDatabaseRouteInfo& link) {
  if (auto st = link.save(); !st)
    logSessionLinkError("Cannot save a session's route link: " + st.error().localizedDescription());
}

}  // namespace

void VXRouteModule::sessionWillStart(const platform::Notification& notification) {
  VXSessionAwareObject::sessionWillStart(notification);
  auto parameters = notifications::userObject(notification).asObjectOf<VXSessionStartParameters>();
  auto selected = parameters ? parameters->value(kStartKeySelectedRoute) : nullptr;
  auto session = currentSession();
  auto user = currentUser();
  if (!selected || !session || !user)
    return;
  // Looked up by server id first, so choosing a search result the user already has links the
  // stored route instead of adding a second copy.
  auto route = userRouteWithId(*user, selected->globalRouteId());
  if (!route) {
    // A search result: the session's link needs a stored route, so the user gets a copy.
    route = VXDatabaseRoute::createObjectFromTransientObject(*selected);
    if (!route) {
      logSessionLinkError("Cannot store the session's route");
      return;
    }
    user->addRoute(*route);
    // The route is saved before the link names it; when the save fails, the session's link is left
    // as it was.
    if (auto st = route->save(); !st) {
      logSessionLinkError("Cannot save the session's route: " + st.error().localizedDescription());
      return;
    }
  }
  if (auto link = session->routeInfo()) {
    link->setRoute(route);
    saveLink(*link);
  }
}

void VXRouteModule::sessionWillStop(const platform::Notification& notification) {
  VXSessionAwareObject::sessionWillStop(notification);
  auto session = currentSession();
  auto link = session ? session->routeInfo() : nullptr;
  auto route = link ? link->route() : nullptr;
  if (!route)
    return;
  // The date gives the route its used role. A failed save is logged, and observers are still told
  // of the change.
  route->setUsedAt(platform::Date::now());
  if (auto st = route->save(); !st)
    logSessionLinkError("Cannot save the completed route: " + st.error().localizedDescription());
  postRoutesDataChanged(route);
}

// Fills the route id of the session's server form. Without a link the field keeps what it holds;
// with a link but no id it is cleared.
void VXRouteModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                        VXNetworkSession& network) {
  auto link = database ? database->routeInfo() : nullptr;
  if (!link)
    return;
  auto route = link->route();
  // The bound route's id wins; the link's own id serves while its route is not stored here.
  const std::string id = route ? route->globalRouteId() : link->globalRouteId();
  network.globalRouteId = id.empty() ? std::nullopt : std::optional<std::string>(id);
}

void VXRouteModule::writeNetworkObject(const VXNetworkSession& network,
                                       const std::shared_ptr<VXDatabaseSession>& database) {
  // A server session without a route id leaves the link as it is; it does not unbind the route.
  if (!database || !network.globalRouteId || network.globalRouteId->empty())
    return;
  auto link = database->routeInfo();
  if (!link)
    return;
  const std::string& id = *network.globalRouteId;
  auto user = currentUser();
  auto route = user ? userRouteWithId(*user, id) : nullptr;
  if (route) {
    link->setRoute(route);
  } else {
    // The route is not stored here (yet): the link keeps its id, which the next route sync
    // binds to the route it stores.
    if (link->route())
      link->setRoute(nullptr);
    // The old route has to go first: writeDatabaseObject prefers a bound route's id, so one left
    // in place would hide the id set here.
    link->setGlobalRouteId(id);
  }
  saveLink(*link);
}
