/*
 * Turns JSON text into Value trees and Value trees into JSON text. Reading first tries a
 * hand-written single-pass reader; when that refuses, the whole text is parsed again by the JSON
 * library, whose events build the Value or supply the error. Compact writing appends to a string
 * directly, while pretty printing copies the Value into a library tree and lets the library format
 * it. The paths must stay in step: both readers have to give equal Values for the same text, and
 * both writers have to refuse the same kinds of value.
 */
#include "platform/foundation/json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/text.h"

namespace platform {

namespace {

using json = nlohmann::json;

// Deeper nesting is refused: values are freed recursively.
constexpr size_t kMaxDepth = 512;

// Callers here pass 0 when they have no position, so an index of 0 does not prove that the first
// byte is at fault.
Error parseError(const std::string& message, size_t position) {
  Error e(
      kCocoaErrorDomain, kPropertyListReadCorruptError,
      "The data couldn\u2019t be read because it isn\u2019t in the correct format: " + message,
      Value::dictionary({{"NSJSONSerializationErrorIndex", static_cast<std::int64_t>(position)}}));
  return e;
}

Error writeError(const std::string& message) {
  return Error(kCocoaErrorDomain, kPropertyListWriteInvalidError,
               "Invalid value for JSON: " + message);
}

// Builds the Value straight from the parser's events, without a JSON tree.
class ValueBuilder : public nlohmann::json_sax<json> {
 public:
  // Each event returns true to go on; a false return makes the library stop at once.
  bool null() override { return put(Value()); }
  bool boolean(bool b) override { return put(Value(b)); }
  bool number_integer(number_integer_t v) override { return put(Value(static_cast<long long>(v))); }
  bool number_unsigned(number_unsigned_t v) override {
    return put(Value(static_cast<unsigned long long>(v)));
  }
  bool number_float(number_float_t v, const string_t&) override { return put(Value(v)); }
  bool string(string_t& s) override { return put(Value(std::move(s))); }
  // JSON text has no binary values, so this event exists only to complete the interface.
  bool binary(binary_t&) override { return put(Value()); }
  bool start_object(std::size_t) override { return open(Value(Dictionary())); }
  bool key(string_t& k) override {
    // Overwrites the key slot of the innermost open object; the value that follows is stored under
    // it once it is complete.
    keys_.back() = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value(Array())); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position,
                   const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (!error_) {
      std::string what = ex.what();
      // Library messages start with a bracketed id such as [json.exception.parse_error.101], which
      // is cut off here.
      auto pos = what.find("] ");
      // The library counts the bytes read, so the offending byte is one less: position 5 becomes
      // index 4. Position 0 stays 0, as the unsigned subtraction would wrap around.
      error_ = parseError(pos == std::string::npos ? what : what.substr(pos + 2),
                          position > 0 ? position - 1 : 0);
    }
    return false;
  }

  Value result() { return std::move(root_); }
  bool failed() const { return error_.has_value(); }
  // Valid only when failed() is true, as the optional is dereferenced unchecked.
  const Error& error() const { return *error_; }

 private:
  // Places a finished value: as the root when no container is open, at the end of the innermost
  // array, or under the pending key of the innermost object.
  bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (stack_.back().isArray()) {
      stack_.back().mutableArray().push_back(std::move(v));
    } else {
      // A repeated key keeps its last value: {"a":1,"a":2} gives a = 2, as in FastReader::object.
      stack_.back().mutableDictionary().insert_or_assign(keys_.back(), std::move(v));
    }
    return true;
  }
  bool open(Value container) {
    // Tested before the push, so 512 nested containers pass and the 513th is refused. The library
    // does not call parse_error after a false return, so the error has to be set here.
    if (stack_.size() >= kMaxDepth) {
      error_ = parseError("nesting deeper than " + std::to_string(kMaxDepth), 0);
      return false;
    }
    stack_.push_back(std::move(container));
    // Arrays get a slot too, though they have no use for it, so that both stacks keep the same
    // height and close() can pop them together.
    keys_.emplace_back();
    return true;
  }
  // The container leaves both stacks before put() runs, so put() sees the parent, whose key slot
  // still holds the name this container belongs under. For {"a":[1]} the array is stored under a
  // when its bracket closes.
  bool close() {
    Value done = std::move(stack_.back());
    stack_.pop_back();
    keys_.pop_back();
    return put(std::move(done));
  }

