/*
 * Builds the form request for a token endpoint, turns the answer into an AccessToken or an error,
 * and converts accounts to and from the JSON they are stored as. parseTokenResponse passes a
 * status outside 2xx to httpError and judges the remaining answers itself. Scopes are a set in
 * memory but one space-separated string in both the answer and the stored JSON, so splitScopes
 * serves both readers. The functions share no state, and the current time comes in as an argument.
 */
#include "platform/oauth/oauth_token.h"

#include <openssl/evp.h>

#include <cmath>

#include "platform/foundation/json.h"
#include "platform/foundation/text.h"

namespace platform::oauth {

namespace {

// In bytes, applied to the access token and the refresh token separately; a token of exactly this
// size passes.
constexpr size_t kMaximumTokenLength = 16 * 1024;

// Repeated spaces leave empty pieces, which are skipped, and repeated scopes collapse: "b  a b"
// becomes {"a", "b"}. The order of the text is lost.
std::set<std::string> splitScopes(const std::string& text) {
  std::set<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos)
      end = text.size();
    if (end > start)
      out.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The set iterates in sorted order, so equal sets give the same text whatever order the provider
// used.
std::string joinScopes(const std::set<std::string>& scopes) {
  std::string out;
  for (const auto& s : scopes)
    out += (out.empty() ? "" : " ") + s;
  return out;
}

Error malformedAnswer(int status, const std::string& why) {
  return Error(kErrorDomain, kErrorMalformedTokenResponse,
               "The token answer cannot be used: " + why + ".",
               Value::dictionary({{kHTTPStatusKey, status}}));
}

}  // namespace

// Fields keep their order, and a repeated name is written again. A space becomes "%20", not '+'.
std::string formEncode(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty())
      out += '&';
    out += text::percentEncode(name, text::AsciiSet::unreserved());
    out += '=';
    out += text::percentEncode(value, text::AsciiSet::unreserved());
  }
  return out;
}

