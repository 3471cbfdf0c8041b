/*
 * Chooses the base address for tile downloads: the one in the settings, or the built-in one when
 * that is missing or empty, accepted or refused by scheme and host.
 */
#include "src/metrics/elevation/vx_elevation_tile_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "src/framework/settings/vx_settings.h"

namespace {

// Only literal loopback addresses: a name could resolve anywhere.
bool isLoopback(const std::string& host) {
  in_addr v4{};
  // After ntohl the first part of the address is the top byte, so the whole 127 block counts as
  // loopback.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

std::optional<platform::URL> VXElevationTileServiceBaseURL() {
  const auto setting = VXSettings::settings()->get(settings::elevationTileServiceBaseURL);
  const std::string text =
      setting && !setting->empty() ? *setting : std::string(kVXElevationTileServiceURLString);
  auto url = platform::URL::parse(text);
  if (!url || url->host().empty())
    return std::nullopt;
  if (url->scheme() == "https")
    return url;
  if (url->scheme() == "http" && isLoopback(url->host()))
    return url;
  // A refused setting does not fall back to the built-in address; the caller gets nothing.
  return std::nullopt;
}
