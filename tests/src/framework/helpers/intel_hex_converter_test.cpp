/*
 * Checks Intel HEX reading at three levels: a single record, a whole text or file whose payloads
 * are joined in reading order, and a firmware image whose payloads are placed by address. The
 * first two levels ignore where a record wants to go; the image level sorts by address and refuses
 * gaps, overlaps and excess size. Reading stops at the end-of-file record, and a text without one
 * is an error. Hand-written records pin the checksum rule, while the address tests build theirs
 * with a helper.
 */
#include "src/framework/helpers/intel_hex_converter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/intel_hex_text.h"
#include "tests/support/temp_dir.h"

namespace {

std::string fixture(const std::string& name) {
  return (kv::test::testDataDir() / "framework" / "intel_hex" / name).string();
}

// The payload expected from both firmware fixtures: 16 counting bytes, 9 letters and 4 marker
// bytes, 29 in total. It has to change together with those files.
platform::Data firmwareBytes() {
  platform::Data expected;
  for (int i = 0; i < 16; ++i)
    expected.push_back(static_cast<uint8_t>(i));
  for (char c : std::string("Kestravon"))
    expected.push_back(static_cast<uint8_t>(c));
  for (uint8_t b : {0xDE, 0xAD, 0xBE, 0xEF})
    expected.push_back(b);
  return expected;
}

TEST(VXIntelHexConverterTest, DataRecord) {
  std::int32_t count = -1;
  std::int32_t type = -1;
  std::optional<platform::Data> data;
  // The bytes of a record, checksum included, must add up to 0 modulo 256. Here
  // 03+00+30+00+02+33+7A gives E2, and E2+1E is 100 in hex.
  ASSERT_TRUE(VXIntelHexConverter::verifyHexLine(":0300300002337A1E", &count, &type, &data));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(data, (platform::Data{0x02, 0x33, 0x7A}));
  // Lower-case digits are accepted, and each output may be null when just the verdict is wanted.
  EXPECT_TRUE(VXIntelHexConverter::verifyHexLine(":0300300002337a1e", nullptr, nullptr, nullptr));
}

TEST(VXIntelHexConverterTest, AnyChangedDigitFails) {
  const std::string record = ":0300300002337A1E";
  const std::string digits = "0123456789ABCDEF";
  // Starts at 1 to leave the colon alone. One changed digit shifts its byte by 1 to 15, or by 16
  // times that, which is never a multiple of 256, so the sum cannot come out at 0 again. With 16
  // digits and 15 replacements each, 240 variants are tried.
  for (size_t i = 1; i < record.size(); ++i) {
    for (char d : digits) {
      if (d == record[i])
        continue;
      std::string changed = record;
      changed[i] = d;
      EXPECT_FALSE(VXIntelHexConverter::verifyHexLine(changed, nullptr, nullptr, nullptr))
          << changed;
    }
  }
}

TEST(VXIntelHexConverterTest, MalformedRecordsFail) {
  for (const char* line : {
           "",                     // empty
           "0300300002337A1E",     // no start code
           ":0300300002337A1",     // odd length
           ":0300300002337A",      // checksum missing
           ":0300300002337A1E00",  // more than the count says
           ":0400300002337A1E",    // count larger than the data
           ":03003000G2337A1E",    // not a hex digit
           ":03003000:2337A1E",    // ':' is no hex digit
           ":0300300002337A1E ",   // trailing blank
       }) {
    EXPECT_FALSE(VXIntelHexConverter::verifyHexLine(line, nullptr, nullptr, nullptr)) << line;
  }
}

TEST(VXIntelHexConverterTest, EndOfFileRecord) {
  std::int32_t count = -1;
  std::int32_t type = -1;
  // Filled beforehand, so the check below shows that a record without payload clears the output
  // instead of leaving the old value in it.
  std::optional<platform::Data> data = platform::Data{1};
  ASSERT_TRUE(VXIntelHexConverter::verifyHexLine(":00000001FF", &count, &type, &data));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(type, 1);
  EXPECT_FALSE(data.has_value());
}

TEST(VXIntelHexConverterTest, Digits) {
  EXPECT_EQ(VXIntelHexConverter::asciiToInt(u'0'), 0);
  EXPECT_EQ(VXIntelHexConverter::asciiToInt(u'9'), 9);
  EXPECT_EQ(VXIntelHexConverter::asciiToInt(u'A'), 10);
  EXPECT_EQ(VXIntelHexConverter::asciiToInt(u'f'), 15);
  // Most of these sit right beside a valid range in the character table: '/' before '0', ':' after
  // '9', '@' before 'A', and 'G' and 'g' after the last hex letters. An off-by-one bound would let
  // one through.
  for (char16_t c : {u'G', u'g', u'@', u':', u'/', u' ', u'\u00e4'}) {
    EXPECT_EQ(VXIntelHexConverter::asciiToInt(c), -1) << static_cast<int>(c);
  }
  // The position is both input and output: a successful read moves it on by two characters, and a
  // failed one leaves it where it was. Two reads take it from 0 to 4, the end of the text, where
  // the third read fails.
  std::int32_t position = 0;
  EXPECT_EQ(VXIntelHexConverter::readByteFromHexString("FF0a", position), 255);
  EXPECT_EQ(VXIntelHexConverter::readByteFromHexString("FF0a", position), 10);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(VXIntelHexConverter::readByteFromHexString("FF0a", position), -1);
  EXPECT_EQ(position, 4);
  position = 0;
  // With the position back at 0, the single digit at the end makes the whole text unreadable,
  // although "FF" could be read by itself.
  EXPECT_EQ(VXIntelHexConverter::readByteFromHexString("FF0", position), -1);
  EXPECT_EQ(position, 0);
}

TEST(VXIntelHexConverterTest, ConvertsFilesWithEitherLineEnd) {
  for (const char* name : {"firmware.hex", "firmware_lf.hex"}) {
    EXPECT_TRUE(VXIntelHexConverter::verifyHexFileAtPath(fixture(name))) << name;
    auto data = VXIntelHexConverter::dataFromHexFileAtPath(fixture(name));
    ASSERT_TRUE(data.ok()) << name << ": " << data.error().localizedDescription();
    // Payloads back to back, whatever their addresses.
    EXPECT_EQ(*data, firmwareBytes()) << name;
  }
}

TEST(VXIntelHexConverterTest, EndOfFileEndsTheImage) {
  const std::string data = ":0300300002337A1E\n";
  const std::string eof = ":00000001FF\n";
  // The trailing record is valid in itself, since 01+00+00+11+EE is 100 in hex, so its byte 11 is
  // kept out purely by its place after the end record.
  auto result = VXIntelHexConverter::dataFromHexString(data + eof + ":0100000011EE\n");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, (platform::Data{0x02, 0x33, 0x7A}));
  // Even a damaged line after the end is not read.
  EXPECT_TRUE(VXIntelHexConverter::verifyHexString(data + eof + "garbage\n"));

