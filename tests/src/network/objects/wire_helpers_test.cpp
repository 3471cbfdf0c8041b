/*
 * Checks the small conversions between app values and the server's wire format: millisecond
 * timestamps, null-aware lookups, the locale name, Base64 text and booleans as text. Timestamps
 * and Base64 are tested in both directions, with reading more lenient than writing. The tests are
 * independent of each other, except that the locale test replaces a global defaults reader and has
 * to put it back.
 */
#include "src/network/objects/wire/wire_helpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/locale.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Date;
using platform::Value;

// Rounds to the nearest millisecond: 1.0006 s is 1000.6 ms and gives "1001". Times before 1970
// keep their minus sign.
TEST(ServerTimestampTest, WritesRoundedMillisecondsWithoutFraction) {
  EXPECT_EQ(network::serverTimestampString(Date(1.5)), "1500");
  EXPECT_EQ(network::serverTimestampString(Date(0)), "0");
  EXPECT_EQ(network::serverTimestampString(Date(1.0006)), "1001");
  EXPECT_EQ(network::serverTimestampString(Date(1400000000.123)), "1400000000123");
  EXPECT_EQ(network::serverTimestampString(Date(-2.5)), "-2500");
  EXPECT_EQ(VXServerTools::stringForTimestamp(Date(1.5)), "1500");
}

// Text is read up to the first character that is not part of the number, after leading spaces, so
// " 1500ms" gives 1500. Fractions of a millisecond are cut off, true counts as 1 ms, and values
// without a number give the epoch.
TEST(ServerTimestampTest, ReadsNumbersAndNumericTexts) {
  struct Case {
    const char* json;
    double seconds;
  } cases[] = {
      {"1500", 1.5},
      {"1500.9", 1.5},
      {"\"1500\"", 1.5},
      {"\" 1500ms\"", 1.5},
      {"\"abc\"", 0},
      {"null", 0},
      {"true", 0.001},
      {"[1500]", 0},
      {"-1000", -1},
      {"\"\"", 0},
      {"1400000000123", 1400000000.123},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(network::serverTimestampValue(json(c.json)).secondsSince1970, c.seconds)
        << c.json;
  }
  EXPECT_DOUBLE_EQ(network::serverTimestampValue(std::string_view("1500")).secondsSince1970, 1.5);
}

TEST(ServerTimestampTest, DateSurvivesRoundTripToTheMillisecond) {
  Date date(1234567890.123);
  Date back = network::serverTimestampValue(std::string_view(network::serverTimestampString(date)));
  // Compares milliseconds because the text holds nothing finer, so the seconds as doubles need not
  // match exactly.
  EXPECT_EQ(back.millis(), date.millis());
}

TEST(NullLookupTest, NullAndMissingAreAbsentButEmptyTextIsNot) {
  Value dict = json(R"({"n": null, "s": "", "z": 0})");
  EXPECT_EQ(network::objectForKeyIgnoringNSNull(dict, "n"), nullptr);
  EXPECT_EQ(network::objectForKeyIgnoringNSNull(dict, "missing"), nullptr);
  ASSERT_NE(network::objectForKeyIgnoringNSNull(dict, "s"), nullptr);
  EXPECT_EQ(network::objectForKeyIgnoringNSNull(dict, "s")->asString(), "");
  ASSERT_NE(network::objectForKeyIgnoringNSNull(dict, "z"), nullptr);

  // The plain lookup sees the null, which then reads as empty, 0, NO and the epoch.
  const Value* null = network::objectForKey(dict, "n");
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->count(), 0u);
  EXPECT_EQ(null->intValue(), 0);
  EXPECT_FALSE(null->boolValue());
  EXPECT_EQ(null->stringValue(), "");
  EXPECT_EQ(network::serverTimestampValue(*null), Date(0));

  // Looking up a key in something that is not a dictionary gives no result instead of failing.
  EXPECT_EQ(network::objectForKey(json("[1, 2]"), "n"), nullptr);
  EXPECT_EQ(network::objectForKey(Value(), "n"), nullptr);
}

