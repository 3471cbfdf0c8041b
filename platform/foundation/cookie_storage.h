#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"

namespace platform {

// An HTTP cookie (RFC 6265). A domain cookie's domain starts with "." (".example.com");
// a host-only cookie's domain is the host that set it.
struct HTTPCookie {
  std::string name;
  std::string value;
  std::string domain;
  std::string path = "/";
  std::optional<Date> expiresDate;  // nullopt: ends with the session
  bool secure = false;
  bool httpOnly = false;

  bool isSessionOnly() const { return !expiresDate.has_value(); }
  bool isHostOnly() const { return domain.empty() || domain[0] != '.'; }
  bool isExpired(Date now) const { return expiresDate && *expiresDate <= now; }
  // Domain, path, secure flag and expiry all allow sending it to url.
  bool matches(const URL& url, Date now) const;

  // One "Set-Cookie" value as received from url; nullopt when it is malformed or
  // its Domain attribute does not cover the url's host.
  static std::optional<HTTPCookie> parseSetCookie(std::string_view header,
                                                  const URL& url,
                                                  Date now);
  // Every cookie of the "Set-Cookie" fields of a response from url.
  static std::vector<HTTPCookie> cookiesWithResponseHeaderFields(const HTTPHeaders& headers,
                                                                 const URL& url);
  // {"Cookie": "a=1; b=2"}; empty when there are no cookies.
  static HTTPHeaders requestHeaderFieldsWithCookies(const std::vector<HTTPCookie>& cookies);
};

enum class HTTPCookieAcceptPolicy {
  Always = 0,
  Never = 1,
  OnlyFromMainDocumentDomain = 2,
};

// Cookie jar shared by URL loading. Thread-safe. Holds at most one cookie per
// name, domain and path; an expired cookie set into it removes the stored one.
class HTTPCookieStorage {
 public:
  HTTPCookieStorage();
  ~HTTPCookieStorage();
  static HTTPCookieStorage& shared();

  HTTPCookieAcceptPolicy cookieAcceptPolicy() const;
  void setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy);

  // Stores the cookie whatever the policy.
  void setCookie(const HTTPCookie& cookie);
  void deleteCookie(const HTTPCookie& cookie);
  void removeAllCookies();
  // Unexpired cookies in the order stored.
  std::vector<HTTPCookie> cookies() const;
  // Cookies to send to url, longer paths first.
  std::vector<HTTPCookie> cookiesForURL(const URL& url) const;
  // Stores cookies received from url as the policy allows.
  void setCookies(const std::vector<HTTPCookie>& cookies,
                  const URL& url,
                  const std::optional<URL>& mainDocumentURL = std::nullopt);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
