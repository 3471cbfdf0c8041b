#pragma once

// Reading the address an authorization page redirects back to. Shared by the
// OAuth 2 account store and the partner login kits.

#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"

namespace platform::oauth {

// Whether url is the redirect address itself: scheme, host, port (a default
// port counts as given) and path all equal. A longer path, another port or
// another scheme is a different address; query and fragment do not matter.
bool isRedirectTo(const URL& url, const URL& redirect);

// Form-encoded pairs ("a=1&b=x%20y"), decoded: at most 64; a bad escape, a name given twice or
// more pairs are kErrorMalformedRedirect.
Result<std::map<std::string, std::string>> formParameters(std::string_view text);

// The parameters of a redirect: those of its query and of its fragment
// (form-decoded). A bad escape or a name given twice is kErrorMalformedRedirect.
Result<std::map<std::string, std::string>> redirectParameters(const URL& url);

// The answer of an authorization that redirected to url (already matched by
// isRedirectTo): its parameters when the state equals expectedState and the
// answer holds valueKey ("code", "access_token"). Otherwise an error:
// kErrorStateMismatch, kErrorAccessDenied (the provider's "error" and
// "error_description" in the user info), kErrorNoAuthorizationCode or
// kErrorMalformedRedirect.
Result<std::map<std::string, std::string>> authorizationResponse(const URL& url,
                                                                 std::string_view expectedState,
                                                                 std::string_view valueKey = "code");

// A new random state (32 hex digits).
std::string randomState();

// Proof key for code exchange (RFC 7636): a new code verifier (43 characters, base64url of 32
// random bytes) and its S256 challenge, base64url(SHA-256(verifier)) without padding.
std::string pkceCodeVerifier();
std::string pkceS256Challenge(std::string_view verifier);
inline constexpr const char* kPKCEMethod = "S256";

// Base64url without padding (RFC 4648 section 5).
std::string base64URLEncode(std::string_view bytes);

}  // namespace platform::oauth
