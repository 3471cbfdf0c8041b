/*
 * Reads the server's user, login, notification and upload answers into typed fields, and builds
 * the body of one request. Each response constructor hands the dictionary to its base class first
 * and then reads it back from the member, as the parameter has been moved from by then.
 * VXNetworkUser does the parsing of user data for the login, load-user and users/me answers, so a
 * change there affects all three. VXNUsersMeSuccessResponse extends the apps/me parsing, and both
 * fill the same networkMe object.
 */
#include "src/network/objects/user.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;
using network::objectForKeyIgnoringNSNull;

namespace {

// Widens through a signed 64-bit value, so a negative number keeps its sign bits: -1 becomes
// 18446744073709551615, not 4294967295.
std::uint64_t unsignedFromInt32(const platform::Value& value) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value.intValue()));
}

// The id and token of the login and registration answers.
template <typename Id>
void parseLogin(const platform::Value& dict,
                Id& globalUserId,
                std::optional<std::string>& accessToken) {
  // A missing or unreadable id becomes 0, so 0 stands for no id. Id is a template parameter so
  // that each response can keep its own integer type.
  globalUserId = static_cast<Id>(network::int64From(objectForKey(dict, "userId")).value_or(0));
  // An empty token is treated as no token, and the caller's field then stays as it was.
  auto token = network::stringFrom(objectForKey(dict, "accessToken"));
  if (token && !token->empty())
    accessToken = std::move(token);
}

}  // namespace

// Fields read behind an if keep their defaults when the key is absent or null. The answered flags
// record which settings the server really supplied, since a default value alone would look the
// same.
VXNetworkUser::VXNetworkUser(const platform::Value& userData, const platform::Value& userSettings) {
  auto get = [&](std::string_view key) { return objectForKeyIgnoringNSNull(userData, key); };

  firstname = network::stringFrom(get("firstName"));
  lastname = network::stringFrom(get("lastName"));
  if (const auto* gender = get("gender")) {
    // Any text other than exactly "M" gives false and still counts as answered. A value that is
    // not text also gives false but is marked unanswered, so check answered.gender before trusting
    // a false.
    genderIsMale = gender->isString() && gender->asString() == "M";
    answered.gender = gender->isString();
  }
  birthday = network::timestampFrom(get("birthday"));
  registeredAt = network::timestampFrom(get("createdAt"));
  // Arrives in metres and is kept in centimetres: 1.75 becomes 175.
  if (const auto* height = get("height"))
    heightInCm = height->floatValue() * 100.0f;
  if (const auto* value = get("isDefaultHeight"))
    isDefaultHeight = value->boolValue();
  if (const auto* weight = get("weight"))
    weightInKg = weight->floatValue();
  if (const auto* value = get("isDefaultWeight"))
    isDefaultWeight = value->boolValue();
  if (const auto* unit = get("unit")) {
    // The server's flag has the opposite sense, so a false unit means metric.
    usesMetricSystem = !unit->boolValue();
    answered.unit = true;
  }
  // The three unit kinds below follow one pattern: take the number and note that the server gave
  // it.
  if (const auto* value = get("weightUnit")) {
    weightUnit = unsignedFromInt32(*value);
    answered.weightUnit = true;
  }
  if (const auto* value = get("temperatureUnit")) {
    temperatureUnit = unsignedFromInt32(*value);
    answered.temperatureUnit = true;
  }
  if (const auto* value = get("liquidUnit")) {
    liquidUnit = unsignedFromInt32(*value);
    answered.liquidUnit = true;
  }
  if (const auto* value = get("activityLevel"))
    activityLevel = value->intValue();
  if (const auto* value = get("isDefaultActivityLevel"))
    isDefaultActivityLevel = value->boolValue();
  locale = network::stringFrom(get("locale"));
  // Assigned only when there is a text, so the member otherwise keeps its default. Name, locale
  // and country code instead take whatever the conversion returns.
  if (auto url = network::stringIfString(get("avatarUrl")))
    imageURLString = std::move(url);
  countryCode = network::stringFrom(get("countryCode"));
  // An empty or missing list leaves roles untouched. Elements that cannot be read as text are
  // skipped, so a list with no usable element assigns an empty vector.
  if (const auto* list = get("roles"); list && list->isArray() && list->count() > 0) {
    std::vector<std::string> names;
    for (const platform::Value& role : list->asArray()) {
      if (auto name = network::stringFrom(&role))
        names.push_back(std::move(*name));
    }
    roles = std::move(names);
  }
  // The one field taken from userSettings. The V2 login passes a null value there, so after that
  // call it keeps its default.
  if (const auto* value = objectForKeyIgnoringNSNull(userSettings, "myFitnessPalConnected")) {
    myFitnessPalConnected = value->boolValue();
  }
  localyticsAccountType = network::stringFrom(get("localytics"));
  // Same rule as for roles on an empty list, but here each element becomes a device without a
  // filter.
  if (const auto* list = get("sportDevices"); list && list->isArray() && list->count() > 0) {
    std::vector<VXNetworkSportDevice> devices;
    for (const platform::Value& device : list->asArray())
      devices.emplace_back(device);
    sportDevices = std::move(devices);
  }
  if (const auto* value = get("rudovoContractStatus"))
    rudovoContractStatus = value->integerValue();
  if (auto id = network::stringIfString(get("rudovoUserId")))
    rudovoId = std::move(id);
}

