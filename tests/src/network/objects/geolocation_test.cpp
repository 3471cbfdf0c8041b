#include "src/network/objects/geolocation.h"

#include <gtest/gtest.h>

#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Value;

VXNetworkGeolocationName place(std::optional<std::string> name,
                               std::optional<std::string> description = std::nullopt,
                               std::optional<double> latitude = std::nullopt,
                               std::optional<double> longitude = std::nullopt) {
  VXNetworkGeolocationName p;
  p.name = std::move(name);
  p.geolocationDescription = std::move(description);
  p.latitude = latitude;
  p.longitude = longitude;
  return p;
}

TEST(GeolocationNamesTest, ResultsInServerOrder) {
  VXNGeolocationNamesSuccessResponse response(200, json(R"({"results": [
      {"name": "Graz", "description": "Styria, AT", "latitude": 47.07, "longitude": 15.44},
      {"name": "Linz", "latitude": "48.3"},
      {"description": null}]})"));
  ASSERT_EQ(response.geolocationNames.size(), 3u);
  const auto& graz = response.geolocationNames[0];
  EXPECT_EQ(graz.name, "Graz");
  EXPECT_EQ(graz.description(), "Styria, AT");
  EXPECT_EQ(graz.latitude, 47.07);
  EXPECT_EQ(graz.longitude, 15.44);
  const auto& linz = response.geolocationNames[1];
  EXPECT_EQ(linz.latitude, 48.3);
  EXPECT_FALSE(linz.longitude.has_value());
  EXPECT_FALSE(linz.geolocationDescription.has_value());
  EXPECT_FALSE(response.geolocationNames[2].name.has_value());
  EXPECT_EQ(response.geolocationNames[2].geolocationDescription, "");

  EXPECT_TRUE(
      VXNGeolocationNamesSuccessResponse(200, json(R"({"results": []})")).geolocationNames.empty());
  EXPECT_TRUE(VXNGeolocationNamesSuccessResponse(200, json("{}")).geolocationNames.empty());
}

TEST(GeolocationNamesTest, Equality) {
  EXPECT_TRUE(place("A", "d", 1, 2).isEqual(place("A", "d", 1, 2)));
  EXPECT_FALSE(place("A", "d", 1, 2).isEqual(place("A", "d")));
  EXPECT_TRUE(place("A").isEqual(place("A")));
  EXPECT_FALSE(place("A").isEqual(place("B")));
  EXPECT_FALSE(place(std::nullopt).isEqual(place(std::nullopt)));
  EXPECT_FALSE(place("A", "x").isEqual(place("A", "y")));
}

TEST(GeolocationNamesTest, ArchiveRoundTrip) {
  for (const auto& original : {place("A", "d", 47.5, 15.25), place("B")}) {
    Value archive;
    original.encodeWithCoder(archive);
    EXPECT_TRUE(VXNetworkGeolocationName::initWithCoder(archive).isEqual(original));
  }
  Value archive;
  place("A", "d", 1, 2).encodeWithCoder(archive);
  EXPECT_EQ(archive, json(R"({"description": "d", "latitude": 1, "longitude": 2, "name": "A"})"));
  // Damaged archives read what they can.
  auto damaged = VXNetworkGeolocationName::initWithCoder(json(R"({"name": 3, "latitude": "x"})"));
  EXPECT_FALSE(damaged.name.has_value());
  EXPECT_FALSE(damaged.latitude.has_value());
}

TEST(IPLocationTest, NeedsBothCoordinates) {
  VXNIPLocationSuccessResponse response(
      200, json(R"({"location": {"latitude": 48.2, "longitude": "16.37"}})"));
  ASSERT_TRUE(response.ipLocation.has_value());
  EXPECT_FLOAT_EQ(response.ipLocation->latitude, 48.2f);
  EXPECT_FLOAT_EQ(response.ipLocation->longitude, 16.37f);

  EXPECT_FALSE(VXNIPLocationSuccessResponse(200, json(R"({"location": {"latitude": 48.2}})"))
                   .ipLocation.has_value());
  EXPECT_FALSE(VXNIPLocationSuccessResponse(200, json("{}")).ipLocation.has_value());
  EXPECT_FALSE(
      VXNIPLocationSuccessResponse(200, json(R"({"location": null})")).ipLocation.has_value());
}

}  // namespace
