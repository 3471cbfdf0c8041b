/*
 * Builds a newsfeed address in two steps: relativePath() turns user id, category and optional
 * place into a path, and url() puts that path behind the base address from the settings. An
 * unknown category ends both with nullopt.
 */
#include "src/shell/vx_newsfeed_portal_links.h"

#include <charconv>

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"

namespace {

std::string newsfeedSixDecimals(double value) {
  char buffer[64];
  // Locale-independent: the portal reads a decimal point whatever the user's language.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  // A value too long for the buffer falls back to zero instead of a cut-off number.
  return ec == std::errc() ? std::string(buffer, end) : std::string("0.000000");
}

}  // namespace

std::optional<std::string> VXNewsfeedPortalLinks::relativePath(
    std::uint64_t globalId,
    unsigned category,
    const std::optional<platform::Location>& location) {
  static const char* const kWords[] = {"me_and_my_friends", "around", "photos"};
  // Keeps the index inside the three words: 1 gives "around", 3 gives nullopt.
  if (category > 2)
    return std::nullopt;
  std::string query;
  if (location)
    query = "?lat=" + newsfeedSixDecimals(location->coordinate.latitude) +
            "&lng=" + newsfeedSixDecimals(location->coordinate.longitude);
  return "in-app/iphone/kestravon/users/" + std::to_string(globalId) + "/newsfeed/" +
         kWords[category] + query;
}

std::optional<platform::URL> VXNewsfeedPortalLinks::url(
    std::uint64_t globalId,
    unsigned category,
    const std::optional<platform::Location>& location) {
  auto relative = relativePath(globalId, category, location);
  if (!relative)
    return std::nullopt;
  std::string base = VXSettings::settings()->get(settings::kestravonWebsiteURLString).value_or("");
  // Trailing slashes go because one is added below, so "base//" still joins with a single slash.
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  return platform::URL::parse(base + "/" + *relative);
}
