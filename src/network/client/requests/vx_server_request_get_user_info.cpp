#include "src/network/client/requests/vx_server_request_get_user_info.h"

#include <string>

#include "src/network/client/vx_network_engine.h"

VXServerRequestGetUserInfo::VXServerRequestGetUserInfo(std::int64_t id)
    : VXServerOperation("/users/" + std::to_string(id), "GET", platform::Value()), globalId(id) {}

std::shared_ptr<VXNSuccessResponse> VXServerRequestGetUserInfo::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  auto response =
      std::make_shared<VXNLoadUserSuccessResponse>(httpStatusCode, std::move(responseDictionary));
  response->user.globalId = static_cast<std::uint64_t>(globalId);
  auto engine = this->engine();
  if (!engine)
    return response;
  const VXNetworkUser& loaded = response->user;
  engine->updateUser([&loaded, this](VXNetworkUser& user) {
    if (user.globalId != static_cast<std::uint64_t>(globalId))
      return;
    user.firstname = loaded.firstname;
    user.lastname = loaded.lastname;
    user.heightInCm = loaded.heightInCm;
    user.weightInKg = loaded.weightInKg;
    user.genderIsMale = loaded.genderIsMale;
    user.birthday = loaded.birthday;
    user.registeredAt = loaded.registeredAt;
    user.usesMetricSystem = loaded.usesMetricSystem;
    user.locale = loaded.locale;
    user.imageURLString = loaded.imageURLString;
    user.countryCode = loaded.countryCode;
    user.weightUnit = loaded.weightUnit;
    user.temperatureUnit = loaded.temperatureUnit;
    user.liquidUnit = loaded.liquidUnit;
    user.activityLevel = loaded.activityLevel;
    user.myFitnessPalConnected = loaded.myFitnessPalConnected;
    user.rudovoContractStatus = loaded.rudovoContractStatus;
    if (loaded.roles && !loaded.roles->empty())
      user.roles = loaded.roles;
  });
  return response;
}
