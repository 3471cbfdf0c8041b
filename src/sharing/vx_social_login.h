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
#include "src/user/login/vx_social_login_provider.h"

namespace platform::social {
class Account;
class AccountStore;
}  // namespace platform::social
namespace platform::ui {
class AlertView;
}

// The networks, login states, the account and the provider the rest of the app uses are
// declared with the login coordinator (src/user/login/vx_social_login_provider.h).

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

// The base of the three logins: the factory, default options, relogin and renewal, the alert
// builders and the warnings. A login is started once and kept by its caller until its
// handler ran.
class VXSLogin : public platform::Object, public VXSocialLogin {
 public:
  using CompletionHandler = VXSocialLogin::CompletionHandler;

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
  void loginWithCompletionHandler(CompletionHandler handler) override;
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
  void showAlertViewWhenAuthenticationFailed() override;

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
