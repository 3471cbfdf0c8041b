#pragma once

#include <optional>
#include <set>
#include <string>

// Everything provider-specific of an OAuth 2 web login.
struct VXOAuthConfiguration {
  std::string authorizeURLString;
  std::string tokenURLString;
  // The redirect that ends the web part: only an address with the same scheme, host, port and
  // path counts.
  std::string callbackURLString;
  // Fetched with the new token after the authorization, when set.
  std::optional<std::string> additionalDataURLString;
  std::string clientId;
  std::string clientSecret;
  // Value of the "Authorization" header of the token request, when set.
  std::optional<std::string> basicAuthenticationHeaderField;
  // The account type under which the OAuth client keeps the configuration and the account.
  std::string customServiceIdentifier;
  std::string localizedTitle;
  std::set<std::string> scopeFields;
};
