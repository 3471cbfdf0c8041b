/*
 * Translates users and sport devices between their database and network forms. Outgoing conversion
 * turns empty texts into absent fields and leaves out body values the user did not set. Incoming
 * user data goes through updateBasicPropertiesFromNetworkObject, which works on an existing user
 * as well as on the new one that databaseObject creates. Devices travel inside the outgoing user,
 * while incoming ones are converted by their own databaseObject overload.
 */
#include "src/user/vx_user_conversion.h"

#include <string_view>
#include <vector>

namespace {

// Makes an empty text absent in the network object; the databaseObject functions reverse this with
// value_or("").
std::optional<std::string> textOrNone(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

VXNetworkUser networkObject(const VXDatabaseUser& user) {
  VXNetworkUser n;
  n.firstname = textOrNone(user.firstName());
  n.lastname = textOrNone(user.lastName());
  n.birthday = user.birthday();
  n.facebookAccessToken = textOrNone(user.facebookAccessToken());
  n.kestravonAccessToken = textOrNone(user.kestravonAccessToken());
  n.genderIsMale = user.genderIsMale();
  n.usesMetricSystem = user.usesMetricSystem();
  n.email = textOrNone(user.email());
  n.password = textOrNone(user.password());
  n.globalId = user.globalId();
  n.imageURLString = textOrNone(user.imageURLString());
  n.weightUnit = user.weightUnit();
  n.temperatureUnit = user.temperatureUnit();
  n.liquidUnit = user.liquidUnit();
  n.myFitnessPalConnected = user.myFitnessPalConnected();
  n.loginType = user.loginType();
  n.registeredAt = user.registeredAt();
  n.rudovoId = textOrNone(user.rudovoId());
  n.rudovoRefreshToken = textOrNone(user.rudovoRefreshToken());
  n.rudovoContractStatus = user.rudovoContractStatus();
  // The gender's default body values never travel.
  if (user.isWeightInKgUserDefined())
    n.weightInKg = user.weightInKg();
  if (user.isHeightInCmUserDefined())
    n.heightInCm = user.heightInCm();
  if (user.isActivityLevelUserDefined()) {
    // The level is optional in its own right, so it is tested even when marked as user defined.
    if (auto level = user.activityLevel())
      n.activityLevel = static_cast<std::int32_t>(*level);
  }
  // A transient user is sent without devices. An empty device list also leaves the field unset
  // instead of assigning an empty list.
  if (!user.isTransient()) {
    auto devices = const_cast<VXDatabaseUser&>(user).sportDevices();
    if (!devices.empty()) {
      std::vector<VXNetworkSportDevice> list;
      list.reserve(devices.size());
      for (const auto& device : devices)
        list.push_back(networkObject(*device));
      n.sportDevices = std::move(list);
    }
  }
  return n;
}

// Merges into the user: an absent field keeps the stored value, while a text that is present but
// empty overwrites it. E-mail, password, global id and login type are not touched here;
// databaseObject sets those for a new user.
void updateBasicPropertiesFromNetworkObject(VXDatabaseUser& user,
                                            const VXNetworkUser& networkUser) {
  const VXNetworkUser& n = networkUser;
  if (n.firstname)
    user.setFirstName(*n.firstname);
  if (n.lastname)
    user.setLastName(*n.lastname);
  if (n.birthday)
    user.setBirthday(n.birthday);
  // Gender and the unit settings go by their answered flags, not by the value, which is passed on
  // as it is.
  if (n.answered.gender)
    user.setGenderIsMale(n.genderIsMale);
  if (n.answered.unit)
    user.setUsesMetricSystem(n.usesMetricSystem);
  if (n.imageURLString)
    user.setImageURLString(*n.imageURLString);
  if (n.answered.weightUnit)
    user.setWeightUnit(n.weightUnit);
  if (n.answered.temperatureUnit)
    user.setTemperatureUnit(n.temperatureUnit);
  if (n.answered.liquidUnit)
    user.setLiquidUnit(n.liquidUnit);
  if (n.myFitnessPalConnected)
    user.setMyFitnessPalConnected(*n.myFitnessPalConnected);
  if (n.registeredAt)
    user.setRegisteredAt(n.registeredAt);
  if (n.rudovoContractStatus)
    user.setRudovoContractStatus(n.rudovoContractStatus);
  if (n.rudovoId)
    user.setRudovoId(*n.rudovoId);
  // A default sent by the other side must not become a user's own value. A weight of 70 with
  // isDefaultWeight true is skipped; with the flag false or absent, 70 is stored.
  if (n.weightInKg && !n.isDefaultWeight.value_or(false))
    user.setWeightInKg(n.weightInKg);
  if (n.heightInCm && !n.isDefaultHeight.value_or(false))
    user.setHeightInCm(n.heightInCm);
  if (n.activityLevel && !n.isDefaultActivityLevel.value_or(false))
    user.setActivityLevel(*n.activityLevel);
  if (n.localyticsAccountType)
    user.setLocalyticsAccountType(*n.localyticsAccountType);
}

// Returns null when no database object can be created, so callers have to test the result.
std::shared_ptr<VXDatabaseUser> databaseObject(const VXNetworkUser& networkUser) {
  auto user = VXDatabaseUser::createObject();
  if (!user)
    return nullptr;
  user->setEmail(networkUser.email.value_or(""));
  user->setPassword(networkUser.password.value_or(""));
  user->setGlobalId(networkUser.globalId);
  user->setLoginType(networkUser.loginType);
  updateBasicPropertiesFromNetworkObject(*user, networkUser);
  return user;
}

VXNetworkSportDevice networkObject(const VXDatabaseSportDevice& device) {
  VXNetworkSportDevice n;
  n.udid = textOrNone(device.udid());
  n.name = textOrNone(device.model());
  n.vendor = textOrNone(device.vendor());
  n.version = textOrNone(device.version());
  n.hardwareVersion = textOrNone(device.hardwareRevision());
  n.softwareVersion = textOrNone(device.softwareRevision());
  n.firmwareVersion = textOrNone(device.firmwareRevision());
  n.family = device.family();
  // Derived from the family just set, so the two fields agree.
  n.familyString = VXNetworkSportDevice::familyStringForFamilyEnum(n.family);
  n.updatedAt = device.updatedAt();
  return n;
}

// Splits on comma plus space and expects exactly three parts, in the order hardware, software,
// firmware. "HW: 1.2, SW: 3.4, FW: 5.6" gives 1.2, 3.4 and 5.6, while "1.2" is a single part and
// leaves the revisions empty. Position decides, as the labels themselves are not compared.
VXSportDeviceRevisions sportDeviceRevisionsFromVersion(const std::string& version) {
  std::vector<std::string_view> parts;
  std::string_view rest = version;
  constexpr std::string_view kSeparator = ", ";
  while (true) {
    const size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) {
      parts.push_back(rest);
      break;
    }
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
  VXSportDeviceRevisions revisions;
  if (parts.size() != 3)
    return revisions;
  // Each part is a four-character label ("HW: ") and the revision.
  auto after = [](std::string_view part) {
    // The length test keeps substr within range; a part of four characters or fewer has no
    // revision. The copy also frees the result from the views into the version text.
    return part.size() > 4 ? std::string(part.substr(4)) : std::string();
  };
  revisions.hardware = after(parts[0]);
  revisions.software = after(parts[1]);
  revisions.firmware = after(parts[2]);
  return revisions;
}

std::shared_ptr<VXDatabaseSportDevice> databaseObject(const VXNetworkSportDevice& n) {
  auto device = VXDatabaseSportDevice::createObject();
  if (!device)
    return nullptr;
  device->setUdid(n.udid.value_or(""));
  device->setModel(n.name.value_or(""));
  device->setVendor(n.vendor.value_or(""));
  device->setVersion(n.version.value_or(""));
  device->setFamily(n.family);
  // Revisions are read from the combined version text, not from the separate hardware, software
  // and firmware fields. An empty one is not set, so the new object keeps its initial value.
  const auto revisions = sportDeviceRevisionsFromVersion(n.version.value_or(""));
  if (!revisions.hardware.empty())
    device->setHardwareRevision(revisions.hardware);
  if (!revisions.software.empty())
    device->setSoftwareRevision(revisions.software);
  if (!revisions.firmware.empty())
    device->setFirmwareRevision(revisions.firmware);
  device->setUpdatedAt(n.updatedAt);
  // A device arriving from the network is stored without a deletion date.
  device->setDeletedAt(std::nullopt);
  return device;
}
