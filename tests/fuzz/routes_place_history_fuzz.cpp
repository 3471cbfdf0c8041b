// The route search's place history as read from its file, on arbitrary bytes: what decodes
// holds only named places, at most 20, and archives and reads back the same.
#include <filesystem>

#include "platform/foundation/keyed_archive.h"
#include "src/routes/screens/vx_route_location_search_history.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_routes_place_history(const std::uint8_t* data, std::size_t size) {
  platform::Data bytes(data, data + size);
  auto places = VXRouteLocationSearchHistory::decodeHistory(bytes);
  if (!places)
    return 0;
  kv::fuzz::check(places->size() <= VXRouteLocationSearchHistory::kMaxPlaces, "too many places");
  platform::Array all;
  for (const auto& p : *places) {
    kv::fuzz::check(p && p->name.has_value(), "a place without a name");
    all.push_back(platform::Value(p));
  }
  platform::Dictionary root;
  root[VXRouteLocationSearchHistory::kAllKey] = platform::Value(all);
  auto again = platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(root));
  kv::fuzz::check(again.ok(), "read places do not archive");
  auto reread = VXRouteLocationSearchHistory::decodeHistory(*again);
  kv::fuzz::check(reread && reread->size() == places->size(), "places lost on a round trip");
  for (size_t i = 0; reread && i < reread->size(); ++i)
    kv::fuzz::check((*reread)[i]->isEqual(*(*places)[i]), "a place changed on a round trip");
  return 0;
}
