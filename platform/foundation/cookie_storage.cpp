#include "platform/foundation/cookie_storage.h"

#include <curl/curl.h>
#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/foundation/text.h"

namespace platform {
namespace {

bool isIPAddress(std::string_view host) {
  if (host.find(':') != std::string_view::npos)
    return true;  // IPv6
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
  });
}

// RFC 6265 section 5.1.3.
bool domainMatches(std::string_view host, std::string_view domain) {
  if (host == domain)
    return true;
  if (isIPAddress(host) || host.size() <= domain.size())
    return false;
  return host.substr(host.size() - domain.size()) == domain &&
         host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265 section 5.1.4.
bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath)
    return true;
  if (requestPath.substr(0, cookiePath.size()) != cookiePath)
    return false;
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

std::string defaultPath(const URL& url) {
  std::string p = url.percentEncodedPath();
  if (p.empty() || p[0] != '/')
    return "/";
  size_t last = p.rfind('/');
  return last == 0 ? "/" : p.substr(0, last);
}

std::string requestPath(const URL& url) {
  std::string p = url.percentEncodedPath();
  return p.empty() ? "/" : p;
}

// Any date form servers use in "Expires" (RFC 1123, RFC 850, asctime, ...).
std::optional<Date> parseCookieDate(const std::string& s) {
  time_t t = curl_getdate(s.c_str(), nullptr);
  if (t == -1)
    return std::nullopt;
  return Date(static_cast<double>(t));
}

// The public suffix list, newest of the system's copy and libpsl's own.
const psl_ctx_t* publicSuffixes() {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

// A Domain attribute may name a parent of the host, but not a public suffix
// ("co.uk"), which would hand the cookie to every site under it.
bool mayCoverDomain(const std::string& host, const std::string& domain) {
  if (!domainMatches(host, domain))
    return false;
  if (const psl_ctx_t* list = publicSuffixes())
    return psl_is_cookie_domain_acceptable(list, host.c_str(), domain.c_str()) != 0;
  return domain.find('.') != std::string::npos;
}

// Splits a header value that may hold several cookies joined with ","; a comma
// inside an Expires date is followed by a day number, not by "name=".
std::vector<std::string> splitJoinedSetCookie(std::string_view v) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != ',')
      continue;
    std::string_view rest = v.substr(i + 1);
    size_t eq = rest.find('='), semi = rest.find(';'), comma = rest.find(',');
    std::string name = text::trimmed(rest.substr(0, eq));
    bool startsCookie = eq != std::string_view::npos && eq < semi && eq < comma && !name.empty() &&
                        !std::isdigit(static_cast<unsigned char>(name[0])) &&
                        name.find(' ') == std::string::npos;
    if (startsCookie) {
      out.push_back(text::trimmed(v.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(text::trimmed(v.substr(start)));
  return out;
}

}  // namespace

bool HTTPCookie::matches(const URL& url, Date now) const {
  if (isExpired(now))
    return false;
  if (secure && url.scheme() != "https")
    return false;
  const std::string& host = url.host();
  if (isHostOnly()) {
    if (host != domain)
      return false;
  } else if (!domainMatches(host, std::string_view(domain).substr(1))) {
    return false;
  }
  return pathMatches(requestPath(url), path);
}

std::optional<HTTPCookie> HTTPCookie::parseSetCookie(std::string_view header,
                                                     const URL& url,
                                                     Date now) {
  size_t semi = header.find(';');
  std::string_view pair = header.substr(0, semi);
  size_t eq = pair.find('=');
  if (eq == std::string_view::npos)
    return std::nullopt;
  HTTPCookie c;
  c.name = text::trimmed(pair.substr(0, eq));
  c.value = text::trimmed(pair.substr(eq + 1));
  if (c.name.empty())
    return std::nullopt;
  if (c.value.size() >= 2 && c.value.front() == '"' && c.value.back() == '"')
    c.value = c.value.substr(1, c.value.size() - 2);

  std::optional<std::string> domainAttr, pathAttr;
  std::optional<Date> expires, maxAgeExpiry;
  std::string_view rest = semi == std::string_view::npos ? "" : header.substr(semi + 1);
  while (!rest.empty()) {
    size_t next = rest.find(';');
    std::string_view av = rest.substr(0, next);
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    size_t aeq = av.find('=');
    std::string key = text::asciiLowercased(text::trimmed(av.substr(0, aeq)));
    std::string val = aeq == std::string_view::npos ? "" : text::trimmed(av.substr(aeq + 1));
    if (key == "expires") {
      if (auto d = parseCookieDate(val))
        expires = d;
    } else if (key == "max-age") {
      bool valid = !val.empty() && (std::isdigit(static_cast<unsigned char>(val[0])) ||
                                    (val[0] == '-' && val.size() > 1));
      if (valid && std::all_of(val.begin() + 1, val.end(), ::isdigit)) {
        long long secs = 0;
        try {
          secs = std::stoll(val);
        } catch (...) {
          secs = val[0] == '-' ? -1 : (1LL << 40);
        }
        maxAgeExpiry =
            secs <= 0 ? Date::distantPast() : now.addingTimeInterval(static_cast<double>(secs));
      }
    } else if (key == "domain") {
      std::string d = text::asciiLowercased(val);
      if (!d.empty() && d[0] == '.')
        d.erase(0, 1);
      if (!d.empty())
        domainAttr = d;
    } else if (key == "path") {
      if (!val.empty() && val[0] == '/')
        pathAttr = val;
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "httponly") {
      c.httpOnly = true;
    }
  }
  c.expiresDate = maxAgeExpiry ? maxAgeExpiry : expires;

  const std::string& host = url.host();
  if (domainAttr && *domainAttr != host) {
    // A Domain attribute must cover the host that sent the cookie.
    if (!mayCoverDomain(host, *domainAttr))
      return std::nullopt;
    c.domain = "." + *domainAttr;
  } else {
    c.domain = host;
  }
  c.path = pathAttr ? *pathAttr : defaultPath(url);
  return c;
}

std::vector<HTTPCookie> HTTPCookie::cookiesWithResponseHeaderFields(const HTTPHeaders& headers,
                                                                    const URL& url) {
  std::vector<HTTPCookie> out;
  Date now = Date::now();
  for (const std::string& line : headers.values("Set-Cookie"))
    for (const std::string& one : splitJoinedSetCookie(line))
      if (auto c = parseSetCookie(one, url, now))
        out.push_back(std::move(*c));
  return out;
}

HTTPHeaders HTTPCookie::requestHeaderFieldsWithCookies(const std::vector<HTTPCookie>& cookies) {
  HTTPHeaders h;
  std::string v;
  for (const auto& c : cookies) {
    if (!v.empty())
      v += "; ";
    v += c.name + "=" + c.value;
  }
  if (!v.empty())
    h.set("Cookie", v);
  return h;
}

struct HTTPCookieStorage::Impl {
  mutable std::mutex mutex;
  HTTPCookieAcceptPolicy policy = HTTPCookieAcceptPolicy::Always;
  std::vector<HTTPCookie> cookies;

  void store(const HTTPCookie& c, Date now) {
    std::erase_if(cookies, [&](const HTTPCookie& o) {
      return o.name == c.name &&
             text::asciiLowercased(o.domain) == text::asciiLowercased(c.domain) && o.path == c.path;
    });
    if (!c.isExpired(now))
      cookies.push_back(c);
  }
};

HTTPCookieStorage::HTTPCookieStorage() : impl_(std::make_unique<Impl>()) {}
HTTPCookieStorage::~HTTPCookieStorage() = default;

HTTPCookieStorage& HTTPCookieStorage::shared() {
  static HTTPCookieStorage storage;
  return storage;
}

HTTPCookieAcceptPolicy HTTPCookieStorage::cookieAcceptPolicy() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->policy;
}

