/*
 * Turns the JSON answer of a badge and record sync into typed objects, builds the parameters of
 * the sync request and formats entities as debug text. The response constructor hands both lists
 * to one list parser, which calls the content and state parsers for each entity; the state parser
 * calls the one for values. Texts and times are optional, while a number or flag that cannot be
 * read becomes 0 or false, so an incomplete field does not discard its entity. The parsers are
 * static and share no state.
 */
#include "src/network/objects/gamification.h"

#include <cstdio>
#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

namespace {

// Folds a missing key, a value of another type and an empty object into one null result, so the
// parsers need a single test before they read nested keys.
const platform::Value* nonEmptyObject(const platform::Value* value) {
  return value && value->isDictionary() && value->count() > 0 ? value : nullptr;
}

const platform::Array* nonEmptyList(const platform::Value* value) {
  return value && value->isArray() && value->count() > 0 ? &value->asArray() : nullptr;
}

std::optional<std::string> textAt(const platform::Value& d, std::string_view key) {
  return network::stringFrom(objectForKey(d, key));
}

// Returns a reference, so the placeholder has to be static to outlive the call, and the optional
// passed in must live as long as the result is used.
const std::string& orNull(const std::optional<std::string>& text) {
  static const std::string kNull = "(null)";
  return text ? *text : kNull;
}

}  // namespace

std::string VXNetworkGamificationDataValue::description() const {
  return orNull(value) + " (" + orNull(valueType) + ")";
}

std::string VXNetworkGamificationData::description() const {
  const VXNetworkGamificationDataContent noContent;
  const VXNetworkGamificationDataState noState;
  const auto& c = content ? *content : noContent;
  const auto& s = state ? *state : noState;
  std::string values = "(null)";
  if (s.values) {
    values = "(";
    // Two values give a text such as "(12 (a), 3 (b))"; an unset list keeps "(null)".
    for (size_t i = 0; i < s.values->size(); ++i)
      values += (i ? ", " : "") + (*s.values)[i].description();
    values += ")";
  }
  char progress[64];
  // The stored fraction is scaled to percent: 0.5 on an unfinished entity gives "50.0% - 0". The
  // cast to double matches what %f expects and the doubled percent sign prints one.
  std::snprintf(progress, sizeof progress, "%2.1f%% - %d",
                static_cast<double>(s.fulfilledPercentage) * 100.0, s.fulfilled ? 1 : 0);
  return "[" + orNull(resourceType) + "] (id " + std::to_string(resourceId) + ") " +
         orNull(c.title) + " / " + progress + " / cat: " + orNull(c.categoryName) +
         " / grp: " + orNull(c.groupType) + " " + std::to_string(c.groupPriority) + " " +
         orNull(c.groupName) + " / values: " + values;
}

platform::Value VXNetworkGamificationRequestParameter::dictionary() const {
  platform::Value d = platform::Dictionary();
  if (lastUpdatedAt)
    d.set("lastUpdatedAt", network::serverTimestampString(*lastUpdatedAt));
  return d;
}

VXNetworkGamificationDataSuccessResponse::VXNetworkGamificationDataSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // The parameter of the same name was moved into the base class, so the data must be read through
  // this->; the bare name would mean the moved-from parameter.
  const platform::Value& d = this->responseDictionary;
  now = network::timestampFrom(objectForKey(d, "now"));
  badges = parseGamificationData(objectForKey(d, "badges"));
  records = parseGamificationData(objectForKey(d, "records"));
}

// A non-empty list whose elements are all skipped gives an empty vector, not an unset one, so
// callers must allow for both. An element that is an empty object still becomes an entity, with
// ids of 0 and its optional fields unset.
std::optional<std::vector<VXNetworkGamificationData>>
VXNetworkGamificationDataSuccessResponse::parseGamificationData(const platform::Value* value) {
  const platform::Array* list = nonEmptyList(value);
  if (!list)
    return std::nullopt;
  std::vector<VXNetworkGamificationData> entities;
  entities.reserve(list->size());
  for (const platform::Value& e : *list) {
    if (!e.isDictionary())
      continue;
    VXNetworkGamificationData entity;
    entity.entityType = textAt(e, "entityType");
    entity.entityId = network::int64From(objectForKey(e, "entityId")).value_or(0);
    entity.resourceType = textAt(e, "resourceType");
    entity.resourceId = network::int64From(objectForKey(e, "resourceId")).value_or(0);
    entity.resourceTimestamp = network::timestampFrom(objectForKey(e, "resourceTimestamp"));
    entity.resourceVersionCreated =
        network::timestampFrom(objectForKey(e, "resourceVersionCreated"));
    entity.content = parseContent(objectForKey(e, "content"));
    entity.state = parseState(objectForKey(e, "state"));
    entities.push_back(std::move(entity));
  }
  return entities;
}

