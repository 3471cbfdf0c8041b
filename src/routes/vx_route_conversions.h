#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/database/objects/vx_database_route.h"
#include "src/network/objects/route.h"

// The two forms of a route: the stored VXDatabaseRoute and the server's VXNetworkRoute.
// Fields that exist on one side only (the role dates, the trace file, the session links, the
// static map address) are never touched.

// The server form of a stored route; it always carries a rating object, whose values may be
// unset.
VXNetworkRoute networkObject(const VXDatabaseRoute& route);
// A new stored route (inserted, not saved, owned by nobody) filled from the server form;
// nullptr when the store is not set up.
std::shared_ptr<VXDatabaseRoute> databaseObject(const VXNetworkRoute& route);
// Overwrites the route's fields, id included, from the server form; does not save. The three
// rating values change only when the server form carries a rating.
void updatePropertiesFromNetworkObject(VXDatabaseRoute& route, const VXNetworkRoute& network);

// The route's tag labels: surface, suitable for, profile, frequency, additional; sorted by
// plain comparison inside each group. Unknown keys are left out.
std::vector<std::string> localizedTagStrings(const VXDatabaseRoute& route);

class VXRouteHelper {
 public:
  VXRouteHelper() = delete;
  // The display label of one tag key (exact match); nullopt for any other key.
  static std::optional<std::string> localizedStringForTagKey(const std::string& tagKey);
};
