/*
 * Checks that Converter turns numbers into big-endian bytes and back, including input that is too
 * short, too long or empty and values at the limits of their types.
 */
#include "src/framework/encoding/converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Data;

TEST(ConverterTest, WritesBigEndianBytes) {
  EXPECT_EQ(Converter::dataForShort(1), (Data{0x00, 0x01}));
  EXPECT_EQ(Converter::dataForShort(-2), (Data{0xFF, 0xFE}));
  // 1000 is 0x3E8, so with the high byte first it becomes 00 00 03 E8.
  EXPECT_EQ(Converter::dataForInt(1000), (Data{0x00, 0x00, 0x03, 0xE8}));
  EXPECT_EQ(Converter::dataForLongLong(1), (Data{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(Converter::dataForFloat(1.0f), (Data{0x3F, 0x80, 0x00, 0x00}));
  EXPECT_EQ(Converter::dataForDouble(1.0), (Data{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Converter::dataForInt8(-1), (Data{0xFF}));
}

TEST(ConverterTest, ReadsFromTheFirstBytes) {
  EXPECT_EQ(Converter::shortForData(Data{0xFF, 0xFE}), -2);
  EXPECT_EQ(Converter::floatForData(Data{0x3F, 0x80, 0x00, 0x00}), 1.0f);
  EXPECT_EQ(Converter::int8ForData(Data{0xFF}), -1);
  EXPECT_EQ(Converter::uint8ForData(Data{0xFF}), 255);
  // Only the first four bytes count: the trailing 0xFF is ignored and the result is 5.
  EXPECT_EQ(Converter::intForData(Data{0x00, 0x00, 0x00, 0x05, 0xFF}), 5);
  // Missing bytes read as zero rather than past the end.
  EXPECT_EQ(Converter::intForData(Data{0x01}), 0x01000000);
  EXPECT_EQ(Converter::longLongForData(Data{}), 0);
}

TEST(ConverterTest, RoundTripsExtremes) {
  // 1400000000123 does not fit in 32 bits, so a conversion that passed through an int would show
  // here.
  for (std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1},
                         std::int64_t{1400000000123}, std::numeric_limits<std::int64_t>::max()})
    EXPECT_EQ(Converter::longLongForData(Converter::dataForLongLong(v)), v);
  for (std::int32_t v : {std::numeric_limits<std::int32_t>::min(), -1, 0x7F000001})
    EXPECT_EQ(Converter::intForData(Converter::dataForInt(v)), v);
  for (double v : {-0.0, 1e-300, -123456.789})
    EXPECT_EQ(Converter::doubleForData(Converter::dataForDouble(v)), v);
  // NaN is not equal to itself, so this case needs isnan instead of EXPECT_EQ.
  EXPECT_TRUE(std::isnan(Converter::floatForData(Converter::dataForFloat(NAN))));
}
