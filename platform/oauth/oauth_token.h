#pragma once

// The token endpoint's side of OAuth 2 (RFC 6749 section 4.1.3 and 6): the
// request and the reading of its answer, and how an account is kept.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url_request.h"
#include "platform/oauth/oauth2.h"

namespace platform::oauth {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// "a=1&b=x%20y": names and values percent-encoded but for the unreserved characters.
std::string formEncode(const FormFields& fields);
std::string base64Encode(std::string_view bytes);

// A POST of the form to the token address with Basic client authentication
// (id and secret form-encoded, then joined by ":"), the configuration's extra
// headers and "Accept: application/json".
URLRequest tokenRequest(const AccountTypeConfiguration& configuration, const FormFields& form);

// Reads the token endpoint's answer. A status outside 2xx is an error in
// kHTTPErrorDomain with the status as its code and the provider's "error" in
// the user info; a 2xx body that is not a JSON object with an "access_token"
// is kErrorMalformedTokenResponse. Both carry the status under kHTTPStatusKey.
Result<AccessToken> parseTokenResponse(int status, std::string_view body, std::int64_t nowMs);

// The form of an error for an HTTP answer outside 2xx (token or resource).
Error httpError(int status, std::string_view body);

// An account as kept in the secret store (JSON; the tokens are the secret).
std::string serializeAccount(const Account& account);
Result<Account> parseAccount(std::string_view text);

}  // namespace platform::oauth
