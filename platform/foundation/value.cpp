/*
 * Holds one typed value in a variant and converts it on request to numbers, text or containers.
 * Numeric getters switch on the stored type and send strings through parsers that read a leading
 * number and ignore the rest. Accessors for a type that is not stored return an empty or null
 * result, so lookups can be chained without checks. The mutating container methods turn a value of
 * another type into an empty container first, except remove(), which leaves it alone.
 */
#include "platform/foundation/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <sstream>

#include "platform/foundation/clock.h"

namespace platform {

namespace {

const Value& nullValue() {
  // Static, so the references handed out by operator[] stay valid and a lookup such as v["a"]["b"]
  // works when "a" is missing.
  static const Value v;
  return v;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::int64_t saturatingCast(double d) {
  // Converting NaN or an out-of-range double to an integer is undefined behaviour, so these cases
  // are settled before the cast.
  if (std::isnan(d)) return 0;
  // This literal rounds to 2^63 as a double, which is the first value that does not fit; hence >=
  // and not >.
  if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

// Limits instead of wrapping: 3000000000 gives 2147483647.
std::int32_t clamp32(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

// ---- Date -------------------------------------------------------------------

Date Date::now() {
  return Date(Clock::current().now());
}

std::int64_t Date::millis() const {
  // Rounds to the nearest millisecond: 1.0006 seconds gives 1001, where a plain cast would give
  // 1000.
  return static_cast<std::int64_t>(std::llround(secondsSince1970 * 1000.0));
}

std::string Date::description() const {
  // floor() keeps times before 1970 in their own second: -0.5 becomes -1, which prints as
  // 1969-12-31 23:59:59. A cast alone would give 0.
  std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// ---- parsing helpers --------------------------------------------------------

std::int64_t parseLeadingInteger(std::string_view s) {
  // Reads blanks, a sign and digits, and stops at the first other character: " -42abc" gives -42
  // and "abc" gives 0.
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t value = 0;
  bool overflow = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    int digit = s[i] - '0';
    if (!overflow) {
      // Tested before multiplying, since signed overflow is undefined. With value
      // 922337203685477580, a digit of 7 still fits and gives the maximum, while 8 is too much.
      if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) overflow = true;
      else value = value * 10 + digit;
    }
  }
  if (overflow) {
    // The minimum itself, -9223372036854775808, also comes this way because its digits alone
    // exceed the maximum; the result is still exact.
    return negative ? std::numeric_limits<std::int64_t>::min()
                    : std::numeric_limits<std::int64_t>::max();
  }
  return negative ? -value : value;
}

double parseLeadingDouble(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." alone gives
  // 0.
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // The exponent is taken only when a digit follows it: "2e" and "2e+" both read as 2.
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  // strtod() needs a terminated string, which a view does not promise. Passing only the scanned
  // part also keeps out forms strtod() would accept itself: "0x10" gives 0.
  std::string text(s.substr(start, i - start));
  return std::strtod(text.c_str(), nullptr);
}

// The first character after blanks, one sign and leading zeros decides: "Yes", "true" and "007"
// are true, while "no", "000" and "0.5" are false.
bool parseLeadingBool(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] == '0') ++i;
  if (i >= s.size()) return false;
  char c = s[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string formatDouble(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // Whole numbers print as integers, so 100000.0 gives "100000" and not "1e+05". The limit also
  // keeps the cast within the range of long long.
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    return std::string(buf, res.ptr);
  }
  char buf[64];
  // Without a format, to_chars() writes the shortest text that reads back as the same double, so
  // 0.1 stays "0.1".
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

// ---- Value ------------------------------------------------------------------

Value Value::dictionary(std::initializer_list<std::pair<const std::string, Value>> items) {
  return Value(platform::Dictionary(items));
}

Value Value::array(std::initializer_list<Value> items) {
  return Value(platform::Array(items));
}

void Value::setUnsigned(unsigned long long u) {
  // A number that fits the signed type is stored as Int, so an unsigned 5 and a signed 5 have the
  // same type. UInt is left for numbers above the signed range.
  if (u <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
    v_ = static_cast<std::int64_t>(u);
  } else {
    v_ = static_cast<std::uint64_t>(u);
  }
}

bool Value::boolValue() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int: return std::get<std::int64_t>(v_) != 0;
    case Type::UInt: return std::get<std::uint64_t>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0.0;
    case Type::String: return parseLeadingBool(std::get<std::string>(v_));
    default: return false;
  }
}

std::int64_t Value::integerValue() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Int: return std::get<std::int64_t>(v_);
    case Type::UInt: {
      auto u = std::get<std::uint64_t>(v_);
      // An unsigned number above the signed range gives the signed maximum instead of turning
      // negative.
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(u);
    }
    case Type::Real: return saturatingCast(std::get<double>(v_));
    case Type::String: return parseLeadingInteger(std::get<std::string>(v_));
    default: return 0;
  }
}

