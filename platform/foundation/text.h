#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text helpers on UTF-8 strings: trimming, insensitive comparison,
// percent-encoding and UTF-8 checks.
namespace platform::text {

// Leading and trailing Unicode white space and line breaks removed.
std::string trimmed(std::string_view s);

enum CompareOptions : unsigned {
  kLiteral = 0,
  kCaseInsensitive = 1,
  kDiacriticInsensitive = 128,
};

// Compares by code point after folding case and/or removing diacritics as the
// options ask; -1, 0 or 1. Invalid UTF-8 compares as U+FFFD.
int compare(std::string_view a, std::string_view b, unsigned options = kLiteral);
bool equals(std::string_view a, std::string_view b, unsigned options = kLiteral);
bool hasPrefix(std::string_view s, std::string_view prefix, unsigned options = kLiteral);
bool contains(std::string_view s, std::string_view needle, unsigned options = kLiteral);
// The text in the folded form the options describe (NFC).
std::string folded(std::string_view s, unsigned options);
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);
// ASCII-only case mapping and comparison, for protocol tokens (header names, schemes).
std::string asciiLowercased(std::string_view s);
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);
// 0-15 for a hexadecimal digit, -1 otherwise.
int hexDigitValue(char c);

// A set of ASCII characters. Bytes outside ASCII are never in a set.
class AsciiSet {
 public:
  AsciiSet() = default;
  explicit AsciiSet(std::string_view chars) { add(chars); }
  AsciiSet& add(std::string_view chars) {
    for (char c : chars)
      if (static_cast<unsigned char>(c) < 128)
        bits_.set(static_cast<unsigned char>(c));
    return *this;
  }
  AsciiSet& remove(std::string_view chars) {
    for (char c : chars)
      if (static_cast<unsigned char>(c) < 128)
        bits_.reset(static_cast<unsigned char>(c));
    return *this;
  }
  AsciiSet& addAlphanumerics();
  bool contains(char c) const {
    auto u = static_cast<unsigned char>(c);
    return u < 128 && bits_.test(u);
  }
  AsciiSet operator|(const AsciiSet& o) const {
    AsciiSet r;
    r.bits_ = bits_ | o.bits_;
    return r;
  }

  // The usual sets of what may stay unescaped in each part of a URL.
  static const AsciiSet& unreserved();       // A-Z a-z 0-9 - . _ ~
  static const AsciiSet& urlQueryAllowed();  // unreserved, sub-delims, : @ / ?
  static const AsciiSet& urlFragmentAllowed();
  static const AsciiSet& urlPathAllowed();  // unreserved, sub-delims but ;, : @ /
  static const AsciiSet& urlHostAllowed();
  static const AsciiSet& urlUserAllowed();
  static const AsciiSet& urlPasswordAllowed();
  // Query names and values of form data: query-allowed without & = + # ?.
  static const AsciiSet& formValueAllowed();

 private:
  std::bitset<128> bits_;
};

// Every byte not in allowed becomes %XX (upper-case hex); non-ASCII bytes always do.
std::string percentEncode(std::string_view s, const AsciiSet& allowed);
// Escapes what may not stand in a URL plus every character of charactersToEscape
// (the common "legal URL characters to be escaped" form, e.g. "!*'();:@&=+$,/?%#[]").
std::string percentEscape(std::string_view s, std::string_view charactersToEscape);
// Decodes %XX sequences. nullopt for a malformed sequence ("%4", "%zz") or when
// the decoded bytes are not valid UTF-8.
std::optional<std::string> percentDecode(std::string_view s);
// As percentDecode, and "+" reads as a space (form data).
std::optional<std::string> formDecode(std::string_view s);

bool isValidUTF8(std::string_view s);
// Invalid sequences replaced by U+FFFD.
std::string sanitizedUTF8(std::string_view s);
// Text from a file or peer made safe to print or show: invalid sequences become U+FFFD and
// control characters (C0, DEL, C1) a visible escape ("\x1B", "\u009B"), so no terminal
// acts on them.
std::string printableText(std::string_view s);
// At most maxBytes bytes, never cutting a character apart.
std::string truncatedUTF8(std::string_view s, size_t maxBytes);
// Number of code points (invalid bytes count one each).
size_t codePointCount(std::string_view s);

}  // namespace platform::text
