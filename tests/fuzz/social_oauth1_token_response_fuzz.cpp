// The answer of Twitter's token endpoints on arbitrary bytes: fields are taken only with both a
// token and its secret, within the size and field limits.
#include <string_view>

#include "platform/social/twitter_sign_in.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_social_oauth1_token_response(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  auto fields = platform::social::parseOAuth1TokenResponse(text);
  if (!fields)
    return 0;
  kv::fuzz::check(!fields->at("oauth_token").empty() && !fields->at("oauth_token_secret").empty(),
                  "an answer without a token was taken");
  kv::fuzz::check(fields->size() <= 64 && text.size() <= 8 * 1024,
                  "an answer over the limits was taken");
  return 0;
}
