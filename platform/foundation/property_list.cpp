/*
 * Converts values to and from property lists in memory and in files. Binary output goes through a
 * libplist node tree built by toNode, while XML output is written directly as text by XmlWriter.
 * Reading picks the library's parser by the first bytes and turns its tree into values with
 * fromNode. toNode, XmlWriter and hasPlistForm each decide which values are acceptable, so a
 * change to the accepted kinds, the date range or the depth limit has to be made in all three.
 */
#include "platform/foundation/property_list.h"

#include <plist/plist.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/file_manager.h"

namespace platform {

namespace {

// Deeper nesting than this is refused: no real property list comes close, and
// the conversion recurses.
constexpr int kMaxPlistDepth = 512;

struct PlistDeleter {
  // Frees the node together with its children, so one owner at the root is enough for a whole
  // tree.
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

Error invalidValue(const std::string& what) {
  return Error(kCocoaErrorDomain, kPropertyListWriteInvalidError,
               "Property list invalid for format: " + what + " has no property list form.");
}

Error corrupt(const std::string& why) {
  return Error(
      kCocoaErrorDomain, kPropertyListReadCorruptError,
      "The data couldn\u2019t be read because it isn\u2019t in the correct format (" + why + ").");
}

// Returns nullptr and sets error when the value has no plist form.
plist_t toNode(const Value& v, int depth, Error& error) {
  // The root has depth 0 and each container adds one, so an item at depth 512 still passes and one
  // at 513 is refused.
  if (depth > kMaxPlistDepth) {
    error = invalidValue("nesting deeper than " + std::to_string(kMaxPlistDepth));
    return nullptr;
  }
  switch (v.type()) {
    case Value::Type::Null:
      error = invalidValue("null");
      return nullptr;
    case Value::Type::Object:
      error = invalidValue("an object reference");
      return nullptr;
    case Value::Type::Bool:
      return plist_new_bool(v.boolValue() ? 1 : 0);
    case Value::Type::Int:
      // A negative number travels as its 64-bit pattern: -1 becomes the largest unsigned value
      // here, and fromNode's cast back makes it -1 again.
      return plist_new_uint(static_cast<std::uint64_t>(v.integerValue()));
    case Value::Type::UInt:
      return plist_new_uint(v.unsignedLongLongValue());
    case Value::Type::Real:
      return plist_new_real(v.doubleValue());
    case Value::Type::String:
      return plist_new_string(v.asString().c_str());
    case Value::Type::Date: {
      double t = v.asDate().timeIntervalSinceReferenceDate();
      // The date is split into whole seconds rounded down and a fraction that is never negative:
      // -1.25 becomes -2 seconds and 750000 microseconds.
      double sec = std::floor(t);
      // Written as a negated range test so that a NaN, for which both comparisons are false, is
      // refused before the cast.
      if (!(sec >= std::numeric_limits<std::int32_t>::min() &&
            sec <= std::numeric_limits<std::int32_t>::max())) {
        error = invalidValue("a date outside the years 1933 to 2069");
        return nullptr;
      }
      auto usec = static_cast<std::int32_t>(std::llround((t - sec) * 1e6));
      // Rounding can reach a full second: a fraction of 0.9999999 rounds to 1000000, which is held
      // at the last microsecond instead of carrying into the seconds.
      if (usec >= 1000000)
        usec = 999999;
      return plist_new_date(static_cast<std::int32_t>(sec), usec);
    }
    case Value::Type::Data: {
      const Data& d = v.asData();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Type::Array: {
      // Owned while it is being filled, so that the early return for a bad item frees the array
      // and the children already added.
      PlistPtr array(plist_new_array());
      for (const auto& item : v.asArray()) {
        plist_t child = toNode(item, depth + 1, error);
        if (!child)
          return nullptr;
        // From here the child belongs to the array and must not be freed separately.
        plist_array_append_item(array.get(), child);
      }
      return array.release();
    }
    case Value::Type::Dictionary: {
      PlistPtr dict(plist_new_dict());
      for (const auto& [key, item] : v.asDictionary()) {
        plist_t child = toNode(item, depth + 1, error);
        if (!child)
          return nullptr;
        plist_dict_set_item(dict.get(), key.c_str(), child);
      }
      // Ownership passes to the caller, which attaches the node to its parent or frees it as the
      // root.
      return dict.release();
    }
  }
  error = invalidValue("an unknown kind");
  return nullptr;
}

// What toNode accepts, checked without building the nodes: states are checked on every save.
bool hasPlistForm(const Value& v, int depth) {
  if (depth > kMaxPlistDepth)
    return false;
  switch (v.type()) {
    case Value::Type::Null:
    case Value::Type::Object:
      return false;
    case Value::Type::Date: {
      const double sec = std::floor(v.asDate().timeIntervalSinceReferenceDate());
      // A NaN fails both comparisons and is refused, as it is when writing.
      return sec >= std::numeric_limits<std::int32_t>::min() &&
             sec <= std::numeric_limits<std::int32_t>::max();
    }
    case Value::Type::Array:
      for (const auto& item : v.asArray()) {
        // One unacceptable item at any level refuses the whole value.
        if (!hasPlistForm(item, depth + 1))
          return false;
      }
      return true;
    case Value::Type::Dictionary:
      for (const auto& [key, item] : v.asDictionary()) {
        if (!hasPlistForm(item, depth + 1))
          return false;
      }
      return true;
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::UInt:
    case Value::Type::Real:
    case Value::Type::String:
    case Value::Type::Data:
      return true;
  }
  return false;
}

// The node stays owned by the caller; its contents are copied into out. On failure out is left as
// it was and error holds the reason, which the enclosing calls pass up unchanged.
bool fromNode(plist_t node, int depth, Value& out, Error& error) {
  if (depth > kMaxPlistDepth) {
    error = corrupt("nesting deeper than " + std::to_string(kMaxPlistDepth));
    return false;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      out = Value(b != 0);
      return true;
    }
    case PLIST_UINT: {
      std::uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // The bits are kept and read as signed, so an unsigned value of 2^63 or more comes back
      // negative and a value written as UInt comes back as Int.
      out = Value(static_cast<std::int64_t>(u));
      return true;
    }
    case PLIST_UID: {
      std::uint64_t u = 0;
      plist_get_uid_val(node, &u);
      // A UID becomes a plain integer; its kind is not kept, so writing the value again gives an
      // integer element.
      out = Value(static_cast<std::int64_t>(u));
      return true;
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      out = Value(d);
      return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      std::uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      // The text is copied with its length, as the pointer belongs to the node and dies with the
      // tree.
      out = Value(std::string(s ? s : "", s ? length : 0));
      return true;
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // The library reports the fraction of a date before 2001 without its sign.
      double fraction = std::abs(usec) / 1e6;
      // The fraction is given the sign of the seconds: -1 and 250000 microseconds make -1.25, not
      // -0.75.
      double t = sec < 0 ? sec - fraction : sec + fraction;
      out = Value(Date::withTimeIntervalSinceReferenceDate(t));
      return true;
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* p = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
      out = Value(p ? Data(bytes, bytes + length) : Data());
      return true;
    }
    case PLIST_ARRAY: {
      Array array;
      std::uint32_t n = plist_array_get_size(node);
      array.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        Value item;
        if (!fromNode(plist_array_get_item(node, i), depth + 1, item, error))
          return false;
        array.push_back(std::move(item));
      }
      out = Value(std::move(array));
      return true;
    }
    case PLIST_DICT: {
      Dictionary dict;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t child = nullptr;
        // The key is allocated for the caller and freed here after copying, while the child still
        // belongs to the dictionary. A null child marks the end.
        plist_dict_next_item(node, it, &key, &child);
        if (!child) {
          std::free(key);
          break;
        }
        std::string k = key ? key : "";
        std::free(key);
        Value item;
        if (!fromNode(child, depth + 1, item, error)) {
          // The iterator is the caller's to free, on this early exit as well as after the loop.
          std::free(it);
          return false;
        }
        // If a key occurs twice, the later item replaces the earlier one.
        dict.insert_or_assign(std::move(k), std::move(item));
      }
      std::free(it);
      out = Value(std::move(dict));
      return true;
    }
    default:
      error = corrupt("unknown element");
      return false;
  }
}

// Apple's XML form, written straight from the value (as the library would lay it out, tabs
// per level): the module states are written every few seconds, and building the library's
// tree first cost several times more than the text itself.
class XmlWriter {
 public:
  // Only the reference is kept, so the string must outlive the writer. Text is appended as the
  // value is walked; after a failure the string holds a partial document that the caller has to
  // discard.
  explicit XmlWriter(std::string& out) : out_(out) {}
  bool write(const Value& v, int depth, Error& error) {
    // Same limit as toNode, so that the format chosen does not decide whether a deep value can be
    // saved.
    if (depth > kMaxPlistDepth) {
      error = invalidValue("nesting deeper than " + std::to_string(kMaxPlistDepth));
      return false;
    }
    switch (v.type()) {
      case Value::Type::Null:
        error = invalidValue("null");
        return false;
      case Value::Type::Object:
        error = invalidValue("an object reference");
        return false;
      case Value::Type::Bool:
        line(depth, v.boolValue() ? "<true/>" : "<false/>");
        return true;
      case Value::Type::Int:
        integer(depth, v.integerValue());
        return true;
      case Value::Type::UInt:
        // Keeps the bits, as the binary form does.
        integer(depth, static_cast<std::int64_t>(v.unsignedLongLongValue()));
        return true;
      case Value::Type::Real:
        real(depth, v.doubleValue());
        return true;
      case Value::Type::String:
        indent(depth);
        out_ += "<string>";
        escaped(v.asString());
        out_ += "</string>\n";
        return true;
      case Value::Type::Date:
        return date(depth, v.asDate(), error);
      case Value::Type::Data:
        data(depth, v.asData());
        return true;
      case Value::Type::Array: {
        const Array& array = v.asArray();
        // An empty container is a single self-closing element rather than an opening and closing
        // pair.
        if (array.empty()) {
          line(depth, "<array/>");
          return true;
        }
        line(depth, "<array>");
        for (const auto& item : array) {
          if (!write(item, depth + 1, error))
            return false;
        }
        line(depth, "</array>");
        return true;
      }
      case Value::Type::Dictionary: {
        const Dictionary& dict = v.asDictionary();
        if (dict.empty()) {
          line(depth, "<dict/>");
          return true;
        }
        line(depth, "<dict>");
        for (const auto& [key, item] : dict) {
          // A key stands on its own line at the depth of its value, which follows directly: the
          // pairing rests on this order alone.
          indent(depth + 1);
          out_ += "<key>";
          escaped(key);
          out_ += "</key>\n";
          if (!write(item, depth + 1, error))
            return false;
        }
        line(depth, "</dict>");
        return true;
      }
    }
    error = invalidValue("an unknown kind");
    return false;
  }

