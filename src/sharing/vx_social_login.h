#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

// Social communities of the social login.
enum VXSCommunityType : int {
  VXSCommunityTypeFacebook = 0,
};

// How a social login ended.
enum VXSLoginStatus : int {
  VXSLoginStatusGranted = 0,
  VXSLoginStatusFailed = 1,
  VXSLoginStatusCancelled = 2,
};

// The account a granted login gives.
struct VXSAccount {
  std::string oauthToken;  // empty when the community gave none
};

// The login with one social community.
class VXSLogin {
 public:
  using CompletionHandler = std::function<void(int status,
                                               const std::optional<VXSAccount>& account,
                                               const std::optional<platform::Error>& error)>;
  virtual ~VXSLogin() = default;
  // Runs the login; the handler may be called on any thread.
  virtual void loginWithCompletionHandler(CompletionHandler handler) = 0;
  // "Couldn't connect to <community>" with the hint to check the account; shown at once.
  virtual void showAlertViewWhenAuthenticationFailed() = 0;
};

// What the rest of the app needs of the social networks: a login per community and the end of
// the Facebook session. Until the sharing subsystem registers one, there is none and callers
// report the login as not available.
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
