/*
 * Converts a Value tree to a compact byte archive and back. An archive is a four-byte marker
 * followed by one value, written as a tag byte plus a payload, with arrays and dictionaries
 * nesting further values after a count. The write function and the Reader mirror each other, so a
 * change to the layout of one needs the same change in the other. Both stop at the same nesting
 * limit, and the Reader checks each length against the bytes that remain before using it.
 */
#include "platform/coredata/value_archive.h"

#include <cstring>

#include "platform/coredata/model.h"

namespace platform::coredata {

namespace {

constexpr std::uint8_t kMagic[4] = {'K', 'V', 'A', '1'};
constexpr int kMaxDepth = 256;

// These numbers are stored in the archives, so reordering them or inserting one in the middle
// would change the meaning of bytes already written. New tags belong at the end.
enum Tag : std::uint8_t {
  kNull = 0,
  kFalse,
  kTrue,
  kInt,
  kUInt,
  kReal,
  kString,
  kDate,
  kData,
  kArray,
  kDictionary
};

// Writes seven bits per byte, lowest first, with the high bit set on each byte but the last: 300
// becomes AC 02, and values below 128 take one byte.
void putVarint(Data& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// Writes the lowest byte first by shifting, so the layout does not depend on the machine's byte
// order.
void put64(Data& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putBytes(Data& out, const void* p, size_t n) {
  putVarint(out, n);
  auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// Appends v to out, with the outermost value at depth 0. On false, out may already hold part of
// the value, so the caller must discard it.
bool write(Data& out, const Value& v, int depth) {
  if (depth > kMaxDepth)
    return false;
  switch (v.type()) {
    case Value::Type::Null:
      out.push_back(kNull);
      return true;
    case Value::Type::Bool:
      out.push_back(v.boolValue() ? kTrue : kFalse);
      return true;
    case Value::Type::Int: {
      out.push_back(kInt);
      std::int64_t i = v.integerValue();
      // Zigzag coding keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. Without
      // it -1 would take ten bytes.
      putVarint(out, (static_cast<std::uint64_t>(i) << 1) ^ static_cast<std::uint64_t>(i >> 63));
      return true;
    }
    case Value::Type::UInt:
      out.push_back(kUInt);
      putVarint(out, v.unsignedLongLongValue());
      return true;
    case Value::Type::Real: {
      out.push_back(kReal);
      double d = v.doubleValue();
      std::uint64_t bits;
      // Copies the bit pattern, so the double comes back exactly, with no rounding through text.
      std::memcpy(&bits, &d, 8);
      put64(out, bits);
      return true;
    }
    case Value::Type::Date: {
      out.push_back(kDate);
      double d = v.asDate().secondsSince1970;
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      put64(out, bits);
      return true;
    }
    case Value::Type::String:
      out.push_back(kString);
      putBytes(out, v.asString().data(), v.asString().size());
      return true;
    case Value::Type::Data:
      out.push_back(kData);
      putBytes(out, v.asData().data(), v.asData().size());
      return true;
    case Value::Type::Array:
      out.push_back(kArray);
      putVarint(out, v.asArray().size());
      for (const auto& e : v.asArray()) {
        if (!write(out, e, depth + 1))
          return false;
      }
      return true;
    case Value::Type::Dictionary:
      out.push_back(kDictionary);
      putVarint(out, v.asDictionary().size());
      for (const auto& [k, e] : v.asDictionary()) {
        putBytes(out, k.data(), k.size());
        if (!write(out, e, depth + 1))
          return false;
      }
      return true;
    // An object reference has no encoding here, and one anywhere in the tree makes the whole
    // archive fail.
    case Value::Type::Object:
      return false;
  }
  return false;
}

// A cursor over bytes it does not own. pos stays at or below d.size(), which is why d.size() - pos
// cannot wrap around in the checks below. After a failed read pos may already have moved.
struct Reader {
  const Data& d;
  size_t pos = 0;

  bool varint(std::uint64_t& v) {
    v = 0;
    // Allows at most ten bytes, enough for 64 bits; a tenth byte that still has its high bit set
    // is an error.
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos >= d.size())
        return false;
      std::uint8_t b = d[pos++];
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80))
        return true;
    }
    return false;
  }
  bool fixed64(std::uint64_t& v) {
    if (d.size() - pos < 8)
      return false;
    v = 0;
    for (int i = 0; i < 8; ++i)
      v |= static_cast<std::uint64_t>(d[pos++]) << (8 * i);
    return true;
  }
  bool bytes(std::string& s) {
    std::uint64_t n;
    // Compares against the bytes left instead of computing pos + n, which could overflow for a
    // huge n.
    if (!varint(n) || n > d.size() - pos)
      return false;
    s.assign(reinterpret_cast<const char*>(d.data() + pos), n);
    pos += n;
    return true;
  }
  bool value(Value& out, int depth) {
    if (depth > kMaxDepth || pos >= d.size())
      return false;
    std::uint8_t tag = d[pos++];
    std::uint64_t u;
    switch (tag) {
      case kNull:
        out = Value();
        return true;
      case kFalse:
        out = Value(false);
        return true;
      case kTrue:
        out = Value(true);
        return true;
      case kInt:
        if (!varint(u))
          return false;
        // Undoes the zigzag step: the low bit turns into a mask of all zeros or all ones. For u =
        // 3 that is 1 XOR all ones, which gives -2.
        out = Value(static_cast<long long>((u >> 1) ^ (~(u & 1) + 1)));
        return true;
      case kUInt:
        if (!varint(u))
          return false;
        out = Value(static_cast<unsigned long long>(u));
        return true;
      case kReal:
      case kDate: {
        if (!fixed64(u))
          return false;
        double x;
        std::memcpy(&x, &u, 8);
        out = tag == kReal ? Value(x) : Value(Date(x));
        return true;
      }
      case kString: {
        std::string s;
        if (!bytes(s))
          return false;
        out = Value(std::move(s));
        return true;
      }
      case kData: {
        std::string s;
        if (!bytes(s))
          return false;
        out = Value(platform::Data(s.begin(), s.end()));
        return true;
      }
      case kArray: {
        // Each element takes at least one byte, so a count above the remaining bytes cannot be
        // genuine. Checking it first keeps a damaged count from driving a huge reserve.
        if (!varint(u) || u > d.size() - pos)
          return false;
        platform::Array a;
        a.reserve(u);
        for (std::uint64_t i = 0; i < u; ++i) {
          Value e;
          if (!value(e, depth + 1))
            return false;
          a.push_back(std::move(e));
        }
        out = Value(std::move(a));
        return true;
      }
      case kDictionary: {
        if (!varint(u) || u > d.size() - pos)
          return false;
        platform::Dictionary m;
        for (std::uint64_t i = 0; i < u; ++i) {
          std::string k;
          Value e;
          if (!bytes(k) || !value(e, depth + 1))
            return false;
          // If a key occurs twice, the later value replaces the earlier one.
          m[std::move(k)] = std::move(e);
        }
        out = Value(std::move(m));
        return true;
      }
      default:
        return false;
    }
  }
};

}  // namespace

// The value true, for example, archives to five bytes: the marker and then the tag 02.
Result<Data> archiveValue(const Value& value) {
  Data out(kMagic, kMagic + 4);
  if (!write(out, value, 0)) {
    return coreDataError(kValidationValueError,
                         "A transformable value holds an object reference or is nested too deeply");
  }
  return out;
}

Result<Value> unarchiveValue(const Data& data) {
  // The size test must come first, as memcmp reads four bytes.
  if (data.size() < 4 || std::memcmp(data.data(), kMagic, 4) != 0) {
    return coreDataError(kFileReadCorruptFileError, "Transformable value is not an archive");
  }
  Reader r{data, 4};
  Value v;
  // Reading starts just past the marker and must end exactly at the last byte, so extra bytes
  // after a valid value also count as damage.
  if (!r.value(v, 0) || r.pos != data.size()) {
    return coreDataError(kFileReadCorruptFileError, "Transformable value archive is damaged");
  }
  return v;
}

}  // namespace platform::coredata
