/*
 * Turns string tables, lists of key = value pairs that may stand in braces, into a map for lookup.
 * load() reads a file and passes its bytes to parse(), which uses the byte order mark to choose a
 * conversion to UTF-8 and then picks the text parser or the property list reader. The text parser
 * makes one pass, its helpers sharing a position and a line count; a helper that fails stores the
 * error and returns false, and run() hands it on. An error yields no partial table.
 */
#include "platform/foundation/strings_table.h"

#include <cstring>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/text.h"

namespace platform {

namespace {

Error tableError(const std::string& what, int line) {
  return Error(kCocoaErrorDomain, kPropertyListReadCorruptError,
               "Damaged string table: " + what + " on line " + std::to_string(line) + ".",
               Value::dictionary({{"NSLineNumber", line}}));
}

// A slash may belong to a word although it can also open a comment. skipSpace() runs before each
// word, so // is a comment at the start of a word and plain text inside it.
bool isUnquotedChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

// Reads a borrowed view that must outlive run(). Position and line are not reset, so each text
// needs a new Parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Status run(std::unordered_map<std::string, std::string>& out) {
    // The result can be ignored: on an unterminated comment the position does not move, so the
    // first call in the loop fails again and reports it.
    skipSpace();
    bool braced = peek('{');
    if (braced) {
      ++i_;
    }
    for (;;) {
      if (!skipSpace())
        return *error_;
      if (i_ >= s_.size())
        break;
      if (braced && peek('}')) {
        ++i_;
        if (!skipSpace())
          return *error_;
        // Only white space and comments may follow the closing brace.
        if (i_ < s_.size())
          return tableError("text after the closing brace", line_);
        braced = false;
        break;
      }
      std::string key, value;
      if (!readString(key))
        return *error_;
      if (!skipSpace())
        return *error_;
      if (peek('=')) {
        ++i_;
        if (!skipSpace())
          return *error_;
        if (!readString(value))
          return *error_;
        if (!skipSpace())
          return *error_;
      } else {
        value = key;  // "key"; stands for "key" = "key";
      }
      if (!peek(';'))
        return tableError("missing ';' after \"" + key + "\"", line_);
      ++i_;
      // A later entry replaces an earlier one with the same key. The key is moved only here, as
      // the error above still needs it.
      out.insert_or_assign(std::move(key), std::move(value));
    }
    if (braced)
      return tableError("missing closing brace", line_);
    return {};
  }

 private:
  bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }

  // Skips white space and comments; false on an unterminated comment.
  bool skipSpace() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        // Stops in front of the newline, which the first branch then counts.
        while (i_ < s_.size() && s_[i_] != '\n')
          ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        // The error names the line where the comment opens, not the end of the text.
        int start = line_;
        size_t end = s_.find("*/", i_ + 2);
        if (end == std::string_view::npos) {
          error_ = tableError("unterminated comment", start);
          return false;
        }
        for (size_t k = i_; k < end; ++k)
          line_ += s_[k] == '\n';
        i_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  bool readString(std::string& out) {
    if (i_ >= s_.size()) {
      error_ = tableError("unexpected end of the table", line_);
      return false;
    }
    if (s_[i_] != '"') {
      size_t start = i_;
      while (i_ < s_.size() && isUnquotedChar(s_[i_]))
        ++i_;
      // An empty word is an error; without this check a stray character would give an empty key.
      if (i_ == start) {
        error_ = tableError(std::string("unexpected '") + s_[i_] + "'", line_);
        return false;
      }
      out.assign(s_.substr(start, i_ - start));
      return true;
    }
    int start = line_;
    ++i_;
    std::uint32_t pendingHigh = 0;  // high surrogate waiting for its pair
    // Called before anything else is appended, so a high surrogate without its partner becomes
    // U+FFFD in its proper place.
    auto flushSurrogate = [&] {
      if (pendingHigh)
        appendUtf8(out, 0xFFFD);
      pendingHigh = 0;
    };
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') {
        flushSurrogate();
        return true;
      }
      if (c == '\n')
        ++line_;
      if (c != '\\') {
        flushSurrogate();
        out.push_back(c);
        continue;
      }
      // A backslash at the very end leaves the string unterminated.
      if (i_ >= s_.size())
        break;
      char e = s_[i_++];
      if (e == 'U' || e == 'u') {
        std::uint32_t cp = 0;
        int digits = 0;
        // Takes one to four digits, so \U41 before a character that is no hex digit gives "A".
        while (digits < 4 && i_ < s_.size() && text::hexDigitValue(s_[i_]) >= 0) {
          cp = cp * 16 + static_cast<std::uint32_t>(text::hexDigitValue(s_[i_++]));
          ++digits;
        }
        if (digits == 0) {
          error_ = tableError("\\U without hex digits", line_);
          return false;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          flushSurrogate();
          pendingHigh = cp;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          if (pendingHigh) {
            // For \UD83D\UDE00: 0x3D << 10 is 0xF400, the low half adds 0x200, and with 0x10000
            // the sum is U+1F600.
            appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (cp - 0xDC00));
            pendingHigh = 0;
          } else {
            appendUtf8(out, 0xFFFD);
          }
        } else {
          flushSurrogate();
          appendUtf8(out, cp);
        }
        continue;
      }
      flushSurrogate();
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'a':
          out.push_back('\a');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'v':
          out.push_back('\v');
          break;
        case '\n':
          ++line_;
          out.push_back('\n');
          break;
        default:
          if (e >= '0' && e <= '7') {
            unsigned v = static_cast<unsigned>(e - '0');
            // Up to two more octal digits: \101 is 64 + 1 = 65, "A". The value is cut to 8 bits
            // and written as a code point, so \351 becomes U+00E9 in two bytes.
            for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k) {
              v = v * 8 + static_cast<unsigned>(s_[i_++] - '0');
            }
            appendUtf8(out, v & 0xFF);
          } else {
            out.push_back(e);  // \" \\ \' and anything else stand for themselves
          }
      }
    }
    error_ = tableError("unterminated string", start);
    return false;
  }

  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1;
  std::optional<Error> error_;
};

}  // namespace

