// A watch display's JSON configuration: anything parses to an error or to a
// configuration within the display's limits.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "platform/sensorkit/watch_display.h"
#include "tests/fuzz/fuzz_support.h"

// Hands the bytes to the JSON parser as text and, if a configuration comes out, walks its pages
// and their elements against the limits that DisplayConfiguration declares. A parse error is a
// normal outcome and ends the run.
int kvFuzz_sensorkit_display_configuration(const std::uint8_t* data, std::size_t size) {
  using platform::DisplayConfiguration;
  auto config =
      DisplayConfiguration::fromJSON(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!config.ok())
    return 0;
  auto& pages = (*config)->pages();
  kv::fuzz::check(!pages.empty() && pages.size() <= DisplayConfiguration::kMaxPages, "page count");
  std::set<std::string> keys;
  for (auto& p : pages) {
    kv::fuzz::check(!p.key.empty() && p.key.size() <= DisplayConfiguration::kMaxKeyLength,
                    "page key");
    // insert().second is false for a key already in the set, so a second page "a" fails here.
    kv::fuzz::check(keys.insert(p.key).second, "page key twice");
    kv::fuzz::check(p.elements.size() <= DisplayConfiguration::kMaxElements, "element count");
    for (auto& e : p.elements) {
      kv::fuzz::check(!e.key.empty() && e.key.size() <= DisplayConfiguration::kMaxKeyLength,
                      "element key");
      kv::fuzz::check(e.label.size() <= DisplayConfiguration::kMaxLabelLength, "label");
      // The lookup goes through the whole configuration, not this page, so it has to find elements
      // of later pages too.
      kv::fuzz::check((*config)->hasElement(e.key), "element not found");
    }
  }
  return 0;
}
