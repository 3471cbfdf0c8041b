/*
 * Works on UTF-8 byte views: trimming, comparing, case mapping, percent-encoding, decoding and
 * cleaning up. Literal comparisons stay on the bytes, while insensitive ones send both sides
 * through foldUnicode, so they meet in one normal form. Both public decoders share decode, and
 * both encoders write their bytes with appendKeptOrEscaped, guided by an AsciiSet. The scanning
 * functions walk the text with ICU's U8_NEXT, which moves the index past one character and gives a
 * negative value for an ill-formed sequence.
 */
#include "platform/foundation/text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace platform::text {
namespace {

icu::UnicodeString toUnicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUTF8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Case is folded first, then marks are stripped, and NFC comes last, so composed and decomposed
// spellings end up equal. With both options U+00C9 folds to U+00E9, splits into "e" and U+0301,
// and loses the mark, leaving "e". If ICU reports an error, the text comes back as far as it got,
// because a failed status also makes the NFC step fail.
icu::UnicodeString foldUnicode(std::string_view s, unsigned options) {
  icu::UnicodeString u = toUnicode(s);
  UErrorCode status = U_ZERO_ERROR;
  if (options & kCaseInsensitive)
    u.foldCase();
  if (options & kDiacriticInsensitive) {
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
      icu::UnicodeString decomposed = nfd->normalize(u, status);
      if (U_SUCCESS(status)) {
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < decomposed.length();) {
          // Reading whole code points and stepping by U16_LENGTH keeps surrogate pairs together.
          // Non-spacing marks are dropped; spacing marks stay, as they are not diacritics in this
          // sense.
          UChar32 c = decomposed.char32At(i);
          if (u_charType(c) != U_NON_SPACING_MARK)
            stripped.append(c);
          i += U16_LENGTH(c);
        }
        u = stripped;
      }
    }
  }
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString n = nfc->normalize(u, status);
    if (U_SUCCESS(status))
      return n;
  }
  return u;
}

// string_view::compare promises no more than the sign of its result, so this brings it to the -1,
// 0 or 1 callers get.
int sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

const char kHex[] = "0123456789ABCDEF";

void appendKeptOrEscaped(std::string& out, char c, bool keep) {
  if (keep) {
    out.push_back(c);
    return;
  }
  // The byte must be unsigned before the shift: where char is signed, 0xC3 would give a negative
  // index. As unsigned it splits into 12 and 3, written "%C3".
  auto u = static_cast<unsigned char>(c);
  out.push_back('%');
  out.push_back(kHex[u >> 4]);
  out.push_back(kHex[u & 15]);
}

// Output is never scanned again, so "%2B" gives a plus sign even when a bare "+" reads as a space:
// "a+b%2B" becomes "a b+".
std::optional<std::string> decode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // Both digits must lie inside the text. For "%4" at i = 0, 2 >= 2 fails the whole decode;
      // "%41" has size 3 and passes.
      if (i + 2 >= s.size())
        return std::nullopt;
      int hi = hexDigitValue(s[i + 1]), lo = hexDigitValue(s[i + 2]);
      if (hi < 0 || lo < 0)
        return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  // Checked on the finished text, because one character can span several escapes, as in "%C3%A9".
  if (!isValidUTF8(out))
    return std::nullopt;
  return out;
}

}  // namespace