// The type and texts are touched only if their key exists, while date is assigned in every case. A
// type that is present but unknown gives -1; a missing one leaves the default.
VXNetworkNotification::VXNetworkNotification(const platform::Value& dictionary) {
  auto get = [&](std::string_view key) { return objectForKey(dictionary, key); };
  if (const auto* type = get("notificationType"))
    notificationType = notificationTypeForString(*type);
  if (const auto* v = get("notificationText"))
    notificationText = network::stringFrom(v);
  if (const auto* v = get("notificationTitle"))
    notificationTitle = network::stringFrom(v);
  if (const auto* v = get("notificationImageUrl"))
    notificationImageUrl = network::stringFrom(v);
  if (const auto* v = get("notificationUrl"))
    notificationUrl = network::stringFrom(v);
  if (const auto* v = get("actionLink"))
    actionLink = network::stringFrom(v);
  if (const auto* v = get("actionLinkName"))
    actionLinkName = network::stringFrom(v);
  date = network::timestampFrom(get("date"));
}

// The match is exact and case-sensitive, so "TEXT/HTML" or a type with a charset suffix gives -1.
std::int32_t VXNetworkNotification::notificationTypeForString(const platform::Value& type) {
  if (type.isString() && type.asString() == "text/plain")
    return 0;
  if (type.isString() && type.asString() == "text/html")
    return 1;
  return -1;
}

VXNetworkMeCompetition::VXNetworkMeCompetition(const platform::Value& dictionary) {
  competitionId = network::int64From(objectForKey(dictionary, "id"));
  // Without the key the default stays. The cast to unsigned turns a negative status into a very
  // large number.
  if (const auto* status = objectForKey(dictionary, "statusId")) {
    statusId = static_cast<std::uint64_t>(status->integerValue());
  }
}

VXNetworkMeTrainingPlan::VXNetworkMeTrainingPlan(const platform::Value& dictionary) {
  trainingsPlanId = network::int64From(objectForKey(dictionary, "id"));
  referenceId = network::int64From(objectForKey(dictionary, "referenceId"));
  // The status falls back to 0, so a missing one cannot be told from a real 0, whereas the two ids
  // above take the conversion's result without a fallback.
  statusId = network::int32From(objectForKey(dictionary, "statusId")).value_or(0);
}

// The entry must hold a real date; a text or number under that key is ignored. The body is then an
// empty dictionary, not null.
platform::Value VXNetworkRequestMeParameter::requestBody() const {
  platform::Value body = platform::Dictionary();
  if (const auto* date = objectForKey(data, "routesUpdatedAt"); date && date->isDate()) {
    body.set("routesUpdatedAt", network::serverTimestampString(date->asDate()));
  }
  return body;
}

VXNLoginSuccessResponse::VXNLoginSuccessResponse(std::int64_t httpStatusCode,
                                                 platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // The parameter has the same name as the member and hides it. Without this-> the call would read
  // the moved-from parameter.
  parseLogin(this->responseDictionary, globalUserId, kestravonAccessToken);
}

VXNRegisterSuccessResponse::VXNRegisterSuccessResponse(std::int64_t httpStatusCode,
                                                       platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // Same fields and rules as the login answer, through the same helper.
  parseLogin(this->responseDictionary, globalUserId, kestravonAccessToken);
}

