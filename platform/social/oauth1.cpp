/*
 * Signs one HTTP request with OAuth 1.0a and HMAC-SHA1. Both public overloads feed one routine,
 * which gathers the protocol parameters, merges them with the query and form parameters into a
 * sorted string, hashes the base string made from it and writes the Authorization header. No state
 * is kept between calls. The request must have its final method, address and form parameters
 * before it is signed, since a later change would no longer match the signature.
 */
#include "platform/social/oauth1.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/text.h"
#include "platform/oauth/oauth_redirect.h"
#include "platform/oauth/oauth_token.h"

namespace platform::social {

namespace {

std::string decodedOrRaw(std::string_view s) {
  // Query parameters are compared decoded then encoded again (RFC 5849 3.4.1.3.1).
  auto d = text::formDecode(s);
  // Text that cannot be decoded is taken as it stands, so a malformed query still gets a
  // signature.
  return d ? *d : std::string(s);
}

// Scheme, host and path without the query, whose items are signed as parameters instead. A port is
// added only when it differs from the scheme's default: https on 443 leaves it out, https on 8443
// adds ":8443". An empty path becomes "/".
std::string baseURI(const URL& url) {
  std::string out = url.scheme() + "://" + url.host();
  if (url.port() && url.effectivePort() != (url.scheme() == "https" ? 443 : 80))
    out += ":" + std::to_string(*url.port());
  std::string path = url.percentEncodedPath();
  return out + (path.empty() ? "/" : path);
}

std::string hmacSha1Base64(const std::string& key, const std::string& text) {
  // The buffer fits the largest digest OpenSSL has; SHA-1 fills 20 bytes of it, and length limits
  // the encoding to those raw bytes.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &length);
  return oauth::base64Encode(std::string_view(reinterpret_cast<const char*>(out), length));
}

}  // namespace

std::string oauth1Encode(std::string_view s) {
  return text::percentEncode(s, text::AsciiSet::unreserved());
}

namespace {

OAuth1Signature signOAuth1Step(const std::string& method,
                               const URL& url,
                               const OAuth1Parameters& bodyParameters,
                               const OAuth1Credentials& credentials,
                               const OAuth1TokenStep& step,
                               std::optional<std::string> nonce,
                               std::optional<std::string> timestamp,
                               std::optional<std::string> realm,
                               bool includeVersion) {
  // Given values make the result repeatable. Otherwise each call gets its own nonce, so two
  // signatures of the same request differ.
  if (!nonce)
    nonce = oauth::randomState();
  if (!timestamp)
    timestamp = std::to_string(static_cast<long long>(Clock::current().now()));

  // This list is used twice, for the signature and for the header, so that both hold the same
  // parameters. Empty callback, token and verifier values are left out entirely rather than sent
  // empty.
  OAuth1Parameters protocol;
  if (!step.callback.empty())
    protocol.emplace_back("oauth_callback", step.callback);
  protocol.emplace_back("oauth_consumer_key", credentials.consumerKey);
  if (!credentials.token.empty())
    protocol.emplace_back("oauth_token", credentials.token);
  protocol.emplace_back("oauth_signature_method", "HMAC-SHA1");
  protocol.emplace_back("oauth_timestamp", *timestamp);
  protocol.emplace_back("oauth_nonce", *nonce);
  if (!step.verifier.empty())
    protocol.emplace_back("oauth_verifier", step.verifier);
  if (includeVersion)
    protocol.emplace_back("oauth_version", "1.0");

  // Every parameter, encoded, sorted by name then value.
  std::vector<std::pair<std::string, std::string>> all;
  if (url.query()) {
    std::string_view q(*url.query());
    size_t start = 0;
    // An end at q.size() puts start one past it and stops the loop. "a=1&&b" yields a with "1",
    // skips the empty item and yields b with an empty value.
    while (start <= q.size()) {
      size_t end = q.find('&', start);
      if (end == std::string_view::npos)
        end = q.size();
      std::string_view item = q.substr(start, end - start);
      start = end + 1;
      if (item.empty())
        continue;
      size_t eq = item.find('=');
      all.emplace_back(oauth1Encode(decodedOrRaw(item.substr(0, eq))),
                       oauth1Encode(eq == std::string_view::npos ? std::string()
                                                                 : decodedOrRaw(item.substr(eq + 1))));
    }
  }
  for (const auto& [n, v] : bodyParameters)
    all.emplace_back(oauth1Encode(n), oauth1Encode(v));
  for (const auto& [n, v] : protocol)
    all.emplace_back(oauth1Encode(n), oauth1Encode(v));
  // Sorting comes after encoding because the order is defined on the encoded bytes. Pairs compare
  // by name first, so repeated names fall into order by value.
  std::sort(all.begin(), all.end());
  std::string normalized;
  for (const auto& [n, v] : all)
    normalized += (normalized.empty() ? "" : "&") + n + "=" + v;

  OAuth1Signature out;
  std::string upper = method;
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The normalized string is encoded a second time here, so a space in a value, "%20" after the
  // first pass, appears as "%2520" in the base string. The two "&" signs between the three pieces
  // stay unencoded.
  out.baseString = upper + "&" + oauth1Encode(baseURI(url)) + "&" + oauth1Encode(normalized);
  // The "&" in the key stays even without a token secret: a consumer secret "cs" alone gives the
  // key "cs&".
  out.signature = hmacSha1Base64(
      oauth1Encode(credentials.consumerSecret) + "&" + oauth1Encode(credentials.tokenSecret),
      out.baseString);

  std::string header = "OAuth ";
  bool first = true;
  auto add = [&](const std::string& name, const std::string& value) {
    header += (first ? "" : ",") + name + "=\"" + oauth1Encode(value) + "\"";
    first = false;
  };
  // The realm goes into the header only and takes no part in the signature.
  if (realm)
    add("realm", *realm);
  for (const auto& [n, v] : protocol)
    add(n, v);
  // Added last and absent from the base string, since a signature cannot cover itself. Its base64
  // "+", "/" and "=" are percent-encoded by add.
  add("oauth_signature", out.signature);
  out.authorizationHeader = header;
  return out;
}

}  // namespace

OAuth1Signature signOAuth1(const std::string& method,
                           const URL& url,
                           const OAuth1Parameters& bodyParameters,
                           const OAuth1Credentials& credentials,
                           std::optional<std::string> nonce,
                           std::optional<std::string> timestamp,
                           std::optional<std::string> realm,
                           bool includeVersion) {
  // The empty step leaves out the callback and verifier, which ordinary API requests do not carry.
  return signOAuth1Step(method, url, bodyParameters, credentials, {}, std::move(nonce),
                        std::move(timestamp), std::move(realm), includeVersion);
}

OAuth1Signature signOAuth1(const std::string& method,
                           const URL& url,
                           const OAuth1Parameters& bodyParameters,
                           const OAuth1Credentials& credentials,
                           const OAuth1TokenStep& step) {
  return signOAuth1Step(method, url, bodyParameters, credentials, step, std::nullopt, std::nullopt,
                        std::nullopt, true);
}

}  // namespace platform::social