// Trims by moving two byte offsets inward, then copies the bytes between them unchanged. An
// ill-formed sequence counts as text and stops the trimming.
std::string trimmed(std::string_view s) {
  int32_t len = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t begin = 0;
  while (begin < len) {
    // U8_NEXT advances its index even when the character turns out not to be white space, so a
    // copy is moved and begin follows only after the test.
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(p, next, len, c);
    if (c < 0 || !u_isUWhiteSpace(c))
      break;
    begin = next;
  }
  int32_t end = len;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    // The lower limit is begin, so text made up of white space alone ends with end == begin and
    // gives an empty string.
    U8_PREV(p, begin, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c))
      break;
    end = prev;
  }
  return std::string(s.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

int compare(std::string_view a, std::string_view b, unsigned options) {
  if (options == kLiteral)
    return sign(a.compare(b));  // UTF-8 byte order is code point order
  // Plain UTF-16 order would put U+1F600, stored as surrogates from 0xD83D, before U+FF5E. Code
  // point order agrees with the literal branch.
  return sign(foldUnicode(a, options).compareCodePointOrder(foldUnicode(b, options)));
}

bool equals(std::string_view a, std::string_view b, unsigned options) {
  return compare(a, b, options) == 0;
}

bool hasPrefix(std::string_view s, std::string_view prefix, unsigned options) {
  if (options == kLiteral)
    return s.substr(0, prefix.size()) == prefix;
  // Folding also composes, so "e" is no prefix of "e" plus U+0301 when only case is ignored,
  // though it is one literally.
  return foldUnicode(s, options).startsWith(foldUnicode(prefix, options));
}

bool contains(std::string_view s, std::string_view needle, unsigned options) {
  if (options == kLiteral)
    return s.find(needle) != std::string_view::npos;
  return foldUnicode(s, options).indexOf(foldUnicode(needle, options)) >= 0;
}

std::string folded(std::string_view s, unsigned options) {
  return toUTF8(foldUnicode(s, options));
}

std::string lowercased(std::string_view s) {
  // The root locale keeps the result independent of the device language; Turkish rules, for
  // example, would map "I" to a dotless i.
  return toUTF8(toUnicode(s).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view s) {
  return toUTF8(toUnicode(s).toUpper(icu::Locale::getRoot()));
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string asciiLowercased(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  // ASCII mapping never changes the length, so texts of different size cannot match.
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}

AsciiSet& AsciiSet::addAlphanumerics() {
  return add("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

// Built on the first call and kept for the rest of the program, so the reference stays valid. The
// URL sets start from a copy, since add and remove change the set they are called on.
const AsciiSet& AsciiSet::unreserved() {
  static const AsciiSet s = AsciiSet("-._~").addAlphanumerics();
  return s;
}
const AsciiSet& AsciiSet::urlQueryAllowed() {
  static const AsciiSet s = AsciiSet(unreserved()).add("!$&'()*+,;=:@/?");
  return s;
}
const AsciiSet& AsciiSet::urlFragmentAllowed() {
  return urlQueryAllowed();
}
const AsciiSet& AsciiSet::urlPathAllowed() {
  static const AsciiSet s = AsciiSet(unreserved()).add("!$&'()*+,=:@/");
  return s;
}
const AsciiSet& AsciiSet::urlHostAllowed() {
  static const AsciiSet s = AsciiSet(unreserved()).add("!$&'()*+,;=:[]");
  return s;
}
const AsciiSet& AsciiSet::urlUserAllowed() {
  static const AsciiSet s = AsciiSet(unreserved()).add("!$&'()*+,;=");
  return s;
}
const AsciiSet& AsciiSet::urlPasswordAllowed() {
  return urlUserAllowed();
}
const AsciiSet& AsciiSet::formValueAllowed() {
  // "&" and "=" separate form fields, and formDecode reads "+" as a space, so these must be
  // escaped inside a value: "a+b" goes out as "a%2Bb".
  static const AsciiSet s = AsciiSet(urlQueryAllowed()).remove("&=+#?");
  return s;
}

std::string percentEncode(std::string_view s, const AsciiSet& allowed) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    appendKeptOrEscaped(out, c, allowed.contains(c));
  return out;
}

std::string percentEscape(std::string_view s, std::string_view charactersToEscape) {
  // Characters that may stand in a URL as they are; "%" only stays when it
  // already starts an escape.
  static const AsciiSet legal = AsciiSet(AsciiSet::unreserved()).add("!$&'()*+,;=:@/?#[]");
  // "%" is not in legal, so contains is false for it and the loop decides about it separately.
  AsciiSet allowed = AsciiSet(legal).remove(charactersToEscape);
  bool escapePercent = charactersToEscape.find('%') != std::string_view::npos;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool keep = allowed.contains(c);
    // In "50% %41" the first "%" has no two digits after it and becomes "%25", while "%41" stays,
    // giving "50%25%20%41". When the caller lists "%", this test is skipped and "%41" becomes
    // "%2541".
    if (c == '%' && !escapePercent)
      keep = i + 2 < s.size() && hexDigitValue(s[i + 1]) >= 0 && hexDigitValue(s[i + 2]) >= 0;
    appendKeptOrEscaped(out, c, keep);
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view s) {
  return decode(s, false);
}

std::optional<std::string> formDecode(std::string_view s) {
  return decode(s, true);
}

// Overlong forms, encoded surrogates and cut-off sequences are all ill-formed to U8_NEXT. Empty
// text is valid.
bool isValidUTF8(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t len = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0)
      return false;
  }
  return true;
}

std::string sanitizedUTF8(std::string_view s) {
  if (isValidUTF8(s))
    return std::string(s);
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t len = static_cast<int32_t>(s.size());
  std::string out;
  for (int32_t i = 0; i < len;) {
    // U8_NEXT moves i, so start remembers where the character's original bytes begin for the copy
    // below.
    int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(s.data() + start, static_cast<size_t>(i - start));
  }
  return out;
}

std::string printableText(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  // ICU offsets are int32_t, so the scan covers at most INT32_MAX bytes.
  const auto len = static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX));
  std::string out;
  out.reserve(s.size());
  char escape[16];
  for (int32_t i = 0; i < len;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    // The tests use the decoded code point because a C1 control takes two bytes in UTF-8: C2 9B is
    // U+009B. Line breaks and tabs are escaped too, a newline as "\x0A".
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += escape;
    } else if (c >= 0x80 && c <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(s.data() + start, static_cast<size_t>(i - start));
    }
  }
  return out;
}

std::string truncatedUTF8(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes)
    return std::string(s);
  // s[end] is the first byte left out. For 61 C3 A9 and a limit of 2, s[2] is a continuation byte,
  // so end drops to 1; s[1] starts a character, and "a" remains. The index is in range because the
  // text is longer than maxBytes.
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
    --end;
  return std::string(s.substr(0, end));
}

size_t codePointCount(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t len = static_cast<int32_t>(s.size());
  size_t n = 0;
  // Each U8_NEXT step counts once and c itself is not needed. A letter followed by a combining
  // mark counts as two.
  for (int32_t i = 0; i < len; ++n) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
  }
  return n;
}

}  // namespace platform::text
