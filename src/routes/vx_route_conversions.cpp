/*
 * Copies routes field by field between the stored form and the server form, and turns tag keys
 * into display labels. The two directions treat missing values differently: stored empty texts
 * become unset on the way out, while unset texts, numbers and flags become empty, 0 or false on
 * the way in. Labels come from one fixed table, which also gives each key the group that decides
 * its place in the list.
 */
#include "src/routes/vx_route_conversions.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "src/framework/localization/vx_localization.h"

namespace {

struct RouteTag {
  std::string_view key;
  std::string_view label;
  int group;  // 0 surface ... 4 additional
};

// The array size must match the number of entries: a spare slot would have an empty key and so
// match an empty tag key. Each group must stay below kRouteTagGroupCount, because it is used as an
// unchecked array index.
constexpr std::array<RouteTag, 22> kRouteTags{{
    {"asphalt", "Asphalt", 0},
    {"gravel", "Gravel", 0},
    {"road", "Road", 0},
    {"trail", "Trail", 0},
    {"sand", "Sand", 0},
    {"grass", "Grass", 0},
    {"exercise", "Exercise", 1},
    {"groups", "Groups", 1},
    {"family", "Family", 1},
    {"pets", "Pets", 1},
    {"events", "Events", 1},
    {"sightseeing", "Sightseeing", 1},
    {"fun", "Fun", 1},
    {"flat", "Flat", 2},
    {"undulating", "Undulating", 2},
    {"steep", "Steep", 2},
    {"less", "Less Frequented", 3},
    {"normal", "Normal Frequented", 3},
    {"high", "High Frequented", 3},
    {"marked", "Marked", 4},
    {"illuminated", "Illuminated", 4},
    {"accessible", "Accessible", 4},
}};
constexpr int kRouteTagGroupCount = 5;

// The pointer refers to the constant table, so it never dangles; nullptr means an unknown key. The
// comparison is case-sensitive.
const RouteTag* routeTagForKey(std::string_view key) {
  for (const RouteTag& tag : kRouteTags) {
    if (tag.key == key)
      return &tag;
  }
  return nullptr;
}

// A route form carries a rating when its rating object holds at least one value: the parser
// makes one for every route, also for those answered without "rating".
bool carriesRating(const VXNetworkRoute& network) {
  const auto& r = network.rating;
  // These test whether a value is present, not its size, so a ratings count of 0 still counts as a
  // rating.
  return r && (r->communityRating || r->ownRating || r->ratingsCount);
}

}  // namespace

VXNetworkRoute networkObject(const VXDatabaseRoute& route) {
  VXNetworkRoute n;
  const std::string id = route.globalRouteId();
  // The store uses an empty id for a route the server has not named; the server form says the same
  // with an unset field.
  n.globalRouteId = id.empty() ? std::nullopt : std::optional<std::string>(id);
  n.updatedAt = route.updatedAt();
  n.traceChangedAt = route.traceChangedAt();
  n.userId = route.createrUserId();
  n.isPrivate = route.isRoutePrivate();
  n.minAlt = route.minElevation();
  n.maxAlt = route.maxElevation();
  n.createdAt = route.createdAt();
  n.sportType = route.sportType();
  n.distance = route.distance();
  n.elevationGain = route.elevationGain();
  n.elevationLoss = route.elevationLoss();
  n.startLocation = route.startLocation();
  n.endLocation = route.endLocation();
  // Made unconditionally, so the assignments below can use it without a check. A route without
  // ratings yields an object with three unset values, which updatePropertiesFromNetworkObject
  // treats as no rating.
  n.rating = std::make_shared<VXNRouteRatingSuccessResponse>(200, platform::Value());
  if (auto v = route.communityRating())
    n.rating->communityRating = static_cast<float>(*v);
  if (auto v = route.ownRating())
    n.rating->ownRating = static_cast<std::int32_t>(*v);
  if (auto v = route.ratingsCount())
    n.rating->ratingsCount = static_cast<std::int32_t>(*v);
  auto text = [](const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
  };
  n.name = text(route.name());
  n.notes = text(route.notes());
  n.encodedTrace = text(route.encodedTrace());
  n.isSearchResult = route.isSearchResult();
  for (const auto& key : route.tagKeys()) {
    // The stored array can hold values of other kinds; they are dropped here.
    if (key.isString())
      n.tagKeys.push_back(key.stringValue());
  }
  return n;
}

