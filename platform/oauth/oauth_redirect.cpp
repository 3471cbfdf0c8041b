/*
 * Reads the parameters out of a redirect address, checks that the answer belongs to the login that
 * asked for it, and makes the random state, verifier and challenge such a login sends. Query and
 * fragment pass through one parser into one map, so a name that stands in both counts as given
 * twice. authorizationResponse judges in a fixed order: the state, then the provider's error, then
 * the wanted value. Nothing is kept between calls, so the caller has to hold the state and the
 * verifier until the answer arrives.
 */
#include "platform/oauth/oauth_redirect.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "platform/foundation/digest.h"
#include "platform/foundation/text.h"
#include "platform/oauth/oauth2.h"
#include "platform/oauth/oauth_token.h"

namespace platform::oauth {

namespace {

constexpr size_t kMaximumParameters = 64;

Error malformed(const std::string& why) {
  // The address itself may carry a code: it is not put into the error.
  return Error(kErrorDomain, kErrorMalformedRedirect, "The authorization answer " + why + ".");
}

// Adds to out instead of replacing it, so the limit and the check for repeated names span all
// calls that share one map. After an error, out still holds the pairs read before it.
Status addParameters(std::string_view text, std::map<std::string, std::string>& out) {
  size_t start = 0;
  // With <=, empty text and a trailing '&' give one more, empty item, which is skipped. "a=1" ends
  // at 3 and sets start to 4, past its size, so the loop stops; "a=1&" has size 4 and goes round
  // once more.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty())
      continue;
    // The first '=' splits, so "a=b=c" is the name "a" with the value "b=c". Without one, eq is
    // npos: substr takes the whole item as the name and the value is empty.
    size_t eq = item.find('=');
    auto name = text::formDecode(item.substr(0, eq));
    auto value = text::formDecode(eq == std::string_view::npos ? std::string_view()
                                                               : item.substr(eq + 1));
    if (!name || !value)
      return malformed("holds a bad escape");
    // Checked before the insertion: 64 pairs fit, and a 65th is refused even if it repeats a name.
    if (out.size() >= kMaximumParameters)
      return malformed("holds too many parameters");
    if (!out.emplace(std::move(*name), std::move(*value)).second)
      return malformed("names a parameter twice");
  }
  return {};
}

}  // namespace

Result<std::map<std::string, std::string>> formParameters(std::string_view text) {
  std::map<std::string, std::string> out;
  if (auto ok = addParameters(text, out); !ok)
    return ok.error();
  return out;
}

bool isRedirectTo(const URL& url, const URL& redirect) {
  if (!url.isValid() || !redirect.isValid() || url.scheme() != redirect.scheme() ||
      url.host() != redirect.host() || url.percentEncodedPath() != redirect.percentEncodedPath())
    return false;
  // Schemes without a default port ("fbconnect") compare the port as written.
  if (url.effectivePort() != -1 || redirect.effectivePort() != -1)
    return url.effectivePort() == redirect.effectivePort();
  return url.port() == redirect.port();
}

Result<std::map<std::string, std::string>> redirectParameters(const URL& url) {
  std::map<std::string, std::string> out;
  if (url.query())
    if (auto ok = addParameters(*url.query(), out); !ok)
      return ok.error();
  if (url.fragment())
    if (auto ok = addParameters(*url.fragment(), out); !ok)
      return ok.error();
  return out;
}

Result<std::map<std::string, std::string>> authorizationResponse(const URL& url,
                                                                 std::string_view expectedState,
                                                                 std::string_view valueKey) {
  auto parameters = redirectParameters(url);
  if (!parameters)
    return parameters.error();
  auto& p = *parameters;
  // The state comes before "error", so a refusal carrying the wrong state is a mismatch and its
  // text is not passed on. An empty expectedState fails instead of matching an empty "state". The
  // sizes must be equal before CRYPTO_memcmp, which reads expectedState.size() bytes from both
  // sides.
  auto state = p.find("state");
  // Compared in constant time: the state guards the login.
  if (expectedState.empty() || state == p.end() || state->second.size() != expectedState.size() ||
      CRYPTO_memcmp(state->second.data(), expectedState.data(), expectedState.size()) != 0)
    return Error(kErrorDomain, kErrorStateMismatch,
                 "The authorization answer belongs to another login.");
  if (auto error = p.find("error"); error != p.end()) {
    Value info = Value::dictionary({{kOAuthErrorKey, error->second}});
    std::string description = "The authorization was refused (" + error->second + ").";
    if (auto d = p.find("error_description"); d != p.end()) {
      info.set("error_description", d->second);
      description = d->second;
    }
    return Error(kErrorDomain, kErrorAccessDenied, description, std::move(info));
  }
  // A value that is present but empty, as in "code=", counts as missing.
  if (auto value = p.find(std::string(valueKey)); value == p.end() || value->second.empty())
    return Error(kErrorDomain, kErrorNoAuthorizationCode,
                 "The authorization answer holds no " + std::string(valueKey) + ".");
  return parameters;
}

// Encodes in the ordinary alphabet, then drops the padding and swaps the two characters that have
// a meaning of their own in addresses. 32 bytes give 44 characters ending in one '=', so 43
// remain.
std::string base64URLEncode(std::string_view bytes) {
  std::string out = base64Encode(bytes);
  while (!out.empty() && out.back() == '=')
    out.pop_back();
  for (char& c : out) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  return out;
}

std::string pkceCodeVerifier() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    abort();  // no randomness: a guessable verifier would let a stolen code be redeemed
  return base64URLEncode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// Hashes the verifier's text, not the random bytes behind it, so the same string must be sent when
// the code is redeemed. The raw digest is encoded, not its hex form.
std::string pkceS256Challenge(std::string_view verifier) {
  const Data digest = sha256(verifier);
  return base64URLEncode(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string randomState() {
  Data bytes(16);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    abort();  // no randomness: a guessable state would let another page log in
  return hexString(bytes);
}

}  // namespace platform::oauth
