#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform::social {
class Account;
class AccountStore;
}  // namespace platform::social
namespace platform::ui {
class AlertView;
}

// The networks of the social library.
enum VXSSocialCommunityType : int {
  VXSSocialCommunityTypeFacebook = 0,
  VXSSocialCommunityTypeTwitter = 1,
  VXSSocialCommunityTypeSinaWeibo = 2,
};
// Older names of the login seam.
using VXSCommunityType = VXSSocialCommunityType;
inline constexpr VXSSocialCommunityType VXSCommunityTypeFacebook = VXSSocialCommunityTypeFacebook;

// How a social login ended (3 is reserved and treated as failed).
enum VXSLoginStatus : int {
  VXSLoginStatusSucceeded = 0,
  VXSLoginStatusGranted = 0,
  VXSLoginStatusFailed = 1,
  VXSLoginStatusCancelled = 2,
};

// The library's errors.
inline constexpr const char* VXSErrorDomain = "com.kestravon.social";
enum VXSErrorCode : std::int64_t {
  VXSErrorNoAccess = 1,
  VXSErrorNoAccount = 2,
  VXSErrorInvalidOptions = 3,
  VXSErrorNoContent = 5,
  VXSErrorNotImplemented = -99,
};

// Facebook login options; each key's value equals its name.
inline constexpr const char* VXSLoginOptionFacebookAppIdKey = "VXSLoginOptionFacebookAppIdKey";
inline constexpr const char* VXSLoginOptionFacebookPermissionsKey =
    "VXSLoginOptionFacebookPermissionsKey";
inline constexpr const char* VXSLoginOptionFacebookAudienceKey =
    "VXSLoginOptionFacebookAudienceKey";
inline constexpr const char* VXSLoginOptionFacebookURLSchemeSuffixKey =
    "VXSLoginOptionFacebookURLSchemeSuffixKey";
inline constexpr const char* VXSLoginOptionFacebookAudienceOnlyMe =
    "VXSLoginOptionFacebookAudienceOnlyMe";
inline constexpr const char* VXSLoginOptionFacebookAudienceFriends =
    "VXSLoginOptionFacebookAudienceFriends";
inline constexpr const char* VXSLoginOptionFacebookAudienceEveryone =
    "VXSLoginOptionFacebookAudienceEveryone";

// The account a login produced (callers build token-only accounts from the token).
struct VXSAccount {
  VXSAccount() = default;
  VXSAccount(std::string token) : oauthToken(std::move(token)) {}

  std::string oauthToken;  // empty when the network gave none
  std::shared_ptr<platform::social::AccountStore> accountStore;
  std::shared_ptr<platform::social::Account> account;  // none for a Facebook login's account
  VXSSocialCommunityType communityType = VXSSocialCommunityTypeFacebook;
  std::string identifier;
  std::string username;

  // A system account's wrapper: identifier, user name and token copied, the network from its type.
  static VXSAccount initWithAccount(std::shared_ptr<platform::social::Account> account,
                                    std::shared_ptr<platform::social::AccountStore> store);
};

// The base of the three logins: the factory, default options, relogin and renewal, the alert
// builders and the warnings. A login is started once and kept by its caller until its
// handler ran.
class VXSLogin : public platform::Object {
 public:
  using CompletionHandler = std::function<void(int status,
                                               const std::optional<VXSAccount>& account,
                                               const std::optional<platform::Error>& error)>;

  VXSLogin() = default;
  ~VXSLogin() override = default;

  // nullptr for a type that is not a network of the library.
  static std::shared_ptr<VXSLogin> loginToSocialCommunityWithType(int type);
  static std::shared_ptr<VXSLogin> loginToSocialCommunityWithType(int type,
                                                                  const platform::Value& options);
  // Type 0: stored, then the Facebook kit is configured (app id, suffix, compatibility mode).
  static void setDefaultOptions(const platform::Value& options, int type);
  // Null for every type but 0.
  static platform::Value defaultOptionsForSocialCommunityWithType(int type);
  static void reloginSocialCommunityType(int type, CompletionHandler handler);
  static void renewCredentialsOfAccount(const VXSAccount& account, CompletionHandler handler);

  // Stores the handler and starts the network's login; the handler runs once.
  virtual void loginWithCompletionHandler(CompletionHandler handler);
  // "Facebook", "Twitter" or "Weibo"; the base has none.
  virtual std::string socialCommunityName() const { return {}; }

  bool displayUserWarnings() const { return displayUserWarnings_; }
  void setDisplayUserWarnings(bool display) { displayUserWarnings_ = display; }
  const std::optional<VXSAccount>& account() const { return account_; }

  // Alert builders: new, not shown, one "OK" cancel button, texts from table "social".
  std::shared_ptr<platform::ui::AlertView> alertViewWhenAuthenticationFailed() const;
  std::shared_ptr<platform::ui::AlertView> alertViewWhenNoAccountIsAvailable() const;
  std::shared_ptr<platform::ui::AlertView> alertViewWhenNotHavingAccessToAccount() const;
  // The authentication alert, shown at once on the main queue.
  virtual void showAlertViewWhenAuthenticationFailed();

 protected:
  void warnUserAboutNoAccount();
  void warnUserAboutNoAccess();
  // Calls the stored handler once.
  void complete(int status,
                const std::optional<VXSAccount>& account,
                const std::optional<platform::Error>& error);

  CompletionHandler completionHandler_;
  std::optional<VXSAccount> account_;
  bool displayUserWarnings_ = true;
  std::mutex completionMutex_;
};

// What the rest of the app needs of the social networks: a login per community and the end of
// the Facebook session. The sharing library registers its own at start-up; until then there is
// none and callers report the login as not available.
class VXSocialLoginProvider {
 public:
  virtual ~VXSocialLoginProvider() = default;
  // nullptr when the community cannot log in here.
  virtual std::shared_ptr<VXSLogin> loginToSocialCommunityWithType(int communityType) = 0;
  // Closes the active Facebook session and clears its token and permission settings.
  virtual void closeFacebookSession() = 0;

  static std::shared_ptr<VXSocialLoginProvider> sharedProvider() {
    std::lock_guard lock(slot().mutex);
    return slot().provider;
  }
  static void setSharedProvider(std::shared_ptr<VXSocialLoginProvider> provider) {
    std::lock_guard lock(slot().mutex);
    slot().provider = std::move(provider);
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<VXSocialLoginProvider> provider;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
