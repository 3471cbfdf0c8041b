// What a browser (or anything on this machine) sends to the login's loopback listener, on
// arbitrary bytes: refused, or read as a method of capital letters and an origin-form target of
// visible ASCII, the only parts the listener uses.
#include <string_view>

#include "platform/oauth/loopback_redirect.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_platform_oauth_loopback_request(const std::uint8_t* data, std::size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), data ? size : 0);
  auto request = platform::oauth::parseLoopbackRequestHead(head);
  if (!request)
    return 0;
  kv::fuzz::check(head.size() <= platform::oauth::kMaximumHeadBytes, "an endless request was read");
  kv::fuzz::check(!request->method.empty(), "a request without a method was read");
  for (char c : request->method)
    kv::fuzz::check(c >= 'A' && c <= 'Z', "a method that is not a word was read");
  kv::fuzz::check(!request->target.empty() && request->target.front() == '/',
                  "a target that is not a path was read");
  for (unsigned char c : request->target)
    kv::fuzz::check(c > 0x20 && c < 0x7f, "a target with spaces or control characters was read");
  return 0;
}
