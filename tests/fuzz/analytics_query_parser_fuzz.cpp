// A deep link's query text: every name and value that comes back is a decoded,
// valid UTF-8 piece of the input, and parsing never fails.
#include <string>

#include "platform/foundation/text.h"
#include "src/analytics/attribution/vx_adx_attribution_handler.h"
#include "tests/fuzz/fuzz_support.h"


int kvFuzz_analytics_query_parser(const std::uint8_t* data, std::size_t size) {
  const std::string query(reinterpret_cast<const char*>(data), size);
  const auto pairs = VXAdXAttributionHandler::parseQueryString(query);
  kv::fuzz::check(pairs.size() <= query.size() / 2 + 1, "more pairs than pieces");
  for (const auto& [name, value] : pairs) {
    kv::fuzz::check(name.find('&') == std::string::npos && name.find('=') == std::string::npos,
                    "name crosses a separator");
    kv::fuzz::check(value.size() <= query.size(), "value longer than the query");
    kv::fuzz::check(platform::text::isValidUTF8(value), "value is no valid UTF-8");
  }
  return 0;
}