VXNLoginV2SuccessResponse::VXNLoginV2SuccessResponse(std::int64_t httpStatusCode,
                                                     platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& dict = this->responseDictionary;
  // The "me" object carries both the user's fields and the registration flag. If it is missing or
  // not a dictionary, no user is created here, yet the token below is still read.
  if (const auto* me = objectForKeyIgnoringNSNull(dict, "me"); me && me->isDictionary()) {
    networkMe.user = std::make_shared<VXNetworkUser>(*me, platform::Value());
    // VXNetworkUser does not read an id itself, so it is filled in here after construction.
    if (const auto* id = objectForKeyIgnoringNSNull(*me, "id")) {
      networkMe.user->globalId = id->unsignedLongLongValue();
    }
    if (const auto* registered = objectForKeyIgnoringNSNull(*me, "registered")) {
      registeredNewUser = registered->boolValue();
    }
  }
  // No test for an empty text here, unlike parseLogin, so callers may get a token that is set but
  // empty.
  if (const auto* token = objectForKeyIgnoringNSNull(dict, "accessToken")) {
    accessToken = network::stringFrom(token);
  }
}

VXNCheckUserCredentialsSuccessResponse::VXNCheckUserCredentialsSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // The server answers with the text "true"; a JSON true means the same.
  if (const auto* exists = objectForKey(this->responseDictionary, "exists")) {
    // Only a JSON true or the exact text "true" counts; the number 1 or "TRUE" gives false.
    // Without the key the default stays.
    credentialExists = (exists->isBool() && exists->boolValue()) ||
                       (exists->isString() && exists->asString() == "true");
  }
}

VXNLoadUserSuccessResponse::VXNLoadUserSuccessResponse(std::int64_t httpStatusCode,
                                                       platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& dict = this->responseDictionary;
  // A missing flag reads as false, and the user is parsed whatever the flag says. The users/me
  // answer keeps the missing case apart.
  dataChanged = network::boolFrom(objectForKey(dict, "dataChanged")).value_or(false);
  user = VXNetworkUser(dict["userData"], dict["userSettings"]);
}

VXNAppsMeSuccessResponse::VXNAppsMeSuccessResponse(std::int64_t httpStatusCode,
                                                   platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // An empty array still assigns an empty list, while a missing one leaves networkMe.notifications
  // untouched.
  if (const platform::Array* list = network::arrayAt(this->responseDictionary, "notifications")) {
    std::vector<VXNetworkNotification> notifications;
    notifications.reserve(list->size());
    for (const platform::Value& element : *list)
      notifications.emplace_back(element);
    networkMe.notifications = std::move(notifications);
  }
}

// The base constructor has already read the notifications when this body runs, so they are kept
// even if the user part is missing.
VXNUsersMeSuccessResponse::VXNUsersMeSuccessResponse(std::int64_t httpStatusCode,
                                                     platform::Value responseDictionary)
    : VXNAppsMeSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value* info = network::dictionaryAt(this->responseDictionary, "userInfo");
  // Without a "userInfo" dictionary neither networkMe.user nor userInfo is assigned.
  if (!info)
    return;
  networkMe.user = std::make_shared<VXNetworkUser>((*info)["userData"], (*info)["userSettings"]);
  UserInfo parsed;
  parsed.dataChanged = network::boolFrom(objectForKey(*info, "dataChanged"));
  // Both refer to the same user object, so a change made through networkMe.user is seen through
  // userInfo as well.
  parsed.userData = networkMe.user;
  userInfo = std::move(parsed);
}

VXNUploadUserAvatarImageSuccessResponse::VXNUploadUserAvatarImageSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  avatarUrl = network::stringFrom(objectForKey(this->responseDictionary, "avatarUrl"));
}

VXNUploadAssetSuccessResponse::VXNUploadAssetSuccessResponse(std::int64_t httpStatusCode,
                                                             platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  assetId = network::int64From(objectForKey(this->responseDictionary, "assetId"));
}

VXNMyFitnessPalConnectResponse::VXNMyFitnessPalConnectResponse(std::int64_t httpStatusCode,
                                                               platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // Success depends on the status code inside the body, not on the HTTP status: 0 is success, any
  // other number a failure.
  connectSuccess = this->responseDictionary["statusCode"].intValue() == 0;
}
