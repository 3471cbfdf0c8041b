// A link a later start hands to the running app, on arbitrary bytes: it is refused, or taken as
// it came, an absolute URL without white space or control characters within the size limit.
#include <string_view>

#include "platform/foundation/app_instance.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_foundation_forwarded_url(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  auto link = platform::parseForwardedURL(bytes);
  if (!link)
    return 0;
  kv::fuzz::check(*link == bytes, "a link was changed on the way");
  kv::fuzz::check(link->size() <= platform::kMaximumForwardedURLLength, "a link too long was taken");
  kv::fuzz::check(platform::text::isValidUTF8(*link), "a link that is not UTF-8 was taken");
  for (unsigned char c : *link)
    kv::fuzz::check(c > 0x20 && c != 0x7f, "a link with white space or control characters was taken");
  kv::fuzz::check(platform::URL::parse(*link).has_value(), "a link that is no URL was taken");
  return 0;
}
