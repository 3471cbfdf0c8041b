#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/value.h"

namespace platform::location_internal {

// Reads the fields of an archived dictionary. Every key must be present with the
// right kind, so a damaged archive is reported instead of guessed; the first
// problem is kept.
class FieldReader {
 public:
  FieldReader(const Value& dictionary, std::string what)
      : dictionary_(dictionary), what_(std::move(what)) {
    if (!dictionary.isDictionary())
      fail("", "is not a dictionary");
  }

  double real(std::string_view key) {
    const Value& v = dictionary_[key];
    if (!v.isNumber() || v.isBool()) {
      fail(key, v.isNull() ? "is missing" : "is not a number");
      return 0;
    }
    return v.doubleValue();
  }

  Date date(std::string_view key) {
    const Value& v = dictionary_[key];
    if (v.isDate())
      return v.asDate();
    if (v.isNumber() && !v.isBool())
      return Date(v.doubleValue());
    fail(key, v.isNull() ? "is missing" : "is not a date");
    return Date();
  }

  const std::optional<Error>& error() const { return error_; }

 private:
  void fail(std::string_view key, std::string_view problem) {
    if (error_)
      return;
    std::string text = what_ + " archive: ";
    if (!key.empty())
      text += "\"" + std::string(key) + "\" ";
    text += problem;
    // The coder's "corrupt data" error, as an unarchiver reports it.
    error_ = Error("NSCocoaErrorDomain", 4864, text);
  }

  const Value& dictionary_;
  std::string what_;
  std::optional<Error> error_;
};

// Writes an archived dictionary form field by field through a coder.
inline void encodeFields(const Value& fields, KeyedArchiver& coder) {
  for (const auto& [key, value] : fields.asDictionary())
    coder.encodeObject(value, key);
}

// Reads fields back from a coder; a missing number reads as the given
// "unknown" value, a missing date as the reference 1970 date.
struct CoderReader {
  const KeyedUnarchiver& coder;

  double number(std::string_view key, double unknown) const {
    return coder.containsValueForKey(key) ? coder.decodeDoubleForKey(key) : unknown;
  }
  Date date(std::string_view key) const {
    Value v = coder.decodeObjectForKey(key);
    return v.isDate() ? v.asDate() : Date();
  }
};

// The value inside a boxing object, or read from its archived dictionary form.
template <typename T, typename Boxed>
std::optional<T> unboxed(const Value& value, const T Boxed::*member) {
  if (auto object = value.asObjectOf<Boxed>())
    return (*object).*member;
  if (value.isDictionary()) {
    auto read = T::fromDictionary(value);
    if (read)
      return *read;
  }
  return std::nullopt;
}

}  // namespace platform::location_internal
