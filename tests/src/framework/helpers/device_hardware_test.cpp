/*
 * Checks how a model identifier maps to a code, a name and a family, which capabilities follow
 * from the model, screen and system version, and how machine facts are read on Linux. The model
 * tests pass in a hand-built DeviceInfo. The Linux tests write a small /proc and /sys tree into a
 * temporary folder and hand its root to the functions that read it, so expected values do not
 * depend on the host. One test instead goes through the process-wide current device and the real
 * machine.
 */
#include "src/framework/helpers/device_hardware.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// The default size matches the one that isScreenSizeSupported accepts for iPhone7,2 below, so
// tests that do not care about the screen can leave it out.
platform::DeviceInfo device(std::string model, double width = 375, double height = 667) {
  platform::DeviceInfo info;
  info.modelIdentifier = std::move(model);
  info.screenWidth = width;
  info.screenHeight = height;
  return info;
}

TEST(DeviceHardwareTest, ModelTable) {
  struct Case {
    const char* model;
    double width;
    unsigned code;
    const char* name;
    VXDeviceFamily family;
  };
  // An unlisted model with a known prefix still gets its family: iPhone8,1 has code 26 and the
  // name Unknown iPhone. The simulator rows pair a narrow screen with iPhone and a wide one with
  // iPad, and both have an unknown family.
  const Case cases[] = {
      {"iFPGA", 320, 30, "iFPGA", VXDeviceFamilyUnknown},
      {"iPhone1,1", 320, 5, "iPhone 1G", VXDeviceFamilyiPhone},
      {"iPhone1,2", 320, 6, "iPhone 3G", VXDeviceFamilyiPhone},
      {"iPhone2,1", 320, 7, "iPhone 3GS", VXDeviceFamilyiPhone},
      {"iPhone3,3", 320, 8, "iPhone 4", VXDeviceFamilyiPhone},
      {"iPhone4,1", 320, 9, "iPhone 4S", VXDeviceFamilyiPhone},
      {"iPhone5,2", 320, 10, "iPhone 5", VXDeviceFamilyiPhone},
      {"iPhone5,4", 320, 11, "iPhone 5C", VXDeviceFamilyiPhone},
      {"iPhone6,1", 320, 12, "iPhone 5S", VXDeviceFamilyiPhone},
      {"iPhone7,1", 414, 13, "iPhone 6 Plus", VXDeviceFamilyiPhone},
      {"iPhone7,2", 375, 14, "iPhone 6", VXDeviceFamilyiPhone},
      {"iPhone8,1", 375, 26, "Unknown iPhone", VXDeviceFamilyiPhone},
      {"iPod4,1", 320, 18, "iPod touch 4G", VXDeviceFamilyiPod},
      {"iPod7,1", 320, 27, "Unknown iPod", VXDeviceFamilyiPod},
      {"iPad2,5", 768, 20, "iPad 2G", VXDeviceFamilyiPad},
      {"iPad5,3", 768, 28, "Unknown iPad", VXDeviceFamilyiPad},
      {"AppleTV3,1", 1920, 24, "Apple TV 3G", VXDeviceFamilyAppleTV},
      {"AppleTV5,3", 1920, 29, "Unknown Apple TV", VXDeviceFamilyAppleTV},
      {"x86_64", 320, 2, "iPhone Simulator", VXDeviceFamilyUnknown},
      {"i386", 768, 3, "iPad Simulator", VXDeviceFamilyUnknown},
      {"aarch64", 320, 0, "Unknown iOS device", VXDeviceFamilyUnknown},
  };
  for (const auto& c : cases) {
    const auto info = device(c.model, c.width);
    EXPECT_EQ(platformType(info), c.code) << c.model;
    EXPECT_EQ(platformString(info), c.name) << c.model;
    EXPECT_EQ(deviceFamily(info), c.family) << c.model;
  }
  // Codes are looked up directly here because the table above does not produce them. Codes 1 and 2
  // share one name, and 31, just past iFPGA, falls back to the unknown text.
  EXPECT_EQ(platformStringForType(1), "iPhone Simulator");
  EXPECT_EQ(platformStringForType(4), "Apple TV Simulator");
  EXPECT_EQ(platformStringForType(25), "Apple TV 4G");
  EXPECT_EQ(platformStringForType(31), "Unknown iOS device");
}

