/*
 * Converts sport device records between JSON and structs in both directions. A device is read from
 * one dictionary and can build two outgoing ones: the body that adds it and the query that asks
 * for firmware. The family travels as text but is kept both as text and as a number, and two
 * static methods map between these forms. The response classes hand their dictionary to the base
 * class first and then read their fields from the stored member.
 */
#include "src/network/objects/sport_device.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

VXNetworkSportDevice::VXNetworkSportDevice(const platform::Value& dictionary) {
  udid = network::stringFrom(objectForKey(dictionary, "udid"));
  name = network::stringFrom(objectForKey(dictionary, "name"));
  vendor = network::stringFrom(objectForKey(dictionary, "vendor"));
  version = network::stringFrom(objectForKey(dictionary, "version"));
  familyString = network::stringFrom(objectForKey(dictionary, "family"));
  // An unrecognised family gives 0 here while familyString keeps what was read. requestBody writes
  // from this number, so such a family is not sent back.
  family = familyEnumForFamilyString(network::stringIfString(objectForKey(dictionary, "family")));
  updatedAt = network::timestampFrom(objectForKey(dictionary, "updatedAt"));
}

std::uint64_t VXNetworkSportDevice::familyEnumForFamilyString(
    const std::optional<std::string>& family) {
  if (family == "tarvo")
    return kFamilyTarvo;
  if (family == "brenlo")
    return kFamilyBrenlo;
  return kFamilyUnknown;
}

std::optional<std::string> VXNetworkSportDevice::familyStringForFamilyEnum(std::uint64_t family) {
  switch (family) {
    case kFamilyTarvo:
      return "tarvo";
    case kFamilyBrenlo:
      return "brenlo";
    default:
      return std::nullopt;
  }
}

platform::Value VXNetworkSportDevice::requestBody() const {
  platform::Value body = platform::Dictionary();
  if (name)
    body.set("name", *name);
  if (version)
    body.set("version", *version);
  if (vendor)
    body.set("vendor", *vendor);
  if (auto text = familyStringForFamilyEnum(family))
    body.set("family", *text);
  return body;
}

// The dictionary constructor does not fill hardwareVersion, softwareVersion or firmwareVersion, so
// they reach the query only when other code has set them.
platform::Value VXNetworkSportDevice::compatibleFirmwaresQuery() const {
  platform::Value query = platform::Dictionary();
  auto add = [&](const char* key, const std::optional<std::string>& value) {
    // Unlike requestBody, which sends a string that is set but empty, this skips it.
    if (value && !value->empty())
      query.set(key, *value);
  };
  add("udid", udid);
  add("hwVersion", hardwareVersion);
  add("swVersion", softwareVersion);
  add("fwVersion", firmwareVersion);
  return query;
}

VXNSportDeviceSuccessResponse::VXNSportDeviceSuccessResponse(std::int64_t httpStatusCode,
                                                             platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // The parameter of the same name was moved from in the initializer list, so this-> is needed to
  // reach the member that holds the data.
  auto text = network::stringIfString(objectForKey(this->responseDictionary, "updatedAt"));
  if (text && !text->empty())
    updatedAt = network::serverTimestampValue(*text);
}

VXNSportDeviceCompatibleFirmwaresSuccessResponse::VXNSportDeviceCompatibleFirmwaresSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  const platform::Value& dict = this->responseDictionary;
  if (const platform::Value* meta = network::dictionaryAt(dict, "meta")) {
    if (const platform::Value* version = objectForKey(*meta, "latestAppVersion")) {
      latestAppVersion = network::stringFrom(version);
    }
  }
  if (const platform::Array* list = network::arrayAt(dict, "compatibleFirmwares")) {
    // Created before the loop so that an empty array gives an empty list, while a missing one
    // leaves the field unset.
    compatibleFirmwares.emplace();
    for (const platform::Value& element : *list) {
      VXNetworkSportDeviceFirmware firmware;
      firmware.url = network::stringFrom(objectForKey(element, "url"));
      firmware.md5 = network::stringFrom(objectForKey(element, "md5"));
      firmware.softwareVersion = network::stringFrom(objectForKey(element, "swVersion"));
      firmware.firmwareVersion = network::stringFrom(objectForKey(element, "fwVersion"));
      firmware.createdAt = network::timestampFrom(objectForKey(element, "createdAt"));
      firmware.mandatory = network::boolFrom(objectForKey(element, "mandatory")).value_or(false);
      compatibleFirmwares->push_back(std::move(firmware));
    }
  }
}
