/*
 * Builds the parameters of leaderboard requests and parses the answers into slots, excerpts and
 * landing pages. A ranking request asks either for the ranks around a user or for a range of
 * entries, and both kinds share the same filter and cache key code. On the way back, a response
 * constructor passes its dictionary to the parser, which sends every list of entries through one
 * helper and every entry through one slot parser. Numbers in the request parameters travel as
 * decimal text, whereas the friends filter is a real boolean.
 */
#include "src/network/objects/leaderboard.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

namespace {

// A missing or unreadable number becomes 0, so callers cannot tell it from a 0 the server sent.
std::int64_t integerAt(const platform::Value& d, std::string_view key) {
  return network::int64From(objectForKey(d, key)).value_or(0);
}

// Anything but a list gives an empty result. Elements the slot parser rejects are dropped and the
// others keep their order, so the result can be shorter than the list.
std::vector<VXNetworkLeaderboardSlotPtr> slotsOf(const platform::Value* list) {
  std::vector<VXNetworkLeaderboardSlotPtr> slots;
  if (!list || !list->isArray())
    return slots;
  slots.reserve(list->count());
  for (const platform::Value& element : list->asArray()) {
    if (auto slot = VXNLeaderboardResponseParser::parseLeaderboardSlot(element))
      slots.push_back(std::move(slot));
  }
  return slots;
}

// The last entry number of a range. An empty range ends just before its first entry (at 0
// for a range from 0), and a long one at the largest number: neither wraps around to ask for
// the whole ranking.
std::uint64_t lastEntryOfRange(const VXNLeaderboardRange& range) {
  if (range.length == 0)
    return range.location == 0 ? 0 : range.location - 1;
  // Compares by subtraction because the sum itself could wrap. The length is at least 1 here, so
  // length - 1 cannot wrap either. For location 10 and length 5 the test fails and the result is
  // 14.
  if (range.length - 1 > UINT64_MAX - range.location)
    return UINT64_MAX;
  return range.location + range.length - 1;
}

platform::Value baseParameters(std::uint64_t userId) {
  return platform::Dictionary{{"userId", std::to_string(static_cast<std::int64_t>(userId))}};
}

}  // namespace

std::string VXNetworkLeaderboardSlot::description() const {
  char numbers[160];
  // Three 64-bit numbers of up to 20 characters each, plus the labels, fit well within the 160
  // bytes. The name and URL have no length limit and are therefore appended as strings below.
  std::snprintf(numbers, sizeof numbers, "entryNumber: %lld, globalUserId: %lld, rank: %lld",
                static_cast<long long>(entryNumber), static_cast<long long>(globalUserId),
                static_cast<long long>(rank));
  char scoreText[64];
  std::snprintf(scoreText, sizeof scoreText, "%0.2f", static_cast<double>(score));
  return std::string("VXNLeaderboardSlot - ") + numbers + ", name: " + name.value_or("(null)") +
         ", score: " + scoreText + ", avatarUrl: " + avatarUrl.value_or("(null)");
}

// --- request descriptions ------------------------------------------------------------

VXNLeaderboardRequest::VXNLeaderboardRequest(std::string application,
                                             std::string leaderboard,
                                             std::uint64_t userId,
                                             std::int64_t ranksAroundUser,
                                             std::int64_t year,
                                             std::int64_t month,
                                             std::int64_t week,
                                             bool friendsOnly)
    : requestParameters_(baseParameters(userId)),
      globalUserId_(userId),
      application_(std::move(application)),
      leaderboard_(std::move(leaderboard)) {
  // This form sets no range, and the range form sets no ranksAroundUser, so a request carries one
  // way of choosing entries.
  requestParameters_.set("ranksAroundUser", std::to_string(ranksAroundUser));
  addFilterToParameters(requestParameters_, year, month, week, friendsOnly);
}

VXNLeaderboardRequest::VXNLeaderboardRequest(std::string application,
                                             std::string leaderboard,
                                             std::uint64_t userId,
                                             VXNLeaderboardRange range,
                                             std::int64_t year,
                                             std::int64_t month,
                                             std::int64_t week,
                                             bool friendsOnly)
    : requestParameters_(baseParameters(userId)),
      globalUserId_(userId),
      application_(std::move(application)),
      leaderboard_(std::move(leaderboard)) {
  // The range is sent as its first and last entry, both inclusive, not as a start and a length:
  // location 0 and length 50 become "0" and "49".
  requestParameters_.set("rangeTop", std::to_string(range.location));
  requestParameters_.set("rangeBottom", std::to_string(lastEntryOfRange(range)));
  addFilterToParameters(requestParameters_, year, month, week, friendsOnly);
}

// A year, month or week of 0 or less means no restriction and is left out. Year 2015, month 0 and
// week 7 without the friends filter give {"year": "2015", "week": "7"}.
void VXNLeaderboardRequest::addFilterToParameters(platform::Value& parameters,
                                                  std::int64_t year,
                                                  std::int64_t month,
                                                  std::int64_t week,
                                                  bool friendsOnly) {
  platform::Value filter = platform::Dictionary();
  if (year > 0)
    filter.set("year", std::to_string(year));
  if (month > 0)
    filter.set("month", std::to_string(month));
  if (week > 0)
    filter.set("week", std::to_string(week));
  if (friendsOnly)
    filter.set("friendsOnly", true);
  // With no restriction at all the "filter" key is absent rather than an empty object.
  if (filter.count() > 0)
    parameters.set("filter", std::move(filter));
}