std::string base64Encode(std::string_view bytes) {
  // Four characters for each started group of three bytes: 32 bytes give 4 * (34 / 3) = 44.
  // EVP_EncodeBlock also writes a NUL after them, which lands on the string's own terminator; its
  // return value does not count that NUL.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

URLRequest tokenRequest(const AccountTypeConfiguration& configuration, const FormFields& form) {
  URLRequest request(configuration.tokenURL);
  request.httpMethod = "POST";
  // Tokens go over https only (plain http just to this machine).
  request.requiresSecureTransport = true;
  request.httpShouldHandleCookies = false;
  // The configured headers go in first, so the request's own Content-Type, Accept and
  // Authorization are set after them.
  for (const auto& [name, value] : configuration.tokenRequestHeaders.fields())
    request.setValue(value, name);
  request.setValue("application/x-www-form-urlencoded", "Content-Type");
  request.setValue("application/json", "Accept");
  // Encoding turns a ':' inside the id or secret into "%3A", so the joining colon is the one raw
  // colon: id "a:b" and secret "c" give "a%3Ab:c".
  std::string credentials =
      text::percentEncode(configuration.clientId, text::AsciiSet::unreserved()) + ":" +
      text::percentEncode(configuration.clientSecret, text::AsciiSet::unreserved());
  request.setValue("Basic " + base64Encode(credentials), "Authorization");
  request.setHTTPBody(formEncode(form));
  return request;
}

Error httpError(int status, std::string_view body) {
  Value info = Value::dictionary({{kHTTPStatusKey, status}});
  std::string description = HTTPURLResponse::localizedStringForStatusCode(status);
  // A body that is not a JSON object is no failure here: the error then has the status's standard
  // text and no provider code. "error" may be a string or an object with a "message"; either text
  // lands under the same key. "error_description" replaces the standard text.
  if (auto parsed = JSONSerialization::JSONObjectWithData(body); parsed && parsed->isDictionary()) {
    const Value& error = (*parsed)[kOAuthErrorKey];
    if (error.isString())
      info.set(kOAuthErrorKey, error);
    else if (error.isDictionary() && error["message"].isString())
      info.set(kOAuthErrorKey, error["message"]);
    if ((*parsed)["error_description"].isString())
      description = (*parsed)["error_description"].asString();
  }
  return Error(kHTTPErrorDomain, status, description, std::move(info));
}

Result<AccessToken> parseTokenResponse(int status, std::string_view body, std::int64_t nowMs) {
  if (status < 200 || status > 299)
    return httpError(status, body);
  auto parsed = JSONSerialization::JSONObjectWithData(body);
  if (!parsed || !parsed->isDictionary())
    return malformedAnswer(status, "it is not a JSON object");
  const Value& root = *parsed;
  const Value& access = root["access_token"];
  if (!access.isString() || access.asString().empty() ||
      access.asString().size() > kMaximumTokenLength)
    return malformedAnswer(status, "it holds no access token");
  // A null refresh token is accepted. One that is not text or is too long fails the whole answer,
  // even when the access token is good.
  if (!root["refresh_token"].isNull() && (!root["refresh_token"].isString() ||
                                          root["refresh_token"].asString().size() > kMaximumTokenLength))
    return malformedAnswer(status, "its refresh token is not text");
  AccessToken token;
  token.accessToken = access.asString();
  token.refreshToken = root["refresh_token"].asString();
  token.tokenType = root["token_type"].isString() ? root["token_type"].asString() : "Bearer";
  const Value& expires = root["expires_in"];
  if (expires.isNumber() || expires.isString()) {
    double seconds = expires.doubleValue();
    // A lifetime outside this range leaves expiresAt unset and the token is still accepted. The
    // upper bound of ten years also keeps the conversion to an integer in range. 3600 seconds
    // gives nowMs + 3600000.
    if (std::isfinite(seconds) && seconds > 0 && seconds < 10.0 * 365 * 86400)
      token.expiresAt = nowMs + static_cast<std::int64_t>(seconds * 1000);
  }
  if (root["scope"].isString())
    token.scopes = splitScopes(root["scope"].asString());
  return token;
}

std::string serializeAccount(const Account& account) {
  Value scopes = Value(Array());
  for (const auto& s : account.accessToken.scopes)
    scopes.append(s);
  Value root = Value::dictionary({{"identifier", account.identifier},
                                  {"accountType", account.accountType},
                                  {"createdAt", account.createdAt},
                                  {"accessToken", account.accessToken.accessToken},
                                  {"refreshToken", account.accessToken.refreshToken},
                                  {"tokenType", account.accessToken.tokenType},
                                  {"scope", joinScopes(account.accessToken.scopes)}});
  // Written only when known, so an account without an expiry reads back without one.
  if (account.accessToken.expiresAt)
    root.set("expiresAt", *account.accessToken.expiresAt);
  auto json = JSONSerialization::dataWithJSONObject(root);
  // Empty when the JSON could not be made, so a caller has to check before storing the result.
  return json ? *json : std::string();
}

Result<Account> parseAccount(std::string_view text) {
  auto parsed = JSONSerialization::JSONObjectWithData(text);
  // These three fields must be text, though an empty string passes. The others are not checked
  // here, so a damaged one does not make the account unreadable.
  if (!parsed || !parsed->isDictionary() || !(*parsed)["identifier"].isString() ||
      !(*parsed)["accountType"].isString() || !(*parsed)["accessToken"].isString())
    return Error(kErrorDomain, kErrorStorage, "A stored account cannot be read.");
  const Value& root = *parsed;
  Account account;
  account.identifier = root["identifier"].asString();
  account.accountType = root["accountType"].asString();
  account.createdAt = root["createdAt"].integerValue();
  account.accessToken.accessToken = root["accessToken"].asString();
  account.accessToken.refreshToken = root["refreshToken"].asString();
  account.accessToken.tokenType = root["tokenType"].asString();
  account.accessToken.scopes = splitScopes(root["scope"].asString());
  // Whole milliseconds, as serializeAccount writes them. A value of another kind is ignored and
  // leaves the token without a known expiry.
  if (root["expiresAt"].isInteger())
    account.accessToken.expiresAt = root["expiresAt"].integerValue();
  return account;
}

}  // namespace platform::oauth
