#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/location/location.h"

// The newsfeed's pages on the portal: one per category, for the signed-in user, around the
// user's last known place when there is one.
class VXNewsfeedPortalLinks {
 public:
  // The page relative to the portal: nullopt for an unknown category.
  static std::optional<std::string> relativePath(std::uint64_t globalId,
                                                 unsigned category,
                                                 const std::optional<platform::Location>& location);
  // The page under the portal address kept in the settings.
  static std::optional<platform::URL> url(std::uint64_t globalId,
                                          unsigned category,
                                          const std::optional<platform::Location>& location);
};