std::int32_t Value::intValue() const {
  // Limited in two steps: the text "5000000000" is first read as 64 bits, then cut to 2147483647.
  return clamp32(integerValue());
}

std::uint64_t Value::unsignedLongLongValue() const {
  switch (type()) {
    case Type::UInt: return std::get<std::uint64_t>(v_);
    case Type::Real: {
      double d = std::get<double>(v_);
      if (std::isnan(d) || d <= 0) return 0;
      // The literal rounds to 2^64, the first double that does not fit.
      if (d >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
      return static_cast<std::uint64_t>(d);
    }
    default: {
      // A negative integer wraps here, so Int -1 gives 18446744073709551615, while a negative Real
      // gives 0 above.
      std::int64_t v = integerValue();
      return static_cast<std::uint64_t>(v);
    }
  }
}

std::uint32_t Value::unsignedIntValue() const {
  // Keeps the low 32 bits, unlike the limiting in intValue(): 4294967297 gives 1.
  return static_cast<std::uint32_t>(unsignedLongLongValue());
}

double Value::doubleValue() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    case Type::Int: return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::UInt: return static_cast<double>(std::get<std::uint64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    case Type::String: return parseLeadingDouble(std::get<std::string>(v_));
    // Among the numeric getters only this one reads a date; integerValue() gives 0 for it.
    case Type::Date: return std::get<platform::Date>(v_).secondsSince1970;
    default: return 0.0;
  }
}

std::string Value::stringValue() const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? "1" : "0";
    case Type::Int: return std::to_string(std::get<std::int64_t>(v_));
    case Type::UInt: return std::to_string(std::get<std::uint64_t>(v_));
    case Type::Real: return formatDouble(std::get<double>(v_));
    case Type::String: return std::get<std::string>(v_);
    case Type::Date: return std::get<platform::Date>(v_).description();
    default: return {};
  }
}

const std::string& Value::asString() const {
  // The static empty string keeps the returned reference valid when the type differs. A reference
  // to the stored string lasts only until this value is changed or destroyed; the same holds for
  // the next three accessors.
  static const std::string empty;
  auto p = std::get_if<std::string>(&v_);
  return p ? *p : empty;
}

const platform::Data& Value::asData() const {
  static const platform::Data empty;
  auto p = std::get_if<platform::Data>(&v_);
  return p ? *p : empty;
}

const platform::Array& Value::asArray() const {
  static const platform::Array empty;
  auto p = std::get_if<platform::Array>(&v_);
  return p ? *p : empty;
}

const platform::Dictionary& Value::asDictionary() const {
  static const platform::Dictionary empty;
  auto p = std::get_if<platform::Dictionary>(&v_);
  return p ? *p : empty;
}

platform::Date Value::asDate() const {
  auto p = std::get_if<platform::Date>(&v_);
  return p ? *p : platform::Date();
}

std::shared_ptr<Object> Value::asObject() const {
  auto p = std::get_if<std::shared_ptr<Object>>(&v_);
  // Copies the shared pointer, so the caller shares ownership of the object.
  return p ? *p : nullptr;
}

