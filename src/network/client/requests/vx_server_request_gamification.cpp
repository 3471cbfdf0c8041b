#include "src/network/client/requests/vx_server_request_gamification.h"

#include "src/network/client/requests/request_body.h"
#include "src/network/objects/wire/wire_helpers.h"

namespace {

std::string leaderboardPath(const std::string& application) {
  return "/leaderboard/" + request_body::pathComponent(application);
}

std::string leaderboardPath(const std::string& application, const std::string& leaderboard) {
  return leaderboardPath(application) + "/" + request_body::pathComponent(leaderboard);
}

}  // namespace

VXServerRequestGamificationSync::VXServerRequestGamificationSync(
    std::optional<platform::Date> lastUpdatedAt)
    : VXTypedServerRequest(
          "/users/gamification/sync",
          "POST",
          platform::Dictionary{
              {"lastUpdatedAt", lastUpdatedAt ? network::serverTimestampString(*lastUpdatedAt)
                                              : std::string("0")}}) {}

VXServerRequestLeaderboard::VXServerRequestLeaderboard(const VXNLeaderboardRequest& request)
    : VXTypedServerRequest(
          leaderboardPath(request.application(), request.leaderboard()) + "/statistics",
          "POST",
          request.requestParameters()) {}

VXServerRequestLeaderboardLandingPage::VXServerRequestLeaderboardLandingPage(
    const VXNLeaderboardLandingPageRequest& request)
    : VXTypedServerRequest(leaderboardPath(request.application()) + "/landingPage",
                           "POST",
                           request.requestParameters()) {}

VXServerRequestUploadLeaderboardEntry::VXServerRequestUploadLeaderboardEntry(
    const VXNUploadLeaderboardEntryRequest& request)
    : VXServerOperation(leaderboardPath(request.application()) + "/create",
                        "POST",
                        request.requestParameters()) {}

VXServerRequestDestroyCurrentUserFromLeaderboard::VXServerRequestDestroyCurrentUserFromLeaderboard(
    const std::string& leaderboard,
    const std::string& application)
    : VXServerOperation(leaderboardPath(application, leaderboard) + "/destroy",
                        "DELETE",
                        platform::Value()) {}
