/*
 * Builds the gamification sync and the leaderboard requests. Paths come from the two
 * leaderboardPath forms plus a fixed ending, and bodies from the request objects' own parameters.
 * The leaderboard constructors check the names only after their base has built the path, and call
 * refuseInput if one is empty.
 */
#include "src/network/client/requests/vx_server_request_gamification.h"

#include "src/network/client/requests/request_body.h"
#include "src/network/objects/wire/wire_helpers.h"

namespace {

// The application alone, as in "/leaderboard/run"; callers append the action, for example
// "/landingPage".
std::string leaderboardPath(const std::string& application) {
  return "/leaderboard/" + request_body::pathComponent(application);
}

// Extends the form above, so "run" and "week" give "/leaderboard/run/week".
std::string leaderboardPath(const std::string& application, const std::string& leaderboard) {
  return leaderboardPath(application) + "/" + request_body::pathComponent(leaderboard);
}

// An empty name would leave an empty path component ("/leaderboard//statistics").
constexpr const char* kNoApplication = "A leaderboard request needs its application.";
constexpr const char* kNoLeaderboard =
    "A leaderboard request needs its application and leaderboard.";

}  // namespace

// The time is sent as text in either case, so the server gets one type for lastUpdatedAt.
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
          request.requestParameters()) {
  if (request.application().empty() || request.leaderboard().empty())
    refuseInput(kNoLeaderboard);
}

VXServerRequestLeaderboardLandingPage::VXServerRequestLeaderboardLandingPage(
    const VXNLeaderboardLandingPageRequest& request)
    : VXTypedServerRequest(leaderboardPath(request.application()) + "/landingPage",
                           "POST",
                           request.requestParameters()) {
  if (request.application().empty())
    refuseInput(kNoApplication);
}

VXServerRequestUploadLeaderboardEntry::VXServerRequestUploadLeaderboardEntry(
    const VXNUploadLeaderboardEntryRequest& request)
    : VXServerOperation(leaderboardPath(request.application()) + "/create",
                        "POST",
                        request.requestParameters()) {
  if (request.application().empty())
    refuseInput(kNoApplication);
}

// Takes the leaderboard first, while leaderboardPath takes the application first. Both are
// strings, so a mix-up would compile and address the wrong path.
VXServerRequestDestroyCurrentUserFromLeaderboard::VXServerRequestDestroyCurrentUserFromLeaderboard(
    const std::string& leaderboard,
    const std::string& application)
    : VXServerOperation(leaderboardPath(application, leaderboard) + "/destroy",
                        "DELETE",
                        platform::Value()) {
  if (application.empty() || leaderboard.empty())
    refuseInput(kNoLeaderboard);
}
