/*
 * Checks how sport devices and firmware lists are read from JSON and what a device writes into its
 * two outgoing JSON objects. A device keeps its family both as received text and as a number, and
 * two static lookups translate between them; the request body relies on the number. The response
 * tests then pin down how missing, empty and wrongly typed values are told apart.
 */
#include "src/network/objects/sport_device.h"

#include <gtest/gtest.h>

#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Date;

TEST(SportDeviceTest, ReadsADevice) {
  VXNetworkSportDevice device(json(R"({"udid": "AB:CD", "name": "Scale", "vendor": "Kestravon",
                                       "family": "brenlo", "version": "1.2",
                                       "updatedAt": 1500})"));
  EXPECT_EQ(device.udid, "AB:CD");
  EXPECT_EQ(device.name, "Scale");
  EXPECT_EQ(device.vendor, "Kestravon");
  EXPECT_EQ(device.familyString, "brenlo");
  EXPECT_EQ(device.family, VXNetworkSportDevice::kFamilyBrenlo);
  EXPECT_EQ(device.version, "1.2");
  // The body gives milliseconds while Date counts seconds: 1500 / 1000 = 1.5.
  EXPECT_EQ(device.updatedAt, Date(1.5));
  EXPECT_FALSE(device.hardwareVersion.has_value());

  // Family matching is case-sensitive, so "Tarvo" is not "tarvo" and the number becomes unknown.
  // The received text is still kept, so nothing the server sent is lost.
  VXNetworkSportDevice bare(json(R"({"family": "Tarvo"})"));
  EXPECT_EQ(bare.family, VXNetworkSportDevice::kFamilyUnknown);
  EXPECT_EQ(bare.familyString, "Tarvo");
  EXPECT_FALSE(bare.updatedAt.has_value());
}

TEST(SportDeviceTest, FamilyTables) {
  EXPECT_EQ(VXNetworkSportDevice::familyEnumForFamilyString("tarvo"), 1u);
  EXPECT_EQ(VXNetworkSportDevice::familyEnumForFamilyString("brenlo"), 2u);
  EXPECT_EQ(VXNetworkSportDevice::familyEnumForFamilyString("TARVO"), 0u);
  EXPECT_EQ(VXNetworkSportDevice::familyEnumForFamilyString(std::nullopt), 0u);
  EXPECT_EQ(VXNetworkSportDevice::familyStringForFamilyEnum(1), "tarvo");
  EXPECT_EQ(VXNetworkSportDevice::familyStringForFamilyEnum(2), "brenlo");
  // Numbers without a family text give nullopt, which lets requestBody() leave the key out.
  EXPECT_EQ(VXNetworkSportDevice::familyStringForFamilyEnum(0), std::nullopt);
  EXPECT_EQ(VXNetworkSportDevice::familyStringForFamilyEnum(3), std::nullopt);
}

TEST(SportDeviceTest, RequestBodyAndFirmwareQuery) {
  VXNetworkSportDevice device;
  device.udid = "U";
  device.name = "Tarvo One";
  device.vendor = "Kestravon";
  device.family = VXNetworkSportDevice::kFamilyTarvo;
  // An empty text counts as unset: the firmware query below has no hardware version, only the udid
  // and swVersion. Neither of those two appears in requestBody().
  device.hardwareVersion = "";
  device.softwareVersion = "3.1";
  EXPECT_EQ(device.requestBody(),
            json(R"({"name": "Tarvo One", "vendor": "Kestravon", "family": "tarvo"})"));
  EXPECT_EQ(device.compatibleFirmwaresQuery(), json(R"({"udid": "U", "swVersion": "3.1"})"));
  // 7 has no family text, so the key disappears instead of being sent empty.
  device.family = 7;
  EXPECT_FALSE(device.requestBody().contains("family"));
}

// Unlike the device itself, which reads the number 1500, this response takes updatedAt only from
// text. The same number without quotes must give no date.
TEST(SportDeviceResponseTest, UpdatedAtOnlyFromNonEmptyText) {
  struct Case {
    const char* body;
    std::optional<Date> updatedAt;
  } cases[] = {
      {R"({"updatedAt": "1500"})", Date(1.5)},
      {R"({"updatedAt": ""})", std::nullopt},
      {R"({"updatedAt": 1500})", std::nullopt},
      {R"({"updatedAt": null})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VXNSportDeviceSuccessResponse(200, json(c.body)).updatedAt, c.updatedAt) << c.body;
  }
}

TEST(SportDeviceResponseTest, CompatibleFirmwares) {
  VXNSportDeviceCompatibleFirmwaresSuccessResponse response(200, json(R"({
      "meta": {"latestAppVersion": "5.2"},
      "compatibleFirmwares": [
        {"url": "https://fw/1", "md5": "abc", "swVersion": "2", "fwVersion": "3",
         "createdAt": "1500", "mandatory": true},
        {"url": "https://fw/2"}]})"));
  EXPECT_EQ(response.latestAppVersion, "5.2");
  ASSERT_TRUE(response.compatibleFirmwares.has_value());
  ASSERT_EQ(response.compatibleFirmwares->size(), 2u);
  const auto& first = (*response.compatibleFirmwares)[0];
  EXPECT_EQ(first.url, "https://fw/1");
  EXPECT_EQ(first.md5, "abc");
  EXPECT_EQ(first.softwareVersion, "2");
  EXPECT_EQ(first.firmwareVersion, "3");
  EXPECT_EQ(first.createdAt, Date(1.5));
  EXPECT_TRUE(first.mandatory);
  EXPECT_FALSE((*response.compatibleFirmwares)[1].mandatory);
  // The second entry has only a url and is still listed; a missing "mandatory" reads as false and
  // a missing date stays empty.
  EXPECT_FALSE((*response.compatibleFirmwares)[1].createdAt.has_value());

  VXNSportDeviceCompatibleFirmwaresSuccessResponse empty(200,
                                                         json(R"({"compatibleFirmwares": []})"));
  // An empty array and a missing key are different answers: here the optional holds an empty list,
  // while below it holds nothing.
  ASSERT_TRUE(empty.compatibleFirmwares.has_value());
  EXPECT_TRUE(empty.compatibleFirmwares->empty());
  EXPECT_FALSE(empty.latestAppVersion.has_value());

  VXNSportDeviceCompatibleFirmwaresSuccessResponse none(200, json(R"({"meta": {}})"));
  EXPECT_FALSE(none.compatibleFirmwares.has_value());
  EXPECT_FALSE(none.latestAppVersion.has_value());
}

}  // namespace
