#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform {

// One localized string table: the phone's ".strings" format
//   /* comment */ "key" = "value";   // comment
// with C escapes (\n \t \" \\ \Uxxxx ...), UTF-8 or UTF-16 with a byte order
// mark; a table compiled to an XML or binary property list reads as well.
class StringsTable {
 public:
  StringsTable() = default;
  // A damaged table gives an Error naming the line.
  static Result<StringsTable> parse(const Data& bytes);
  static Result<StringsTable> parse(std::string_view utf8);
  static Result<StringsTable> load(const std::string& path);

  const std::string* lookup(std::string_view key) const;
  size_t size() const { return entries_.size(); }
  const std::unordered_map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::unordered_map<std::string, std::string> entries_;
};

// UTF-16 (byte order given by the mark, little endian without one) to UTF-8.
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);
void appendUtf8(std::string& out, std::uint32_t codePoint);

}  // namespace platform