  // Blank lines are skipped and do not count as bad records; what fails this text is the absent
  // end record.
  auto cut = VXIntelHexConverter::dataFromHexString(data + "\n\n");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().code, VXIntelHexErrorNoEndOfFile);
  EXPECT_FALSE(VXIntelHexConverter::verifyHexString("\n\r\n"));
  EXPECT_FALSE(VXIntelHexConverter::verifyHexString(""));
}

TEST(VXIntelHexConverterTest, BadImagesNameTheLine) {
  auto result = VXIntelHexConverter::dataFromHexString(
      ":0300300002337A1E\r\n:0300300002337A1F\r\n:00000001FF");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, VXIntelHexErrorBadRecord);
  EXPECT_EQ(result.error().localizedDescription(), "Invalid HEX record on line 2");
}

TEST(VXIntelHexConverterTest, UnreadableFiles) {
  kv::test::TempDir dir;
  EXPECT_FALSE(VXIntelHexConverter::verifyHexFileAtPath((dir / "missing.hex").string()));
  const auto binary = (dir / "binary.hex").string();
  // The two bytes after the end record are not ASCII. They make the file unreadable although they
  // follow the end record, whereas plain garbage in that place is ignored.
  std::ofstream(binary) << ":00000001FF\n\xC3\xA4\n";
  auto result = VXIntelHexConverter::dataFromHexFileAtPath(binary);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, VXIntelHexErrorUnreadable);
}

}  // namespace

namespace {

// A checked record of the given type at the address.
std::string hexRecord(unsigned address, unsigned type, const platform::Data& payload) {
  return kv::test::intelHexRecord(address, type, payload);
}

const std::string& kEnd = kv::test::kIntelHexEnd;

}  // namespace