platform::Array& Value::mutableArray() {
  // Whatever else was stored is discarded. This is also how append() can start from a null value.
  if (!isArray()) v_ = platform::Array();
  return std::get<platform::Array>(v_);
}

platform::Dictionary& Value::mutableDictionary() {
  if (!isDictionary()) v_ = platform::Dictionary();
  return std::get<platform::Dictionary>(v_);
}

const Value& Value::operator[](std::string_view key) const {
  auto p = std::get_if<platform::Dictionary>(&v_);
  if (!p) return nullValue();
  auto it = p->find(key);
  return it == p->end() ? nullValue() : it->second;
}

// Tells a key that holds null from a missing one, which operator[] cannot.
bool Value::contains(std::string_view key) const {
  auto p = std::get_if<platform::Dictionary>(&v_);
  return p && p->find(key) != p->end();
}

const Value& Value::operator[](size_t index) const {
  auto p = std::get_if<platform::Array>(&v_);
  // A value that is not an array and an index past the end both read as null.
  if (!p || index >= p->size()) return nullValue();
  return (*p)[index];
}

// Returns this value so that calls can be chained.
Value& Value::set(std::string key, Value value) {
  mutableDictionary().insert_or_assign(std::move(key), std::move(value));
  return *this;
}

void Value::remove(std::string_view key) {
  if (auto p = std::get_if<platform::Dictionary>(&v_)) {
    auto it = p->find(key);
    if (it != p->end()) p->erase(it);
  }
}

void Value::append(Value value) {
  mutableArray().push_back(std::move(value));
}

size_t Value::count() const {
  switch (type()) {
    case Type::Array: return std::get<platform::Array>(v_).size();
    case Type::Dictionary: return std::get<platform::Dictionary>(v_).size();
    case Type::Data: return std::get<platform::Data>(v_).size();
    // Counts bytes, not characters: an "é" in UTF-8 counts as 2.
    case Type::String: return std::get<std::string>(v_).size();
    default: return 0;
  }
}

bool Value::operator==(const Value& other) const {
  bool numeric = (isInteger() || isReal()) && (other.isInteger() || other.isReal());
  if (numeric) {
    // The variant would treat an Int and a Real as different alternatives; comparing as doubles
    // makes 1 equal to 1.0.
    if (isReal() || other.isReal()) return doubleValue() == other.doubleValue();
    if (type() == other.type()) return v_ == other.v_;
    return false;  // one signed, one above the signed range
  }
  return v_ == other.v_;
}

std::string Value::debugDescription() const {
  std::ostringstream out;
  switch (type()) {
    case Type::Null: out << "null"; break;
    case Type::Bool: out << (std::get<bool>(v_) ? "true" : "false"); break;
    case Type::String: out << '"' << std::get<std::string>(v_) << '"'; break;
    case Type::Data: out << "<" << std::get<platform::Data>(v_).size() << " bytes>"; break;
    case Type::Object: {
      auto o = std::get<std::shared_ptr<Object>>(v_);
      // A stored object pointer may itself be null and then prints as <nil>.
      out << "<" << (o ? o->className() : "nil") << ">";
      break;
    }
    case Type::Array: {
      out << "[";
      bool first = true;
      for (const auto& v : std::get<platform::Array>(v_)) {
        // Calls itself for nested values; the separator goes before each element but the first,
        // giving [1, "a"], or [] when empty.
        out << (first ? "" : ", ") << v.debugDescription();
        first = false;
      }
      out << "]";
      break;
    }
    case Type::Dictionary: {
      out << "{";
      bool first = true;
      for (const auto& [k, v] : std::get<platform::Dictionary>(v_)) {
        out << (first ? "" : ", ") << '"' << k << "\": " << v.debugDescription();
        first = false;
      }
      out << "}";
      break;
    }
    // Numbers and dates print as they do in stringValue().
    default: out << stringValue(); break;
  }
  return out.str();
}

}  // namespace platform
