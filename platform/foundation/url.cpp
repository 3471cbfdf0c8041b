#include "platform/foundation/url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/foundation/text.h"

namespace platform {
namespace {

bool isHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Characters a URL may hold as they are; anything else makes the text invalid.
bool legalURLText(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c <= 0x20 || c >= 0x7F)
      return false;
    if (std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
    if (c == '%' && !(i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])))
      return false;
  }
  return true;
}

bool validScheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
    return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view in) {
  std::string input(in), output;
  while (!input.empty()) {
    if (input.rfind("../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind("./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind("/./", 0) == 0) {
      input.replace(0, 3, "/");
    } else if (input == "/.") {
      input = "/";
    } else if (input.rfind("/../", 0) == 0 || input == "/..") {
      input = input.size() == 3 ? "/" : input.substr(3);
      size_t slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      size_t next = input.find('/', input[0] == '/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return output;
}

std::string decodedOrRaw(std::string_view s) {
  return text::percentDecode(s).value_or(std::string(s));
}

std::string encodeQuery(const std::vector<URLQueryItem>& items) {
  std::string q;
  for (const auto& item : items) {
    if (!q.empty())
      q += '&';
    q += text::percentEncode(item.name, text::AsciiSet::formValueAllowed());
    if (item.value)
      q += "=" + text::percentEncode(*item.value, text::AsciiSet::formValueAllowed());
  }
  return q;
}

}  // namespace

std::optional<URL> URL::parse(std::string_view t) {
  if (!legalURLText(t))
    return std::nullopt;
  size_t colon = t.find(':');
  if (colon == std::string_view::npos || !validScheme(t.substr(0, colon)))
    return std::nullopt;
  URL u;
  u.scheme_ = text::asciiLowercased(t.substr(0, colon));
  std::string_view rest = t.substr(colon + 1);

  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    u.fragment_ = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    u.query_ = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.rfind("//", 0) == 0) {
    u.hasAuthority_ = true;
    rest = rest.substr(2);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      u.userInfo_ = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    std::string_view portText;
    if (!authority.empty() && authority[0] == '[') {
      size_t close = authority.find(']');
      if (close == std::string_view::npos)
        return std::nullopt;
      u.host_ = text::asciiLowercased(authority.substr(1, close - 1));
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':')
          return std::nullopt;
        portText = after.substr(1);
      }
    } else {
      size_t pc = authority.rfind(':');
      u.host_ = text::asciiLowercased(authority.substr(0, pc));
      if (pc != std::string_view::npos)
        portText = authority.substr(pc + 1);
    }
    if (!portText.empty()) {
      if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
          }))
        return std::nullopt;
      int port = std::stoi(std::string(portText));
      if (port > 65535)
        return std::nullopt;
      u.port_ = port;
    }
    if (u.host_.find_first_of("[]") != std::string::npos)
      return std::nullopt;
  }
  u.path_ = std::string(rest);
  u.text_ = std::string(t);
  return u;
}

std::optional<URL> URL::parse(std::string_view ref, const URL& base) {
  if (!base.isValid())
    return parse(ref);
  size_t colon = ref.find_first_of(":/?#");
  if (colon != std::string_view::npos && ref[colon] == ':' && validScheme(ref.substr(0, colon)))
    return parse(ref);
  if (!legalURLText(ref))
    return std::nullopt;
  // Parse the reference with the base's scheme to split it into parts.
  auto r = parse(base.scheme_ + ":" + std::string(ref));
  if (!r)
    return std::nullopt;
  URL u = base;
  u.fragment_ = r->fragment_;
  if (r->hasAuthority_) {
    u.userInfo_ = r->userInfo_;
    u.host_ = r->host_;
    u.port_ = r->port_;
    u.path_ = removeDotSegments(r->path_);
    u.query_ = r->query_;
  } else if (r->path_.empty()) {
    if (r->query_)
      u.query_ = r->query_;
  } else {
    if (r->path_[0] == '/') {
      u.path_ = removeDotSegments(r->path_);
    } else {
      std::string merged;
      if (base.hasAuthority_ && base.path_.empty()) {
        merged = "/" + r->path_;
      } else {
        size_t slash = base.path_.rfind('/');
        merged = (slash == std::string::npos ? "" : base.path_.substr(0, slash + 1)) + r->path_;
      }
      u.path_ = removeDotSegments(merged);
    }
    u.query_ = r->query_;
  }
  u.rebuild();
  return u;
}

URL URL::fileURL(std::string_view path) {
  std::filesystem::path p(path);
  if (p.is_relative())
    p = std::filesystem::current_path() / p;
  URLComponents c;
  c.scheme = "file";
  c.path = p.lexically_normal().string();
  return *c.url();
}