  Value root_;
  std::vector<Value> stack_;
  std::vector<std::string> keys_;
  std::optional<Error> error_;
};

// Copies v into a library tree for pretty printing. On false, why holds a phrase that the caller
// completes with "has no JSON form", and out may be half built. Refused types and their phrases
// must match CompactWriter::write.
bool toJson(const Value& v, json& out, size_t depth, std::string& why) {
  if (depth > kMaxDepth) {
    why = "nesting too deep";
    return false;
  }
  switch (v.type()) {
    case Value::Type::Null:
      out = nullptr;
      return true;
    case Value::Type::Bool:
      out = v.boolValue();
      return true;
    case Value::Type::Int:
      out = v.integerValue();
      return true;
    case Value::Type::UInt:
      out = v.unsignedLongLongValue();
      return true;
    case Value::Type::Real: {
      double d = v.doubleValue();
      // The library would print NaN and the infinities as null, losing the value silently, so they
      // are refused first.
      if (!std::isfinite(d)) {
        why = "a number that is not finite";
        return false;
      }
      out = d;
      return true;
    }
    case Value::Type::String:
      out = v.asString();
      return true;
    case Value::Type::Date:
      why = "a date";
      return false;
    case Value::Type::Data:
      why = "data";
      return false;
    case Value::Type::Object:
      why = "an object reference";
      return false;
    case Value::Type::Array: {
      // Set even when there are no items: a default json is null, so an empty array would
      // otherwise print as null. The same holds for the object below.
      out = json::array();
      for (const auto& item : v.asArray()) {
        json child;
        if (!toJson(item, child, depth + 1, why))
          return false;
        out.push_back(std::move(child));
      }
      return true;
    }
    case Value::Type::Dictionary: {
      out = json::object();
      for (const auto& [key, item] : v.asDictionary()) {
        json child;
        if (!toJson(item, child, depth + 1, why))
          return false;
        out[key] = std::move(child);
      }
      return true;
    }
  }
  return false;
}

// ---- compact writer ---------------------------------------------------------
// Appends straight into one reserved string; the text matches what the JSON
// library writes (sorted keys, its number forms, the same escapes).

