/*
 * Checks that success and error responses keep their status and payload and print them in a fixed
 * layout, then pins down how JSON values turn into integers and booleans. The conversion tests go
 * through VXNSettingsSuccessResponse, using one integer key and one boolean key as probes. Bodies
 * that are not JSON objects must leave the settings unset.
 */
#include "src/network/objects/response.h"

#include <gtest/gtest.h>

#include "src/network/objects/server_side_settings.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Value;

TEST(SuccessResponseTest, KeepsStatusAndBodyUnchanged) {
  Value body = json(R"({"a": 1})");
  VXNSuccessResponse response(201, body);
  EXPECT_EQ(response.httpStatusCode, 201);
  EXPECT_EQ(response.responseDictionary, body);
  // Building from a parsed dictionary does not fill the raw JSON bytes.
  EXPECT_FALSE(response.jsonData.has_value());
}

TEST(SuccessResponseTest, DescriptionShowsStatusAndDictionary) {
  Value body = json(R"({"a": 1})");
  VXNSuccessResponse response(200, body);
  EXPECT_EQ(response.description(),
            "http status code { 200 } | dictionary { " + body.debugDescription() + " }");
  // A null body prints as "(null)" instead of being left out, so the text keeps both parts.
  EXPECT_EQ(VXNSuccessResponse(204, Value()).description(),
            "http status code { 204 } | dictionary { (null) }");
}

TEST(ErrorResponseTest, CarriesStatusAndError) {
  VXNErrorResponse server(500, platform::Error("com.kestravon.kestravon", 500));
  EXPECT_EQ(server.httpStatusCode, 500);
  ASSERT_TRUE(server.error.has_value());
  EXPECT_EQ(server.error->code, 500);
  // A search, not an equality check, because the rest of the error text is not fixed here.
  EXPECT_NE(server.description().find("http status code { 500 } | error { Error Domain="
                                      "com.kestravon.kestravon Code=500"),
            std::string::npos)
      << server.description();

  // Status 0 goes with a failure below HTTP, where no status code was received.
  VXNErrorResponse transport(0, platform::Error("NSURLErrorDomain", -1004, "Could not connect"));
  EXPECT_EQ(transport.httpStatusCode, 0);
  EXPECT_NE(transport.description().find("Could not connect"), std::string::npos);

  VXNErrorResponse none(401, std::nullopt);
  EXPECT_EQ(none.description(), "http status code { 401 } | error { (null) }");
}

// The conventions every parser follows, seen through one of them.
TEST(ParsingConventionsTest, IntegersFromNumbersAndNumericTexts) {
  // The value is pasted into the body as it stands, so JSON texts carry their own escaped quotes.
  // Numbers lose their fraction toward zero (-42.9 gives -42), texts are read up to the first
  // character that does not fit (" -7x" gives -7), and values beyond 32 bits are clamped at either
  // end.
  struct Case {
    const char* value;
    std::int32_t expected;
  } cases[] = {
      {"42", 42},
      {"42.9", 42},
      {"\"42\"", 42},
      {"\" -7x\"", -7},
      {"\"x\"", 0},
      {"null", 0},
      {"true", 1},
      {"-42.9", -42},
      {"1e12", 2147483647},
      {"\"99999999999\"", 2147483647},
      {"-1e12", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    VXNSettingsSuccessResponse response(
        200, json(std::string(R"({"goodGpsAccuracy": )") + c.value + "}"));
    // A null under an existing key still counts as present and reads as 0; an absent key is what
    // leaves the field unset.
    ASSERT_TRUE(response.settings.goodGpsAccuracy.has_value()) << c.value;
    EXPECT_EQ(*response.settings.goodGpsAccuracy, c.expected) << c.value;
  }
}

TEST(ParsingConventionsTest, Booleans) {
  // In texts, blanks, a sign and zeros are skipped before the deciding character, so " +0y" is
  // true through its y while "0" is false. Numbers are compared with zero before any cutting: 0.5
  // is true although it would be 0 as an integer.
  struct Case {
    const char* value;
    bool expected;
  } cases[] = {
      {"true", true},  {"1", true},          {"\"true\"", true}, {"\"YES\"", true},
      {"\"1\"", true}, {"\" +0y\"", true},   {"0.5", true},      {"false", false},
      {"0", false},    {"\"false\"", false}, {"\"no\"", false},  {"\"0\"", false},
      {"null", false}, {"\"\"", false},
  };
  for (const auto& c : cases) {
    VXNSettingsSuccessResponse response(
        200, json(std::string(R"({"showRateDialog": )") + c.value + "}"));
    ASSERT_TRUE(response.settings.showRateDialog.has_value()) << c.value;
    EXPECT_EQ(*response.settings.showRateDialog, c.expected) << c.value;
  }
}

TEST(ParsingConventionsTest, EmptyOrNonJsonBodyGivesDefaults) {
  // The default Value stands for no body; the others are valid JSON of the wrong kind.
  for (const Value& body : {Value(), json("[]"), json("\"text\""), json("17")}) {
    VXNSettingsSuccessResponse response(200, body);
    EXPECT_FALSE(response.settings.goodGpsAccuracy.has_value());
    EXPECT_FALSE(response.settings.autoPause.has_value());
    EXPECT_FALSE(response.settings.liveTracking.has_value());
  }
}

}  // namespace