std::shared_ptr<VXDatabaseRoute> databaseObject(const VXNetworkRoute& network) {
  auto route = VXDatabaseRoute::createObject();
  if (route)
    updatePropertiesFromNetworkObject(*route, network);
  return route;
}

void updatePropertiesFromNetworkObject(VXDatabaseRoute& route, const VXNetworkRoute& n) {
  // An unset id clears the stored one, so a caller that updates a known route must pass a form
  // that carries its id.
  route.setGlobalRouteId(n.globalRouteId.value_or(""));
  route.setUpdatedAt(n.updatedAt);
  route.setTraceChangedAt(n.traceChangedAt);
  route.setCreaterUserId(n.userId.value_or(0));
  route.setRoutePrivate(n.isPrivate.value_or(false));
  // An unset altitude is stored as 0 and can't be told from sea level afterwards.
  route.setMinElevation(n.minAlt.value_or(0));
  route.setMaxElevation(n.maxAlt.value_or(0));
  route.setCreatedAt(n.createdAt);
  route.setSportType(n.sportType);
  route.setDistance(n.distance);
  route.setElevationGain(n.elevationGain);
  route.setElevationLoss(n.elevationLoss);
  route.setStartLocation(n.startLocation);
  route.setEndLocation(n.endLocation);
  // Skipping the block keeps the stored rating when the answer had none. Inside it all three
  // values are replaced: an answer with just a ratings count of 12 stores 12 and clears the
  // community and own ratings.
  if (carriesRating(n)) {
    const auto& r = *n.rating;
    route.setCommunityRating(r.communityRating ? std::optional<double>(*r.communityRating)
                                               : std::nullopt);
    route.setOwnRating(r.ownRating ? std::optional<double>(*r.ownRating) : std::nullopt);
    route.setRatingsCount(r.ratingsCount ? std::optional<std::int64_t>(*r.ratingsCount)
                                         : std::nullopt);
  }
  route.setName(n.name.value_or(""));
  route.setNotes(n.notes.value_or(""));
  route.setEncodedTrace(n.encodedTrace.value_or(""));
  route.setSearchResult(n.isSearchResult);
  platform::Array keys;
  keys.reserve(n.tagKeys.size());
  for (const auto& key : n.tagKeys)
    keys.emplace_back(key);
  route.setTagKeys(keys);
}

std::optional<std::string> VXRouteHelper::localizedStringForTagKey(const std::string& tagKey) {
  const RouteTag* tag = routeTagForKey(tagKey);
  if (!tag)
    return std::nullopt;
  const std::string label(tag->label);
  auto localization = VXLocalization::sharedLocalization();
  // The English label serves as the lookup key and is also the result when there is no
  // localization.
  return localization ? localization->localizedStringWithKey(label, "Route Tag: " + label) : label;
}

std::vector<std::string> localizedTagStrings(const VXDatabaseRoute& route) {
  // One bucket per group; joining them in index order gives the group order, whatever the order of
  // the stored keys. Keys steep, grass, asphalt give Asphalt, Grass, Steep when the labels are not
  // translated.
  std::array<std::vector<std::string>, kRouteTagGroupCount> groups;
  for (const auto& value : route.tagKeys()) {
    if (!value.isString())
      continue;
    const std::string key = value.stringValue();
    const RouteTag* tag = routeTagForKey(key);
    if (!tag)
      continue;
    if (auto label = VXRouteHelper::localizedStringForTagKey(key))
      groups[static_cast<size_t>(tag->group)].push_back(std::move(*label));
  }
  std::vector<std::string> labels;
  for (auto& group : groups) {
    // Sorts the translated labels, so the order inside a group can differ between languages. A key
    // stored twice gives its label twice.
    std::sort(group.begin(), group.end());
    labels.insert(labels.end(), group.begin(), group.end());
  }
  return labels;
}
