/*
 * Keeps the known devices of each sensor type in memory and mirrors them to a property list at
 * path_. The file is read once, in the constructor; after that memory leads, and adding or
 * removing a device rewrites the whole file as soon as a list really changes. Connection requests
 * draw their device list from here. Application names live in memory alone and are not written
 * out.
 */
#include <algorithm>
#include <filesystem>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/property_list.h"
#include "platform/sensorkit/hardware_connector.h"

namespace platform {

// The file: { "<sensor type>": [ { "network", "deviceNumber", "deviceUUID" } ] }.
ConnectorSettings::ConnectorSettings(std::string path) : path_(std::move(path)) {
  load();
}

void ConnectorSettings::load() {
  std::error_code ec;
  // A missing file is a normal start with no pairings, so it gets no warning.
  if (!std::filesystem::exists(path_, ec))
    return;
  auto plist = PropertyListSerialization::propertyListWithContentsOfFile(path_);
  if (!plist || !plist->isDictionary()) {
    // Kept aside rather than overwritten by the next pairing.
    auto aside = path_ + ".damaged";
    std::filesystem::rename(path_, aside, ec);
    logWarning("Sensor kit: the pairings file cannot be read; moved to " + aside);
    return;
  }
  for (auto& [key, list] : plist->asDictionary()) {
    auto type = static_cast<std::uint32_t>(parseLeadingInteger(key));
    // A bad entry is skipped on its own, here and below, so the rest of the file still loads.
    if (type == 0 || !list.isArray())
      continue;
    for (auto& entry : list.asArray()) {
      if (!entry.isDictionary())
        continue;
      DeviceParams d;
      d.sensorType = type;
      auto network = entry["network"].intValue();
      // A network value other than the two known ones is not a reason to drop the device; it loads
      // as unspecified.
      d.networkType = network == kNetworkTypeANTPlus || network == kNetworkTypeBTLE
                          ? static_cast<NetworkType>(network)
                          : kNetworkTypeUnspecified;
      // The cast keeps the low 16 bits: 65537 loads as 1, and 65536 as 0, which the check below
      // treats as no number.
      d.deviceNumber = static_cast<std::uint16_t>(entry["deviceNumber"].unsignedIntValue());
      d.deviceUUID = entry["deviceUUID"].isString() ? entry["deviceUUID"].asString() : "";
      // A device needs a number or a UUID to be found again; either one is enough.
      if (d.deviceNumber == 0 && d.deviceUUID.empty())
        continue;
      devices_[type].push_back(d);
    }
  }
}

// Rebuilds the whole file from devices_. A failed write is logged here as well as returned,
// because the callers in this file ignore the result.
Status ConnectorSettings::save() const {
  Dictionary root;
  // A type whose last device was removed keeps an empty list in the map; skipping it keeps the
  // file free of empty arrays.
  for (auto& [type, list] : devices_) {
    if (list.empty())
      continue;
    Array entries;
    for (auto& d : list)
      entries.push_back(Value::dictionary({{"network", static_cast<int>(d.networkType)},
                                           {"deviceNumber", static_cast<int>(d.deviceNumber)},
                                           {"deviceUUID", d.deviceUUID}}));
    root[std::to_string(type)] = Value(std::move(entries));
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  auto written = PropertyListSerialization::writePropertyListToFile(Value(std::move(root)), path_);
  if (!written)
    logWarning("Sensor kit: pairings not saved: " + written.error().localizedDescription());
  return written;
}

ConnectionParams ConnectorSettings::connectionParamsForSensorType(std::uint32_t sensorType) const {
  ConnectionParams params = ConnectionParams::wildcard(sensorType);
  // With no known device the list is empty.
  params.devices = deviceParamsForSensorType(sensorType);
  return params;
}

std::vector<DeviceParams> ConnectorSettings::deviceParamsForSensorType(
    std::uint32_t sensorType) const {
  auto it = devices_.find(sensorType);
  return it == devices_.end() ? std::vector<DeviceParams>{} : it->second;
}

void ConnectorSettings::removeDeviceParams(const DeviceParams& device, std::uint32_t sensorType) {
  auto it = devices_.find(sensorType);
  if (it == devices_.end())
    return;
  auto before = it->second.size();
  // Erases every equal entry, including duplicates that load() took from the file. The size
  // comparison avoids a write when nothing matched.
  std::erase(it->second, device);
  if (it->second.size() != before)
    save();
}

void ConnectorSettings::saveConnectionInfo(const SensorConnection& connection) {
  if (!connection.isValid())
    return;
  DeviceParams d{connection.sensorType(), connection.networkType(), connection.deviceNumber(),
                 connection.deviceUUID()};
  auto& list = devices_[d.sensorType];
  // An already known device returns early, so reconnecting to it neither adds a duplicate nor
  // touches the file.
  if (std::find(list.begin(), list.end(), d) != list.end())
    return;
  list.push_back(d);
  save();
}

void ConnectorSettings::setApplicationName(const std::string& name,
                                           std::uint32_t sensorType,
                                           std::uint32_t subType) {
  appNames_[{sensorType, subType}] = name;
}

std::string ConnectorSettings::applicationName(std::uint32_t sensorType,
                                               std::uint32_t subType) const {
  // An empty result means either that no name was set for this pair of types or that an empty one
  // was.
  auto it = appNames_.find({sensorType, subType});
  return it == appNames_.end() ? std::string() : it->second;
}

}  // namespace platform
