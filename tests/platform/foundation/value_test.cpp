/*
 * Checks how a Value holding a number, string, null or array converts to each scalar type and to
 * text. The cases sit in tables of inputs and expected results, or in single expectations for
 * range limits and storage types. The tests share no state and can run in any order.
 */
#include "platform/foundation/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace platform {
namespace {

// Reals are truncated towards zero. Strings give their leading number after blanks, and null,
// arrays and text without a number give zero. The integer readers stop at the first non-digit, so
// "1e3" is 1 as an integer but 1000 as a double.
TEST(ValueConversion, NumbersAndStringsConvertLikeTheirObjectiveCCounterparts) {
  struct Case {
    Value value;
    std::int32_t intValue;
    std::int64_t integerValue;
    double doubleValue;
    bool boolValue;
  };
  const Case cases[] = {
      {Value(42), 42, 42, 42.0, true},
      {Value(-7), -7, -7, -7.0, true},
      {Value(0), 0, 0, 0.0, false},
      {Value(2.75), 2, 2, 2.75, true},
      {Value(-2.75), -2, -2, -2.75, true},
      {Value(0.4), 0, 0, 0.4, true},  // non-zero real is YES
      {Value(true), 1, 1, 1.0, true},
      {Value(false), 0, 0, 0.0, false},
      {Value("  123abc"), 123, 123, 123.0, true},
      {Value("-15.5kg"), -15, -15, -15.5, true},
      {Value("1e3"), 1, 1, 1000.0, true},
      {Value(".5"), 0, 0, 0.5, false},
      {Value("abc"), 0, 0, 0.0, false},
      {Value(""), 0, 0, 0.0, false},
      {Value(), 0, 0, 0.0, false},
      {Value::array({1, 2}), 0, 0, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.debugDescription());
    EXPECT_EQ(c.value.intValue(), c.intValue);
    EXPECT_EQ(c.value.integerValue(), c.integerValue);
    EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.doubleValue);
    EXPECT_EQ(c.value.boolValue(), c.boolValue);
  }
}

// Leading blanks, a sign and zeros are passed over, then the next character decides: Y, T or a
// digit 1 to 9 in these cases means true. "007" is decided by its 7, while "000" runs out of
// characters and is false.
TEST(ValueConversion, BoolOfStringsIsYesForYTAndNonZeroDigits) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"Y", true},      {"yes", true}, {"T", true},    {"true", true}, {"1", true},   {"9", true},
      {"  7", true},    {"007", true}, {"-3", true},   {"+1", true},   {"N", false},  {"no", false},
      {"false", false}, {"0", false},  {"000", false}, {"", false},    {" x", false}, {"F", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Value(c.text).boolValue(), c.expected) << '"' << c.text << '"';
  }
}

TEST(ValueConversion, IntValueSaturatesToThe32BitRange) {
  constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(Value(5000000000LL).intValue(), kMax32);
  EXPECT_EQ(Value(-5000000000LL).intValue(), kMin32);
  EXPECT_EQ(Value(1e300).intValue(), kMax32);
  EXPECT_EQ(Value(-1e300).intValue(), kMin32);
  // This number overflows 64 bits too, so each reader stops at its own type's limit.
  EXPECT_EQ(Value("99999999999999999999999").intValue(), kMax32);
  EXPECT_EQ(Value("99999999999999999999999").integerValue(),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Value("-99999999999999999999999").integerValue(),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Value(1e300).integerValue(), std::numeric_limits<std::int64_t>::max());
}

// UInt is used only for what a signed 64-bit integer cannot hold; an unsigned 7 fits and is stored
// as Int.
TEST(ValueConversion, UnsignedValuesAboveTheSignedRangeStayUnsigned) {
  Value big(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(big.type(), Value::Type::UInt);
  EXPECT_EQ(big.unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(big.boolValue());
  Value small(static_cast<unsigned long long>(7));
  EXPECT_EQ(small.type(), Value::Type::Int);
  // A negative signed value read as unsigned keeps its bits, as on the phone.
  EXPECT_EQ(Value(-1).unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max());
}

TEST(ValueConversion, StringValueDescribesNumbers) {
  EXPECT_EQ(Value(12).stringValue(), "12");
  EXPECT_EQ(Value(0.5).stringValue(), "0.5");
  EXPECT_EQ(Value("text").stringValue(), "text");
  EXPECT_EQ(Value().stringValue(), "");
}

}  // namespace
}  // namespace platform
