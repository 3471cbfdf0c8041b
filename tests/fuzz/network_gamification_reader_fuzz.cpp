// The gamification sync reader on arbitrary bodies.
#include "src/network/objects/gamification.h"
#include "tests/fuzz/fuzz_support.h"

// Decodes the input as JSON, builds a status 200 sync response from it and walks its badges and
// records, where an empty list or empty values must have been read as absent.
int kvFuzz_network_gamification_reader(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);
  VXNetworkGamificationDataSuccessResponse response(200, body);
  for (const auto* list : {&response.badges, &response.records}) {
    if (!list->has_value())
      continue;
    // An absent list was skipped above, so only one present with zero entries stops here.
    kv::fuzz::check(!(*list)->empty(), "empty list instead of none");
    for (const auto& entity : **list) {
      if (entity.state && entity.state->values)
        kv::fuzz::check(!entity.state->values->empty(), "empty values instead of none");
      // The debug text reads every part.
      entity.description();
    }
  }
  return 0;
}
