/*
 * Asks for the app settings with a GET that has no parameters and an empty value as body, then
 * wraps status and answer in a settings response.
 */
#include "src/network/client/requests/vx_server_request_settings.h"

#include "src/network/objects/server_side_settings.h"

VXServerRequestSettings::VXServerRequestSettings()
    : VXServerOperation("/settings/apps", "GET", platform::Value()) {}

std::shared_ptr<VXNSuccessResponse> VXServerRequestSettings::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  return std::make_shared<VXNSettingsSuccessResponse>(httpStatusCode,
                                                      std::move(responseDictionary));
}
