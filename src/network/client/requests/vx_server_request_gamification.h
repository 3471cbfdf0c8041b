#pragma once

#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/gamification.h"
#include "src/network/objects/leaderboard.h"

// The gamification sync and the leaderboard requests. Application and leaderboard
// names stay one path component each.

// POST /users/gamification/sync: badges and records changed since a time ("0": all).
class VXServerRequestGamificationSync
    : public VXTypedServerRequest<VXNetworkGamificationDataSuccessResponse> {
 public:
  explicit VXServerRequestGamificationSync(std::optional<platform::Date> lastUpdatedAt);
};

// POST /leaderboard/<application>/<leaderboard>/statistics with the request's parameters.
class VXServerRequestLeaderboard : public VXTypedServerRequest<VXNLeaderboardSuccessResponse> {
 public:
  explicit VXServerRequestLeaderboard(const VXNLeaderboardRequest& request);
};

// POST /leaderboard/<application>/landingPage.
class VXServerRequestLeaderboardLandingPage
    : public VXTypedServerRequest<VXNLeaderboardLandingPageSuccessResponse> {
 public:
  explicit VXServerRequestLeaderboardLandingPage(const VXNLeaderboardLandingPageRequest& request);
};

// POST /leaderboard/<application>/create: a score.
class VXServerRequestUploadLeaderboardEntry : public VXServerOperation {
 public:
  explicit VXServerRequestUploadLeaderboardEntry(const VXNUploadLeaderboardEntryRequest& request);
};

// DELETE /leaderboard/<application>/<leaderboard>/destroy.
class VXServerRequestDestroyCurrentUserFromLeaderboard : public VXServerOperation {
 public:
  VXServerRequestDestroyCurrentUserFromLeaderboard(const std::string& leaderboard,
                                                   const std::string& application);
};
