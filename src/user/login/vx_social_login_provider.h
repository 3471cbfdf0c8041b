#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace platform::social {
class Account;
class AccountStore;
}  // namespace platform::social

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

// What the login coordinator needs of one network's login: start it (the handler runs once)
// and the alert when the network refused the authentication. The social library's logins
// (VXSLogin) are these.
class VXSocialLogin {
 public:
  using CompletionHandler = std::function<void(int status,
                                               const std::optional<VXSAccount>& account,
                                               const std::optional<platform::Error>& error)>;

  virtual ~VXSocialLogin() = default;
  virtual void loginWithCompletionHandler(CompletionHandler handler) = 0;
  virtual void showAlertViewWhenAuthenticationFailed() = 0;
};

// What the rest of the app needs of the social networks: a login per community and the end of
// the Facebook session. The sharing library registers its own at start-up; until then there is
// none and callers report the login as not available.
class VXSocialLoginProvider {
 public:
  virtual ~VXSocialLoginProvider() = default;
  // nullptr when the community cannot log in here.
  virtual std::shared_ptr<VXSocialLogin> loginToSocialCommunityWithType(int communityType) = 0;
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
