#pragma once

#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/sport_device.h"
#include "src/network/objects/user.h"

// The sport-device requests. Udid, vendor and name come from the device itself; each
// stays one path component, and the firmware query values are escaped.

// PUT /users/v2/<user id>/sportDevices/<udid>: registers or updates a device.
class VXServerRequestAddSportDevice : public VXTypedServerRequest<VXNSportDeviceSuccessResponse> {
 public:
  VXServerRequestAddSportDevice(const VXNetworkSportDevice& sportDevice, const VXNetworkUser& user);
};

// DELETE of the same path.
class VXServerRequestRemoveSportDevice : public VXServerOperation {
 public:
  VXServerRequestRemoveSportDevice(const VXNetworkSportDevice& sportDevice,
                                   const VXNetworkUser& user);
};

// GET /sportDevices/compatibleFirmwares/<vendor>-<name>?<the device's versions>.
class VXServerRequestSportDeviceCompatibleFirmwares
    : public VXTypedServerRequest<VXNSportDeviceCompatibleFirmwaresSuccessResponse> {
 public:
  explicit VXServerRequestSportDeviceCompatibleFirmwares(const VXNetworkSportDevice& sportDevice);
};