TEST(DeviceHardwareTest, Capabilities) {
  EXPECT_FALSE(isScreenSizeSupported(device("iPhone7,2", 320, 568)));  // zoomed display
  EXPECT_TRUE(isScreenSizeSupported(device("iPhone7,2", 375, 667)));
  EXPECT_TRUE(isScreenSizeSupported(device("iPhone7,1", 414, 736)));
  // The expected size depends on the model: 375 x 667 suits iPhone7,2 but not iPhone7,1.
  EXPECT_FALSE(isScreenSizeSupported(device("iPhone7,1", 375, 667)));
  EXPECT_TRUE(isScreenSizeSupported(device("iPhone5,1", 320, 568)));
  // For this model the size plays no part, so even 1 x 1 passes.
  EXPECT_TRUE(isScreenSizeSupported(device("iPhone4,1", 1, 1)));

  // Blur support goes by model and differs within one family: iPad2,1 lacks it and iPad3,1 has it.
  // The simulator counts as supporting it.
  EXPECT_FALSE(hasBlurSupport(device("iPad2,1")));
  EXPECT_TRUE(hasBlurSupport(device("iPad3,1")));
  EXPECT_FALSE(hasBlurSupport(device("iPhone4,1")));
  EXPECT_TRUE(hasBlurSupport(device("x86_64", 320)));

  auto map = device("iPhone7,2");
  map.systemVersion = "8.1";
  EXPECT_TRUE(hasBluetoothMAP(map));
  map.systemVersion = "5.1.1";
  EXPECT_FALSE(hasBluetoothMAP(map));
  // The system version alone is not enough: this iPad fails on 7.0.
  auto ipad = device("iPad2,3");
  ipad.systemVersion = "7.0";
  EXPECT_FALSE(hasBluetoothMAP(ipad));

  auto retina = device("iPhone7,2");
  // A scale of 3 counts as retina here, whereas VXHelper::isRetinaDisplay accepts only 2.
  retina.screenScale = 3;
  EXPECT_TRUE(hasRetinaDisplay(retina));
  retina.screenScale = 1;
  EXPECT_FALSE(hasRetinaDisplay(retina));
}

TEST(DeviceHardwareTest, CurrentDeviceAndMachine) {
  auto current = platform::Device::currentDevice();
  // The current device is shared by the whole process, so its info is saved here and put back once
  // the calls without arguments have read the replacement.
  const auto saved = current->info();
  current->setInfo(device("iPhone7,2"));
  EXPECT_EQ(hardwarePlatform(), "iPhone7,2");
  EXPECT_EQ(platformType(), 14u);
  EXPECT_EQ(deviceFamily(), VXDeviceFamilyiPhone);
  current->setInfo(saved);
  // These values come from the host running the test, so only bounds can be checked.
  EXPECT_GE(cpuCount(), 1u);
  EXPECT_GT(totalMemory(), 0u);
  EXPECT_GT(totalDiskSpace(), 0u);
  EXPECT_LE(freeDiskSpace(), totalDiskSpace());
}

}  // namespace

