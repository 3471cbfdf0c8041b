#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "src/sharing/vx_social_login.h"

namespace platform::secrets {
class SecretStore;
}

// Twitter through the system account store: the last account of the type. The desktop keeps
// no Twitter account of its own: without one the "No Twitter Account" alert offers Connect,
// Twitter's sign-in in the browser, and the login completes with the account it kept (or the
// sign-in's failure, told to the user).
class VXSTwitterLogin : public VXSLogin {
 public:
  void loginWithCompletionHandler(CompletionHandler handler) override;
  std::string socialCommunityName() const override { return "Twitter"; }

  // The address the browser comes back to: "<bundle identifier>://twitter-login".
  static std::string signInCallbackURL();
  // The browser's return from the sign-in (a URL the app was opened with).
  static bool handleOpenURL(const std::string& url);
  // The user's text for a failed sign-in.
  static std::string signInFailureMessage(const platform::Error& error);
  // "Couldn't connect to Twitter" with the text of the failure.
  static void tellSignInFailure(const platform::Error& error);
  // Whether this installation has the app's consumer key and secret: without them no request
  // to Twitter can be signed, whatever account is connected.
  static bool hasConsumerKey();
  // The failure of a Twitter step that needs the consumer key this installation lacks.
  static platform::Error noConsumerKeyError();
  static bool isNoConsumerKeyError(const platform::Error& error);

  // The no-account alert with its Connect button, for the tests.
  std::shared_ptr<platform::ui::AlertView> alertViewOfferingConnect() const;

 private:
  void offerConnect();
  void connect();
};

// Sina Weibo through the system account store; writes no setting.
class VXSSinaWeiboLogin : public VXSLogin {
 public:
  void loginWithCompletionHandler(CompletionHandler handler) override;
  std::string socialCommunityName() const override { return "Weibo"; }
};

// The Facebook login over the kit's active session: used at once, reopened, asked for more
// permissions or opened anew, by open x covered x token.
class VXSFacebookLogin : public VXSLogin {
 public:
  static std::shared_ptr<VXSFacebookLogin> initWithAppID(
      std::optional<std::string> appID,
      std::optional<std::vector<std::string>> permissions,
      std::optional<std::string> audience);

  void loginWithCompletionHandler(CompletionHandler handler) override;
  std::string socialCommunityName() const override { return "Facebook"; }

  const std::optional<std::string>& appID() const { return appID_; }
  const std::optional<std::vector<std::string>>& permissions() const { return permissions_; }
  const std::optional<std::string>& audience() const { return audience_; }

  // 10 only me, 20 friends, 30 anything else.
  static int facebookAudienceValueFromPostingAudienceValue(
      const std::optional<std::string>& audience);
  // Hands a URL the app was opened with to the kit's active session.
  static bool handleOpenURL(const std::string& url);
  static void initializeFacebookSDKWithAppId(const std::string& appID,
                                             const std::string& urlSuffix);
  // Ignores the account: a fresh Facebook login with the default options.
  static void renewFacebookCredentials(CompletionHandler handler);

 private:
  void loginToFacebook();
  bool isReadLogin() const;
  void onResult(bool open, const std::string& token, const std::optional<platform::Error>& error);

  std::optional<std::string> appID_;
  std::optional<std::vector<std::string>> permissions_;
  std::optional<std::string> audience_;
  // The reopen-session category runs the login again once; the next such answer fails.
  bool reloginUsed_ = false;
};

// The one relay of Facebook session changes: waiting logins and the token callback, on the
// main queue.
class VXSFacebookSession {
 public:
  using AccessTokenChanged = std::function<void(const std::optional<std::string>& token)>;
  using SessionChanged = std::function<
      void(bool open, const std::string& token, const std::optional<platform::Error>& error)>;

  static VXSFacebookSession& sharedSession();

  void setAccessTokenChangedBlock(AccessTokenChanged block);
  // Every login waiting here hears the next change (a list: none is dropped).
  void addInternalSessionChangedBlock(SessionChanged block);
  size_t waitingLogins() const;

  void openNewSessionWithReadPermissions(const std::vector<std::string>& permissions);
  void openNewSessionWithPublishPermissions(const std::vector<std::string>& permissions,
                                            int audience);
  void reopenSession();
  // Main thread; from another thread it re-queues itself and returns.
  void close();
  static void presentError(const platform::Error& error);

  // Queues the waiting logins, then the token callback, on the main queue.
  void onSessionChanged(bool open,
                        const std::string& token,
                        const std::optional<platform::Error>& error);

 private:
  mutable std::mutex mutex_;
  AccessTokenChanged accessTokenChanged_;
  std::vector<SessionChanged> waiting_;
};

class VXSFacebook {
 public:
  // Once per process.
  static void reportInstallWithFacebookAppId(const std::string& appID);
};

class VXSAccountAvailability {
 public:
  // NO only for the no-account error of the library (its domain and code 2).
  static void checkAvailabilityOfAccountOfSocialCommunityType(int type,
                                                              std::function<void(bool)> completion);
};

// The app's provider of the login seam: the library's logins and the Facebook session's end.
std::shared_ptr<VXSocialLoginProvider> makeSocialLoginProvider();
