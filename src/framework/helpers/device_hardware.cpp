/*
 * Turns a device's model identifier into a numeric platform code, a display name, a family and
 * feature answers, and reads machine figures from the operating system. platformType is the hub of
 * the first half: the display name, blur and screen size answers build on its code, while
 * deviceFamily and hasBluetoothMAP look at the identifier itself. Overloads without a device fetch
 * the current device's facts and pass them on. The later functions read small text files below a
 * root folder through firstLine, field and number, which hand a missing value up as nullopt until
 * the public function turns it into 0 or, in macaddress, returns it.
 */
#include "src/framework/helpers/device_hardware.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/value.h"

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The size check must come first: with a suffix longer than s the subtraction would wrap around
// and substr would throw. startsWith needs no such check, because substr shortens a count that
// runs past the end.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

platform::DeviceInfo currentInfo() {
  return platform::Device::currentDevice()->info();
}

// One row of the prefix table. The bare "iPhone" row has to stay last: any earlier and it would
// take identifiers such as "iPhone7,2" before their own row is reached. As it stands, "iPhone7,2"
// gives the iPhone 6 code and "iPhone9,1", which no other row matches, falls through to the
// unknown iPhone.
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

// Indexed directly by the VXDevicePlatform value, so the order must follow the enum: entry 14 is
// "iPhone 6" because VXDevicePlatformiPhone6 is 14. A new code needs its name at the same index
// and a larger array size.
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

// Goes from exact identifiers to model prefixes, then to product prefixes, and last to the
// simulator's processor names. The order matters: "iPhone1,1" and "iPhone1,2" have to be tested
// before the table, whose closing "iPhone" row would otherwise report them as unknown iPhones.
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
  // A simulator reports the host's processor, such as "i386" or "x86_64", so the screen width has
  // to tell phone from tablet: 767 counts as iPhone, 768 as iPad.
  if (endsWith(id, "86") || id == "x86_64") {
    return device.screenWidth < 768 ? VXDevicePlatformiPhoneSimulatoriPhone
                                    : VXDevicePlatformiPhoneSimulatoriPad;
  }
  return VXDevicePlatformUnknown;
}

unsigned platformType() {
  return platformType(currentInfo());
}

// Codes past the end of the table take entry 0, so any unsigned value is a valid argument.
std::string platformStringForType(unsigned type) {
  return std::string(type < kPlatformNames.size() ? kPlatformNames[type] : kPlatformNames[0]);
}

std::string platformString(const platform::DeviceInfo& device) {
  return platformStringForType(platformType(device));
}

std::string platformString() {
  return platformString(currentInfo());
}

// Judges by the product prefix alone, so simulators and "iFPGA" are VXDeviceFamilyUnknown even
// though platformType has codes of their own for them.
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

// Needs system version 6 or later and a model that is not on the list. The models are compared as
// whole identifiers, so "iPad2,5" passes although "iPad2,1" to "iPad2,4" do not.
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

// A list of exceptions: a platform code not named here, the unknown ones included, counts as
// supporting blur.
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

// Compares the reported size with the one size expected of the model, in portrait order. An iPhone
// 6 reporting 320 by 568 instead of 375 by 667 gives false; models without an expected size always
// pass.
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

// sysconf returns -1 on failure; the answer is then 1, so callers can divide by it or size a
// thread pool with it.
std::uint32_t cpuCount() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::uint32_t>(n) : 1;
}

std::uint64_t totalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  // Both factors are widened before multiplying, so the product is computed in 64 bits even where
  // long has 32.
  return pages > 0 && size > 0
             ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size)
             : 0;
}

namespace {

// The return type needs the word struct because statvfs names both a type and a function. When ok
// comes back false the result holds no usable figures, so callers must test ok first.
struct statvfs homeVolume(bool& ok) {
  struct statvfs st {};
  ok = ::statvfs(platform::appHome().c_str(), &st) == 0;
  return st;
}

}  // namespace

std::uint64_t totalDiskSpace() {
  bool ok = false;
  const auto st = homeVolume(ok);
  // f_blocks is counted in units of f_frsize, not of f_bsize, which is only the preferred transfer
  // size.
  return ok ? static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize : 0;
}

std::uint64_t freeDiskSpace() {
  bool ok = false;
  const auto st = homeVolume(ok);
  // f_bavail leaves out the blocks reserved for privileged processes, so this is the space an
  // ordinary process can fill.
  return ok ? static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize : 0;
}

namespace {

namespace fs = std::filesystem;

// Joining an absolute path would discard root, so the leading slash is dropped first: root
// "/tmp/t" and "/proc/meminfo" give "/tmp/t/proc/meminfo".
fs::path under(const std::string& root, std::string_view path) {
  return fs::path(root) / fs::path(path).relative_path();
}

std::optional<std::string> firstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line))
    return std::nullopt;
  return line;
}

