/*
 * Takes the old app's Facebook token out of the user defaults and hands it to the imported user
 * who was last logged in. A token that has not expired also goes into the Facebook token cache. An
 * earlier worker must have recorded that user in the migration info, or the token has no owner and
 * is dropped.
 */
#include <cmath>

#include "platform/facebook/facebook.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_user.h"

namespace {

constexpr const char* kOldFacebookTokenKey = "facebookAccessToken";
constexpr const char* kOldFacebookExpirationKey = "facebookExpirationDate";

// Floors to the earlier millisecond: 12.3456 seconds give 12345.
std::int64_t millis(double seconds) {
  return static_cast<std::int64_t>(std::floor(seconds * 1000.0));
}

}  // namespace

void VXClassicMigrationWorkerSocialNetworkCredentials::migrateDatabase(sqlite3* /*connection*/) {
  auto h = handler();
  if (!h)
    return;
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->removeObjectForKey("twitterUsername");
  defaults->removeObjectForKey("twitterPassword");

  const auto token = defaults->stringForKey(kOldFacebookTokenKey);
  const auto expiration = defaults->objectForKey(kOldFacebookExpirationKey);
  // The old app kept the token in its defaults file in clear; once read it goes to the secret
  // store or nowhere.
  defaults->removeObjectForKey(kOldFacebookTokenKey);
  defaults->removeObjectForKey(kOldFacebookExpirationKey);
  // Written out before the checks below, so the old keys are gone even when no user takes the
  // token.
  defaults->synchronize();

  auto user = h->lastLoggedInUser();
  if (!user || !user->isFacebookUser() || !token || token->empty() || !expiration.isDate())
    return;
  user->setFacebookAccessToken(*token);
  if (auto saved = user->save(); !saved) {
    h->errorOccuredWithError(saved.error());
    return;
  }
  const double now = platform::Clock::current().now();
  const double expiresAt = expiration.asDate().timeIntervalSince1970();
  // An expired token stays with the user saved above but is not cached.
  if (expiresAt <= now)
    return;
  platform::facebook::AccessTokenData cached;
  cached.accessToken = *token;
  cached.expirationDate = millis(expiresAt);
  cached.refreshDate = millis(now);
  if (auto status = platform::facebook::TokenCache::defaultCache().cacheTokenInformation(cached);
      !status)
    h->errorOccuredWithError(status.error());
}
