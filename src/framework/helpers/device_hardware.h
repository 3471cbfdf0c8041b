#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/device.h"

// Facts about the device derived from its model identifier ("iPhone7,2"), and
// the app's decisions on them. Each takes the device facts; the overloads
// without them ask the current device.

// Platform codes.
enum VXDevicePlatform : unsigned {
  VXDevicePlatformUnknown = 0,
  VXDevicePlatformiPhoneSimulator = 1,
  VXDevicePlatformiPhoneSimulatoriPhone = 2,
  VXDevicePlatformiPhoneSimulatoriPad = 3,
  VXDevicePlatformAppleTVSimulator = 4,
  VXDevicePlatformiPhone1G = 5,
  VXDevicePlatformiPhone3G = 6,
  VXDevicePlatformiPhone3GS = 7,
  VXDevicePlatformiPhone4 = 8,
  VXDevicePlatformiPhone4S = 9,
  VXDevicePlatformiPhone5 = 10,
  VXDevicePlatformiPhone5C = 11,
  VXDevicePlatformiPhone5S = 12,
  VXDevicePlatformiPhone6Plus = 13,
  VXDevicePlatformiPhone6 = 14,
  VXDevicePlatformiPod1G = 15,
  VXDevicePlatformiPod2G = 16,
  VXDevicePlatformiPod3G = 17,
  VXDevicePlatformiPod4G = 18,
  VXDevicePlatformiPad1G = 19,
  VXDevicePlatformiPad2G = 20,
  VXDevicePlatformiPad3G = 21,
  VXDevicePlatformiPad4G = 22,
  VXDevicePlatformAppleTV2G = 23,
  VXDevicePlatformAppleTV3G = 24,
  VXDevicePlatformAppleTV4G = 25,
  VXDevicePlatformUnknowniPhone = 26,
  VXDevicePlatformUnknowniPod = 27,
  VXDevicePlatformUnknowniPad = 28,
  VXDevicePlatformUnknownAppleTV = 29,
  VXDevicePlatformIFPGA = 30,
};

enum VXDeviceFamily : std::int32_t {
  VXDeviceFamilyiPhone = 0,
  VXDeviceFamilyiPod = 1,
  VXDeviceFamilyiPad = 2,
  VXDeviceFamilyAppleTV = 3,
  VXDeviceFamilyUnknown = 4,
};

// The model identifier (sent as the "X-Device-Name" header) and hardware model.
std::string hardwarePlatform(const platform::DeviceInfo& device);
std::string hardwarePlatform();
std::string hardwareModel(const platform::DeviceInfo& device);

unsigned platformType(const platform::DeviceInfo& device);
unsigned platformType();
// Display name of a platform code; "Unknown iOS device" outside the table.
std::string platformStringForType(unsigned platformType);
std::string platformString(const platform::DeviceInfo& device);
std::string platformString();

VXDeviceFamily deviceFamily(const platform::DeviceInfo& device);
VXDeviceFamily deviceFamily();

bool hasRetinaDisplay(const platform::DeviceInfo& device);
// Whether the device offers the Bluetooth message access profile.
bool hasBluetoothMAP(const platform::DeviceInfo& device);
bool hasBluetoothMAP();
bool hasBlurSupport(const platform::DeviceInfo& device);
bool hasBlurSupport();
// False for a phone running in a zoomed display mode.
bool isScreenSizeSupported(const platform::DeviceInfo& device);
bool isScreenSizeSupported();

// Machine facts.
std::uint32_t cpuCount();
std::uint64_t totalMemory();

// Facts Linux keeps in /proc and /sys, read below root (tests pass a folder of
// their own). Each is 0, or nullopt, where the machine does not tell.
// The CPU's highest clock in Hz (its current clock where no highest is given).
std::uint64_t cpuFrequency(const std::string& root = "/");
// Linux publishes no bus clock: always 0.
std::uint64_t busFrequency();
// Memory left to user processes: the usable memory less what the kernel holds
// for itself and cannot give back (unreclaimable slab, kernel stacks, page tables).
std::uint64_t userMemory(const std::string& root = "/");
// The largest socket buffer a program may ask for, receive or send, in bytes.
std::uint64_t maxSocketBufferSize(const std::string& root = "/");
// The hardware address of the primary network interface (the one of the default
// route, else the first wired or wireless one) as "02:FC:00:00:00:01". Without
// one, a line on the standard output says why and the answer is nullopt.
std::optional<std::string> macaddress(const std::string& root = "/");
// Size and free size of the volume holding the app home; 0 when unknown.
std::uint64_t totalDiskSpace();
std::uint64_t freeDiskSpace();
