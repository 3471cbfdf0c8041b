#include "platform/foundation/url_request.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/text.h"

namespace platform {
namespace {}  // namespace

Error url_error::make(Code code, std::string description, const std::string& failingURL) {
  Value info;
  if (!failingURL.empty())
    info.set(kFailingURLStringKey, failingURL);
  return Error(kDomain, code, std::move(description), std::move(info));
}

HTTPHeaders::HTTPHeaders(std::initializer_list<std::pair<std::string, std::string>> items) {
  for (const auto& [k, v] : items)
    set(k, v);
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
  std::optional<std::string> out;
  for (const auto& [k, v] : fields_) {
    if (!text::equalsIgnoringASCIICase(k, name))
      continue;
    if (out)
      *out += ", " + v;
    else
      out = v;
  }
  return out;
}

std::vector<std::string> HTTPHeaders::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : fields_)
    if (text::equalsIgnoringASCIICase(k, name))
      out.push_back(v);
  return out;
}

bool HTTPHeaders::contains(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const auto& f) { return text::equalsIgnoringASCIICase(f.first, name); });
}

void HTTPHeaders::set(std::string name, std::string value) {
  remove(name);
  fields_.emplace_back(std::move(name), std::move(value));
}

void HTTPHeaders::add(std::string_view name, std::string_view value) {
  for (auto& [k, v] : fields_) {
    if (text::equalsIgnoringASCIICase(k, name)) {
      v += ",";
      v += value;
      return;
    }
  }
  fields_.emplace_back(std::string(name), std::string(value));
}

void HTTPHeaders::append(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

void HTTPHeaders::remove(std::string_view name) {
  std::erase_if(fields_,
                [&](const auto& f) { return text::equalsIgnoringASCIICase(f.first, name); });
}

Value HTTPHeaders::dictionary() const {
  Value d = Value(Dictionary{});
  for (const auto& [k, v] : fields_) {
    if (d.contains(k))
      d.set(k, d[k].asString() + ", " + v);
    else
      d.set(k, v);
  }
  return d;
}

std::int64_t HTTPURLResponse::expectedContentLength() const {
  auto v = headers.value("Content-Length");
  if (!v || v->empty() || !std::all_of(v->begin(), v->end(), ::isdigit))
    return -1;
  try {
    return std::stoll(*v);
  } catch (...) {
    return -1;
  }
}

std::string HTTPURLResponse::mimeType() const {
  std::string type = headers.value("Content-Type").value_or("");
  return text::asciiLowercased(text::trimmed(type.substr(0, type.find(';'))));
}

std::string HTTPURLResponse::textEncodingName() const {
  std::string type = headers.value("Content-Type").value_or("");
  size_t pos = text::asciiLowercased(type).find("charset=");
  if (pos == std::string::npos)
    return {};
  std::string cs = text::trimmed(type.substr(pos + 8));
  cs = cs.substr(0, cs.find(';'));
  if (cs.size() >= 2 && cs.front() == '"' && cs.back() == '"')
    cs = cs.substr(1, cs.size() - 2);
  return text::asciiLowercased(cs);
}

std::string HTTPURLResponse::localizedStringForStatusCode(int status) {
  switch (status) {
    case 200:
      return "no error";
    case 201:
      return "created";
    case 204:
      return "no content";
    case 301:
      return "moved permanently";
    case 302:
      return "found";
    case 304:
      return "not modified";
    case 400:
      return "bad request";
    case 401:
      return "unauthorized";
    case 402:
      return "payment required";
    case 403:
      return "forbidden";
    case 404:
      return "not found";
    case 409:
      return "conflict";
    case 500:
      return "internal server error";
    case 502:
      return "bad gateway";
    case 503:
      return "service unavailable";
    default:
      break;
  }
  if (status >= 100 && status < 200)
    return "informational";
  if (status >= 200 && status < 300)
    return "success";
  if (status >= 300 && status < 400)
    return "redirected";
  if (status >= 400 && status < 500)
    return "client error";
  if (status >= 500 && status < 600)
    return "server error";
  return "unknown";
}

}  // namespace platform