// Length of the well-formed UTF-8 sequence at p, 0 when it is not one.
size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  // Needs p < end. ASCII bytes give 0 as well, so callers handle those before asking.
  const unsigned char c = p[0];
  // Tests the bound before the byte, so a sequence cut off by the end of the text gives 0 and
  // nothing past end is read.
  auto cont = [&](size_t i, unsigned char lo, unsigned char hi) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to 0.
  if (c >= 0xC2 && c <= 0xDF)
    return cont(1, 0x80, 0xBF) ? 2 : 0;
  // A second byte below 0xA0 would be an overlong form of a code point under U+0800.
  if (c == 0xE0)
    return cont(1, 0xA0, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
    return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
  // A second byte above 0x9F would encode a surrogate, U+D800 to U+DFFF.
  if (c == 0xED)
    return cont(1, 0x80, 0x9F) && cont(2, 0x80, 0xBF) ? 3 : 0;
  // A second byte below 0x90 would be an overlong form of a code point under U+10000.
  if (c == 0xF0)
    return cont(1, 0x90, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3)
    return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  // A second byte above 0x8F would go past U+10FFFF, the last code point.
  if (c == 0xF4)
    return cont(1, 0x80, 0x8F) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// Bytes the compact text of v takes, near enough to reserve once.
size_t estimatedSize(const Value& v) {
  switch (v.type()) {
    case Value::Type::String:
      // The quotes take 2 bytes and size / 32 leaves room for some escapes: 64 bytes give 64 + 2 +
      // 2 = 68. A low guess only costs a reallocation.
      return v.asString().size() + v.asString().size() / 32 + 2;
    case Value::Type::Array: {
      size_t n = 2;
      for (const auto& item : v.asArray())
        n += estimatedSize(item) + 1;
      return n;
    }
    case Value::Type::Dictionary: {
      size_t n = 2;
      // Each entry adds 4 bytes for two quotes, a colon and a comma.
      for (const auto& [key, item] : v.asDictionary())
        n += key.size() + 4 + estimatedSize(item);
      return n;
    }
    default:
      // Covers the longest scalars: a 64-bit integer takes up to 20 characters, and a double such
      // as -1.7976931348623157e+308 takes 24.
      return 24;
  }
}

// Writes into the caller's string, which must outlive the writer. After write() returns false the
// string holds a partial text that has to be thrown away.
class CompactWriter {
 public:
  explicit CompactWriter(std::string& out) : out_(out) {}

  // False with why() set on a value without JSON form; invalid UTF-8 is reported
  // through badUtf8() only when nothing else is wrong, as the library did.
  bool write(const Value& v, size_t depth) {
    if (depth > kMaxDepth) {
      why_ = "nesting too deep";
      return false;
    }
    switch (v.type()) {
      case Value::Type::Null:
        out_ += "null";
        return true;
      case Value::Type::Bool:
        out_ += v.boolValue() ? "true" : "false";
        return true;
      case Value::Type::Int:
        appendNumber(v.integerValue());
        return true;
      case Value::Type::UInt:
        appendNumber(v.unsignedLongLongValue());
        return true;
      case Value::Type::Real: {
        const double d = v.doubleValue();
        if (!std::isfinite(d)) {
          why_ = "a number that is not finite";
          return false;
        }
        char buf[64];
        // The library's own dump uses this routine, so compact and pretty numbers agree: a real 1
        // is written as 1.0. It needs a finite value and adds no terminator, hence the test above
        // and the append up to end.
        char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
        out_.append(buf, end);
        return true;
      }
      case Value::Type::String:
        writeString(v.asString());
        return true;
      case Value::Type::Date:
        why_ = "a date";
        return false;
      case Value::Type::Data:
        why_ = "data";
        return false;
      case Value::Type::Object:
        why_ = "an object reference";
        return false;
      case Value::Type::Array: {
        out_ += '[';
        bool first = true;
        for (const auto& item : v.asArray()) {
          if (!first)
            out_ += ',';
          first = false;
          if (!write(item, depth + 1))
            return false;
        }
        out_ += ']';
        return true;
      }
      case Value::Type::Dictionary: {
        out_ += '{';
        bool first = true;
        // Entries come out in the order the Dictionary yields them; nothing is sorted here.
        for (const auto& [key, item] : v.asDictionary()) {
          if (!first)
            out_ += ',';
          first = false;
          writeString(key);
          out_ += ':';
          if (!write(item, depth + 1))
            return false;
        }
        out_ += '}';
        return true;
      }
    }
    return false;
  }

  const std::string& why() const { return why_; }
  bool badUtf8() const { return badUtf8_; }

 private:
  template <typename Int>
  void appendNumber(Int n) {
    // Both extremes, -9223372036854775808 and 18446744073709551615, take 20 characters, so
    // to_chars cannot run out of room and its error code is not looked at.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, res.ptr);
  }

  // Copies s between quotes and replaces only the characters that need an escape. run marks the
  // first byte not yet copied: for a, newline, b, the a is copied, the escape is added, run moves
  // to b, and the final append copies b.
  void writeString(const std::string& s) {
    out_ += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    const auto* run = p;
    while (p < end) {
      const unsigned char c = *p;
      if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
        ++p;
        continue;
      }
      if (c >= 0x80) {
        const size_t n = utf8SequenceLength(p, end);
        if (n == 0) {
          // Noted rather than returned: the walk goes on, so a value without JSON form found later
          // is still reported in preference. Skipping a single byte lets the scan pick up again at
          // the next character.
          badUtf8_ = true;
          ++p;
        } else {
          p += n;
        }
        continue;
      }
      out_.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
          out_.append(escape, sizeof escape);
        }
      }
      run = ++p;
    }
    out_.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    out_ += '"';
  }

  std::string& out_;
  std::string why_;
  bool badUtf8_ = false;
};

// ---- reader -----------------------------------------------------------------
// Builds Values straight from the text. It accepts only what the JSON library
// accepts and reads it the same way; anything it does not take (malformed text,
// a byte order mark, numbers out of range) goes to the library, which gives the
// result or the error with its position.
class FastReader {
 public:
  // Keeps only pointers, so the text must stay alive while read() runs.
  explicit FastReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // On false, out may already have been changed and must be ignored. Only white space may follow
  // the value, so "[] x" is refused.
  bool read(Value& out) {
    if (!value(out, 0))
      return false;
    skipSpace();
    return p_ == end_;
  }

