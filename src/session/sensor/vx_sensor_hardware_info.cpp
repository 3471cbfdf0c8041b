/*
 * Tidies the vendor and device names before they are kept, and clears or prints the four optional
 * fields.
 */
#include "src/session/sensor/vx_sensor_hardware_info.h"

#include <vector>

void VXSensorHardwareInfo::setVendor(const std::optional<std::string>& vendor) {
  if (!vendor) {
    vendor_.reset();
    return;
  }
  std::string text = *vendor;
  static const std::string kLower = "kestravon";
  // The search resumes after each match, so every lowercase occurrence is fixed; other spellings
  // such as "KESTRAVON" stay as they are.
  for (std::size_t at = text.find(kLower); at != std::string::npos;
       at = text.find(kLower, at + kLower.size()))
    text[at] = 'K';
  vendor_ = std::move(text);
}

void VXSensorHardwareInfo::setName(const std::optional<std::string>& name) {
  // Other names, and nullopt, are kept unchanged; the prefix test is case-sensitive.
  if (!name || name->rfind("Polar", 0) != 0) {
    name_ = name;
    return;
  }
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t space = name->find(' ', begin);
    parts.push_back(name->substr(begin, space == std::string::npos ? space : space - begin));
    if (space == std::string::npos)
      break;
    begin = space + 1;
  }
  // "Polar H7 12AB" splits into three parts and becomes "Polar H7"; "Polar H7" has only two and
  // stays whole.
  name_ = parts.size() > 2 ? parts[0] + " " + parts[1] : *name;
}

void VXSensorHardwareInfo::reset() {
  vendor_.reset();
  connectionType_.reset();
  name_.reset();
  firmwareVersion_.reset();
}

std::string VXSensorHardwareInfo::description() const {
  auto text = [](const std::optional<std::string>& s) { return s ? *s : std::string("(null)"); };
  return "VXSensorHardwareInfo <vendor = '" + text(vendor_) + "', connectionType = '" +
         text(connectionType_) + "', name = '" + text(name_) + "', firmwareVersion = '" +
         text(firmwareVersion_) + "'>";
}
