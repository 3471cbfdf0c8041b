#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"

namespace platform {

// A compiled regular expression (ICU syntax) over UTF-8 text. Ranges are byte
// offsets into the searched text (invalid UTF-8 is searched, and measured, with
// each bad sequence read as U+FFFD). Immutable and safe to share between threads.
class RegularExpression {
 public:
  enum Options : unsigned {
    kNone = 0,
    kCaseInsensitive = 1 << 0,
    kAllowCommentsAndWhitespace = 1 << 1,
    kIgnoreMetacharacters = 1 << 2,  // the pattern is literal text
    kDotMatchesLineSeparators = 1 << 3,
    kAnchorsMatchLines = 1 << 4,
  };

  struct Range {
    size_t location = 0;
    size_t length = 0;
    bool found() const { return location != std::string::npos; }
  };
  struct Match {
    Range range;
    // Capture groups from 1; a group that did not take part has location npos.
    std::vector<Range> groups;
    std::vector<std::string> captures;  // matching texts, group 0 first

    const std::string& text() const { return captures[0]; }
    // Text of group n; "" when it did not take part.
    std::string group(size_t n) const { return n < captures.size() ? captures[n] : std::string(); }
  };

  // An Error (domain "NSCocoaErrorDomain", code 2048) for an invalid pattern.
  static Result<RegularExpression> create(std::string_view pattern, unsigned options = kNone);

  const std::string& pattern() const { return pattern_; }
  size_t numberOfCaptureGroups() const;

  std::vector<Match> matches(std::string_view text) const;
  std::optional<Match> firstMatch(std::string_view text) const;
  size_t numberOfMatches(std::string_view text) const;
  bool isMatch(std::string_view text) const { return firstMatch(text).has_value(); }
  // True when the whole text matches.
  bool matchesEntirely(std::string_view text) const;
  // Every match replaced by the template ("$1" inserts group 1, "\\$" a dollar).
  std::string replacingMatches(std::string_view text, std::string_view templ) const;
  // Escapes metacharacters so the text matches itself.
  static std::string escapedPattern(std::string_view text);

 private:
  struct Compiled;
  std::string pattern_;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace platform
