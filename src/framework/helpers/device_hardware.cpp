#include "src/framework/helpers/device_hardware.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <array>

#include "platform/foundation/app_home.h"
#include "platform/foundation/value.h"

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

platform::DeviceInfo currentInfo() {
  return platform::Device::currentDevice()->info();
}

struct PrefixCode {
  std::string_view prefix;
  unsigned code;
};

// Tried in order; the first match wins.
constexpr std::array<PrefixCode, 21> kPrefixCodes = {{
    {"iPhone2", VXDevicePlatformiPhone3GS},     {"iPhone3", VXDevicePlatformiPhone4},
    {"iPhone4", VXDevicePlatformiPhone4S},      {"iPhone5,1", VXDevicePlatformiPhone5},
    {"iPhone5,2", VXDevicePlatformiPhone5},     {"iPhone5,3", VXDevicePlatformiPhone5C},
    {"iPhone5,4", VXDevicePlatformiPhone5C},    {"iPhone6", VXDevicePlatformiPhone5S},
    {"iPhone7,1", VXDevicePlatformiPhone6Plus}, {"iPhone7,2", VXDevicePlatformiPhone6},
    {"iPod1", VXDevicePlatformiPod1G},          {"iPod2", VXDevicePlatformiPod2G},
    {"iPod3", VXDevicePlatformiPod3G},          {"iPod4", VXDevicePlatformiPod4G},
    {"iPad1", VXDevicePlatformiPad1G},          {"iPad2", VXDevicePlatformiPad2G},
    {"iPad3", VXDevicePlatformiPad3G},          {"iPad4", VXDevicePlatformiPad4G},
    {"AppleTV2", VXDevicePlatformAppleTV2G},    {"AppleTV3", VXDevicePlatformAppleTV3G},
    {"iPhone", VXDevicePlatformUnknowniPhone},
}};

constexpr std::array<std::string_view, 31> kPlatformNames = {
    "Unknown iOS device",
    "iPhone Simulator",
    "iPhone Simulator",
    "iPad Simulator",
    "Apple TV Simulator",
    "iPhone 1G",
    "iPhone 3G",
    "iPhone 3GS",
    "iPhone 4",
    "iPhone 4S",
    "iPhone 5",
    "iPhone 5C",
    "iPhone 5S",
    "iPhone 6 Plus",
    "iPhone 6",
    "iPod touch 1G",
    "iPod touch 2G",
    "iPod touch 3G",
    "iPod touch 4G",
    "iPad 1G",
    "iPad 2G",
    "iPad 3G",
    "iPad 4G",
    "Apple TV 2G",
    "Apple TV 3G",
    "Apple TV 4G",
    "Unknown iPhone",
    "Unknown iPod",
    "Unknown iPad",
    "Unknown Apple TV",
    "iFPGA",
};

}  // namespace

std::string hardwarePlatform(const platform::DeviceInfo& device) {
  return device.modelIdentifier;
}

std::string hardwarePlatform() {
  return currentInfo().modelIdentifier;
}

std::string hardwareModel(const platform::DeviceInfo& device) {
  return device.hardwareModel;
}

unsigned platformType(const platform::DeviceInfo& device) {
  const std::string_view id = device.modelIdentifier;
  if (id == "iFPGA")
    return VXDevicePlatformIFPGA;
  if (id == "iPhone1,1")
    return VXDevicePlatformiPhone1G;
  if (id == "iPhone1,2")
    return VXDevicePlatformiPhone3G;
  for (const auto& [prefix, code] : kPrefixCodes) {
    if (startsWith(id, prefix))
      return code;
  }
  if (startsWith(id, "iPod"))
    return VXDevicePlatformUnknowniPod;
  if (startsWith(id, "iPad"))
    return VXDevicePlatformUnknowniPad;
  if (startsWith(id, "AppleTV"))
    return VXDevicePlatformUnknownAppleTV;
  if (endsWith(id, "86") || id == "x86_64") {
    return device.screenWidth < 768 ? VXDevicePlatformiPhoneSimulatoriPhone
                                    : VXDevicePlatformiPhoneSimulatoriPad;
  }
  return VXDevicePlatformUnknown;
}

unsigned platformType() {
  return platformType(currentInfo());
}

std::string platformStringForType(unsigned type) {
  return std::string(type < kPlatformNames.size() ? kPlatformNames[type] : kPlatformNames[0]);
}

std::string platformString(const platform::DeviceInfo& device) {
  return platformStringForType(platformType(device));
}

std::string platformString() {
  return platformString(currentInfo());
}

VXDeviceFamily deviceFamily(const platform::DeviceInfo& device) {
  const std::string_view id = device.modelIdentifier;
  if (startsWith(id, "iPhone"))
    return VXDeviceFamilyiPhone;
  if (startsWith(id, "iPod"))
    return VXDeviceFamilyiPod;
  if (startsWith(id, "iPad"))
    return VXDeviceFamilyiPad;
  if (startsWith(id, "AppleTV"))
    return VXDeviceFamilyAppleTV;
  return VXDeviceFamilyUnknown;
}

VXDeviceFamily deviceFamily() {
  return deviceFamily(currentInfo());
}

bool hasRetinaDisplay(const platform::DeviceInfo& device) {
  return device.screenScale >= 2.0;
}

bool hasBluetoothMAP(const platform::DeviceInfo& device) {
  if (platform::parseLeadingDouble(device.systemVersion) < 6)
    return false;
  for (std::string_view id : {"iPhone2,1", "iPad1,1", "iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}) {
    if (device.modelIdentifier == id)
      return false;
  }
  return true;
}

bool hasBluetoothMAP() {
  return hasBluetoothMAP(currentInfo());
}

bool hasBlurSupport(const platform::DeviceInfo& device) {
  switch (platformType(device)) {
    case VXDevicePlatformiPhone4:
    case VXDevicePlatformiPhone4S:
    case VXDevicePlatformiPod3G:
    case VXDevicePlatformiPod4G:
    case VXDevicePlatformiPad2G:
      return false;
    default:
      return true;
  }
}

bool hasBlurSupport() {
  return hasBlurSupport(currentInfo());
}

bool isScreenSizeSupported(const platform::DeviceInfo& device) {
  auto is = [&](double w, double h) { return device.screenWidth == w && device.screenHeight == h; };
  switch (platformType(device)) {
    case VXDevicePlatformiPhone5:
    case VXDevicePlatformiPhone5C:
    case VXDevicePlatformiPhone5S:
      return is(320, 568);
    case VXDevicePlatformiPhone6:
      return is(375, 667);
    case VXDevicePlatformiPhone6Plus:
      return is(414, 736);
    default:
      return true;
  }
}

bool isScreenSizeSupported() {
  return isScreenSizeSupported(currentInfo());
}

std::uint32_t cpuCount() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::uint32_t>(n) : 1;
}

std::uint64_t totalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0
             ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size)
             : 0;
}

namespace {

struct statvfs homeVolume(bool& ok) {
  struct statvfs st {};
  ok = ::statvfs(platform::appHome().c_str(), &st) == 0;
  return st;
}

}  // namespace

std::uint64_t totalDiskSpace() {
  bool ok = false;
  const auto st = homeVolume(ok);
  return ok ? static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize : 0;
}

std::uint64_t freeDiskSpace() {
  bool ok = false;
  const auto st = homeVolume(ok);
  return ok ? static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize : 0;
}
