// The leaderboard cache of a scrolling list, and the body of a photo upload.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "src/network/client/requests/vx_server_request_upload_asset.h"
#include "src/network/objects/leaderboard_cache.h"

namespace {

// Entry numbers are consecutive and start at first, so page(51, 50) holds 51 to 100.
VXNLeaderboardExcerpt page(std::int64_t first, std::int64_t count) {
  VXNLeaderboardExcerpt excerpt;
  excerpt.totalEntries = 100000;
  for (std::int64_t n = first; n < first + count; ++n) {
    auto slot = std::make_shared<VXNetworkLeaderboardSlot>();
    slot->entryNumber = n;
    slot->globalUserId = static_cast<std::uint64_t>(n);
    excerpt.requestedSlots.push_back(std::move(slot));
  }
  return excerpt;
}

// A full window of 1,000 slots scrolled on by one 50-slot page: the front 50 drop.
void BM_LeaderboardMergeFollowingPage(benchmark::State& state) {
  // Built before the loop, so that creating slots is not timed. The 1,999 pages run without gaps
  // from entry 1 to 99,950.
  std::vector<VXNLeaderboardExcerpt> pages;
  for (std::int64_t first = 1; first < 100000 - 50; first += 50)
    pages.push_back(page(first, 50));
  VXNLeaderboardCache cache;
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == pages.size()) {
      state.PauseTiming();
      // Page 1 does not follow on from the last page, so the cache is emptied before starting
      // over. The first 20 pages after that fill the window again and push nothing out.
      cache.clear();
      next = 0;
      state.ResumeTiming();
    }
    cache.cache(pages[next++]);
    benchmark::DoNotOptimize(cache.count());
  }
}
BENCHMARK(BM_LeaderboardMergeFollowingPage);

void BM_LeaderboardLookup(benchmark::State& state) {
  VXNLeaderboardCache cache;
  // Twenty pages cover entries 1 to 1,000, the same range as the numbers drawn below, so the
  // lookups ask for entries that were cached.
  for (std::int64_t first = 1; first <= 1000; first += 50)
    cache.cache(page(first, 50));
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int64_t> entry(1, 1000);
  // The length is a power of two, so the mask 4095 wraps the index: 4,096 becomes 0. Drawing the
  // numbers beforehand keeps the generator out of the timing.
  std::vector<std::int64_t> numbers(4096);
  for (auto& n : numbers)
    n = entry(random);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.slotAtEntryNumber(numbers[i++ & 4095]));
  }
}
BENCHMARK(BM_LeaderboardLookup);

// The multipart body of a 2 MB photo, boundary search included.
void BM_PhotoUploadBody(benchmark::State& state) {
  VXNetworkGeoImage photo;
  photo.globalSessionId = 123456789;
  photo.longitude = 16.37;
  photo.latitude = 48.2;
  photo.recordingTimestamp = 1700000000000;
  photo.note = "Summit";
  photo.width = 1920;
  photo.height = 1080;
  platform::Data image(2 * 1024 * 1024);
  // The fixed seed gives the same bytes in every run, so the boundary search has the same work
  // each time.
  std::mt19937 random(3);
  for (auto& byte : image)
    byte = static_cast<std::uint8_t>(random());
  // The size is read before the move, which gives the bytes away.
  photo.assetSize = static_cast<std::int64_t>(image.size());
  photo.asset = std::move(image);
  for (auto _ : state) {
    const auto boundary = VXServerRequestUploadAsset::boundaryForGeoImage(photo);
    auto body = VXServerRequestUploadAsset::multipartBody(photo, boundary);
    benchmark::DoNotOptimize(body.data());
  }
  // Counts the photo's bytes alone, without what the multipart format adds around them.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(photo.asset->size()));
}
BENCHMARK(BM_PhotoUploadBody);

}  // namespace
