// A redirect address from an authorization page, on arbitrary text: it either
// does not parse, or is matched and read without a fault; an answer is taken
// only with the expected state.
#include <string_view>

#include "platform/foundation/url.h"
#include "platform/oauth/oauth2.h"
#include "platform/oauth/oauth_redirect.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_platform_oauth_redirect(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  auto url = platform::URL::parse(text);
  if (!url)
    return 0;
  static const auto redirect = *platform::URL::parse("https://app.example/auth/callback");
  (void)platform::oauth::isRedirectTo(*url, redirect);
  auto answer = platform::oauth::authorizationResponse(*url, "fuzz-state");
  if (answer) {
    kv::fuzz::check(answer->at("state") == "fuzz-state", "an answer with another state was taken");
    kv::fuzz::check(!answer->at("code").empty(), "an answer without a code was taken");
  }
  return 0;
}