// Joins everything that tells two ranking requests apart, in a fixed order: application,
// leaderboard, user, range, ranks around the user, then the filter. It relies on absent parameters
// reading as 0, so application "a", board "b", user 42 and entries 0 to 49 without a filter give
// "a-b-42-0-49-0-0-0-0-0". A new request parameter must be added here too, or requests that differ
// just in it would share a key.
std::string VXNLeaderboardRequest::cacheKey() const {
  const platform::Value& p = requestParameters_;
  const platform::Value& filter = p["filter"];
  std::string key = application_ + "-" + leaderboard_;
  for (std::int64_t part :
       {p["userId"].integerValue(), p["rangeTop"].integerValue(), p["rangeBottom"].integerValue(),
        p["ranksAroundUser"].integerValue(), filter["year"].integerValue(),
        filter["month"].integerValue(), filter["week"].integerValue(),
        static_cast<std::int64_t>(filter["friendsOnly"].boolValue() ? 1 : 0)}) {
    key += "-" + std::to_string(part);
  }
  return key;
}

VXNLeaderboardLandingPageRequest::VXNLeaderboardLandingPageRequest(std::string application,
                                                                   std::uint64_t userId)
    : requestParameters_(platform::Dictionary{{"userId", std::to_string(userId)}}),
      globalUserId_(userId),
      application_(std::move(application)) {}

// Null options are replaced by an empty object, so the "options" key does not carry a null. The
// forced member data update is sent with every upload, as the text "true".
VXNUploadLeaderboardEntryRequest::VXNUploadLeaderboardEntryRequest(
    std::string application,
    const VXNetworkLeaderboardEntry& entry,
    const platform::Value& options)
    : requestParameters_(platform::Dictionary{
          {"scores", platform::Dictionary{{"score", std::to_string(entry.score)},
                                          {"id", std::to_string(entry.entryId)}}},
          {"options", options.isNull() ? platform::Value(platform::Dictionary()) : options},
          {"forceMemberDataUpdate", "true"}}),
      application_(std::move(application)) {}

// --- parser --------------------------------------------------------------------------

VXNetworkLeaderboardSlotPtr VXNLeaderboardResponseParser::parseLeaderboardSlot(
    const platform::Value& d) {
  if (!d.isDictionary())
    return nullptr;
  auto slot = std::make_shared<VXNetworkLeaderboardSlot>();
  // The user id is read as an unsigned number, unlike the signed counters below, and is assigned
  // just when the key is present.
  if (const platform::Value* id = objectForKey(d, "userId"))
    slot->globalUserId = id->unsignedLongLongValue();
  slot->entryNumber = integerAt(d, "entryNumber");
  slot->avatarUrl = network::stringFrom(objectForKey(d, "avatarUrl"));
  slot->isFriend = network::boolFrom(objectForKey(d, "isFriend")).value_or(false);
  slot->name = network::stringFrom(objectForKey(d, "name"));
  slot->rank = integerAt(d, "rank");
  slot->score = network::floatFrom(objectForKey(d, "score")).value_or(0);
  // The quiz counters come from a nested object and keep their initial values without it. Their
  // keys differ from the field names: "amountQuizzesPlayed", for instance, fills quizzesFinished.
  if (const platform::Value* data = network::dictionaryAt(d, "entryData")) {
    slot->overallPoints = integerAt(*data, "overallPoints");
    slot->overallAnsweredCorrect = integerAt(*data, "correct");
    slot->overallAnsweredWrong = integerAt(*data, "incorrect");
    slot->quizzesFinished = integerAt(*data, "amountQuizzesPlayed");
    slot->quizzesCanceled = integerAt(*data, "quizzesCanceled");
  }
  return slot;
}

VXNLeaderboardExcerpt VXNLeaderboardResponseParser::parseLeaderboardExcerpt(
    const platform::Value& d) {
  VXNLeaderboardExcerpt excerpt;
  // The total is the server's own number and is independent of how many slots were parsed, so it
  // must not be used to index them.
  excerpt.totalEntries = integerAt(d, "totalEntries");
  excerpt.requestedSlots = slotsOf(objectForKey(d, "entries"));
  return excerpt;
}

// Each board is optional: a missing one leaves its slots untouched while the other is still
// parsed. "maxRepetitions" supplies the record slots and "repetitions" the repetition slots.
std::optional<VXNLeaderboardLandingPage> VXNLeaderboardResponseParser::parseLeaderboardLandingPage(
    const platform::Value& d) {
  if (!d.isDictionary())
    return std::nullopt;
  VXNLeaderboardLandingPage page;
  if (const platform::Value* board = network::dictionaryAt(d, "maxRepetitions"))
    page.recordSlots = slotsOf(objectForKey(*board, "entries"));
  if (const platform::Value* board = network::dictionaryAt(d, "repetitions"))
    page.repetitionSlots = slotsOf(objectForKey(*board, "entries"));
  return page;
}

// --- responses -----------------------------------------------------------------------

VXNLeaderboardSuccessResponse::VXNLeaderboardSuccessResponse(std::int64_t httpStatusCode,
                                                             platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // Just status 200 is parsed; with another code the excerpt keeps its initial state, so callers
  // have to allow for that. The dictionary is read through this-> because the parameter was moved
  // into the base class.
  if (httpStatusCode == 200)
    leaderboardExerpt =
        VXNLeaderboardResponseParser::parseLeaderboardExcerpt(this->responseDictionary);
}

VXNLeaderboardLandingPageSuccessResponse::VXNLeaderboardLandingPageSuccessResponse(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary)
    : VXNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
  // The page can be missing even at status 200, as the parser returns nothing for a body that is
  // no object.
  if (httpStatusCode == 200)
    landingPage_ =
        VXNLeaderboardResponseParser::parseLeaderboardLandingPage(this->responseDictionary);
}
