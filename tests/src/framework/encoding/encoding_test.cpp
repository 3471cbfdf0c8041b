/*
 * Tests zlib inflation and deflation, MD5 digests and Base64 encoding against stored fixtures and
 * known vectors. The zlib tests read compressed files from the test data folder and check the
 * plain bytes, the error code for damaged input and the output limit set by the caller. The MD5
 * file test inflates the same trace into a temporary folder and expects the digest that the zlib
 * test found in memory, so the two confirm each other.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/foundation/digest.h"
#include "src/framework/encoding/base64.h"
#include "src/framework/encoding/gzip.h"
#include "src/framework/encoding/md5.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kMB = 1 << 20;

platform::Data readFixture(const std::string& name) {
  // Binary mode keeps the bytes as they are on platforms that translate line ends. If the file
  // cannot be opened, the check below records a failure but does not stop the test, and the caller
  // gets empty data.
  std::ifstream in(kv::test::testDataDir() / "framework" / "encoding" / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return platform::Data(std::istreambuf_iterator<char>(in), {});
}

std::string text(const platform::Data& d) {
  return std::string(d.begin(), d.end());
}

platform::Data bytes(std::string_view s) {
  return platform::Data(s.begin(), s.end());
}

TEST(ZlibTest, InflatesFixturesMadeByPythonsZlib) {
  auto hello = dataWithCompressedData(readFixture("hello.zlib"), kMB);
  ASSERT_TRUE(hello.ok()) << hello.error().localizedDescription();
  EXPECT_EQ(text(*hello), "Grüße aus Wien\n");

  // Several 128 KiB output windows.
  auto trace = dataWithCompressedData(readFixture("trace.txt.zlib"), kMB);
  ASSERT_TRUE(trace.ok()) << trace.error().localizedDescription();
  EXPECT_EQ(trace->size(), 300000u);
  EXPECT_EQ(platform::md5Hex(*trace), "286f9edb43dc2b3c4beef884bf2b7136");
}

TEST(ZlibTest, RoundTrips) {
  // The inputs cover nothing at all, a single byte, a long run that spans several 128 KiB windows
  // (400000 / 131072 is just over 3), and binary data that is already compressed.
  for (const std::string& plain : {std::string(), std::string("a"), std::string(400000, 'x'),
                                   text(readFixture("trace.txt.gz"))}) {
    auto packed = compressedDataWithData(bytes(plain));
    ASSERT_TRUE(packed.ok());
    // Guards the index below: even empty input must produce a header.
    ASSERT_GE(packed->size(), 2u);
    EXPECT_EQ((*packed)[0], 0x78);  // zlib header, not gzip
    auto unpacked = dataWithCompressedData(*packed, kMB);
    ASSERT_TRUE(unpacked.ok()) << unpacked.error().localizedDescription();
    EXPECT_EQ(text(*unpacked), plain);
  }
}

TEST(ZlibTest, BadInputIsAnErrorNotPartialData) {
  const platform::Data trace = readFixture("trace.txt.zlib");
  struct Case {
    const char* name;
    platform::Data input;
    int code;
  };
  platform::Data flipped = trace;
  // Whether the flipped bits break the deflate stream or only change its output, the result has to
  // be Corrupt, since the checksum at the end catches the second case.
  flipped[flipped.size() / 2] ^= 0x55;
  platform::Data badChecksum = trace;
  badChecksum.back() ^= 0x01;
  // Truncated means the input ended too early, Corrupt that its bytes are wrong. Empty input
  // therefore counts as truncated, while "hello, world" already fails at the header: a zlib header
  // must be a multiple of 31, and 0x6865 leaves 3. The stream without its last four bytes has all
  // its data but lacks the checksum, and must still be refused.
  const Case cases[] = {
      {"gzip file format", readFixture("trace.txt.gz"), VXCompressionErrorCorrupt},
      {"cut in the middle", platform::Data(trace.begin(), trace.begin() + trace.size() / 2),
       VXCompressionErrorTruncated},
      {"missing checksum", platform::Data(trace.begin(), trace.end() - 4),
       VXCompressionErrorTruncated},
      {"damaged body", flipped, VXCompressionErrorCorrupt},
      {"damaged checksum", badChecksum, VXCompressionErrorCorrupt},
      {"empty", {}, VXCompressionErrorTruncated},
      {"plain text", bytes("hello, world"), VXCompressionErrorCorrupt},
  };
  for (const auto& c : cases) {
    auto result = dataWithCompressedData(c.input, kMB);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().domain, kVXCompressionErrorDomain) << c.name;
    EXPECT_EQ(result.error().code, c.code)
        << c.name << ": " << result.error().localizedDescription();
  }
}

TEST(ZlibTest, OutputIsCappedByTheCaller) {
  const platform::Data trace = readFixture("trace.txt.zlib");
  // The limit is inclusive: the trace inflates to exactly 300000 bytes, so that limit passes and
  // 299999 fails with an error, not with shortened data.
  EXPECT_TRUE(dataWithCompressedData(trace, 300000).ok());
  auto over = dataWithCompressedData(trace, 299999);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().code, VXCompressionErrorTooLarge);
  EXPECT_EQ(over.error().localizedDescription(), "Inflated data exceeds 299999 bytes");
  EXPECT_EQ(dataWithCompressedData(trace, 1000).error().code, VXCompressionErrorTooLarge);
}

TEST(MD5Test, Rfc1321Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, digest] : vectors)
    EXPECT_EQ(MD5Hash(input), digest) << input;
  // Every UTF-8 byte counts: texts differing only in the last non-ASCII letter differ.
  EXPECT_EQ(MD5Hash("Grüße aus Wien\n"), "dc8e55740f12c1744f59351136934a88");
  // In UTF-8 these letters are C3 A4 and C3 B6, so the two texts differ in their last byte alone.
  EXPECT_NE(MD5Hash("Straße ä"), MD5Hash("Straße ö"));
}

TEST(MD5Test, OfAFile) {
  kv::test::TempDir dir;
  const auto path = (dir / "trace.txt").string();
  {
    auto plain = dataWithCompressedData(readFixture("trace.txt.zlib"), kMB);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(plain->data()), static_cast<long>(plain->size()));
  }
  auto digest = stringWithMD5OfFile(path);
  ASSERT_TRUE(digest.ok());
  EXPECT_EQ(*digest, "286f9edb43dc2b3c4beef884bf2b7136");

  // Opening and closing the stream creates an empty file, whose digest must equal that of the
  // empty string.
  std::ofstream(dir / "empty").close();
  EXPECT_EQ(*stringWithMD5OfFile((dir / "empty").string()), "d41d8cd98f00b204e9800998ecf8427e");
  auto missing = stringWithMD5OfFile((dir / "missing").string());
  ASSERT_FALSE(missing.ok());
  // The message has to name the file; "missing" is part of its path.
  EXPECT_NE(missing.error().localizedDescription().find("missing"), std::string::npos);
  EXPECT_FALSE(stringWithMD5OfFile(dir.path().string()).ok());  // a folder
}

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [input, encoded] : vectors) {
    EXPECT_EQ(base64EncodingWithLineLength(bytes(input), 0), encoded) << input;
  }
  // These bytes split into the 6-bit values 62, 63, 62, 63, which covers the two symbols that are
  // neither letters nor digits.
  EXPECT_EQ(base64EncodingWithLineLength({0xfb, 0xff, 0xbf}, 0), "+/+/");
}

TEST(Base64Test, LineBreaks) {
  platform::Data d57(57), d58(58);
  for (size_t i = 0; i < 58; ++i)
    (i < 57 ? d57[i] : d58[i]) = d58[i] = static_cast<uint8_t>(i);
  const std::string line =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4";
  ASSERT_EQ(line.size(), 76u);
  // 57 bytes are 19 groups of three and give 19 * 4 = 76 characters, a full line. A full line ends
  // in a break even when it is the last, whereas the partial line of d58 does not.
  EXPECT_EQ(base64EncodingWithLineLength(d57, 76), line + "\n");
  EXPECT_EQ(base64EncodingWithLineLength(d58, 76), line + "\nOQ==");
  EXPECT_EQ(base64EncodingWithLineLength(d57, 75), line + "\n");  // rounded up to 76
  EXPECT_EQ(base64EncodingWithLineLength({1, 2, 3}, 0), "AQID");
  // A length of 1 is rounded up to 4, the size of one encoded group, so each three bytes get a
  // line of their own.
  EXPECT_EQ(base64EncodingWithLineLength({1, 2, 3, 4, 5, 6}, 1), "AQID\nBAUG\n");
}

}  // namespace
