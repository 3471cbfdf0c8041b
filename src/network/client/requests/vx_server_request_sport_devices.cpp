/*
 * Builds the requests that register a user's sport device, remove it, or look up firmware for its
 * model. The base constructor takes the path before the constructor body can check anything, so
 * the path helpers accept missing fields, and the body then calls refuseInput with the reason.
 */
#include "src/network/client/requests/vx_server_request_sport_devices.h"

#include <optional>
#include <string>

#include "src/framework/helpers/url_helper.h"
#include "src/network/client/requests/request_body.h"

namespace {

// PUT and DELETE share this path so that both address the same device. A missing udid leaves the
// last component empty: user 7 gives "/users/v2/7/sportDevices/".
std::string devicePath(const VXNetworkSportDevice& device, const VXNetworkUser& user) {
  return "/users/v2/" + std::to_string(user.globalId) + "/sportDevices/" +
         request_body::pathComponent(device.udid.value_or(""));
}

// Vendor and name are encoded separately and joined by a literal hyphen; the device's firmware
// query is appended after that.
std::string firmwaresPath(const VXNetworkSportDevice& device) {
  const std::string path = "/sportDevices/compatibleFirmwares/" +
                           request_body::pathComponent(device.vendor.value_or("")) + "-" +
                           request_body::pathComponent(device.name.value_or(""));
  return urlStringByAddingQueryParameters(path, device.compatibleFirmwaresQuery().asDictionary());
}

// "/users/v2/0/sportDevices/" names neither a user nor a device.
std::optional<std::string> deviceRefusal(const VXNetworkSportDevice& device,
                                         const VXNetworkUser& user) {
  // The user id is tested first, so when both values are missing only the id is reported.
  if (user.globalId == 0)
    return "A sport-device request needs the user's id.";
  if (device.udid.value_or("").empty())
    return "A sport-device request needs the device's udid.";
  return std::nullopt;
}

}  // namespace

VXServerRequestAddSportDevice::VXServerRequestAddSportDevice(const VXNetworkSportDevice& device,
                                                             const VXNetworkUser& user)
    : VXTypedServerRequest(devicePath(device, user), "PUT", device.requestBody()) {
  if (auto why = deviceRefusal(device, user))
    refuseInput(*why);
}

VXServerRequestRemoveSportDevice::VXServerRequestRemoveSportDevice(
    const VXNetworkSportDevice& device,
    const VXNetworkUser& user)
    : VXServerOperation(devicePath(device, user), "DELETE", platform::Value()) {
  if (auto why = deviceRefusal(device, user))
    refuseInput(*why);
}

// No user is involved, so deviceRefusal does not apply here. Vendor and name are both required,
// since one alone would leave half of the model component blank.
VXServerRequestSportDeviceCompatibleFirmwares::VXServerRequestSportDeviceCompatibleFirmwares(
    const VXNetworkSportDevice& device)
    : VXTypedServerRequest(firmwaresPath(device), "GET", platform::Value()) {
  // "/sportDevices/compatibleFirmwares/-" names no device model.
  if (device.vendor.value_or("").empty() || device.name.value_or("").empty())
    refuseInput("A firmware request needs the device's vendor and name.");
}