void URL::rebuild() {
  text_ = scheme_ + ":";
  if (hasAuthority_) {
    text_ += "//";
    if (userInfo_)
      text_ += *userInfo_ + "@";
    text_ += host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    if (port_)
      text_ += ":" + std::to_string(*port_);
  }
  text_ += path_;
  if (query_)
    text_ += "?" + *query_;
  if (fragment_)
    text_ += "#" + *fragment_;
}

int URL::effectivePort() const {
  if (port_)
    return *port_;
  if (scheme_ == "http")
    return 80;
  if (scheme_ == "https")
    return 443;
  return -1;
}

std::string URL::user() const {
  if (!userInfo_)
    return {};
  return decodedOrRaw(userInfo_->substr(0, userInfo_->find(':')));
}

std::string URL::password() const {
  if (!userInfo_)
    return {};
  size_t c = userInfo_->find(':');
  return c == std::string::npos ? std::string() : decodedOrRaw(userInfo_->substr(c + 1));
}

std::string URL::path() const {
  return decodedOrRaw(path_);
}

std::vector<URLQueryItem> URL::queryItems() const {
  std::vector<URLQueryItem> items;
  if (!query_ || query_->empty())
    return items;
  std::string_view q(*query_);
  size_t start = 0;
  while (start <= q.size()) {
    size_t end = q.find('&', start);
    if (end == std::string_view::npos)
      end = q.size();
    std::string_view item = q.substr(start, end - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      URLQueryItem qi;
      qi.name = decodedOrRaw(item.substr(0, eq));
      if (eq != std::string_view::npos)
        qi.value = decodedOrRaw(item.substr(eq + 1));
      items.push_back(std::move(qi));
    }
    start = end + 1;
  }
  return items;
}

std::optional<std::string> URL::queryValue(std::string_view name) const {
  for (auto& item : queryItems())
    if (item.name == name)
      return item.value.value_or("");
  return std::nullopt;
}

std::string URL::lastPathComponent() const {
  std::string p = path();
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  if (p == "/")
    return p;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string URL::pathExtension() const {
  std::string last = lastPathComponent();
  size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == last.size())
    return {};
  return last.substr(dot + 1);
}

URL URL::appendingPathComponent(std::string_view component) const {
  URL u = *this;
  if (u.path_.empty() || u.path_.back() != '/')
    u.path_ += '/';
  std::string_view c = component;
  while (!c.empty() && c.front() == '/')
    c.remove_prefix(1);
  u.path_ += text::percentEncode(c, text::AsciiSet::urlPathAllowed());
  u.rebuild();
  return u;
}

URL URL::appendingQueryItems(const std::vector<URLQueryItem>& items) const {
  URL u = *this;
  std::string q = encodeQuery(items);
  // Existing query text stays as written.
  if (u.query_ && !u.query_->empty())
    u.query_ = *u.query_ + (q.empty() ? "" : "&" + q);
  else
    u.query_ = q;
  u.rebuild();
  return u;
}

std::string URL::origin() const {
  std::string o =
      scheme_ + "://" + (host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_);
  if (port_)
    o += ":" + std::to_string(*port_);
  return o;
}

bool URL::hasLoopbackHost() const {
  if (host_ == "localhost")
    return true;
  // Only the strict numeric forms count: "127.0.0.1.example.com" is a name.
  in_addr v4{};
  if (inet_pton(AF_INET, host_.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host_.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6))
      return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

URLComponents::URLComponents(const URL& url)
    : scheme(url.scheme()), host(url.host()), port(url.port()), path(url.path()) {
  if (url.userInfo_) {
    user = url.user();
    if (url.userInfo_->find(':') != std::string::npos)
      password = url.password();
  }
  if (url.query())
    queryItems = url.queryItems();
  if (url.fragment())
    fragment = decodedOrRaw(*url.fragment());
}

std::optional<URL> URLComponents::url() const {
  if (!validScheme(scheme))
    return std::nullopt;
  if (port && (*port < 0 || *port > 65535))
    return std::nullopt;
  URL u;
  u.scheme_ = text::asciiLowercased(scheme);
  u.hasAuthority_ = !host.empty() || u.scheme_ == "file" || user || port;
  if (user) {
    std::string info = text::percentEncode(*user, text::AsciiSet::urlUserAllowed());
    if (password)
      info += ":" + text::percentEncode(*password, text::AsciiSet::urlPasswordAllowed());
    u.userInfo_ = info;
  }
  u.host_ = text::asciiLowercased(host);
  if (u.host_.find_first_of("/?#@[] ") != std::string::npos)
    return std::nullopt;
  u.port_ = port;
  u.path_ = text::percentEncode(path, text::AsciiSet::urlPathAllowed());
  if (u.hasAuthority_ && !u.path_.empty() && u.path_[0] != '/')
    return std::nullopt;
  if (queryItems)
    u.query_ = encodeQuery(*queryItems);
  if (fragment)
    u.fragment_ = text::percentEncode(*fragment, text::AsciiSet::urlFragmentAllowed());
  u.rebuild();
  return u;
}

}  // namespace platform
