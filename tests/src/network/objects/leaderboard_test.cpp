/*
 * Checks the leaderboard cache, the request bodies with their cache keys, and the parsing of
 * leaderboard answers. The cache holds one window of consecutive entries: a page that lies inside
 * it or directly touches it is merged, and another non-empty page replaces it. page() makes the
 * input for the cache tests and gives each slot a tag as its score, so a test can tell which page
 * a slot came from after several merges.
 */
#include "src/network/objects/leaderboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/network/objects/leaderboard_cache.h"
#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;

// Entries first..last of a ranking of `total`, scores marked with `tag`.
VXNLeaderboardExcerpt page(std::int64_t first, std::int64_t last, float tag, std::int64_t total) {
  VXNLeaderboardExcerpt excerpt;
  excerpt.totalEntries = total;
  // Counts offsets instead of entry numbers, because stepping an entry number past INT64_MAX would
  // overflow. For 1 and 0 the loop does not run, which gives an empty page that still carries a
  // total.
  for (std::int64_t i = 0; i <= last - first; ++i) {
    const std::int64_t n = first + i;
    auto slot = std::make_shared<VXNetworkLeaderboardSlot>();
    slot->entryNumber = n;
    slot->globalUserId = static_cast<std::uint64_t>(n);
    slot->score = tag;
    excerpt.requestedSlots.push_back(slot);
  }
  return excerpt;
}

