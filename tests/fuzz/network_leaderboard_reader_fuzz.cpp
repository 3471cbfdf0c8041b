// The leaderboard readers on arbitrary bodies, and the cache fed with what they read.
#include "src/network/objects/leaderboard.h"
#include "src/network/objects/leaderboard_cache.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_network_leaderboard_reader(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);
  VXNLeaderboardSuccessResponse response(200, body);
  VXNLeaderboardLandingPageSuccessResponse landing(200, body);
  if (!response.leaderboardExerpt)
    return 0;
  const auto& excerpt = *response.leaderboardExerpt;
  for (const auto& slot : excerpt.requestedSlots)
    kv::fuzz::check(slot != nullptr, "null slot");

  // Whatever the numbers, the cache stays within its capacity and finds only what it holds.
  VXNLeaderboardCache cache(16);
  cache.cache(excerpt);
  cache.cache(excerpt);
  kv::fuzz::check(cache.count() <= cache.capacity(), "cache beyond its capacity");
  for (const auto& slot : excerpt.requestedSlots) {
    const auto found = cache.slotAtEntryNumber(slot->entryNumber);
    kv::fuzz::check(!found || found->entryNumber == slot->entryNumber, "slot at the wrong number");
  }
  return 0;
}