 private:
  void indent(int depth) { out_.append(static_cast<size_t>(depth), '\t'); }
  void line(int depth, std::string_view text) {
    indent(depth);
    out_ += text;
    out_ += '\n';
  }
  void escaped(std::string_view text) {
    // One pass over the bytes: keys and values are short, a search per special character
    // cost more than the copy.
    size_t run = 0;
    // run marks the first byte not yet copied. For "a<b" the loop appends "a" and "&lt;", and the
    // call after it appends "b". Working on bytes is enough for UTF-8, since the bytes of a
    // multi-byte character never equal these three.
    for (size_t at = 0; at < text.size(); ++at) {
      const char c = text[at];
      if (c != '&' && c != '<' && c != '>')
        continue;
      out_.append(text.data() + run, at - run);
      out_ += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
      run = at + 1;
    }
    out_.append(text.data() + run, text.size() - run);
  }
  void integer(int depth, std::int64_t n) {
    // The longest value, the lowest 64-bit number, takes 20 characters. to_chars writes no
    // terminator, so the returned end marks the length.
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    indent(depth);
    out_ += "<integer>";
    out_.append(buf, end);
    out_ += "</integer>\n";
  }
  void real(int depth, double d) {
    char buf[32];
    std::string_view text;
    // These are spelled out because to_chars would write "inf" for an infinity, without the form
    // used here.
    if (std::isnan(d)) {
      text = "nan";
    } else if (std::isinf(d)) {
      text = d > 0 ? "+infinity" : "-infinity";
    } else {
      // The shortest text that reads back as the same number.
      text = std::string_view(buf, std::to_chars(buf, buf + sizeof buf, d).ptr - buf);
    }
    indent(depth);
    out_ += "<real>";
    out_ += text;
    out_ += "</real>\n";
  }
  bool date(int depth, const Date& value, Error& error) {
    // The text form has whole seconds, so the fraction is dropped downwards: half a second before
    // the reference date is written as 2000-12-31T23:59:59Z.
    const double sec = std::floor(value.timeIntervalSinceReferenceDate());
    if (!(sec >= std::numeric_limits<std::int32_t>::min() &&
          sec <= std::numeric_limits<std::int32_t>::max())) {
      error = invalidValue("a date outside the years 1933 to 2069");
      return false;
    }
    constexpr std::int64_t kReferenceDateUnix = 978307200;  // 2001-01-01
    // Added in 64 bits, as the latest accepted date gives 3125790847, which no longer fits a
    // signed 32-bit number.
    const std::time_t unix = static_cast<std::time_t>(static_cast<std::int64_t>(sec) +
                                                      kReferenceDateUnix);
    std::tm tm{};
    ::gmtime_r(&unix, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "<date>%04d-%02d-%02dT%02d:%02d:%02dZ</date>",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    line(depth, buf);
    return true;
  }
  // Writes Base64, wrapped at 68 characters and indented on each line. As 68 is a multiple of 4, a
  // full line holds 17 whole groups, or 51 bytes.
  void data(int depth, const Data& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr size_t kLineChars = 68;
    line(depth, "<data>");
    size_t column = 0;
    // The indent is written with a line's first character, not after the line break. Exactly 51
    // bytes therefore end with one full line and no stray tabs before the closing tag.
    auto put = [&](char c) {
      if (column == 0)
        indent(depth);
      out_ += c;
      if (++column == kLineChars) {
        out_ += '\n';
        column = 0;
      }
    };
    for (size_t i = 0; i < bytes.size(); i += 3) {
      const size_t n = std::min<size_t>(3, bytes.size() - i);
      // Up to three bytes form 24 bits, cut into four 6-bit indexes. Missing bytes count as zero
      // and their characters become "=": the single byte 0x4D gives indexes 19 and 16, so "TQ==".
      const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                  (n > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                  (n > 2 ? std::uint32_t{bytes[i + 2]} : 0);
      put(kAlphabet[(chunk >> 18) & 63]);
      put(kAlphabet[(chunk >> 12) & 63]);
      put(n > 1 ? kAlphabet[(chunk >> 6) & 63] : '=');
      put(n > 2 ? kAlphabet[chunk & 63] : '=');
    }
    if (column != 0)
      out_ += '\n';
    line(depth, "</data>");
  }

  std::string& out_;
};

bool looksLikeXml(const Data& data) {
  // XML plists may start with a byte order mark or white space before "<".
  for (std::uint8_t c : data) {
    // The mark's bytes are skipped singly, wherever they stand before the first other byte. This
    // only chooses a parser; whether the text is well formed is found out by parsing.
    if (c == 0xEF || c == 0xBB || c == 0xBF || c == ' ' || c == '\t' || c == '\n' || c == '\r')
      continue;
    return c == '<';
  }
  return false;
}

}  // namespace

Result<Data> PropertyListSerialization::dataWithPropertyList(const Value& plist,
                                                             PropertyListFormat format) {
  Error error;
  if (format == PropertyListFormat::XML) {
    // The text is built in a buffer kept by the thread, so that a save allocates only the result.
    thread_local std::string text;
    // The text of the thread's previous call is still in the buffer; clearing drops it but keeps
    // the memory.
    text.clear();
    text.reserve(8192);
    XmlWriter writer(text);
    text +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    const bool written = writer.write(plist, 0, error);
    if (written)
      text += "</plist>\n";
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    // The bytes are copied into the result before the buffer may be released below. After a
    // failure the partial text is not used, only the error.
    Result<Data> result = written ? Result<Data>(Data(begin, begin + text.size()))
                                  : Result<Data>(error);
    // A rare large list does not keep its memory for the thread's lifetime.
    if (text.capacity() > (std::size_t{1} << 20))
      std::string().swap(text);
    return result;
  }
  PlistPtr root(toNode(plist, 0, error));
  if (!root)
    return error;
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root.get(), &bytes, &length);
  // A missing buffer is taken as the sign of failure; the call's return value is not looked at.
  if (!bytes)
    return invalidValue("the value");
  // Copied so that the library's buffer can be given back to the library's own free function.
  Data data(reinterpret_cast<std::uint8_t*>(bytes),
            reinterpret_cast<std::uint8_t*>(bytes) + length);
  plist_to_bin_free(bytes);
  return data;
}

Result<Value> PropertyListSerialization::propertyListWithData(const Data& data,
                                                              PropertyListFormat* format) {
  if (data.empty())
    return corrupt("no data");
  // The library takes a 32-bit length, and a larger size would be cut by the cast below.
  if (data.size() > std::numeric_limits<std::uint32_t>::max())
    return corrupt("too large");
  const char* bytes = reinterpret_cast<const char*>(data.data());
  auto length = static_cast<std::uint32_t>(data.size());
  // The size is tested first so that the comparison does not read past a shorter input.
  bool binary = data.size() >= 8 && std::memcmp(bytes, "bplist00", 8) == 0;
  if (!binary && !looksLikeXml(data))
    return corrupt("not a property list");
  plist_t node = nullptr;
  if (binary)
    plist_from_bin(bytes, length, &node);
  else
    plist_from_xml(bytes, length, &node);
  if (!node)
    return corrupt(binary ? "damaged binary property list" : "damaged XML property list");
  // Owned before the conversion starts, so the tree is freed on the error return too.
  PlistPtr root(node);
  Value value;
  Error error;
  if (!fromNode(root.get(), 0, value, error))
    return error;
  // Reported only after a complete success; on an error the caller's variable is unchanged. The
  // pointer may be null.
  if (format)
    *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
  return value;
}

Result<Value> PropertyListSerialization::propertyListWithContentsOfFile(
    const std::string& path,
    PropertyListFormat* format) {
  auto data = readFile(path);
  if (!data.ok())
    return data.error();
  auto value = propertyListWithData(*data, format);
  if (!value.ok()) {
    // Parsing works from memory and knows no path, so the path is added to a copy of the error
    // here. An error from reading the file is passed on as readFile made it.
    Error e = value.error();
    e.userInfo.set(kFilePathErrorKey, path);
    return e;
  }
  return value;
}

Status PropertyListSerialization::writePropertyListToFile(const Value& plist,
                                                          const std::string& path,
                                                          PropertyListFormat format) {
  // The conversion is complete before the file is touched, so a value that has no property list
  // form leaves an existing file as it was.
  auto data = dataWithPropertyList(plist, format);
  if (!data.ok())
    return data.error();
  return writeFileAtomically(path, *data);
}

bool PropertyListSerialization::propertyListIsValid(const Value& plist) {
  return hasPlistForm(plist, 0);
}

}  // namespace platform