TEST(KestravonLocaleTest, JoinsFirstLanguageAndCountry) {
  EXPECT_EQ(network::kestravonLocale({"fr", "en"}, "CA"), "fr-CA");
  EXPECT_EQ(network::kestravonLocale({"de"}, "AT"), "de-AT");
}

TEST(KestravonLocaleTest, UsesPreferredLanguageAndCurrentCountry) {
  // The language comes from this list and the country from the current locale, so "en_CA" adds
  // just the CA to "fr".
  platform::Locale::setUserDefaultsReader([](std::string_view key) {
    return key == "AppleLanguages" ? Value::array({"fr", "en"}) : Value();
  });
  {
    platform::ScopedCurrentLocale canada("en_CA");
    EXPECT_EQ(network::kestravonLocale(), "fr-CA");
  }
  // The reader is global, so leaving it in place would affect tests that run later.
  platform::Locale::setUserDefaultsReader(nullptr);
}

platform::Data bytes(size_t n) {
  platform::Data data(n);
  for (size_t i = 0; i < n; ++i)
    data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return data;
}

// 57 bytes fill one line exactly, as 57 / 3 * 4 = 76. With 60 bytes, four characters move to a
// second line. At 114 bytes both lines are full, and still no line feed follows the last one.
TEST(Base64Test, WritesLinesOf76CharactersWithoutTrailingLineFeed) {
  EXPECT_EQ(VXNetworkHelper::base64StringForData({}), "");
  EXPECT_EQ(VXNetworkHelper::base64StringForData({'a', 'b', 'c'}), "YWJj");
  EXPECT_EQ(VXNetworkHelper::base64StringForData({'a'}), "YQ==");
  EXPECT_EQ(VXNetworkHelper::base64StringForData({'a', 'b'}), "YWI=");

  std::string one = VXNetworkHelper::base64StringForData(bytes(57));
  EXPECT_EQ(one.size(), 76u);
  EXPECT_EQ(one.find('\n'), std::string::npos);

  std::string two = VXNetworkHelper::base64StringForData(bytes(60));
  ASSERT_EQ(two.size(), 76u + 1 + 4);
  EXPECT_EQ(two[76], '\n');
  EXPECT_EQ(two.find('\r'), std::string::npos);

  std::string three = VXNetworkHelper::base64StringForData(bytes(114));
  EXPECT_EQ(three.size(), 76u + 1 + 76);
}

TEST(Base64Test, DecodesWhatItWritesAndSkipsLineBreaks) {
  // The sizes cover each padding case and both sides of the 57-byte line limit.
  for (size_t n : {0, 1, 2, 3, 56, 57, 58, 60, 1000}) {
    platform::Data data = bytes(n);
    std::string text = VXNetworkHelper::base64StringForData(data);
    EXPECT_EQ(VXNetworkHelper::dataForBase64String(text), data) << n;
  }
  std::string text = VXNetworkHelper::base64StringForData(bytes(200));
  // Turns each line feed into CR LF, since the decoder must accept both line endings.
  std::string crlf;
  for (char c : text)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(VXNetworkHelper::dataForBase64String(crlf), bytes(200));
  EXPECT_EQ(VXNetworkHelper::dataForBase64String(" Y W\tJj "), platform::Data({'a', 'b', 'c'}));
  // Unpadded text decodes as well.
  EXPECT_EQ(VXNetworkHelper::dataForBase64String("YQ"), platform::Data({'a'}));
}

// A single left-over character holds just 6 bits, too few for a byte, so "Y" and "YWJjZ" fail. The
// others have too much padding or padding in front of more data. Failure is an empty optional,
// distinct from the empty data that empty text gives.
TEST(Base64Test, RejectsTextThatCannotBeBase64) {
  for (const char* text : {"Y", "YWJjZ", "YQ===", "Y===", "YQ==YQ==", "=YWJj", "YWJ=j"}) {
    EXPECT_EQ(VXNetworkHelper::dataForBase64String(text), std::nullopt) << text;
  }
}

TEST(ServerToolsTest, BooleansAsText) {
  EXPECT_EQ(VXServerTools::stringForBOOL(true), "true");
  EXPECT_EQ(VXServerTools::stringForBOOL(false), "false");
}

}  // namespace
