/*
 * Runs regular expressions with ICU and reports the results in UTF-8 terms. create() compiles a
 * pattern once, and each operation then makes its own matcher from it. Searches go through
 * eachMatch(), which converts the text to UTF-16, lets ICU find matches and maps their offsets
 * back to bytes. matchesEntirely() and replacingMatches() need no offsets and call ICU directly.
 */
#include "platform/foundation/regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "platform/foundation/icu_bridge.h"
#include "platform/foundation/text.h"

namespace platform {

struct RegularExpression::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// ICU works on UTF-16; offsets are mapped back to UTF-8 bytes.
struct Utf16Text {
  icu::UnicodeString text;
  // For "aé😀b" this is 0, 1, 3, 3, 7, 8: é takes two bytes and one unit, the emoji four bytes and
  // two units.
  std::vector<size_t> byteOffset;  // for each UTF-16 index, and one past the end

  // Expects valid UTF-8, because byte widths are worked out from the decoded characters and not
  // from the input bytes.
  explicit Utf16Text(std::string_view utf8) : text(icu_bridge::toUnicode(utf8)) {
    byteOffset.reserve(static_cast<size_t>(text.length()) + 1);
    size_t bytes = 0;
    for (int32_t i = 0; i < text.length();) {
      UChar32 c = text.char32At(i);
      int32_t units = U16_LENGTH(c);
      size_t width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      // Both halves of a surrogate pair map to the first byte of the character, keeping the table
      // indexable by any UTF-16 offset.
      for (int32_t k = 0; k < units; ++k)
        byteOffset.push_back(bytes);
      bytes += width;
      i += units;
    }
    byteOffset.push_back(bytes);
  }
};

// ICU reports start -1 for a group that took no part in the match; that becomes the npos range. In
// the example above, units 2 to 4 become location 3, length 4.
RegularExpression::Range rangeOf(const Utf16Text& t, int32_t start, int32_t end) {
  if (start < 0)
    return {std::string::npos, 0};
  size_t b = t.byteOffset[static_cast<size_t>(start)];
  return {b, t.byteOffset[static_cast<size_t>(end)] - b};
}

template <typename Fn>
void eachMatch(const icu::RegexPattern& pattern,
               std::string_view original,
               bool firstOnly,
               Fn&& fn) {
  // Declared outside the branch because text may point into it until the function ends. Once the
  // input is repaired, offsets and captures both refer to the repaired copy, so they agree with
  // each other.
  std::string clean;
  std::string_view text = original;
  if (!text::isValidUTF8(original)) {
    clean = text::sanitizedUTF8(original);
    text = clean;
  }
  // Must outlive the matcher, which refers to this string instead of copying it.
  Utf16Text t(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(t.text, status));
  if (U_FAILURE(status))
    return;
  // ICU's find() steps forward after an empty match, so a pattern like "a*" still comes to an end.
  while (m->find(status) && U_SUCCESS(status)) {
    RegularExpression::Match match;
    match.range = rangeOf(t, m->start(status), m->end(status));
    match.captures.push_back(std::string(text.substr(match.range.location, match.range.length)));
    // Group 0, the whole match, is in captures but not in groups, so captures[g] belongs to
    // groups[g - 1]. A group that took no part adds an empty string to keep the two aligned.
    for (int32_t g = 1; g <= m->groupCount(); ++g) {
      auto r = rangeOf(t, m->start(g, status), m->end(g, status));
      match.groups.push_back(r);
      match.captures.push_back(r.found() ? std::string(text.substr(r.location, r.length)) : "");
    }
    // match is fresh in each round, so fn may move from it.
    fn(match);
    if (firstOnly)
      return;
  }
}

}  // namespace

Result<RegularExpression> RegularExpression::create(std::string_view pattern, unsigned options) {
  uint32_t flags = 0;
  if (options & kCaseInsensitive)
    flags |= UREGEX_CASE_INSENSITIVE;
  if (options & kAllowCommentsAndWhitespace)
    flags |= UREGEX_COMMENTS;
  if (options & kIgnoreMetacharacters)
    flags |= UREGEX_LITERAL;
  if (options & kDotMatchesLineSeparators)
    flags |= UREGEX_DOTALL;
  if (options & kAnchorsMatchLines)
    flags |= UREGEX_MULTILINE;
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu_bridge::toUnicode(pattern), flags, parseError, status));
  // An invalid pattern comes back as an Error that carries ICU's error name and the offset where
  // parsing stopped.
  if (U_FAILURE(status) || !compiled) {
    return Error("NSCocoaErrorDomain", 2048,
                 "The value \u201c" + std::string(pattern) + "\u201d is invalid (" +
                     u_errorName(status) + " at offset " + std::to_string(parseError.offset) +
                     ").");
  }
  RegularExpression r;
  r.pattern_ = std::string(pattern);
  auto c = std::make_shared<Compiled>();
  c->pattern = std::move(compiled);
  r.compiled_ = std::move(c);
  return r;
}

// ICU exposes the group count on a matcher, so one is made without input text. A failure gives 0.
size_t RegularExpression::numberOfCaptureGroups() const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(status));
  return U_SUCCESS(status) ? static_cast<size_t>(m->groupCount()) : 0;
}

std::vector<RegularExpression::Match> RegularExpression::matches(std::string_view text) const {
  std::vector<Match> out;
  eachMatch(*compiled_->pattern, text, false, [&](Match& m) { out.push_back(std::move(m)); });
  return out;
}

std::optional<RegularExpression::Match> RegularExpression::firstMatch(std::string_view text) const {
  std::optional<Match> out;
  eachMatch(*compiled_->pattern, text, true, [&](Match& m) { out = std::move(m); });
  return out;
}

size_t RegularExpression::numberOfMatches(std::string_view text) const {
  size_t n = 0;
  eachMatch(*compiled_->pattern, text, false, [&](Match&) { ++n; });
  return n;
}

// Stricter than firstMatch(): "\d+" finds "12" in "12a", but doesn't match it entirely. The status
// is checked again at the end because matching itself can fail.
bool RegularExpression::matchesEntirely(std::string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = icu_bridge::toUnicode(text);
  std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(u, status));
  return U_SUCCESS(status) && m->matches(status) && U_SUCCESS(status);
}

// The template uses ICU's syntax, where $1 stands for a group and a backslash escapes:
// "(\w+)=(\w+)" with "$2=$1" turns "a=b" into "b=a". If ICU reports an error, such as a reference
// to a group that doesn't exist, the text comes back unchanged.
std::string RegularExpression::replacingMatches(std::string_view text,
                                                std::string_view templ) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = icu_bridge::toUnicode(text);
  std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(u, status));
  if (U_FAILURE(status))
    return std::string(text);
  icu::UnicodeString out = m->replaceAll(icu_bridge::toUnicode(templ), status);
  return U_FAILURE(status) ? std::string(text) : icu_bridge::toUTF8(out);
}

std::string RegularExpression::escapedPattern(std::string_view text) {
  static const std::string_view kSpecial = "\\^$.|?*+()[]{}";
  std::string out;
  // Going byte by byte works for UTF-8, as the bytes of multi-byte characters are 0x80 or above
  // and can't equal these ASCII characters. "1+1" becomes "1\+1".
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos)
      out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace platform
