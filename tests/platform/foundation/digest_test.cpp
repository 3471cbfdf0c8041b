/*
 * Holds the digest functions to well-known test vectors and checks that UUID text is written in
 * upper case, as random version 4, and read in either case.
 */
#include "platform/foundation/digest.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/uuid.h"

namespace platform {
namespace {

TEST(Digest, KnownVectorsAsLowerCaseHex) {
  EXPECT_EQ(md5Hex(std::string_view("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Hex(std::string_view("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(sha1Hex(std::string_view("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha256Hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha1Hex(Data{'a', 'b', 'c'}), sha1Hex(std::string_view("abc")));
  // sha256 gives the raw bytes, half as many as the 64 hex digits of sha256Hex.
  EXPECT_EQ(sha256(std::string_view("abc")).size(), 32u);
}

TEST(UUID, RandomVersion4InUpperCase) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string text = newUUIDString();
    ASSERT_EQ(text.size(), 36u);
    // In the 8-4-4-4-12 layout index 14 is the version digit. Index 19 holds the variant, whose
    // top bits 10 leave only 8, 9, A or B.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(UUID, ParsesEitherCaseAndRejectsTheRest) {
  auto parsed = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // The text with a G and the one with its last hyphen a place late both keep the right length of
  // 36, so counting characters alone would let them through.
  for (const char* bad :
       {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
        "E621E1F8-C36C-495A-93FC0-C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}"}) {
    EXPECT_FALSE(UUID::fromString(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace platform
