#include "src/network/client/requests/vx_server_request_sport_devices.h"

#include <string>

#include "src/framework/helpers/url_helper.h"
#include "src/network/client/requests/request_body.h"

namespace {

std::string devicePath(const VXNetworkSportDevice& device, const VXNetworkUser& user) {
  return "/users/v2/" + std::to_string(user.globalId) + "/sportDevices/" +
         request_body::pathComponent(device.udid.value_or(""));
}

std::string firmwaresPath(const VXNetworkSportDevice& device) {
  const std::string path = "/sportDevices/compatibleFirmwares/" +
                           request_body::pathComponent(device.vendor.value_or("")) + "-" +
                           request_body::pathComponent(device.name.value_or(""));
  return urlStringByAddingQueryParameters(path, device.compatibleFirmwaresQuery().asDictionary());
}

}  // namespace

VXServerRequestAddSportDevice::VXServerRequestAddSportDevice(const VXNetworkSportDevice& device,
                                                             const VXNetworkUser& user)
    : VXTypedServerRequest(devicePath(device, user), "PUT", device.requestBody()) {}

VXServerRequestRemoveSportDevice::VXServerRequestRemoveSportDevice(
    const VXNetworkSportDevice& device,
    const VXNetworkUser& user)
    : VXServerOperation(devicePath(device, user), "DELETE", platform::Value()) {}

VXServerRequestSportDeviceCompatibleFirmwares::VXServerRequestSportDeviceCompatibleFirmwares(
    const VXNetworkSportDevice& device)
    : VXTypedServerRequest(firmwaresPath(device), "GET", platform::Value()) {}
