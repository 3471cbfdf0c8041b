/*
 * Plays the provider's side of an OAuth 1.0a login on top of a ServerDouble. A request token is
 * issued, then approved or denied at the authorize address, and at last exchanged for the fixed
 * user token from the options. tokens_ carries each request token's secret, callback, verifier and
 * used flag from step to step. The two POST steps check the client's HMAC-SHA1 signature, while
 * the authorize step needs only a known, unused token. Handlers and accessors share mutex_, and
 * each handled request is recorded in calls_, whether accepted or refused.
 */
#include "tests/support/oauth1_server_double.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "platform/foundation/text.h"

namespace kv::test {

namespace {

std::string rfc3986(const std::string& value) {
  return platform::text::percentEncode(value, platform::text::AsciiSet::unreserved());
}

std::string hmacSha1Base64Of(const std::string& key, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  // Base64 turns every 3 bytes, or part of them, into 4 characters, and EVP_EncodeBlock adds a
  // terminating NUL. The 20 bytes of SHA-1 need 4 * 7 + 1 = 29; the resize below drops the NUL and
  // leaves 28.
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest,
                                      static_cast<int>(length));
  out.resize(static_cast<size_t>(written));
  return out;
}

// Puts the text into a request's query so that a form body is split by the same code as a query
// string.
std::vector<std::pair<std::string, std::string>> formPairs(const std::string& text) {
  RecordedRequest form;
  form.query = text;
  return form.queryItems();
}

std::string valueOf(const std::map<std::string, std::string>& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

}  // namespace

// The handlers capture this, so the object has to stay alive and in place for as long as the
// server may call them.
OAuth1ServerDouble::OAuth1ServerDouble(ServerDouble& server, Options options)
    : server_(server), options_(std::move(options)) {
  server_.on("POST", "/oauth/request_token",
             [this](const RecordedRequest& r) { return requestToken(r); });
  server_.on("GET", "/oauth/authorize", [this](const RecordedRequest& r) { return authorize(r); });
  server_.on("POST", "/oauth/access_token",
             [this](const RecordedRequest& r) { return accessToken(r); });
}

// A header of another scheme gives an empty map, and a malformed tail ends the loop with the
// fields read so far.
std::map<std::string, std::string> OAuth1ServerDouble::authorizationFields(
    const std::string& header) {
  std::map<std::string, std::string> fields;
  if (header.rfind("OAuth ", 0) != 0)
    return fields;
  std::string rest = header.substr(6);
  size_t at = 0;
  while (at < rest.size()) {
    const size_t eq = rest.find("=\"", at);
    if (eq == std::string::npos)
      break;
    const size_t end = rest.find('"', eq + 2);
    if (end == std::string::npos)
      break;
    std::string name = rest.substr(at, eq - at);
    // After the first field, the name still carries the separator before it: in a="1", b="2" the
    // second one is cut out as ", b" and trimmed to "b".
    name.erase(0, name.find_first_not_of(" ,"));
    std::string value = rest.substr(eq + 2, end - eq - 2);
    // The HTTP library may hand the header over decoded already; decoding twice is harmless
    // for the values a client sends.
    fields[name] = platform::text::percentDecode(value).value_or(value);
    at = end + 1;
  }
  return fields;
}

// Rebuilds the signature from the request as received and compares it with the one sent. The base
// must be the scheme and host the client signed, without the path, which is appended here.
bool OAuth1ServerDouble::signatureValid(const RecordedRequest& request,
                                        const std::string& base,
                                        const std::string& consumerSecret,
                                        const std::string& tokenSecret) {
  const auto oauth = authorizationFields(request.header("Authorization"));
  // Pairs in a vector, not a map, because a name may occur in both query and body and every
  // occurrence is signed.
  std::vector<std::pair<std::string, std::string>> all;
  for (const auto& [name, value] : oauth)
    if (name != "oauth_signature" && name != "realm")
      all.emplace_back(rfc3986(name), rfc3986(value));
  for (const auto& [name, value] : request.queryItems())
    all.emplace_back(rfc3986(name), rfc3986(value));
  if (request.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
    for (const auto& [name, value] : formPairs(request.body))
      all.emplace_back(rfc3986(name), rfc3986(value));
  // The order is that of the encoded names, then of the encoded values, so a=2, b=3, a=1 becomes
  // a=1&a=2&b=3.
  std::sort(all.begin(), all.end());
  std::string normalized;
  for (const auto& [name, value] : all)
    normalized += (normalized.empty() ? "" : "&") + name + "=" + value;
  // The parameters are encoded a second time as a whole: a space in a value is %20 in the
  // normalized text and %2520 here.
  const std::string text =
      request.method + "&" + rfc3986(base + request.path) + "&" + rfc3986(normalized);
  // The "&" stays in the key even when there is no token secret yet, as in the request-token step.
  const std::string expected =
      hmacSha1Base64Of(rfc3986(consumerSecret) + "&" + rfc3986(tokenSecret), text);
  const std::string given = valueOf(oauth, "oauth_signature");
  // CRYPTO_memcmp takes one length for both sides, so the sizes are compared first. A missing
  // signature is an empty string and fails there.
  return given.size() == expected.size() &&
         CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

void OAuth1ServerDouble::setUserRefuses(bool refuses) {
  std::lock_guard lock(mutex_);
  refuses_ = refuses;
}

std::vector<OAuth1ServerDouble::Call> OAuth1ServerDouble::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> OAuth1ServerDouble::issuedUserTokens() const {
  std::lock_guard lock(mutex_);
  return issued_;
}

// Takes no lock: the handlers call it with mutex_ already held. The call is moved into calls_, so
// the reply reads the reason back from there.
Reply OAuth1ServerDouble::refuse(Call call, int status, std::string why) {
  call.status = status;
  call.why = std::move(why);
  calls_.push_back(std::move(call));
  return Reply::text("error=" + calls_.back().why, status);
}

Reply OAuth1ServerDouble::requestToken(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  Call call{request.path, 0, "", authorizationFields(request.header("Authorization"))};
  if (valueOf(call.oauth, "oauth_consumer_key") != options_.consumerKey)
    return refuse(std::move(call), 401, "unknown consumer");
  if (valueOf(call.oauth, "oauth_callback").empty())
    return refuse(std::move(call), 400, "no callback");
  if (!signatureValid(request, server_.baseUrl(), options_.consumerSecret, ""))
    return refuse(std::move(call), 401, "bad signature");
  // next_ also numbers the verifiers. From 4, this token and its secret end in 5, and a verifier
  // issued next ends in 6.
  const std::string token = "request-token-" + std::to_string(++next_);
  tokens_[token] = {"request-secret-" + std::to_string(next_),
                    valueOf(call.oauth, "oauth_callback"), "", false};
  call.status = 200;
  calls_.push_back(call);
  return Reply::text("oauth_token=" + token + "&oauth_token_secret=" + tokens_[token].secret +
                         "&oauth_callback_confirmed=true",
                     200)
      .header("Content-Type", "application/x-www-form-urlencoded");
}

Reply OAuth1ServerDouble::authorize(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  const std::string token = request.queryValue("oauth_token");
  Call call{request.path, 0, "", {{"oauth_token", token}}};
  auto it = tokens_.find(token);
  if (it == tokens_.end() || it->second.used)
    return refuse(std::move(call), 400, "unknown request token");
  const std::string separator = it->second.callback.find('?') == std::string::npos ? "?" : "&";
  call.status = 302;
  calls_.push_back(call);
  // A refusal sets no verifier, so a token that was never approved cannot be exchanged afterwards.
  if (refuses_)
    return Reply::redirect(it->second.callback + separator + "denied=" + token);
  // Approving the same token again replaces its verifier, and only the latest one is accepted.
  it->second.verifier = "verifier-" + std::to_string(++next_);
  return Reply::redirect(it->second.callback + separator + "oauth_token=" + token +
                         "&oauth_verifier=" + it->second.verifier);
}

Reply OAuth1ServerDouble::accessToken(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  Call call{request.path, 0, "", authorizationFields(request.header("Authorization"))};
  auto it = tokens_.find(valueOf(call.oauth, "oauth_token"));
  if (valueOf(call.oauth, "oauth_consumer_key") != options_.consumerKey)
    return refuse(std::move(call), 401, "unknown consumer");
  // A token that is unknown, already exchanged or not yet approved gets the same answer.
  if (it == tokens_.end() || it->second.used || it->second.verifier.empty())
    return refuse(std::move(call), 401, "unknown request token");
  if (valueOf(call.oauth, "oauth_verifier") != it->second.verifier)
    return refuse(std::move(call), 401, "wrong verifier");
  // This time the key includes the request token's secret, which shows that the client kept it
  // from the first step.
  if (!signatureValid(request, server_.baseUrl(), options_.consumerSecret, it->second.secret))
    return refuse(std::move(call), 401, "bad signature");
  // Set only after all checks have passed, so a refused attempt leaves the token open for another
  // try.
  it->second.used = true;
  issued_.push_back(options_.userToken);
  call.status = 200;
  calls_.push_back(call);
  return Reply::text("oauth_token=" + options_.userToken +
                         "&oauth_token_secret=" + options_.userTokenSecret +
                         "&user_id=4711&screen_name=" + options_.screenName,
                     200)
      .header("Content-Type", "application/x-www-form-urlencoded");
}

}  // namespace kv::test
