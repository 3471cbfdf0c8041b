// The token endpoint's answer on arbitrary bytes: a token is taken only with a
// non-empty access token, and a kept account reads back the same.
#include <string_view>

#include "platform/oauth/oauth_token.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_platform_oauth_token(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  auto token = platform::oauth::parseTokenResponse(200, text, 0);
  if (!token)
    return 0;
  kv::fuzz::check(!token->accessToken.empty(), "an empty access token was taken");
  platform::oauth::Account account;
  account.identifier = "id";
  account.accountType = "type";
  account.accessToken = *token;
  auto again = platform::oauth::parseAccount(platform::oauth::serializeAccount(account));
  kv::fuzz::check(again.ok(), "a kept account cannot be read back");
  kv::fuzz::check(again->accessToken.accessToken == token->accessToken &&
                      again->accessToken.refreshToken == token->refreshToken,
                  "a kept account reads back differently");
  return 0;
}