 private:
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  bool value(Value& out, size_t depth) {
    skipSpace();
    if (p_ == end_)
      return false;
    switch (*p_) {
      case '{':
        return object(out, depth);
      case '[':
        return array(out, depth);
      case '"': {
        std::string s;
        if (!string(s))
          return false;
        out = Value(std::move(s));
        return true;
      }
      case 't':
        // Assigned before the word is checked; when literal() fails, the whole result is dropped
        // anyway.
        out = Value(true);
        return literal("true");
      case 'f':
        out = Value(false);
        return literal("false");
      case 'n':
        out = Value();
        return literal("null");
      default:
        // Any other byte lands here; number() refuses all but a minus sign or a digit.
        return number(out);
    }
  }

  // Entries up to the closing bracket, separated by commas; p_ at the opening bracket.
  template <typename Container, typename ReadEntry>
  bool container(Value& out, size_t depth, char close, ReadEntry readEntry) {
    // Same limit as ValueBuilder::open: the outermost container has depth 0, so depth 511 is the
    // 512th and last level. Deeper text then goes to the library path, which produces the error.
    if (depth >= kMaxDepth)
      return false;
    ++p_;
    Container items;
    skipSpace();
    // An empty container is accepted only here, before the loop. After a comma an entry is
    // required, so [1,] fails because value() is asked to read the bracket.
    if (p_ < end_ && *p_ == close) {
      ++p_;
      out = Value(std::move(items));
      return true;
    }
    for (;;) {
      if (!readEntry(items))
        return false;
      skipSpace();
      if (p_ == end_)
        return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != close)
        return false;
      ++p_;
      out = Value(std::move(items));
      return true;
    }
  }

  bool object(Value& out, size_t depth) {
    return container<Dictionary>(out, depth, '}', [&](Dictionary& dict) {
      skipSpace();
      std::string key;
      // string() steps over its first byte unchecked, so the quote has to be tested here.
      if (p_ == end_ || *p_ != '"' || !string(key))
        return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':')
        return false;
      ++p_;
      Value item;
      if (!value(item, depth + 1))
        return false;
      dict.insert_or_assign(std::move(key), std::move(item));
      return true;
    });
  }

  bool array(Value& out, size_t depth) {
    return container<Array>(out, depth, ']', [&](Array& items) {
      // Reads straight into the new slot. The reference stays valid because nested containers
      // collect their entries in their own items, and nothing else is added to this one meanwhile.
      items.emplace_back();
      return value(items.back(), depth + 1);
    });
  }

  // Reads four hex digits, the highest first; p_ moves only when all four are good.
  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4)
      return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = text::hexDigitValue(p_[i]);
      if (d < 0)
        return false;
      out = (out << 4) | static_cast<std::uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  // cp must be at most 0x10FFFF and not a surrogate, which string() ensures. U+20AC takes the
  // three-byte branch: 0xE0 | 0x02, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
  static void appendUtf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // p_ at the opening quote; plain runs are copied whole.
  bool string(std::string& s) {
    ++p_;
    const char* run = p_;
    for (;;) {
      if (p_ == end_)
        return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        s.append(run, p_);
        ++p_;
        return true;
      }
      // JSON allows control characters in strings only as escapes.
      if (c < 0x20)
        return false;
      if (c >= 0x80) {
        const size_t n = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_),
                                            reinterpret_cast<const unsigned char*>(end_));
        if (n == 0)
          return false;
        p_ += n;
        continue;
      }
      if (c != '\\') {
        ++p_;
        continue;
      }
      // Copies the plain bytes before the backslash; run is set again once the escape has been
      // read.
      s.append(run, p_);
      ++p_;
      if (p_ == end_)
        return false;
      const char e = *p_++;
      switch (e) {
        case '"':
          s += '"';
          break;
        case '\\':
          s += '\\';
          break;
        case '/':
          s += '/';
          break;
        case 'b':
          s += '\b';
          break;
        case 'f':
          s += '\f';
          break;
        case 'n':
          s += '\n';
          break;
        case 'r':
          s += '\r';
          break;
        case 't':
          s += '\t';
          break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(cp))
            return false;
          // A low surrogate without a high one before it stands for no character.
          if (cp >= 0xDC00 && cp <= 0xDFFF)
            return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
              return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
              return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(s, cp);
          break;
        }
        default:
          return false;
      }
      run = p_;
    }
  }

  // Walks the JSON grammar by hand before converting, because from_chars is laxer and would take
  // forms such as 01.
  bool number(Value& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative)
      ++p_;
    if (p_ == end_)
      return false;
    // A leading zero ends the integer part: of 01 only the 0 is read, and the caller then meets
    // the 1 and refuses the text.
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
    } else {
      return false;
    }
    const char* intEnd = p_;
    bool isInteger = true;
    if (p_ < end_ && *p_ == '.') {
      isInteger = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9')
        return false;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      isInteger = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
        ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9')
        return false;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
    }
    if (isInteger) {
      if (negative) {
        std::int64_t v = 0;
        auto res = std::from_chars(start, intEnd, v);
        if (res.ec == std::errc() && res.ptr == intEnd) {
          out = Value(static_cast<long long>(v));
          return true;
        }
      } else {
        std::uint64_t v = 0;
        auto res = std::from_chars(start, intEnd, v);
        // 18446744073709551616, one past the unsigned maximum, fails here and is read as a real
        // below. Negative integers under the signed minimum go the same way.
        if (res.ec == std::errc() && res.ptr == intEnd) {
          out = Value(static_cast<unsigned long long>(v));
          return true;
        }
      }
    }
    // Too large for an integer, or a fraction or exponent: a real.
    double d = 0;
    auto res = std::from_chars(start, p_, d);
    // 1e400 has no finite double, so it is left to the library, which words the error.
    if (res.ec != std::errc() || res.ptr != p_ || !std::isfinite(d))
      return false;
    out = Value(d);
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

