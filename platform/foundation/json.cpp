#include "platform/foundation/json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/foundation/file_manager.h"

namespace platform {

namespace {

using json = nlohmann::json;

// Deeper nesting is refused: values are freed recursively.
constexpr size_t kMaxDepth = 512;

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
  bool null() override { return put(Value()); }
  bool boolean(bool b) override { return put(Value(b)); }
  bool number_integer(number_integer_t v) override { return put(Value(static_cast<long long>(v))); }
  bool number_unsigned(number_unsigned_t v) override {
    return put(Value(static_cast<unsigned long long>(v)));
  }
  bool number_float(number_float_t v, const string_t&) override { return put(Value(v)); }
  bool string(string_t& s) override { return put(Value(std::move(s))); }
  bool binary(binary_t&) override { return put(Value()); }
  bool start_object(std::size_t) override { return open(Value(Dictionary())); }
  bool key(string_t& k) override {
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
      auto pos = what.find("] ");
      error_ = parseError(pos == std::string::npos ? what : what.substr(pos + 2),
                          position > 0 ? position - 1 : 0);
    }
    return false;
  }

  Value result() { return std::move(root_); }
  bool failed() const { return error_.has_value(); }
  const Error& error() const { return *error_; }

 private:
  bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (stack_.back().isArray()) {
      stack_.back().mutableArray().push_back(std::move(v));
    } else {
      stack_.back().mutableDictionary().insert_or_assign(keys_.back(), std::move(v));
    }
    return true;
  }
  bool open(Value container) {
    if (stack_.size() >= kMaxDepth) {
      error_ = parseError("nesting deeper than " + std::to_string(kMaxDepth), 0);
      return false;
    }
    stack_.push_back(std::move(container));
    keys_.emplace_back();
    return true;
  }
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

}  // namespace

Result<Value> JSONSerialization::JSONObjectWithData(std::string_view text, unsigned options) {
  ValueBuilder builder;
  bool ok = false;
  try {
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

Result<Value> JSONSerialization::JSONObjectWithData(const Data& data, unsigned options) {
  return JSONObjectWithData(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options);
}

Result<std::string> JSONSerialization::dataWithJSONObject(const Value& value, unsigned options) {
  if (!(options & kWritingFragmentsAllowed) && !value.isArray() && !value.isDictionary()) {
    return writeError("the top-level value must be an array or dictionary");
  }
  json j;
  std::string why;
  if (!toJson(value, j, 0, why))
    return writeError(why + " has no JSON form");
  try {
    return j.dump((options & kWritingPrettyPrinted) ? 2 : -1);
  } catch (const json::type_error& e) {
    return writeError("a string is not valid UTF-8");
  }
}

bool JSONSerialization::isValidJSONObject(const Value& value) {
  if (!value.isArray() && !value.isDictionary())
    return false;
  json j;
  std::string why;
  if (!toJson(value, j, 0, why))
    return false;
  try {
    (void)j.dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

}  // namespace platform
