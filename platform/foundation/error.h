#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error_fwd.h"
#include "platform/foundation/value.h"

namespace platform {

// A failure: reverse-DNS domain, integer code, localized description and user info.
// Server failures carry the HTTP status code as the code.
struct Error {
  static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
  static constexpr const char* kUnderlyingErrorKey = "NSUnderlyingError";

  std::string domain;
  std::int64_t code = 0;
  Value userInfo;  // dictionary or null
  std::shared_ptr<const Error> underlying;

  Error() = default;
  Error(std::string domain, std::int64_t code, std::string description = {}, Value userInfo = {});

  // The description from the user info, else the phone's generic text
  // "The operation couldn’t be completed. (<domain> error <code>.)".
  std::string localizedDescription() const;
  Error& withUnderlying(Error e);

  bool operator==(const Error& o) const { return domain == o.domain && code == o.code; }
};

// Result of an operation that either yields a value or fails.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const Error& error() const { return *error_; }

 private:
  std::optional<T> value_;
  std::optional<Error> error_;
};

// Success or an error, for calls that yield nothing.
class Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}
  static Status success() { return {}; }
  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace platform