// Reads the leading number and ignores what follows, so " 16384 kB" gives 16384. Text that does
// not begin with a number after any blanks gives nullopt.
std::optional<std::uint64_t> number(const std::optional<std::string>& text) {
  if (!text)
    return std::nullopt;
  std::istringstream in(*text);
  std::uint64_t value = 0;
  if (!(in >> value))
    return std::nullopt;
  return value;
}

// The value of "<name>:" in a "name: value" file (/proc/meminfo, /proc/cpuinfo).
std::optional<std::string> field(const fs::path& path, std::string_view name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    std::string_view key(line.data(), colon);
    // /proc/cpuinfo pads its names with tabs before the colon, as in "cpu MHz\t\t: 2400.000", so
    // the padding has to go before the comparison.
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
      key.remove_suffix(1);
    if (key == name)
      return line.substr(colon + 1);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> meminfoBytes(const std::string& root, std::string_view name) {
  auto kib = number(field(under(root, "/proc/meminfo"), name));
  if (!kib)
    return std::nullopt;
  // The "kB" in /proc/meminfo means 1024 bytes.
  return *kib * 1024;
}

// The interface the default route leaves through, from /proc/net/route.
std::optional<std::string> defaultRouteInterface(const std::string& root) {
  std::ifstream in(under(root, "/proc/net/route"));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, destination;
    // The destination is an IPv4 address in hexadecimal; all zeros marks the default route. The
    // first such row wins.
    if (fields >> name >> destination && destination == "00000000")
      return name;
  }
  return std::nullopt;
}

bool isHardwareAddress(const std::string& text) {
  if (text.size() != 17 || text == "00:00:00:00:00:00")
    return false;
  // Six pairs of hex digits and five colons make 17 characters. The colons sit at indexes 2, 5, 8,
  // 11 and 14, which are those where i % 3 is 2.
  for (size_t i = 0; i < text.size(); ++i) {
    const bool separator = i % 3 == 2;
    if (separator ? text[i] != ':' : !std::isxdigit(static_cast<unsigned char>(text[i])))
      return false;
  }
  return true;
}

std::optional<std::string> primaryInterface(const std::string& root) {
  const fs::path net = under(root, "/sys/class/net");
  if (auto name = defaultRouteInterface(root); name && fs::exists(net / *name))
    return name;
  // Else the first interface with a device behind it (not loopback or virtual)
  // that speaks Ethernet framing, as wired and wireless cards do.
  std::vector<std::string> names;
  // With the error code, a net folder that cannot be opened gives an empty range instead of an
  // exception, and the function ends in nullopt.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(net, ec))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the choice the same on every call, with "eth0"
  // ahead of "wlan0".
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (fs::exists(net / name / "device") && number(firstLine(net / name / "type")) == 1u)
      return name;
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t cpuFrequency(const std::string& root) {
  if (auto kHz =
          number(firstLine(under(root, "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))))
    return *kHz * 1000;
  // Virtual machines often have no frequency driver; the CPU list still names a clock.
  if (auto mhz = field(under(root, "/proc/cpuinfo"), "cpu MHz")) {
    std::istringstream in(*mhz);
    double value = 0;
    // The clock is given in MHz with decimals: 2899.998 becomes 2899998000 Hz. Rounding keeps a
    // product that lands just below the whole number from losing 1 Hz.
    if (in >> value && value > 0)
      return static_cast<std::uint64_t>(std::llround(value * 1e6));
  }
  return 0;
}

std::uint64_t busFrequency() {
  return 0;
}

std::uint64_t userMemory(const std::string& root) {
  auto total = meminfoBytes(root, "MemTotal");
  if (!total)
    return 0;
  std::uint64_t kernel = 0;
  for (std::string_view name : {"SUnreclaim", "KernelStack", "PageTables"})
    kernel += meminfoBytes(root, name).value_or(0);
  // The values are unsigned, so a kernel share as large as the total must give 0 rather than wrap
  // around to a huge figure.
  return kernel < *total ? *total - kernel : 0;
}

std::uint64_t maxSocketBufferSize(const std::string& root) {
  const auto receive = number(firstLine(under(root, "/proc/sys/net/core/rmem_max")));
  const auto send = number(firstLine(under(root, "/proc/sys/net/core/wmem_max")));
  return std::max(receive.value_or(0), send.value_or(0));
}

std::optional<std::string> macaddress(const std::string& root) {
  const auto name = primaryInterface(root);
  if (!name) {
    std::printf("Error: if_nametoindex error\n");
    return std::nullopt;
  }
  // firstLine drops the newline at the end of the file, which the exact length test in
  // isHardwareAddress depends on.
  auto address = firstLine(under(root, "/sys/class/net") / *name / "address");
  if (!address || !isHardwareAddress(*address)) {
    std::printf("Error: sysctl, take 1\n");
    return std::nullopt;
  }
  std::transform(address->begin(), address->end(), address->begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return address;
}
