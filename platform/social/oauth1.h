#pragma once

// OAuth 1.0a request signing with HMAC-SHA1 (RFC 5849).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"

namespace platform::social {

struct OAuth1Credentials {
  std::string consumerKey;
  std::string consumerSecret;
  std::string token;        // "" for none
  std::string tokenSecret;  // "" for none
};

// The protocol parameters of a sign-in's token requests ("" for none): the address the provider
// sends the browser back to, and the verifier it sent back.
struct OAuth1TokenStep {
  std::string callback;
  std::string verifier;
};

struct OAuth1Signature {
  std::string baseString;
  std::string signature;            // base64
  std::string authorizationHeader;  // "OAuth realm=…, oauth_consumer_key=…, …"
};

using OAuth1Parameters = std::vector<std::pair<std::string, std::string>>;

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string oauth1Encode(std::string_view s);

// Signs a request. parameters are the decoded form-body parameters (only for
// a form-encoded body); the URL's query is read from the URL itself. nonce and
// timestamp are fresh when not given.
OAuth1Signature signOAuth1(const std::string& method,
                           const URL& url,
                           const OAuth1Parameters& bodyParameters,
                           const OAuth1Credentials& credentials,
                           std::optional<std::string> nonce = std::nullopt,
                           std::optional<std::string> timestamp = std::nullopt,
                           std::optional<std::string> realm = std::nullopt,
                           bool includeVersion = true);
// The same for a sign-in's token request, with a fresh nonce and timestamp.
OAuth1Signature signOAuth1(const std::string& method,
                           const URL& url,
                           const OAuth1Parameters& bodyParameters,
                           const OAuth1Credentials& credentials,
                           const OAuth1TokenStep& step);

}  // namespace platform::social
