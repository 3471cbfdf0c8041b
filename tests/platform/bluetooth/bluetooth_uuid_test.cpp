#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/bluetooth/bluetooth_uuid.h"
#include "tests/platform/bluetooth/bluetooth_rig.h"

namespace platform::test {
namespace {

TEST(BluetoothUUID, FormsTextBytesAndEquality) {
  struct Case {
    const char* text;
    const char* shortest;  // UUIDString
    const char* full;      // BlueZ's form
    size_t bytes;
  };
  const Case cases[] = {
      {"180D", "180D", "0000180d-0000-1000-8000-00805f9b34fb", 2},
      {"180d", "180D", "0000180d-0000-1000-8000-00805f9b34fb", 2},
      {"0000180D", "180D", "0000180d-0000-1000-8000-00805f9b34fb", 2},
      {"0000180D-0000-1000-8000-00805F9B34FB", "180D", "0000180d-0000-1000-8000-00805f9b34fb", 2},
      {"12345678", "12345678", "12345678-0000-1000-8000-00805f9b34fb", 4},
      {"6E400001-B5A3-F393-E0A9-E50E24DCCA9E", "6E400001-B5A3-F393-E0A9-E50E24DCCA9E",
       "6e400001-b5a3-f393-e0a9-e50e24dcca9e", 16},
      {"00001530-1212-efde-1523-785feabcd123", "00001530-1212-EFDE-1523-785FEABCD123",
       "00001530-1212-efde-1523-785feabcd123", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto uuid = BluetoothUUID::fromString(c.text);
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->UUIDString(), c.shortest);
    EXPECT_EQ(uuid->fullString(), c.full);
    EXPECT_EQ(uuid->data().size(), c.bytes);
    EXPECT_EQ(BluetoothUUID::fromBytes(uuid->data()), uuid);
    EXPECT_EQ(BluetoothUUID::fromString(c.full), uuid);
  }
  EXPECT_EQ(BluetoothUUID::from16(0x2A37), BluetoothUUID::withString("00002A37"));
  EXPECT_NE(BluetoothUUID::from16(0x2A37), BluetoothUUID::from16(0x2A38));
  EXPECT_EQ(hex(BluetoothUUID::from16(0x2A37).data()), "2a37");  // most significant first
}

TEST(BluetoothUUID, RejectsMalformedText) {
  for (const char* text :
       {"", "18D", "180DX", "1800D", "0000180D-0000-1000-8000-00805F9B34F",
        "0000180D00001000800000805F9B34FB", "0000180D-0000-1000-8000_00805F9B34FB",
        "G000180D-0000-1000-8000-00805F9B34FB"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(BluetoothUUID::fromString(text));
  }
  EXPECT_FALSE(BluetoothUUID::fromBytes({1, 2, 3}));
}

// BlueZ reports manufacturer data keyed by company id; the phone's form puts the
// id's two bytes (little-endian) in front. The tracker's advertisement puts its
// bound flag in byte 0 and its hardware id in bytes 2-7 of that form.
TEST(ManufacturerData, PhoneFormFromCompanyAndBytes) {
  struct Case {
    std::uint16_t company;
    BluetoothBytes bytes;
    const char* expected;
  };
  const Case cases[] = {
      {0x0001, {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, "0100a1b2c3d4e5f6"},  // bound, id A1B2C3D4E5F6
      {0x0000, {}, "0000"},                                                // unbound, no id
      {0x0000, {0x11, 0x22, 0x33, 0x44, 0x55}, "00001122334455"},          // 7 bytes: no id
      {0x0059, {0x01}, "590001"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(manufacturerDataWithCompany(c.company, c.bytes)), c.expected);
}

}  // namespace
}  // namespace platform::test
