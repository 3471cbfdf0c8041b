#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/network/objects/response.h"

// One ranked user of a leaderboard.
struct VXNetworkLeaderboardSlot {
  // Slots are the same user when their user ids are equal; nothing else counts.
  bool operator==(const VXNetworkLeaderboardSlot& other) const {
    return globalUserId == other.globalUserId;
  }
  std::string description() const;

  std::uint64_t globalUserId = 0;
  bool isMe = false;  // for the consumer
  // Position in the whole ranking, from 1; consecutive entries have consecutive numbers.
  std::int64_t entryNumber = 0;
  std::int64_t rank = 0;
  std::optional<std::string> name;
  float score = 0;
  std::optional<std::string> avatarUrl;
  bool isFriend = false;
  std::shared_ptr<platform::Object> auxData;  // for the consumer
  // Quiz statistics ("entryData").
  std::int64_t overallPoints = 0;
  std::int64_t overallAnsweredCorrect = 0;
  std::int64_t overallAnsweredWrong = 0;
  std::int64_t quizzesFinished = 0;
  std::int64_t quizzesCanceled = 0;
  // The list cell showing the slot, not owned.
  std::weak_ptr<platform::Object> cell;
};

using VXNetworkLeaderboardSlotPtr = std::shared_ptr<VXNetworkLeaderboardSlot>;

// A window of one ranking.
struct VXNLeaderboardExcerpt {
  std::int64_t totalEntries = 0;
  std::vector<VXNetworkLeaderboardSlotPtr> requestedSlots;
};

// The record and repetition boards of an application.
struct VXNLeaderboardLandingPage {
  std::optional<std::vector<VXNetworkLeaderboardSlotPtr>> recordSlots;
  std::optional<std::vector<VXNetworkLeaderboardSlotPtr>> repetitionSlots;
};

// A score to upload.
struct VXNetworkLeaderboardEntry {
  std::int32_t score = 0;
  std::int32_t entryId = 0;
};

// First entry number and number of entries of a ranking window.
struct VXNLeaderboardRange {
  std::uint64_t location = 0;
  std::uint64_t length = 0;
};

// A window of a ranking to ask for; requestParameters is the request body.
class VXNLeaderboardRequest {
 public:
  // The ranks around the user.
  VXNLeaderboardRequest(std::string application,
                        std::string leaderboard,
                        std::uint64_t userId,
                        std::int64_t ranksAroundUser,
                        std::int64_t year,
                        std::int64_t month,
                        std::int64_t week,
                        bool friendsOnly);
  // A numbered range of entries.
  VXNLeaderboardRequest(std::string application,
                        std::string leaderboard,
                        std::uint64_t userId,
                        VXNLeaderboardRange range,
                        std::int64_t year,
                        std::int64_t month,
                        std::int64_t week,
                        bool friendsOnly);

  // Adds {"year", "month", "week" (when above 0), "friendsOnly" (when set)} under
  // "filter", unless it would be empty.
  static void addFilterToParameters(platform::Value& parameters,
                                    std::int64_t year,
                                    std::int64_t month,
                                    std::int64_t week,
                                    bool friendsOnly);
  // The same text for two requests of the same window.
  std::string cacheKey() const;

  const platform::Value& requestParameters() const { return requestParameters_; }
  std::uint64_t globalUserId() const { return globalUserId_; }
  const std::string& application() const { return application_; }
  const std::string& leaderboard() const { return leaderboard_; }

 private:
  platform::Value requestParameters_;
  std::uint64_t globalUserId_ = 0;
  std::string application_;
  std::string leaderboard_;
};

// The landing page of an application.
class VXNLeaderboardLandingPageRequest {
 public:
  VXNLeaderboardLandingPageRequest(std::string application, std::uint64_t userId);

  const platform::Value& requestParameters() const { return requestParameters_; }
  std::uint64_t globalUserId() const { return globalUserId_; }
  const std::string& application() const { return application_; }

 private:
  platform::Value requestParameters_;
  std::uint64_t globalUserId_ = 0;
  std::string application_;
};

// A score upload; options null sends an empty "options" object.
class VXNUploadLeaderboardEntryRequest {
 public:
  VXNUploadLeaderboardEntryRequest(std::string application,
                                   const VXNetworkLeaderboardEntry& entry,
                                   const platform::Value& options);

  const platform::Value& requestParameters() const { return requestParameters_; }
  const std::string& application() const { return application_; }

 private:
  platform::Value requestParameters_;
  std::string application_;
};

// Readers of the leaderboard answers; they never fail.
struct VXNLeaderboardResponseParser {
  // "totalEntries" and the slots of "entries" (always a list).
  static VXNLeaderboardExcerpt parseLeaderboardExcerpt(const platform::Value& dictionary);
  // nullptr for anything that is no object.
  static VXNetworkLeaderboardSlotPtr parseLeaderboardSlot(const platform::Value& dictionary);
  // nullopt for anything that is no object.
  static std::optional<VXNLeaderboardLandingPage> parseLeaderboardLandingPage(
      const platform::Value& dictionary);
};

// POST /leaderboard/<application>/<leaderboard>/statistics; read for status 200 only.
class VXNLeaderboardSuccessResponse : public VXNSuccessResponse {
 public:
  VXNLeaderboardSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<VXNLeaderboardExcerpt> leaderboardExerpt;
};

// POST /leaderboard/<application>/landingPage; read for status 200 only.
class VXNLeaderboardLandingPageSuccessResponse : public VXNSuccessResponse {
 public:
  VXNLeaderboardLandingPageSuccessResponse(std::int64_t httpStatusCode,
                                           platform::Value responseDictionary);

  const std::optional<VXNLeaderboardLandingPage>& landingPage() const { return landingPage_; }

 private:
  std::optional<VXNLeaderboardLandingPage> landingPage_;
};
