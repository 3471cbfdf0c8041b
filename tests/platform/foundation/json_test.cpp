/*
 * Pins down how JSON text and values turn into each other: which numeric type a literal becomes,
 * the exact characters written out, which input is refused and where the error points. Parser and
 * writer are mostly checked against each other, by writing a value, reading it back and comparing,
 * while literal texts fix the forms that a round trip alone would not catch. Failures come back as
 * error results and not as exceptions.
 */
#include "platform/foundation/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/foundation/file_manager.h"

namespace platform {
namespace {

TEST(JSON, EveryKindRoundTrips) {
  // The two integer limits are here because neither survives a detour through a double, and the
  // string mixes quotes, control characters and non-ASCII text.
  Value original = Value::dictionary({
      {"string", "Grüße \"quoted\" \\ / \n\t\u0001"},
      {"int", 42},
      {"negative", std::numeric_limits<std::int64_t>::min()},
      {"unsigned", std::numeric_limits<std::uint64_t>::max()},
      {"real", 0.1},
      {"true", true},
      {"false", false},
      {"null", Value()},
      {"array", Value::array({1, "two", Value::array({}), Value::dictionary({})})},
      {"nested", Value::dictionary({{"a", Value::dictionary({{"b", 2.5}})}})},
  });
  auto text = JSONSerialization::dataWithJSONObject(original);
  ASSERT_TRUE(text.ok()) << text.error().localizedDescription();
  // The line break inside the sample string is written as an escape, so a raw one could only come
  // from layout.
  EXPECT_EQ(text->find('\n'), std::string::npos) << "compact output";
  auto back = JSONSerialization::JSONObjectWithData(*text);
  ASSERT_TRUE(back.ok()) << back.error().localizedDescription();
  EXPECT_EQ(*back, original);
  EXPECT_EQ((*back)["unsigned"].type(), Value::Type::UInt);
  EXPECT_TRUE((*back)["null"].isNull());
  // A null entry has to stay in the dictionary as a key with a null value; reading it as null
  // alone would not tell it from a missing key.
  EXPECT_TRUE((*back).contains("null"));
}

TEST(JSON, NumbersKeepTheirKind) {
  struct Case {
    const char* text;
    Value::Type type;
    double value;
  };
  // Whole numbers are Int up to 9223372036854775807, UInt from there up to 18446744073709551615,
  // and Real beyond that or below the signed minimum. A decimal point or an exponent makes a
  // number Real even if its value is whole, as with 1.0 and 1e2.
  const Case cases[] = {
      {"[0]", Value::Type::Int, 0},
      {"[-1]", Value::Type::Int, -1},
      {"[9223372036854775807]", Value::Type::Int, 9223372036854775807.0},
      {"[-9223372036854775808]", Value::Type::Int, -9223372036854775808.0},
      {"[9223372036854775808]", Value::Type::UInt, 9223372036854775808.0},
      {"[18446744073709551615]", Value::Type::UInt, 18446744073709551615.0},
      {"[18446744073709551616]", Value::Type::Real, 18446744073709551616.0},
      {"[-9223372036854775809]", Value::Type::Real, -9223372036854775809.0},
      {"[1.0]", Value::Type::Real, 1.0},
      {"[1e2]", Value::Type::Real, 100.0},
  };
  for (const auto& c : cases) {
    auto v = JSONSerialization::JSONObjectWithData(std::string_view(c.text));
    ASSERT_TRUE(v.ok()) << c.text;
    EXPECT_EQ((*v)[0].type(), c.type) << c.text;
    EXPECT_DOUBLE_EQ((*v)[0].doubleValue(), c.value) << c.text;
  }
  // The comparison above goes through double, which cannot hold this number exactly, so the
  // largest value is checked once more as an integer.
  auto max = JSONSerialization::JSONObjectWithData(std::string_view("[18446744073709551615]"));
  EXPECT_EQ((*max)[0].unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max());
}

// By default the top level must be an array or a dictionary. Reading and writing each have their
// own flag to lift this.
TEST(JSON, FragmentsOnlyWhenAllowed) {
  for (const char* text : {"\"text\"", "12", "true", "null"}) {
    EXPECT_FALSE(JSONSerialization::JSONObjectWithData(std::string_view(text)).ok()) << text;
    auto v = JSONSerialization::JSONObjectWithData(std::string_view(text),
                                                   JSONSerialization::kReadingAllowFragments);
    EXPECT_TRUE(v.ok()) << text;
  }
  EXPECT_FALSE(JSONSerialization::dataWithJSONObject(Value("x")).ok());
  auto fragment = JSONSerialization::dataWithJSONObject(
      Value("x"), JSONSerialization::kWritingFragmentsAllowed);
  ASSERT_TRUE(fragment.ok());
  EXPECT_EQ(*fragment, "\"x\"");
}

TEST(JSON, CompactUtf8Output) {
  // The keys are given as b, a and come out as a, b, so the output does not depend on insertion
  // order. Non-ASCII text is written as UTF-8 and not as escapes.
  auto text = JSONSerialization::dataWithJSONObject(
      Value::dictionary({{"b", Value::array({1, 2})}, {"a", "é😀"}}));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "{\"a\":\"é😀\",\"b\":[1,2]}");
  auto pretty = JSONSerialization::dataWithJSONObject(Value::dictionary({{"a", 1}}),
                                                      JSONSerialization::kWritingPrettyPrinted);
  EXPECT_NE(pretty->find('\n'), std::string::npos);
}

TEST(JSON, NumbersAndEscapesKeepTheirWrittenForm) {
  // The forms servers and stored files have always received.
  struct Case {
    Value value;
    const char* text;
  };
  // Fixed notation runs from 0.0001 up to 1e14, and 1e-5 and 1e15 switch to an exponent of at
  // least two digits. Whole reals keep their .0, so they read back as Real and not as Int. In
  // strings the slash and byte 7f stay as they are, while control characters are escaped.
  const Case cases[] = {
      {0.1, "[0.1]"},
      {1.0, "[1.0]"},
      {-0.0, "[-0.0]"},
      {100.0, "[100.0]"},
      {1e14, "[100000000000000.0]"},
      {1e15, "[1e+15]"},
      {1e20, "[1e+20]"},
      {1e-5, "[1e-05]"},
      {0.0001, "[0.0001]"},
      {-2.5e-7, "[-2.5e-07]"},
      {5e-324, "[5e-324]"},
      {1.7976931348623157e308, "[1.7976931348623157e+308]"},
      {std::numeric_limits<std::int64_t>::min(), "[-9223372036854775808]"},
      {std::numeric_limits<std::uint64_t>::max(), "[18446744073709551615]"},
      {"a\x01\x1f\x7f\"\\/\b\f\n\r\t", "[\"a\\u0001\\u001f\x7f\\\"\\\\/\\b\\f\\n\\r\\t\"]"},
      {Value::dictionary({{"\n", Value::array({})}, {"a", Value::dictionary({})}}),
       "[{\"\\n\":[],\"a\":{}}]"},
  };
  for (const auto& c : cases) {
    // The array around each value is needed because a bare number or string is refused at the top
    // level.
    auto text = JSONSerialization::dataWithJSONObject(Value::array({c.value}));
    ASSERT_TRUE(text.ok()) << c.text;
    EXPECT_EQ(*text, c.text);
    auto back = JSONSerialization::JSONObjectWithData(*text);
    ASSERT_TRUE(back.ok()) << c.text;
    EXPECT_EQ((*back)[0], c.value) << c.text;
  }
}

TEST(JSON, ReadsEscapesSurrogatesAndEdgeForms) {
  struct Case {
    std::string text;
    Value expected;
  };
  // The first string is 4 + 1 + 1 + 2 = 8 bytes, and the length is spelled out because of the zero
  // byte inside. The other rows show that a leading byte order mark is skipped, the last of two
  // equal keys wins, and 1e-400 quietly becomes zero.
  const Case cases[] = {
      {"[\"\\ud83d\\ude00\\u0000\\/\\u00e9\"]", Value::array({std::string("😀\0/é", 8)})},
      {"\xEF\xBB\xBF[1]", Value::array({1})},
      {" \t\r\n{\"a\" : 1 , \"a\":2}\n", Value::dictionary({{"a", 2}})},
      {"[-0, -0.0, 1E+2, 1e-400]", Value::array({0, -0.0, 100.0, 0.0})},
  };
  for (const auto& c : cases) {
    auto v = JSONSerialization::JSONObjectWithData(c.text);
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error().localizedDescription();
    EXPECT_EQ(*v, c.expected) << c.text;
  }
  // Either half of a surrogate pair is refused alone, whether escaped or encoded directly as ed a0
  // 80. So is 1e400, since overflow is an error although underflow is not.
  for (const char* bad :
       {"[\"\\ud83d\"]", "[\"\\ude00\"]", "[\"\\x\"]", "[01]", "[1.]", "[.5]", "[-]", "[1e]",
        "[\"\x01\"]", "[\"\xed\xa0\x80\"]", "[1e400]", "[nul]", "{\"a\"}", "{1:2}"}) {
    EXPECT_FALSE(JSONSerialization::JSONObjectWithData(std::string_view(bad)).ok()) << bad;
  }
}

TEST(JSON, MalformedInputGivesAnErrorWithItsPosition) {
  struct Case {
    const char* text;
    std::int64_t position;
  };
  // Positions are byte offsets from zero. Input that stops too early points just past its end, as
  // {"a":1 does with 6, and {"a":1,} points at the brace after the comma. [1] trailing gives 6 and
  // not 4, because the letters t and r could still begin true.
  const Case cases[] = {
      {"", 0},           {"{\"a\":1", 6}, {"{\"a\":1,}", 7},        {"[1,2", 4},
      {"{\"a\" 1}", 5},  {"[tru]", 4},    {"[\"unterminated]", 15}, {"[1] trailing", 6},
      {"[\"\xff\"]", 2},
  };
  for (const auto& c : cases) {
    auto v = JSONSerialization::JSONObjectWithData(std::string_view(c.text));
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_EQ(v.error().domain, kCocoaErrorDomain);
    EXPECT_EQ(v.error().code, kPropertyListReadCorruptError);
    EXPECT_EQ(v.error().userInfo["NSJSONSerializationErrorIndex"].integerValue(), c.position)
        << c.text << ": " << v.error().localizedDescription();
    EXPECT_NE(v.error().localizedDescription().find("correct format"), std::string::npos);
  }
}

// Unlimited recursion would overflow the stack on 100000 open brackets and kill the process, so
// the parser has to give up with an error. The 200 levels below must still be read.
TEST(JSON, DeepNestingIsRefusedNotCrashed) {
  std::string deep(100000, '[');
  auto v = JSONSerialization::JSONObjectWithData(deep);
  EXPECT_FALSE(v.ok());
  std::string fine(200, '[');
  fine += std::string(200, ']');
  EXPECT_TRUE(JSONSerialization::JSONObjectWithData(fine).ok());
}

TEST(JSON, ValuesWithoutJsonFormGiveAnError) {
  struct Bad : Object {};
  // Dates, raw data, foreign objects, infinity, NaN and text that is not valid UTF-8 have no JSON
  // form. Each sits in an array, so it is the element that is refused and not a bare top-level
  // value.
  const Value bad[] = {
      Value::array({Date(0)}),
      Value::array({Data{1}}),
      Value::array({Value(std::make_shared<Bad>())}),
      Value::array({std::numeric_limits<double>::infinity()}),
      Value::array({std::numeric_limits<double>::quiet_NaN()}),
      Value::array({std::string("\xff\xfe")}),
  };
  for (const auto& value : bad) {
    // The quick check and the writer must agree, so that a caller who asks first is not surprised
    // by an error later.
    EXPECT_FALSE(JSONSerialization::isValidJSONObject(value)) << value.debugDescription();
    auto text = JSONSerialization::dataWithJSONObject(value);
    ASSERT_FALSE(text.ok()) << value.debugDescription();
    EXPECT_EQ(text.error().code, kPropertyListWriteInvalidError);
  }
  EXPECT_TRUE(JSONSerialization::isValidJSONObject(Value::array({1, "a"})));
}

}  // namespace
}  // namespace platform
