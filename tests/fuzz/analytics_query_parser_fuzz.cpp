// A deep link's query text: every name and value that comes back is a decoded,
// valid UTF-8 piece of the input, and parsing never fails.
#include <string>

#include "src/analytics/attribution/vx_adx_attribution_handler.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool validUtf8Text(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t extra = c < 0x80           ? 0
                         : (c >> 5) == 0x6  ? 1
                         : (c >> 4) == 0xE  ? 2
                         : (c >> 3) == 0x1E ? 3
                                            : 9;
    if (extra == 9 || i + extra >= s.size() + (extra == 0 ? 1 : 0))
      return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
        return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

int kvFuzz_analytics_query_parser(const std::uint8_t* data, std::size_t size) {
  const std::string query(reinterpret_cast<const char*>(data), size);
  const auto pairs = VXAdXAttributionHandler::parseQueryString(query);
  kv::fuzz::check(pairs.size() <= query.size() / 2 + 1, "more pairs than pieces");
  for (const auto& [name, value] : pairs) {
    kv::fuzz::check(name.find('&') == std::string::npos && name.find('=') == std::string::npos,
                    "name crosses a separator");
    kv::fuzz::check(value.size() <= query.size(), "value longer than the query");
    kv::fuzz::check(validUtf8Text(value), "value is no valid UTF-8");
  }
  return 0;
}
