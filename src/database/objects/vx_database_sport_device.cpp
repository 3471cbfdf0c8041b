#include "src/database/objects/vx_database_sport_device.h"

#include "src/database/objects/vx_database_user.h"

platform::Result<VXDatabaseSportDevice::Ptr> VXDatabaseSportDevice::findDeviceByUDID(
    const std::string& udid,
    std::uint64_t family,
    const VXDatabaseUser* user) {
  if (udid.empty() || !user || !user->coreDataUser())
    return Ptr();
  // The user's own devices only: another user's device of that udid is never found.
  for (const auto& device : const_cast<VXDatabaseUser*>(user)->sportDevices())
    if (device->udid() == udid && device->family() == family)
      return device;
  return Ptr();
}
