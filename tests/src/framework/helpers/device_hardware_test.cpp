#include "src/framework/helpers/device_hardware.h"

#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(platformStringForType(1), "iPhone Simulator");
  EXPECT_EQ(platformStringForType(4), "Apple TV Simulator");
  EXPECT_EQ(platformStringForType(25), "Apple TV 4G");
  EXPECT_EQ(platformStringForType(31), "Unknown iOS device");
}

TEST(DeviceHardwareTest, Capabilities) {
  EXPECT_FALSE(isScreenSizeSupported(device("iPhone7,2", 320, 568)));  // zoomed display
  EXPECT_TRUE(isScreenSizeSupported(device("iPhone7,2", 375, 667)));
  EXPECT_TRUE(isScreenSizeSupported(device("iPhone7,1", 414, 736)));
  EXPECT_FALSE(isScreenSizeSupported(device("iPhone7,1", 375, 667)));
  EXPECT_TRUE(isScreenSizeSupported(device("iPhone5,1", 320, 568)));
  EXPECT_TRUE(isScreenSizeSupported(device("iPhone4,1", 1, 1)));

  EXPECT_FALSE(hasBlurSupport(device("iPad2,1")));
  EXPECT_TRUE(hasBlurSupport(device("iPad3,1")));
  EXPECT_FALSE(hasBlurSupport(device("iPhone4,1")));
  EXPECT_TRUE(hasBlurSupport(device("x86_64", 320)));

  auto map = device("iPhone7,2");
  map.systemVersion = "8.1";
  EXPECT_TRUE(hasBluetoothMAP(map));
  map.systemVersion = "5.1.1";
  EXPECT_FALSE(hasBluetoothMAP(map));
  auto ipad = device("iPad2,3");
  ipad.systemVersion = "7.0";
  EXPECT_FALSE(hasBluetoothMAP(ipad));

  auto retina = device("iPhone7,2");
  retina.screenScale = 3;
  EXPECT_TRUE(hasRetinaDisplay(retina));
  retina.screenScale = 1;
  EXPECT_FALSE(hasRetinaDisplay(retina));
}

TEST(DeviceHardwareTest, CurrentDeviceAndMachine) {
  auto current = platform::Device::currentDevice();
  const auto saved = current->info();
  current->setInfo(device("iPhone7,2"));
  EXPECT_EQ(hardwarePlatform(), "iPhone7,2");
  EXPECT_EQ(platformType(), 14u);
  EXPECT_EQ(deviceFamily(), VXDeviceFamilyiPhone);
  current->setInfo(saved);
  EXPECT_GE(cpuCount(), 1u);
  EXPECT_GT(totalMemory(), 0u);
  EXPECT_GT(totalDiskSpace(), 0u);
  EXPECT_LE(freeDiskSpace(), totalDiskSpace());
}

}  // namespace