TEST(LeaderboardCacheTest, MergeRules) {
  struct Page {
    std::int64_t first, last;
    float tag;
  };
  struct Case {
    const char* name;
    std::size_t capacity;
    std::vector<Page> pages;
    std::int64_t min, max;
    // Entry numbers whose slots carry the given tag afterwards.
    std::vector<std::pair<std::int64_t, float>> tags;
  };
  // The capacity of 100 shows which side is trimmed. Pages 1 to 80 and 81 to 120 make 120 slots,
  // so the first 20 go and 21 to 120 stay. Adding 1 to 20 in front again makes 120, and now 101 to
  // 120 go. Slot 100 keeps tag 2 from the second page, which proves that the middle was not
  // fetched anew.
  const std::vector<Case> cases = {
      {"a following page extends the window",
       1000,
       {{1, 50, 1}, {51, 100, 2}},
       1,
       100,
       {{1, 1}, {50, 1}, {51, 2}, {100, 2}}},
      {"a gap replaces the window",
       1000,
       {{1, 50, 1}, {51, 100, 1}, {201, 250, 2}},
       201,
       250,
       {{201, 2}, {250, 2}}},
      {"appending beyond the capacity drops the front",
       100,
       {{1, 80, 1}, {81, 120, 2}},
       21,
       120,
       {{21, 1}, {81, 2}, {120, 2}}},
      {"prepending beyond the capacity drops the end",
       100,
       {{1, 80, 1}, {81, 120, 2}, {1, 20, 3}},
       1,
       100,
       {{1, 3}, {20, 3}, {21, 1}, {100, 2}}},
      {"a page inside the window replaces in place",
       1000,
       {{1, 100, 1}, {41, 60, 2}},
       1,
       100,
       {{40, 1}, {41, 2}, {60, 2}, {61, 1}}},
      {"a page reaching out of the window replaces it",
       1000,
       {{1, 100, 1}, {90, 110, 2}},
       90,
       110,
       {{90, 2}, {110, 2}}},
      {"a page directly before the window is put in front",
       1000,
       {{51, 100, 1}, {1, 50, 2}},
       1,
       100,
       {{1, 2}, {51, 1}}},
      {"a page before the window with a gap replaces it",
       1000,
       {{51, 100, 1}, {1, 40, 2}},
       1,
       40,
       {{1, 2}, {40, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXNLeaderboardCache cache(c.capacity);
    // The pages must go in one after the other, since each result depends on the window left by
    // the page before. The total of 1000 lies above the entry numbers used, so a failed lookup
    // comes from the window and not from the size of the ranking.
    for (const auto& p : c.pages)
      cache.cache(page(p.first, p.last, p.tag, 1000));
    EXPECT_EQ(cache.minEntryNumber(), c.min);
    EXPECT_EQ(cache.maxEntryNumber(), c.max);
    // The window has no holes, so its size follows from its two ends: 21 to 120 makes 100 slots.
    EXPECT_EQ(cache.count(), static_cast<std::size_t>(c.max - c.min + 1));
    EXPECT_LE(cache.count(), c.capacity);
    for (const auto& [n, tag] : c.tags) {
      auto slot = cache.slotAtEntryNumber(n);
      ASSERT_NE(slot, nullptr) << n;
      EXPECT_EQ(slot->entryNumber, n);
      EXPECT_EQ(slot->score, tag) << n;
    }
    EXPECT_EQ(cache.slotAtEntryNumber(c.min - 1), nullptr);
    EXPECT_EQ(cache.slotAtEntryNumber(c.max + 1), nullptr);
  }
}

TEST(LeaderboardCacheTest, LookupBoundsEmptyPagesAndOddPages) {
  VXNLeaderboardCache cache;
  EXPECT_EQ(cache.capacity(), 1000u);
  // The page brings 50 slots for a ranking of 40. All 50 are stored, as the count below shows, but
  // a lookup stops at the ranking size, so 41 is not found.
  cache.cache(page(1, 50, 1, 40));
  EXPECT_EQ(cache.totalNumberOfEntries(), 40);
  EXPECT_EQ(cache.slotAtEntryNumber(0), nullptr);
  EXPECT_EQ(cache.slotAtEntryNumber(41), nullptr);  // beyond the ranking
  EXPECT_NE(cache.slotAtEntryNumber(40), nullptr);

  // An empty page changes nothing, not even the ranking size.
  cache.cache(page(1, 0, 9, 999));
  EXPECT_EQ(cache.totalNumberOfEntries(), 40);
  EXPECT_EQ(cache.count(), 50u);

  // Numbers out of line: the page replaces the window, and a slot is found only where
  // its own number puts it, never as the slot of another number.
  VXNLeaderboardExcerpt gaps = page(1, 3, 2, 100);
  // Changes the middle slot before the page is cached, so its numbers run 1, 7, 3.
  gaps.requestedSlots[1]->entryNumber = 7;
  cache.cache(gaps);
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.slotAtEntryNumber(1)->entryNumber, 1);
  EXPECT_EQ(cache.slotAtEntryNumber(2), nullptr);
  EXPECT_EQ(cache.slotAtEntryNumber(3)->entryNumber, 3);
  EXPECT_EQ(cache.slotAtEntryNumber(7), nullptr);
  // The next page replaces such a window too.
  cache.cache(page(4, 6, 3, 100));
  EXPECT_EQ(cache.minEntryNumber(), 4);
  EXPECT_EQ(cache.slotAtEntryNumber(5)->score, 3);

  // A page longer than the capacity keeps its first slots.
  VXNLeaderboardCache small(10);
  small.cache(page(1, 25, 1, 100));
  EXPECT_EQ(small.count(), 10u);
  EXPECT_EQ(small.maxEntryNumber(), 10);

  // Extreme entry numbers stay inside the list.
  small.cache(page(INT64_MAX - 1, INT64_MAX, 5, INT64_MAX));
  // The window now ends at INT64_MAX, where the number after the last entry cannot be represented.
  // The new page must still be seen as not touching it and replace it.
  small.cache(page(1, 2, 6, INT64_MAX));
  EXPECT_EQ(small.minEntryNumber(), 1);
  small.cache(page(-5, -1, 7, INT64_MAX));
  // The distance from -5 to INT64_MAX does not fit a signed 64-bit integer, yet the lookup must
  // still answer with null.
  EXPECT_EQ(small.slotAtEntryNumber(INT64_MAX), nullptr);

  small.clear();
  EXPECT_EQ(small.count(), 0u);
  EXPECT_EQ(small.minEntryNumber(), 0);
  EXPECT_EQ(small.totalNumberOfEntries(), 0);
  EXPECT_EQ(small.slotAtEntryNumber(1), nullptr);
}

TEST(LeaderboardTest, RequestBodiesAndCacheKeys) {
  // Filters that are zero or false are left out of the body, but the cache key writes them as 0,
  // so each part keeps its place. The key runs: app, board, user, top, bottom, ranks around the
  // user, year, month, week, friends only.
  VXNLeaderboardRequest around("app", "board", 7, 2, 2014, 0, 0, false);
  EXPECT_EQ(around.requestParameters(),
            json(R"({"userId": "7", "ranksAroundUser": "2", "filter": {"year": "2014"}})"));
  EXPECT_EQ(around.cacheKey(), "app-board-7-0-0-2-2014-0-0-0");

  // The range is a start and a length, while the body names the first and last rank: 11 with
  // length 10 gives 11 to 20.
  VXNLeaderboardRequest range("app", "board", 7, VXNLeaderboardRange{11, 10}, 0, 3, 12, true);
  EXPECT_EQ(range.requestParameters(),
            json(R"({"userId": "7", "rangeTop": "11", "rangeBottom": "20",
                     "filter": {"month": "3", "week": "12", "friendsOnly": true}})"));
  EXPECT_EQ(range.cacheKey(), "app-board-7-11-20-0-0-3-12-1");
  VXNLeaderboardRequest plain("app", "board", 7, 0, 0, 0, 0, false);
  EXPECT_FALSE(plain.requestParameters().contains("filter"));

  // An empty range asks for no entry, and no range wraps around to the whole ranking.
  struct RangeCase {
    VXNLeaderboardRange range;
    const char* top;
    const char* bottom;
  } ranges[] = {
      {{0, 0}, "0", "0"},
      {{11, 0}, "11", "10"},
      {{1, 1}, "1", "1"},
      {{UINT64_MAX, 2}, "18446744073709551615", "18446744073709551615"},
      {{5, UINT64_MAX}, "5", "18446744073709551615"},
  };
  // The bottom is top + length - 1, so 11 with length 0 gives 10, a bottom above the top. For 0
  // with length 0 it stays at 0 instead of wrapping, and sums past the largest 64-bit value stop
  // there, as for 5 with the largest length.
  for (const auto& c : ranges) {
    VXNLeaderboardRequest r("app", "board", 7, c.range, 0, 0, 0, false);
    EXPECT_EQ(r.requestParameters()["rangeTop"], platform::Value(c.top)) << c.top;
    EXPECT_EQ(r.requestParameters()["rangeBottom"], platform::Value(c.bottom)) << c.top;
  }

  // The full 64-bit user id.
  VXNLeaderboardRequest big("a", "b", (1ull << 40), 1, 0, 0, 0, false);
  EXPECT_EQ(big.requestParameters()["userId"], platform::Value("1099511627776"));
  VXNLeaderboardLandingPageRequest landing("app", 18446744073709551615ull);
  EXPECT_EQ(landing.requestParameters(), json(R"({"userId": "18446744073709551615"})"));

  // Null options are sent as an empty object, so the key is present in the body either way.
  VXNUploadLeaderboardEntryRequest upload("app", {120, 3}, platform::Value());
  EXPECT_EQ(upload.requestParameters(),
            json(R"({"scores": {"score": "120", "id": "3"}, "options": {},
                     "forceMemberDataUpdate": "true"})"));
  VXNUploadLeaderboardEntryRequest withOptions("app", {1, 2}, json(R"({"x": 1})"));
  EXPECT_EQ(withOptions.requestParameters()["options"], json(R"({"x": 1})"));
}

TEST(LeaderboardTest, Answers) {
  const char* body = R"({"totalEntries": 250, "entries": [
      {"userId": 42, "entryNumber": 11, "rank": 10, "name": "Ana", "score": 12.5,
       "avatarUrl": "http://a", "isFriend": true,
       "entryData": {"overallPoints": 300, "correct": 20, "incorrect": 4,
                     "amountQuizzesPlayed": 3, "quizzesCanceled": 1}},
      null, 7, {"entryNumber": "12"}]})";
  VXNLeaderboardSuccessResponse ok(200, json(body));
  ASSERT_TRUE(ok.leaderboardExerpt.has_value());
  EXPECT_EQ(ok.leaderboardExerpt->totalEntries, 250);
  const auto& slots = ok.leaderboardExerpt->requestedSlots;
  // Null and 7 are dropped because they are not objects, so two of the four entries remain. The
  // last one gives its number as the string "12", which is read as 12.
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0]->globalUserId, 42u);
  EXPECT_EQ(slots[0]->rank, 10);
  EXPECT_EQ(slots[0]->score, 12.5f);
  EXPECT_TRUE(slots[0]->isFriend);
  EXPECT_FALSE(slots[0]->isMe);
  EXPECT_EQ(slots[0]->overallAnsweredWrong, 4);
  EXPECT_EQ(slots[0]->quizzesCanceled, 1);
  EXPECT_EQ(slots[1]->entryNumber, 12);
  EXPECT_EQ(slots[0]->description(),
            "VXNLeaderboardSlot - entryNumber: 11, globalUserId: 42, rank: 10, name: Ana, score: "
            "12.50, avatarUrl: http://a");

  // The same body with status 201 gives no excerpt. With 200 there is an excerpt even if entries
  // is not a list, and it is then empty.
  EXPECT_FALSE(VXNLeaderboardSuccessResponse(201, json(body)).leaderboardExerpt.has_value());
  EXPECT_TRUE(VXNLeaderboardSuccessResponse(200, json(R"({"entries": 3})"))
                  .leaderboardExerpt->requestedSlots.empty());

  VXNLeaderboardLandingPageSuccessResponse landing(
      200, json(R"({"maxRepetitions": {"entries": [{"userId": 1}, null]}, "repetitions": 4})"));
  ASSERT_TRUE(landing.landingPage().has_value());
  EXPECT_EQ(landing.landingPage()->recordSlots->size(), 1u);
  // The number 4 is not an object with entries, so this list is unset rather than empty.
  EXPECT_FALSE(landing.landingPage()->repetitionSlots.has_value());
  EXPECT_FALSE(VXNLeaderboardLandingPageSuccessResponse(200, json("[]")).landingPage());
  EXPECT_FALSE(VXNLeaderboardLandingPageSuccessResponse(204, json("{}")).landingPage());

  // Equal when the users are equal, whatever the rank.
  VXNetworkLeaderboardSlot a, b;
  a.globalUserId = b.globalUserId = 5;
  a.rank = 1;
  b.rank = 2;
  EXPECT_EQ(a, b);
  b.globalUserId = 6;
  EXPECT_FALSE(a == b);
}

}  // namespace
