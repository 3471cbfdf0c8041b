/*
 * Plays the authorization page and the token endpoint of a code flow, plus the browser side that
 * loads a page. authorize() files a grant under each code it issues; token() looks that code up,
 * spends it, and holds the client, redirect and verifier sent against the grant. Both handlers,
 * the setters and the recorded lists share one mutex, and each request leaves one record whether
 * it was answered or refused.
 */
#include "tests/support/oauth_server_double.h"

#include <httplib.h>
#include <openssl/evp.h>

#include "platform/foundation/digest.h"
#include "platform/foundation/json.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"

namespace kv::test {

namespace {

// Form fields as the double's requests read their query.
std::map<std::string, std::string> formFields(std::string_view text) {
  // Borrowing a RecordedRequest's query lets a POST body be decoded by the same code as a real
  // query string.
  RecordedRequest form;
  form.query = std::string(text);
  std::map<std::string, std::string> out;
  // A name given twice keeps the later value.
  for (auto& [name, value] : form.queryItems())
    out[name] = value;
  return out;
}

// Missing and empty fields both read as "", so a caller that must tell them apart asks the map
// itself, as authorize() does for the state.
std::string field(const std::map<std::string, std::string>& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

// Encodes all but unreserved characters, so an "&" or "=" inside a value cannot split the
// redirect's query.
std::string encodedField(const std::string& value) {
  return platform::text::percentEncode(value, platform::text::AsciiSet::unreserved());
}

Reply oauthError(int status, const std::string& error, const std::string& description) {
  return Reply::jsonValue(
      platform::Value::dictionary({{"error", error}, {"error_description", description}}), status);
}

// The IPv6 address is listed with and without brackets, so either form of a parsed host matches.
bool isLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "[::1]" || host == "::1" || host == "localhost";
}

}  // namespace

OAuthServerDouble::OAuthServerDouble(ServerDouble& server, Options options)
    : server_(server), options_(std::move(options)) {
  // Paths and token method are read once, here. The handlers keep a bare this, so the double has
  // to stay at its address.
  server_.on("GET", options_.authorizePath,
             [this](const RecordedRequest& request) { return authorize(request); });
  server_.on(options_.tokenMethod, options_.tokenPath,
             [this](const RecordedRequest& request) { return token(request); });
}

std::string OAuthServerDouble::authorizeURL() const {
  return server_.url(options_.authorizePath);
}

std::string OAuthServerDouble::tokenURL() const {
  return server_.url(options_.tokenPath);
}

// An empty string switches the error off, and the page goes back to issuing codes.
void OAuthServerDouble::setAuthorizationError(std::string error) {
  std::lock_guard lock(mutex_);
  authorizationError_ = std::move(error);
}

void OAuthServerDouble::setExtraRedirectFields(
    std::vector<std::pair<std::string, std::string>> fields) {
  // This is the one option that changes after construction, hence the lock; the others are read
  // without it.
  std::lock_guard lock(mutex_);
  options_.extraRedirectFields = std::move(fields);
}

std::vector<OAuthServerDouble::Authorization> OAuthServerDouble::authorizations() const {
  std::lock_guard lock(mutex_);
  return authorizations_;
}

std::vector<OAuthServerDouble::TokenExchange> OAuthServerDouble::exchanges() const {
  std::lock_guard lock(mutex_);
  return exchanges_;
}

std::vector<std::string> OAuthServerDouble::accessTokens() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // Refused exchanges stay in the list with an empty token, so they are skipped here.
  for (const auto& e : exchanges_)
    if (!e.accessToken.empty())
      out.push_back(e.accessToken);
  return out;
}

