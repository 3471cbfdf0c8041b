/*
 * Loads a profile by id and merges it into the engine's user. The response keeps the full parsed
 * profile for the caller, while the engine's user takes only the fields that the answer supplied
 * and only if its id is the requested one.
 */
#include "src/network/client/requests/vx_server_request_get_user_info.h"

#include <string>
#include <string_view>

#include "src/network/client/vx_network_engine.h"
#include "src/network/objects/wire/wire_helpers.h"

VXServerRequestGetUserInfo::VXServerRequestGetUserInfo(std::int64_t id)
    : VXServerOperation("/users/" + std::to_string(id), "GET", platform::Value()), globalId(id) {}

std::shared_ptr<VXNSuccessResponse> VXServerRequestGetUserInfo::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  auto response =
      std::make_shared<VXNLoadUserSuccessResponse>(httpStatusCode, std::move(responseDictionary));
  // The response's user gets the requested id, whatever the answer says.
  response->user.globalId = static_cast<std::uint64_t>(globalId);
  auto engine = this->engine();
  if (!engine)
    return response;
  const VXNetworkUser& loaded = response->user;
  // Only what the answer holds is copied: a thin or unreadable answer keeps the profile.
  const platform::Value& data = response->responseDictionary["userData"];
  // Used for gender and the units, where presence of the key decides and not the parsed value;
  // otherwise a missing key could replace a stored choice with a default.
  auto holds = [&data](std::string_view key) {
    return network::objectForKeyIgnoringNSNull(data, key) != nullptr;
  };
  auto copy = [](auto& target, const auto& value) {
    if (value)
      target = value;
  };
  engine->updateUser([&](VXNetworkUser& user) {
    // Another user's profile, or one arriving after the engine's user changed, must not be mixed
    // into the current user.
    if (user.globalId != static_cast<std::uint64_t>(globalId))
      return;
    copy(user.firstname, loaded.firstname);
    copy(user.lastname, loaded.lastname);
    copy(user.heightInCm, loaded.heightInCm);
    copy(user.weightInKg, loaded.weightInKg);
    if (holds("gender"))
      user.genderIsMale = loaded.genderIsMale;
    copy(user.birthday, loaded.birthday);
    copy(user.registeredAt, loaded.registeredAt);
    if (holds("unit"))
      user.usesMetricSystem = loaded.usesMetricSystem;
    copy(user.locale, loaded.locale);
    copy(user.imageURLString, loaded.imageURLString);
    copy(user.countryCode, loaded.countryCode);
    if (holds("weightUnit"))
      user.weightUnit = loaded.weightUnit;
    if (holds("temperatureUnit"))
      user.temperatureUnit = loaded.temperatureUnit;
    if (holds("liquidUnit"))
      user.liquidUnit = loaded.liquidUnit;
    copy(user.activityLevel, loaded.activityLevel);
    copy(user.myFitnessPalConnected, loaded.myFitnessPalConnected);
    copy(user.rudovoContractStatus, loaded.rudovoContractStatus);
    // An empty list of roles counts as not supplied and keeps the stored roles.
    if (loaded.roles && !loaded.roles->empty())
      user.roles = loaded.roles;
  });
  return response;
}
