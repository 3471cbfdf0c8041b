/*
 * Decodes each sample text twice, with strict and with lenient options, and compares both results
 * with a table in which nullopt means the text is refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/framework/encoding/base64.h"

namespace {

TEST(Base64DecodeTest, OptionsDecideWhatIsBase64) {
  const Base64DecodeOptions strict;
  // Lenient relaxes two rules only: unknown characters are skipped and padding may be missing.
  // Data after padding, too much padding and a lone last character still fail; such a character
  // carries 6 bits, less than one byte.
  const Base64DecodeOptions lenient{.ignoreUnknownCharacters = true, .requirePadding = false};
  struct Case {
    const char* text;
    std::optional<std::string> strictResult, lenientResult;
  };
  const Case cases[] = {
      {"TWFu", "Man", "Man"},
      {"TWE=", "Ma", "Ma"},
      {"TQ==", "M", "M"},
      {"TW\nFu\r\n", "Man", "Man"},       // line breaks are always skipped
      {"TWE", std::nullopt, "Ma"},         // missing padding
      {"TW*Fu", std::nullopt, "Man"},      // a character outside the alphabet
      {"TQ==TQ==", std::nullopt, std::nullopt},  // data after padding
      {"TWFuT", std::nullopt, std::nullopt},     // a dangling character
      {"TWE==", std::nullopt, std::nullopt},     // too much padding
      {"", "", ""},
  };
  auto text = [](const std::optional<platform::Data>& d) -> std::optional<std::string> {
    if (!d) return std::nullopt;
    return std::string(d->begin(), d->end());
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(base64Decode(c.text, strict)), c.strictResult) << c.text;
    EXPECT_EQ(text(base64Decode(c.text, lenient)), c.lenientResult) << c.text;
  }
}

}  // namespace
