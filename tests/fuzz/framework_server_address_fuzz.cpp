// The check of a typed or linked server address on arbitrary text: an accepted address is an
// http or https URL with a host and nothing that could smuggle a user, query or fragment in.
#include <string>
#include <string_view>

#include "platform/foundation/url.h"
#include "src/framework/helpers/server_address.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_framework_server_address(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!VXIsAcceptableServerAddress(text))
    return 0;
  auto url = platform::URL::parse(text);
  kv::fuzz::check(url.has_value(), "accepted text is no URL");
  kv::fuzz::check(url->scheme() == "http" || url->scheme() == "https", "accepted another scheme");
  kv::fuzz::check(!url->host().empty(), "accepted an address without host");
  kv::fuzz::check(!url->query() && !url->fragment(), "accepted a query or fragment");
  kv::fuzz::check(url->user().empty(), "accepted user information");
  for (char c : text)
    kv::fuzz::check(static_cast<unsigned char>(c) > 0x20 && c != '@', "accepted a blank or '@'");
  return 0;
}