std::optional<VXNetworkGamificationDataContent>
VXNetworkGamificationDataSuccessResponse::parseContent(const platform::Value* value) {
  const platform::Value* d = nonEmptyObject(value);
  if (!d)
    return std::nullopt;
  VXNetworkGamificationDataContent c;
  c.contentName = textAt(*d, "contentName");
  c.categoryName = textAt(*d, "categoryName");
  c.appPlatform = textAt(*d, "appPlatform");
  c.appBranch = textAt(*d, "appBranch");
  c.appFeatureSet = textAt(*d, "appFeatureSet");
  c.subscriptionType = textAt(*d, "subscriptionType");
  c.sortOrder = network::int32From(objectForKey(*d, "sortOrder")).value_or(0);
  c.groupType = textAt(*d, "groupType");
  c.groupName = textAt(*d, "groupName");
  c.groupPriority = network::int32From(objectForKey(*d, "groupPriority")).value_or(0);
  // The translated texts and the image URLs sit in nested objects of their own. If either is
  // missing, just its fields stay unset and the rest of the content is kept.
  if (const platform::Value* t = nonEmptyObject(objectForKey(*d, "translations"))) {
    c.title = textAt(*t, "title");
    c.descriptionFulfilled = textAt(*t, "fulfilledDescription");
    c.descriptionNonFulfilled = textAt(*t, "nonFulfilledDescription");
  }
  if (const platform::Value* urls = nonEmptyObject(objectForKey(*d, "stateAssetBaseUrls"))) {
    c.imageBaseUrlAwarded = textAt(*urls, "awarded");
    c.imageBaseUrlVisible = textAt(*urls, "visible");
    c.imageBaseUrlSecret = textAt(*urls, "secret");
    c.imageBaseUrlHidden = textAt(*urls, "hidden");
  }
  return c;
}

std::optional<VXNetworkGamificationDataState> VXNetworkGamificationDataSuccessResponse::parseState(
    const platform::Value* value) {
  const platform::Value* d = nonEmptyObject(value);
  if (!d)
    return std::nullopt;
  VXNetworkGamificationDataState s;
  s.currentState = textAt(*d, "currentState");
  s.fulfilled = network::boolFrom(objectForKey(*d, "fulfilled")).value_or(false);
  s.fulfilledPercentage = network::floatFrom(objectForKey(*d, "fulfilledPercentage")).value_or(0);
  // An empty "values" list ends up unset, the same as a missing one.
  s.values = parseValues(objectForKey(*d, "values"));
  if (const platform::Value* reached = nonEmptyObject(objectForKey(*d, "stateReached"))) {
    s.stateReachedAwarded = network::timestampFrom(objectForKey(*reached, "awarded"));
    s.stateReachedVisible = network::timestampFrom(objectForKey(*reached, "visible"));
    s.stateReachedSecret = network::timestampFrom(objectForKey(*reached, "secret"));
    s.stateReachedHidden = network::timestampFrom(objectForKey(*reached, "hidden"));
  }
  s.relatedResourceType = textAt(*d, "relatedResourceType");
  s.relatedResourceId = network::int64From(objectForKey(*d, "relatedResourceId")).value_or(0);
  return s;
}

std::optional<std::vector<VXNetworkGamificationDataValue>>
VXNetworkGamificationDataSuccessResponse::parseValues(const platform::Value* value) {
  const platform::Array* list = nonEmptyList(value);
  if (!list)
    return std::nullopt;
  std::vector<VXNetworkGamificationDataValue> values;
  values.reserve(list->size());
  for (const platform::Value& e : *list) {
    if (!e.isDictionary())
      continue;
    // The braces fill the struct in declaration order, type first and then value. Both have the
    // same type, so swapping them would still compile and mix up the two texts.
    values.push_back({textAt(e, "type"), textAt(e, "value")});
  }
  return values;
}
