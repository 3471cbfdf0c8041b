/*
 * Checks the texts and the name rules of the plain sensor records. Each rule is run on a value it
 * changes and on values it has to leave alone, including empty and missing ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/session/sensor/vx_sensor.h"
#include "src/session/sensor/vx_sensor_hardware_info.h"

namespace kv::test {
namespace {

TEST(VXSensorRecord, StatusTextsNameTheThreeStatusesAndNothingElse) {
  // 3 and -1 lie just outside the known range on either side.
  const std::pair<int, const char*> cases[] = {{0, "not connected"}, {1, "listening"},
                                               {2, "connected"},     {3, "unknown status"},
                                               {-1, "unknown status"}};
  for (const auto& [status, text] : cases)
    EXPECT_EQ(VXSensor::stringForSensorStatus(status), text) << status;
}

TEST(VXSensorRecord, NamesAndVendorsFollowTheBrandRules) {
  struct Case {
    std::optional<std::string> name, storedName;
  };
  // The trailing number is dropped from the Polar name but kept in the Garmin one. An empty name
  // stays empty and does not turn into a missing one.
  const Case names[] = {{"Polar H7 12345", "Polar H7"},
                        {"Polar H7", "Polar H7"},
                        {"Garmin HRM Run 3", "Garmin HRM Run 3"},
                        {"", ""},
                        {std::nullopt, std::nullopt}};
  for (const auto& c : names) {
    VXSensorHardwareInfo info;
    info.setName(c.name);
    EXPECT_EQ(info.name(), c.storedName) << c.name.value_or("(nil)");
  }
  VXSensorHardwareInfo info;
  info.setVendor(std::string("kestravon"));
  EXPECT_EQ(info.vendor(), "Kestravon");
  info.setVendor(std::string("Polar"));
  EXPECT_EQ(info.vendor(), "Polar");
  info.setVendor(std::nullopt);
  EXPECT_EQ(info.vendor(), std::nullopt);
  // The vendor was just cleared and the other fields were never set, so all four print as (null).
  EXPECT_EQ(info.description(),
            "VXSensorHardwareInfo <vendor = '(null)', connectionType = '(null)', name = '(null)', "
            "firmwareVersion = '(null)'>");
}

}  // namespace
}  // namespace kv::test