void appendUtf8(std::string& out, std::uint32_t cp) {
  // Surrogates and values beyond Unicode's range are replaced, so the appended bytes are always
  // valid UTF-8.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. The longer forms split off six bits
    // per byte in the same way.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) -> std::uint32_t {
    auto b0 = static_cast<std::uint8_t>(bytes[i]), b1 = static_cast<std::uint8_t>(bytes[i + 1]);
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  // An odd last byte is dropped, as unit() needs two.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t u = unit(i);
    // The size check makes sure that a whole second unit follows.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        // Together with the loop's own step this passes both units of the pair.
        i += 2;
        continue;
      }
    }
    // A surrogate without a partner ends up here, and appendUtf8() writes U+FFFD for it.
    appendUtf8(out, u);
  }
  return out;
}

Result<StringsTable> StringsTable::parse(std::string_view text) {
  StringsTable table;
  Parser parser(text);
  auto r = parser.run(table.entries_);
  if (!r.ok())
    return r.error();
  return table;
}

Result<StringsTable> StringsTable::parse(const Data& bytes) {
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (raw.size() >= 2 && static_cast<std::uint8_t>(raw[0]) == 0xFF &&
      static_cast<std::uint8_t>(raw[1]) == 0xFE) {
    // The converted string lives until parse() returns, and the table keeps copies. UTF-16 input
    // goes straight to the text parser, past the property list check below.
    return parse(std::string_view(utf16ToUtf8(raw.substr(2), false)));
  }
  if (raw.size() >= 2 && static_cast<std::uint8_t>(raw[0]) == 0xFE &&
      static_cast<std::uint8_t>(raw[1]) == 0xFF) {
    return parse(std::string_view(utf16ToUtf8(raw.substr(2), true)));
  }
  if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF")
    raw.remove_prefix(3);
  bool plist = raw.rfind("bplist00", 0) == 0 || raw.rfind("<?xml", 0) == 0;
  if (!plist)
    return parse(raw);
  auto value = PropertyListSerialization::propertyListWithData(bytes);
  if (!value.ok())
    return value.error();
  if (!value->isDictionary())
    return tableError("a property list that is not a dictionary", 1);
  StringsTable table;
  for (const auto& [key, v] : value->asDictionary()) {
    // Values that are not strings are left out without an error.
    if (v.isString())
      table.entries_.emplace(key, v.asString());
  }
  return table;
}

Result<StringsTable> StringsTable::load(const std::string& path) {
  auto data = readFile(path);
  if (!data.ok())
    return data.error();
  auto table = parse(*data);
  if (!table.ok()) {
    // The path is added here because parse() sees only the bytes.
    Error e = table.error();
    e.userInfo.set(kFilePathErrorKey, path);
    return e;
  }
  return table;
}

// Null means the key is missing, unlike a pointer to an empty value. The pointer leads into the
// table, so it must not outlive it.
const std::string* StringsTable::lookup(std::string_view key) const {
  auto it = entries_.find(std::string(key));
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace platform
