/*
 * Checks the answers for place names and for the location of an IP address, along with the
 * equality and archiving of a single place. place() builds places without any JSON, and equal()
 * compares the objects behind two pointers. The parsing tests use JSON texts instead, which lets
 * them cover numbers sent as strings and parts that are null, empty or missing.
 */
#include "src/network/objects/geolocation.h"

#include <gtest/gtest.h>

#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Value;

// Arguments left out stay unset rather than zero, so a place without coordinates is not the same
// input as one at 0, 0.
std::shared_ptr<VXNetworkGeolocationName> place(
    std::optional<std::string> name,
    std::optional<std::string> description = std::nullopt,
    std::optional<double> latitude = std::nullopt,
    std::optional<double> longitude = std::nullopt) {
  auto p = std::make_shared<VXNetworkGeolocationName>();
  p->name = std::move(name);
  p->geolocationDescription = std::move(description);
  p->latitude = latitude;
  p->longitude = longitude;
  return p;
}

// Comparing the shared pointers would compare addresses, so the objects are compared instead.
// Neither pointer may be null.
bool equal(const std::shared_ptr<VXNetworkGeolocationName>& a,
           const std::shared_ptr<VXNetworkGeolocationName>& b) {
  return a->isEqual(*b);
}

TEST(GeolocationNamesTest, ResultsInServerOrder) {
  VXNGeolocationNamesSuccessResponse response(200, json(R"({"results": [
      {"name": "Graz", "description": "Styria, AT", "latitude": 47.07, "longitude": 15.44},
      {"name": "Linz", "latitude": "48.3"},
      {"description": null}]})"));
  ASSERT_EQ(response.geolocationNames.size(), 3u);
  const auto& graz = *response.geolocationNames[0];
  EXPECT_EQ(graz.name, "Graz");
  EXPECT_EQ(graz.description(), "Styria, AT");
  EXPECT_EQ(graz.latitude, 47.07);
  EXPECT_EQ(graz.longitude, 15.44);
  const auto& linz = *response.geolocationNames[1];
  EXPECT_EQ(linz.latitude, 48.3);
  EXPECT_FALSE(linz.longitude.has_value());
  EXPECT_FALSE(linz.geolocationDescription.has_value());
  EXPECT_FALSE(response.geolocationNames[2]->name.has_value());
  // A null description reads as an empty string, while the missing one of Linz stays unset.
  EXPECT_EQ(response.geolocationNames[2]->geolocationDescription, "");

  EXPECT_TRUE(
      VXNGeolocationNamesSuccessResponse(200, json(R"({"results": []})")).geolocationNames.empty());
  EXPECT_TRUE(VXNGeolocationNamesSuccessResponse(200, json("{}")).geolocationNames.empty());
}

TEST(GeolocationNamesTest, Equality) {
  EXPECT_TRUE(equal(place("A", "d", 1, 2), place("A", "d", 1, 2)));
  EXPECT_FALSE(equal(place("A", "d", 1, 2), place("A", "d")));
  EXPECT_TRUE(equal(place("A"), place("A")));
  EXPECT_FALSE(equal(place("A"), place("B")));
  // Two places without a name are not equal, although their other fields are alike.
  EXPECT_FALSE(equal(place(std::nullopt), place(std::nullopt)));
  EXPECT_FALSE(equal(place("A", "x"), place("A", "y")));
}

TEST(GeolocationNamesTest, KeyedArchiveRoundTrip) {
  for (const auto& original : {place("A", "d", 47.5, 15.25), place("B")}) {
    // The place is archived inside a one-element list, so it has to survive as an object nested in
    // a Value.
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(
        Value(platform::Array{Value(original)}));
    ASSERT_TRUE(data.ok());
    auto back = platform::KeyedUnarchiver::unarchiveObjectWithData(*data);
    ASSERT_TRUE(back.ok());
    auto copy = back->at(0).asObjectOf<VXNetworkGeolocationName>();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEqual(*original));
    // This compares addresses: the copy must be a new object.
    EXPECT_NE(copy, original);
  }
}

TEST(IPLocationTest, NeedsBothCoordinates) {
  VXNIPLocationSuccessResponse response(
      200, json(R"({"location": {"latitude": 48.2, "longitude": "16.37"}})"));
  ASSERT_TRUE(response.ipLocation.has_value());
  EXPECT_FLOAT_EQ(response.ipLocation->latitude, 48.2f);
  EXPECT_FLOAT_EQ(response.ipLocation->longitude, 16.37f);

  // A latitude alone leaves the location unset; the longitude is not filled in with zero.
  EXPECT_FALSE(VXNIPLocationSuccessResponse(200, json(R"({"location": {"latitude": 48.2}})"))
                   .ipLocation.has_value());
  EXPECT_FALSE(VXNIPLocationSuccessResponse(200, json("{}")).ipLocation.has_value());
  EXPECT_FALSE(
      VXNIPLocationSuccessResponse(200, json(R"({"location": null})")).ipLocation.has_value());
}

}  // namespace