namespace {

// A machine's /proc and /sys laid out in a folder.
class MachineFiles {
 public:
  // Creates missing parent folders first, because ofstream does not. The temporary stream closes
  // at the end of its statement, so the text is on disk before a reader opens the file.
  void write(const std::string& path, const std::string& text) {
    const auto file = dir_.path() / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  // Type 1 is Ethernet in sysfs. The device entry marks an interface backed by hardware; virtual
  // interfaces are written without it.
  void makeInterface(const std::string& name, const std::string& address, bool hasDevice) {
    write("sys/class/net/" + name + "/address", address + "\n");
    write("sys/class/net/" + name + "/type", "1\n");
    if (hasDevice)
      std::filesystem::create_directories(dir_.path() / ("sys/class/net/" + name + "/device"));
  }
  std::string root() const { return dir_.path().string(); }

 private:
  kv::test::TempDir dir_;
};

// The kernel's route table starts with this column line, which a parser has to skip.
constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(DeviceHardwareLinuxTest, FactsComeFromProcAndSys) {
  MachineFiles machine;
  // This file is in kHz, so 3400000 means 3.4 GHz, and it wins over the 2096.008 MHz in cpuinfo.
  machine.write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3400000\n");
  machine.write("proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2096.008\n");
  machine.write("proc/meminfo",
                "MemTotal:       24682156 kB\nMemFree:         1000000 kB\n"
                "SUnreclaim:        45588 kB\nKernelStack:        5448 kB\n"
                "PageTables:        18168 kB\nSecPageTables:         0 kB\n");
  machine.write("proc/sys/net/core/rmem_max", "212992\n");
  machine.write("proc/sys/net/core/wmem_max", "4194304\n");
  EXPECT_EQ(cpuFrequency(machine.root()), 3'400'000'000u);
  // Kernel memory is taken off the total before kB become bytes: 24682156 - 45588 - 5448 - 18168 =
  // 24612952 kB. MemFree plays no part.
  EXPECT_EQ(userMemory(machine.root()), (std::uint64_t{24682156} - 45588 - 5448 - 18168) * 1024);
  // The larger of the receive and send limits is returned.
  EXPECT_EQ(maxSocketBufferSize(machine.root()), 4194304u);
  EXPECT_EQ(busFrequency(), 0u);
}

TEST(DeviceHardwareLinuxTest, CpuFrequencyFallsBackToTheCpuList) {
  MachineFiles machine;
  // Without the cpufreq file, the MHz figure is scaled by a million: 2096.008 becomes
  // 2,096,008,000 Hz.
  machine.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 2096.008\n");
  EXPECT_EQ(cpuFrequency(machine.root()), 2'096'008'000u);
}

TEST(DeviceHardwareLinuxTest, MacAddressOfTheDefaultRouteInterfaceElseTheFirstCard) {
  MachineFiles machine;
  machine.makeInterface("eth0", "02:fc:00:00:00:01", true);
  machine.makeInterface("wlan0", "a4:5e:60:12:34:56", true);
  // Has an Ethernet type and an address but no device entry, so it stands for a virtual interface.
  machine.makeInterface("ifb0", "42:59:27:67:44:cb", false);
  EXPECT_EQ(macaddress(machine.root()), "02:FC:00:00:00:01");
  // A destination of 00000000 marks the default route. The first row is only a subnet route; the
  // second makes wlan0 win over eth0, which was the answer while no route file existed.
  machine.write("proc/net/route",
                std::string(kRouteHeader) +
                    "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
                    "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
  EXPECT_EQ(macaddress(machine.root()), "A4:5E:60:12:34:56");
}

// Where nothing can be read: 0, or no address with the reason on the standard output.
TEST(DeviceHardwareLinuxTest, UnknownFacts) {
  MachineFiles empty;
  EXPECT_EQ(cpuFrequency(empty.root()), 0u);
  EXPECT_EQ(userMemory(empty.root()), 0u);
  EXPECT_EQ(maxSocketBufferSize(empty.root()), 0u);
  // Capturing must start before the call, since the reason is printed rather than returned.
  testing::internal::CaptureStdout();
  EXPECT_EQ(macaddress(empty.root()), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: if_nametoindex error\n");

  // Here interfaces exist, but one is loopback (type 772) and the card's address is all zeros.
  // Neither is accepted, and the message differs from the one for no interfaces.
  MachineFiles loopbackOnly;
  loopbackOnly.write("sys/class/net/lo/address", "00:00:00:00:00:00\n");
  loopbackOnly.write("sys/class/net/lo/type", "772\n");
  loopbackOnly.makeInterface("eth0", "00:00:00:00:00:00", true);
  testing::internal::CaptureStdout();
  EXPECT_EQ(macaddress(loopbackOnly.root()), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: sysctl, take 1\n");
}

}  // namespace