void HTTPCookieStorage::setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy) {
  std::lock_guard lock(impl_->mutex);
  impl_->policy = policy;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(impl_->mutex);
  impl_->store(cookie, Date::now());
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(impl_->mutex);
  std::erase_if(impl_->cookies, [&](const HTTPCookie& o) {
    return o.name == cookie.name && o.domain == cookie.domain && o.path == cookie.path;
  });
}

void HTTPCookieStorage::removeAllCookies() {
  std::lock_guard lock(impl_->mutex);
  impl_->cookies.clear();
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  Date now = Date::now();
  std::lock_guard lock(impl_->mutex);
  std::vector<HTTPCookie> out;
  for (const auto& c : impl_->cookies)
    if (!c.isExpired(now))
      out.push_back(c);
  return out;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url) const {
  Date now = Date::now();
  std::vector<HTTPCookie> out;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& c : impl_->cookies)
      if (c.matches(url, now))
        out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const HTTPCookie& a, const HTTPCookie& b) {
    return a.path.size() > b.path.size();
  });
  return out;
}

void HTTPCookieStorage::setCookies(const std::vector<HTTPCookie>& cookies,
                                   const URL& url,
                                   const std::optional<URL>& mainDocumentURL) {
  Date now = Date::now();
  std::lock_guard lock(impl_->mutex);
  if (impl_->policy == HTTPCookieAcceptPolicy::Never)
    return;
  for (const auto& c : cookies) {
    if (impl_->policy == HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain) {
      const std::string& main = mainDocumentURL ? mainDocumentURL->host() : url.host();
      std::string d = c.isHostOnly() ? c.domain : c.domain.substr(1);
      if (!domainMatches(main, d) && !domainMatches(d, main))
        continue;
    }
    impl_->store(c, now);
  }
}

}  // namespace platform
