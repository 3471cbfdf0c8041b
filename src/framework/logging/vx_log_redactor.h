#pragma once

#include <string>
#include <string_view>

// Masks secrets before text reaches a log: the values of passwords, tokens,
// secrets, API keys and authorization in query strings and form bodies
// ("password=..."), header lines ("X-Auth-Token: ..."), JSON ("access_token":
// "...") and value descriptions (secret = "..."). A name counts as secret when
// it contains "password", "passwd", "token", "secret", "authorization",
// "apikey", "api_key" or "signature" in any case. The network code passes URLs, headers
// and bodies through it before logging them.
class VXLogRedactor {
 public:
  static constexpr const char* kMask = "***";

  static std::string redact(std::string_view text);
  static bool isSecretName(std::string_view name);
};