std::string OAuthServerDouble::s256(const std::string& verifier) {
  const platform::Data digest = platform::sha256(verifier);
  // Base64 turns every 3 bytes into 4 characters, rounded up: the 32-byte digest needs 4 * 11 =
  // 44, of which one is padding, leaving 43. EVP_EncodeBlock also writes a closing NUL, which
  // lands on the string's own terminator.
  std::string out(4 * ((digest.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest.data(),
                          static_cast<int>(digest.size()));
  out.resize(static_cast<size_t>(n));
  while (!out.empty() && out.back() == '=')
    out.pop_back();
  // Swaps the two base64 characters that differ in the URL-safe alphabet.
  for (char& c : out)
    c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

// Takes no lock, because authorize() calls it with the mutex already held.
bool OAuthServerDouble::redirectAllowed(const std::string& redirect) const {
  if (redirect == options_.registeredRedirect)
    return true;
  // RFC 8252 section 7.3: a loopback redirect may name any port.
  auto given = platform::URL::parse(redirect);
  auto registered = platform::URL::parse(options_.registeredRedirect);
  return given && registered && registered->scheme() == "http" &&
         isLoopbackHost(registered->host()) && given->scheme() == "http" &&
         isLoopbackHost(given->host()) &&
         given->percentEncodedPath() == registered->percentEncodedPath() && !given->query() &&
         !given->fragment();
}

Reply OAuthServerDouble::authorize(const RecordedRequest& request) {
  auto query = formFields(request.query);
  std::lock_guard lock(mutex_);
  Authorization record;
  record.query = query;
  const std::string redirect = field(query, "redirect_uri");
  // A client or redirect it does not know gets an error page: never a redirect there.
  if (field(query, "client_id") != options_.clientId || !redirectAllowed(redirect)) {
    // The record keeps its empty code and redirect, which marks an error page.
    authorizations_.push_back(record);
    return Reply::text("<html><body>Unknown client or redirect.</body></html>", 400)
        .withContentType("text/html");
  }
  std::string answer;
  const std::string challenge = field(query, "code_challenge");
  // The error set by the test wins over the request checks. For response_type only the start is
  // compared, so "code token" passes as well as "code".
  if (!authorizationError_.empty()) {
    answer = "error=" + encodedField(authorizationError_);
  } else if (field(query, "response_type").rfind("code", 0) != 0) {
    answer = "error=unsupported_response_type";
  } else if (challenge.empty() || field(query, "code_challenge_method") != "S256") {
    // A public client proves its codes (RFC 7636), with S256.
    answer = "error=invalid_request&error_description=" + encodedField("PKCE S256 required");
  } else {
    // Numbered by page requests, not by codes: after one refused request the next code is
    // "code-2". Each path adds exactly one record under the lock, so no number comes twice.
    record.code = "code-" + std::to_string(authorizations_.size() + 1);
    grants_[record.code] = Grant{options_.clientId, redirect, challenge, false};
    answer = "code=" + encodedField(record.code);
    for (const auto& [name, value] : options_.extraRedirectFields)
      answer += "&" + encodedField(name) + "=" + encodedField(value);
  }
  // The state goes back with errors as well as codes, and even when empty; it is left out only if
  // the request had none.
  if (query.count("state"))
    answer += "&state=" + encodedField(field(query, "state"));
  // A redirect that already has a query is extended: "app:/cb?x=1" becomes
  // "app:/cb?x=1&code=code-1".
  record.redirect = redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + answer;
  authorizations_.push_back(record);
  return Reply::redirect(record.redirect);
}

Reply OAuthServerDouble::token(const RecordedRequest& request) {
  auto fields = formFields(options_.tokenMethod == "GET" ? request.query : request.body);
  std::lock_guard lock(mutex_);
  TokenExchange exchange;
  exchange.fields = fields;
  // Records the refusal before answering, so a failed exchange shows up in exchanges() too. It
  // relies on the lock taken above.
  auto refuse = [&](int status, const std::string& error, const std::string& description) {
    exchange.status = status;
    exchange.error = error;
    exchange.description = description;
    exchanges_.push_back(exchange);
    return oauthError(status, error, description);
  };
  // The grant type is checked for POST only; a GET exchange may leave it out.
  if (options_.tokenMethod == "POST" && field(fields, "grant_type") != "authorization_code")
    return refuse(400, "unsupported_grant_type", "only authorization codes");
  // A missing code is looked up as "", which matches no grant since every code starts with
  // "code-".
  auto grant = grants_.find(field(fields, "code"));
  if (grant == grants_.end())
    return refuse(400, "invalid_grant", "unknown code");
  // A code is good once, whatever else the request gets wrong.
  if (grant->second.used)
    return refuse(400, "invalid_grant", "the code was used already");
  // Marked before the checks below: after a wrong verifier, a second try with the right one is
  // still refused as used.
  grant->second.used = true;
  if (field(fields, "client_id") != grant->second.clientId)
    return refuse(400, "invalid_client", "another client's code");
  // Compared as exact text, so the port must be the one the page was asked with, although the page
  // itself takes any loopback port.
  if (field(fields, "redirect_uri") != grant->second.redirect)
    return refuse(400, "invalid_grant", "the code was issued for another redirect");
  const std::string verifier = field(fields, "code_verifier");
  if (verifier.empty())
    return refuse(400, "invalid_request", "code_verifier missing");
  if (s256(verifier) != grant->second.challenge)
    return refuse(400, "invalid_grant", "the code_verifier does not match the challenge");
  // Counts successful exchanges only, so "code-3" may well yield "access-1". The refresh token
  // carries the same number.
  ++issued_;
  exchange.status = 200;
  exchange.accessToken = "access-" + std::to_string(issued_);
  exchanges_.push_back(exchange);
  return Reply::jsonValue(
      platform::Value::dictionary({{"access_token", exchange.accessToken},
                                   {"token_type", "bearer"},
                                   {"expires_in", 3600},
                                   {"refresh_token", "refresh-" + std::to_string(issued_)}}));
}

std::optional<PageAnswer> loadPage(const std::string& page) {
  auto url = platform::URL::parse(page);
  if (!url || url->scheme() != "http")
    return std::nullopt;
  httplib::Client client(url->host(), url->effectivePort());
  // The redirect must stay unfollowed, or its Location would be lost and the callback would be
  // requested from here.
  client.set_follow_location(false);
  client.set_connection_timeout(10);
  client.set_read_timeout(10);
  // A request line needs a path, so an empty one becomes "/". A fragment is not sent.
  std::string target = url->percentEncodedPath().empty() ? "/" : url->percentEncodedPath();
  if (url->query())
    target += "?" + *url->query();
  auto answer = client.Get(target);
  // False only when no response came, such as a refused connection or a timeout; a 400 page is
  // still returned as an answer.
  if (!answer)
    return std::nullopt;
  return PageAnswer{answer->status, answer->body, answer->get_header_value("Location")};
}

std::optional<std::string> redirectLocationOf(const std::string& page) {
  auto answer = loadPage(page);
  if (!answer || answer->status < 300 || answer->status > 399 || answer->location.empty())
    return std::nullopt;
  return answer->location;
}

}  // namespace kv::test
