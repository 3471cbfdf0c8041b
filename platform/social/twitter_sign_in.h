#pragma once

// The desktop's Twitter account: Twitter's own sign-in in the browser (OAuth 1.0a, the
// browser sent back to the app's own address). The user's token and secret go into the secret
// store as the system account of accounts.h, where the Twitter login finds it; nothing of it
// goes into the preferences.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/social/accounts.h"

namespace platform::social {

// The app's consumer key and secret for a service type (kServiceTypeTwitter, ...): from the
// environment (KESTRAVON_TWITTER_CONSUMER_KEY and _SECRET, KESTRAVON_WEIBO_CONSUMER_KEY and
// _SECRET), else the secret store's service keys "SocialConsumerKey.<service type>" and
// "SocialConsumerSecret.<service type>" (a value an older version left in the preferences
// moves there). nullopt without both.
struct ConsumerCredentials {
  std::string key;
  std::string secret;
};
std::optional<ConsumerCredentials> consumerCredentials(const std::string& serviceType);
// The environment variables of a service type's consumer key and secret (empty for none).
std::pair<std::string, std::string> consumerCredentialVariables(const std::string& serviceType);

// Where a service's API lives: the setting "SocialAPIBaseURL.<service type>" (scheme, host and
// port), else the service's own.
URL socialAPIBaseURL(const std::string& serviceType);

inline constexpr const char* kTwitterAPIBaseURL = "https://api.twitter.com";
inline constexpr const char* kTwitterRequestTokenPath = "/oauth/request_token";
inline constexpr const char* kTwitterAuthorizePath = "/oauth/authorize";
inline constexpr const char* kTwitterAccessTokenPath = "/oauth/access_token";

// A token endpoint's answer, a form-encoded body: its fields when it has a non-empty
// "oauth_token" and "oauth_token_secret" (kErrorSignInFailed otherwise, or for bad escapes,
// names given twice, a body over 8 KiB or more than 64 fields).
Result<std::map<std::string, std::string>> parseOAuth1TokenResponse(std::string_view body);

class TwitterSignIn {
 public:
  using Completion = std::function<void(Result<std::shared_ptr<Account>>)>;

  // Asks Twitter for a request token (signed with the consumer credentials, callback as
  // oauth_callback), hands the authorize page to the browser and waits for the browser to come
  // back to callback (see handleOpenURL), with the browser login's time limit and return rule
  // (platform/oauth/browser_login.h). Then exchanges the verifier for the user's token and
  // secret, keeps them in the secret store (nullptr: the app's) under the user's screen name,
  // and completes with the account. Errors: kErrorNoConsumerKey, kErrorSignInFailed,
  // kErrorSignInDenied, or the browser login's end. One sign-in runs at a time: a new one ends
  // a pending one (as failed). completion runs once, on the main queue.
  static void signIn(const URL& callback,
                     Completion completion,
                     std::shared_ptr<secrets::SecretStore> store = {});
  // The browser's return to the app: true when it is the pending sign-in's callback address
  // (then taken, whatever it carries).
  static bool handleOpenURL(const URL& url);
  static bool isSigningIn();
};

}  // namespace platform::social
