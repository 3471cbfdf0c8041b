/*
 * Keeps one contiguous stretch of a ranking in a deque, so that a list can look up an entry by
 * arithmetic instead of a search. cache compares the first and last entry numbers of a page with
 * those of the window, then extends, overwrites or replaces it. It refreshes the bounds
 * afterwards, and slotAtEntryNumber depends on them.
 */
#include "src/network/objects/leaderboard_cache.h"

#include <algorithm>
#include <limits>

namespace {

// b == a + 1, without overflow.
bool directlyFollows(std::int64_t b, std::int64_t a) {
  return a != std::numeric_limits<std::int64_t>::max() && b == a + 1;
}

// True for a page of one slot. Slots are dereferenced here and in cache, so a page must hold no
// null pointers.
bool isConsecutive(const std::vector<VXNetworkLeaderboardSlotPtr>& page) {
  for (std::size_t i = 1; i < page.size(); ++i) {
    if (!directlyFollows(page[i]->entryNumber, page[i - 1]->entryNumber))
      return false;
  }
  return true;
}

}  // namespace

void VXNLeaderboardCache::replaceWith(const std::vector<VXNetworkLeaderboardSlotPtr>& page) {
  const std::size_t kept = std::min(page.size(), capacity_);
  slots_.assign(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(kept));
  // Judged on the whole page, so a gap beyond the kept slots also clears the flag and the next
  // page with slots replaces the window.
  consecutive_ = isConsecutive(page);
}

void VXNLeaderboardCache::cache(const VXNLeaderboardExcerpt& excerpt) {
  const auto& page = excerpt.requestedSlots;
  if (page.empty())
    return;
  totalNumberOfEntries_ = excerpt.totalEntries;
  const std::int64_t newFirst = page.front()->entryNumber;
  const std::int64_t newLast = page.back()->entryNumber;

  // Only consecutive numbers on both sides let positions follow from entry numbers.
  if (slots_.empty() || !consecutive_ || !isConsecutive(page) || page.size() > capacity_) {
    replaceWith(page);
  } else if (newFirst > maxEntryNumber_) {
    if (directlyFollows(newFirst, maxEntryNumber_)) {
      slots_.insert(slots_.end(), page.begin(), page.end());
      // With capacity 1000, window 1 to 1000 and page 1001 to 1050, entries 1 to 50 go.
      while (slots_.size() > capacity_)
        slots_.pop_front();
    } else {
      replaceWith(page);
    }
  } else if (newLast < minEntryNumber_) {
    if (directlyFollows(minEntryNumber_, newLast)) {
      slots_.insert(slots_.begin(), page.begin(), page.end());
      while (slots_.size() > capacity_)
        slots_.pop_back();
    } else {
      replaceWith(page);
    }
  } else if (newFirst >= minEntryNumber_ && newLast <= maxEntryNumber_) {
    // Inside the window; both are consecutive, so the positions are there.
    const auto offset = static_cast<std::size_t>(static_cast<std::uint64_t>(newFirst) -
                                                 static_cast<std::uint64_t>(minEntryNumber_));
    std::copy(page.begin(), page.end(), slots_.begin() + static_cast<std::ptrdiff_t>(offset));
  } else {
    // A partial overlap: window 11 to 20 and page 16 to 25 leave just 16 to 25.
    replaceWith(page);
  }
  minEntryNumber_ = slots_.empty() ? 0 : slots_.front()->entryNumber;
  maxEntryNumber_ = slots_.empty() ? 0 : slots_.back()->entryNumber;
}

VXNetworkLeaderboardSlotPtr VXNLeaderboardCache::slotAtEntryNumber(std::int64_t n) const {
  if (n < 1 || n > totalNumberOfEntries_ || n < minEntryNumber_ || slots_.empty())
    return nullptr;
  // n is at least minEntryNumber_ here, so the unsigned difference is exact even where a signed
  // one would overflow.
  const std::uint64_t position =
      static_cast<std::uint64_t>(n) - static_cast<std::uint64_t>(minEntryNumber_);
  if (position >= slots_.size())
    return nullptr;
  const auto& slot = slots_[static_cast<std::size_t>(position)];
  // A window built from numbers with gaps holds slots elsewhere than their numbers say.
  return slot->entryNumber == n ? slot : nullptr;
}

void VXNLeaderboardCache::clear() {
  slots_.clear();
  consecutive_ = true;
  minEntryNumber_ = 0;
  maxEntryNumber_ = 0;
  totalNumberOfEntries_ = 0;
}