TEST(VXIntelHexConverterTest, FirmwareImagePlacesRecordsByAddress) {
  // Extended linear address 0x0001, records out of order, a start address record.
  const std::string text = hexRecord(0, 4, {0x00, 0x01}) + hexRecord(0x8004, 0, {5, 6, 7}) +
                           hexRecord(0x8000, 0, {1, 2, 3, 4}) +
                           hexRecord(0, 5, {0x00, 0x01, 0x80, 0x00}) + kEnd;
  // The type 4 record sets the upper 16 bits, so the data lands at 0x10000 + 0x8000 = 0x18000. The
  // four bytes there reach up to 0x18004, where the earlier record begins, giving seven bytes
  // without a hole. The type 5 record adds nothing to the data.
  auto image = VXIntelHexConverter::firmwareImageFromHexString(text, 1024);
  ASSERT_TRUE(image.ok()) << image.error().localizedDescription();
  EXPECT_EQ(image->startAddress, 0x18000u);
  EXPECT_EQ(image->data, (platform::Data{1, 2, 3, 4, 5, 6, 7}));

  // Extended segment addresses count in 16-byte paragraphs.
  auto segment = VXIntelHexConverter::firmwareImageFromHexString(
      hexRecord(0, 2, {0x10, 0x00}) + hexRecord(0x0010, 0, {9}) + kEnd, 1024);
  // Segment 0x1000 times 16 is 0x10000, plus the record's own 0x0010 gives 0x10010. This text has
  // no start address record, so the reported start is the address of its first data byte.
  ASSERT_TRUE(segment.ok());
  EXPECT_EQ(segment->startAddress, 0x10010u);
}

TEST(VXIntelHexConverterTest, FirmwareImageRefusesWhatWouldShiftOrOverflow) {
  // One refused text with its size limit in bytes and the error code it must give; the first field
  // just names the case in failure messages.
  struct Case {
    const char* what;
    std::string text;
    size_t maximum;
    int code;
  };
  // In the first case bytes 2 and 3 are missing. In the second the low 16 bits run on from 0xFFFF
  // to 0, yet the new base puts the next byte at 0x20000, so comparing low addresses alone would
  // miss the gap. A repeated address is refused even with an equal byte. The bad checksum sums to
  // 101 in hex.
  const Case cases[] = {
      {"gap", hexRecord(0, 0, {1, 2}) + hexRecord(4, 0, {3}) + kEnd, 64, VXIntelHexErrorGap},
      {"gap across a base",
       hexRecord(0xFFFF, 0, {1}) + hexRecord(0, 4, {0, 2}) + hexRecord(0, 0, {2}) + kEnd, 64,
       VXIntelHexErrorGap},
      {"overlap", hexRecord(0, 0, {1, 2}) + hexRecord(1, 0, {3}) + kEnd, 64,
       VXIntelHexErrorOverlap},
      {"same address twice", hexRecord(8, 0, {1}) + hexRecord(8, 0, {1}) + kEnd, 64,
       VXIntelHexErrorOverlap},
      {"too large", hexRecord(0, 0, {1, 2, 3}) + kEnd, 2, VXIntelHexErrorTooLarge},
      {"no data", hexRecord(0, 4, {0, 1}) + kEnd, 64, VXIntelHexErrorEmpty},
      {"empty text", "", 64, VXIntelHexErrorEmpty},
      {"unknown record type", hexRecord(0, 0, {1}) + hexRecord(0, 6, {1}) + kEnd, 64,
       VXIntelHexErrorUnsupportedRecord},
      {"short address record", hexRecord(0, 4, {1}) + hexRecord(0, 0, {1}) + kEnd, 64,
       VXIntelHexErrorUnsupportedRecord},
      {"bad checksum", ":0100000001FF\n" + kEnd, 64, VXIntelHexErrorBadRecord},
      {"no end record", hexRecord(0, 0, {1}), 64, VXIntelHexErrorNoEndOfFile},
  };
  for (const auto& c : cases) {
    auto image = VXIntelHexConverter::firmwareImageFromHexString(c.text, c.maximum);
    // Must stop the test on a success, because the error is read in the lines that follow.
    ASSERT_FALSE(image.ok()) << c.what;
    EXPECT_EQ(image.error().domain, kVXIntelHexErrorDomain) << c.what;
    EXPECT_EQ(image.error().code, c.code) << c.what << ": " << image.error().localizedDescription();
  }
}
