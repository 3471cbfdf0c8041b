/*
 * Checks the wording of the heart rate search screen against tables of expected strings. The
 * button title, the connected line and the device name are static lookups that depend only on
 * their arguments. The picture, the title and the start texts come from an instance, whose
 * constructor flag selects the hitoe variant. Where there is nothing to show, the lookups return
 * an empty optional, which the tests tell apart from an empty string.
 */
#include "src/sensors/screens/vx_heart_rate_search_texts.h"

#include <gtest/gtest.h>

#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

using HeartRateSearchTextsTest = UikitTest;

TEST_F(HeartRateSearchTextsTest, TheSearchButtonNamesWhatATapDoesInEachState) {
  const struct {
    VXHeartRateSearchState state;
    // Optional because the connected state has no button title. An optional holding an empty
    // string does not equal std::nullopt, so returning "" for that state would fail.
    std::optional<std::string> title;
  } cases[] = {
      {VXHeartRateSearchStateStart, "Connect Now"},
      {VXHeartRateSearchStateSearching, "Cancel"},
      {VXHeartRateSearchStateError, "Try again"},
      {VXHeartRateSearchStateConnected, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXHeartRateSearchTexts::searchButtonTitle(c.state), c.title) << c.state;
}

TEST_F(HeartRateSearchTextsTest, TheConnectedLineNamesTheDeviceAndOnlyTheReceiversChannel) {
  const struct {
    VXHeartRateDeviceType type;
    // For the receiver, -1 means uncoded while 0 is a real channel, so a plain test for non-zero
    // would give the wrong line. The Bluetooth row passes 3 to show that other types ignore the
    // channel.
    int channel;
    const char* line;
  } cases[] = {
      {VXHeartRateDeviceTypeKestravonReceiver, 9,
       "Your Kestravon Receiver and Heart Rate Monitor is connected. (Coded, Channel 9)"},
      {VXHeartRateDeviceTypeKestravonReceiver, 0,
       "Your Kestravon Receiver and Heart Rate Monitor is connected. (Coded, Channel 0)"},
      {VXHeartRateDeviceTypeKestravonReceiver, -1,
       "Your Kestravon Receiver and Heart Rate Monitor is connected. (Uncoded)"},
      {VXHeartRateDeviceTypeAntPlus, 9, "Your ANT+ Heart Rate Monitor is connected."},
      {VXHeartRateDeviceTypeKestravonBluetooth, -1,
       "Your Kestravon Heart Rate Combo Monitor is connected."},
      {VXHeartRateDeviceTypeBluetooth, 3, "Your Bluetooth Heart Rate Monitor is connected."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXHeartRateSearchTexts::connectedDescription(c.type, c.channel), c.line)
        << c.type << " " << c.channel;
  EXPECT_EQ(VXHeartRateSearchTexts::deviceName(VXHeartRateDeviceTypeNone), std::nullopt);
}

TEST_F(HeartRateSearchTextsTest, TheHitoeScreenShowsNoBluetoothPictureAndItsOwnStartTexts) {
  const VXHeartRateSearchTexts ours, hitoe(true);
  EXPECT_EQ(ours.devicePicture(VXHeartRateDeviceTypeBluetooth), "img_settings_bluetooth");
  EXPECT_EQ(hitoe.devicePicture(VXHeartRateDeviceTypeBluetooth), std::nullopt);
  EXPECT_EQ(hitoe.devicePicture(VXHeartRateDeviceTypeAntPlus), "img_settings_ant_plus");
  EXPECT_EQ(ours.devicePicture(VXHeartRateDeviceTypeNone), std::nullopt);
  EXPECT_EQ(ours.title(), "Heart Rate Connect");
  EXPECT_EQ(hitoe.title(), "hitoe transmitter");
  EXPECT_EQ(ours.startHeadline(), "Connect to your Heart Rate Monitor");
  EXPECT_EQ(hitoe.startHeadline(), "Connect to hitoe transmitter");
  // Only this phrase of the longer description is checked. It quotes the button title of the start
  // state, so the two have to change together.
  EXPECT_NE(hitoe.startDescription().find("Tap \"Connect Now\""), std::string::npos);
}

}  // namespace
}  // namespace kv::test
