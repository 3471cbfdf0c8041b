/*
 * Runs parseBluetoothOptions over a table of argument lists and compares each result with its row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_options.h"

namespace platform {
namespace {

TEST(BluetoothOptions, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    BluetoothOptions::Radio radio;
    bool simulate;
    std::string adapter;
  };
  using R = BluetoothOptions::Radio;
  // The --headless rows show that an argument unrelated to Bluetooth must not make the parse fail.
  const Case cases[] = {
      {{}, true, R::kBlueZ, false, ""},
      {{"--headless", "--bluetooth", "none"}, true, R::kNone, false, ""},
      {{"--bluetooth", "bluez", "--bluetooth-adapter", "hci1"}, true, R::kBlueZ, false, "hci1"},
      {{"--simulate-sensors", "--headless"}, true, R::kBlueZ, true, ""},
      {{"--bluetooth"}, false, R::kBlueZ, false, ""},
      {{"--bluetooth", "usb"}, false, R::kBlueZ, false, ""},
  };
  for (const auto& c : cases) {
    auto o = parseBluetoothOptions(c.args);
    ASSERT_EQ(o.ok(), c.ok);
    // A failed parse holds no options to dereference, so the last two rows end here and their
    // other fields go unused.
    if (!c.ok)
      continue;
    EXPECT_EQ(o->radio, c.radio);
    EXPECT_EQ(o->simulateSensors, c.simulate);
    EXPECT_EQ(o->adapter, c.adapter);
  }
}

}  // namespace
}  // namespace platform
