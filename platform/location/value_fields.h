#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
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

}  // namespace platform::location_internal
