#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "src/network/objects/leaderboard.h"

// Pages of one ranking merged into one window for a scrolling list. A page that
// follows or precedes the window directly extends it (the far end is dropped beyond
// the capacity), one inside it replaces its slots in place, any other replaces the
// window. Lookup computes the position from the entry number. Not thread-safe.
class VXNLeaderboardCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 1000;

  VXNLeaderboardCache() : VXNLeaderboardCache(kDefaultCapacity) {}
  explicit VXNLeaderboardCache(std::size_t capacity) : capacity_(capacity) {}

  // Merges a page; a page without slots changes nothing. A page whose entry numbers
  // are not consecutive, or one longer than the capacity, replaces the window (the
  // first capacity slots of it).
  void cache(const VXNLeaderboardExcerpt& excerpt);
  // The slot of entry n; nullptr outside 1...totalNumberOfEntries or outside the window.
  VXNetworkLeaderboardSlotPtr slotAtEntryNumber(std::int64_t n) const;
  void clear();

  std::size_t capacity() const { return capacity_; }
  std::size_t count() const { return slots_.size(); }
  std::int64_t minEntryNumber() const { return minEntryNumber_; }
  std::int64_t maxEntryNumber() const { return maxEntryNumber_; }
  std::int64_t totalNumberOfEntries() const { return totalNumberOfEntries_; }

 private:
  void replaceWith(const std::vector<VXNetworkLeaderboardSlotPtr>& page);

  std::size_t capacity_;
  // Slot i has entry number minEntryNumber_ + i while consecutive_ holds.
  std::deque<VXNetworkLeaderboardSlotPtr> slots_;
  bool consecutive_ = true;
  std::int64_t minEntryNumber_ = 0;
  std::int64_t maxEntryNumber_ = 0;
  std::int64_t totalNumberOfEntries_ = 0;
};