Result<Value> JSONSerialization::JSONObjectWithData(std::string_view text, unsigned options) {
  Value fast;
  if (FastReader(text).read(fast)) {
    // Tested only after a complete parse, so malformed text reports its syntax error rather than
    // this one.
    if (!(options & kReadingAllowFragments) && !fast.isArray() && !fast.isDictionary()) {
      return parseError("the top-level value is not an array or object (fragments not allowed)", 0);
    }
    return fast;
  }
  ValueBuilder builder;
  bool ok = false;
  try {
    // The last argument makes the library insist on the end of the input after the value, as
    // FastReader::read does.
    ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  } catch (const std::exception& e) {
    return parseError(e.what(), 0);
  }
  if (!ok || builder.failed()) {
    if (builder.failed())
      return builder.error();
    return parseError("unexpected input", 0);
  }
  Value result = builder.result();
  if (!(options & kReadingAllowFragments) && !result.isArray() && !result.isDictionary()) {
    return parseError("the top-level value is not an array or object (fragments not allowed)", 0);
  }
  return result;
}

// Views the bytes in place; both readers copy the characters they keep, so the result does not
// depend on data afterwards.
Result<Value> JSONSerialization::JSONObjectWithData(const Data& data, unsigned options) {
  return JSONObjectWithData(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options);
}

Result<std::string> JSONSerialization::dataWithJSONObject(const Value& value, unsigned options) {
  if (!(options & kWritingFragmentsAllowed) && !value.isArray() && !value.isDictionary()) {
    return writeError("the top-level value must be an array or dictionary");
  }
  if (!(options & kWritingPrettyPrinted)) {
    std::string out;
    out.reserve(estimatedSize(value));
    CompactWriter writer(out);
    if (!writer.write(value, 0))
      return writeError(writer.why() + " has no JSON form");
    // Tested last to match the pretty path, where toJson refuses unsuitable types before dump
    // meets bad UTF-8.
    if (writer.badUtf8())
      return writeError("a string is not valid UTF-8");
    return out;
  }
  json j;
  std::string why;
  if (!toJson(value, j, 0, why))
    return writeError(why + " has no JSON form");
  try {
    // dump throws type_error for a key or string that is not valid UTF-8; toJson does not look at
    // the bytes.
    return j.dump((options & kWritingPrettyPrinted) ? 2 : -1);
  } catch (const json::type_error& e) {
    return writeError("a string is not valid UTF-8");
  }
}

// Does a full compact write and drops the text, so it costs about as much as writing. Top-level
// fragments give false, even though dataWithJSONObject can be told to accept them.
bool JSONSerialization::isValidJSONObject(const Value& value) {
  if (!value.isArray() && !value.isDictionary())
    return false;
  std::string out;
  CompactWriter writer(out);
  return writer.write(value, 0) && !writer.badUtf8();
}

}  // namespace platform
