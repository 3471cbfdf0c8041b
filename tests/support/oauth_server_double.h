#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/server_double.h"

namespace kv::test {

// An OAuth 2 authorization server for native apps (RFC 6749, 7636 and 8252) on a server double.
// The authorization page answers at once, as a user who agrees would: it sends the browser to
// the redirect_uri with a new one-time code and the state (or with the error it was told to
// give). The token endpoint gives tokens for a code once, to the client and redirect it was
// issued for, when the code_verifier matches the S256 challenge of the authorization. A
// redirect_uri must be the registered one; a registered loopback address takes any port.
// Everything asked is recorded. Routes are added to the server given; both must outlive use.
class OAuthServerDouble {
 public:
  struct Options {
    std::string authorizePath = "/oauth/authorize";
    std::string tokenPath = "/oauth/token";
    std::string clientId = "kestravon-desktop";
    std::string registeredRedirect;
    // "POST": a form body (RFC 6749); "GET": the fields in the query (Facebook's Graph API).
    std::string tokenMethod = "POST";
    // Fields the page adds to its redirect ("granted_scopes").
    std::vector<std::pair<std::string, std::string>> extraRedirectFields;
  };

  struct Authorization {
    std::map<std::string, std::string> query;  // what the page was asked with
    std::string code;                          // the code it gave ("" when it refused)
    std::string redirect;                      // where it sent the browser ("" for an error page)
  };
  struct TokenExchange {
    std::map<std::string, std::string> fields;
    int status = 0;
    std::string error;        // the OAuth error code of a refusal
    std::string description;  // and its reason
    std::string accessToken;  // what it gave
  };

  OAuthServerDouble(ServerDouble& server, Options options);
  OAuthServerDouble(const OAuthServerDouble&) = delete;
  OAuthServerDouble& operator=(const OAuthServerDouble&) = delete;

  std::string authorizeURL() const;
  std::string tokenURL() const;

  // The page answers "error=<error>" instead of a code while this is set.
  void setAuthorizationError(std::string error);
  void setExtraRedirectFields(std::vector<std::pair<std::string, std::string>> fields);

  std::vector<Authorization> authorizations() const;
  std::vector<TokenExchange> exchanges() const;
  // The access tokens given out, in order.
  std::vector<std::string> accessTokens() const;

  // base64url(SHA-256(verifier)) without padding.
  static std::string s256(const std::string& verifier);

 private:
  Reply authorize(const RecordedRequest& request);
  Reply token(const RecordedRequest& request);
  bool redirectAllowed(const std::string& redirect) const;

  ServerDouble& server_;
  Options options_;
  mutable std::mutex mutex_;
  std::string authorizationError_;
  struct Grant {
    std::string clientId;
    std::string redirect;
    std::string challenge;
    bool used = false;
  };
  std::map<std::string, Grant> grants_;  // by code
  std::vector<Authorization> authorizations_;
  std::vector<TokenExchange> exchanges_;
  int issued_ = 0;
};

// Loads a page over plain HTTP as a browser would, without following a redirect; nullopt when
// nothing answered.
struct PageAnswer {
  int status = 0;
  std::string body;
  std::string location;  // of a redirect
};
std::optional<PageAnswer> loadPage(const std::string& page);
// Where the page redirects to (the Location of a 3xx answer); nullopt for any other answer.
std::optional<std::string> redirectLocationOf(const std::string& page);

}  // namespace kv::test
