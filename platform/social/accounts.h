#pragma once

// System accounts of social networks (Twitter, Sina Weibo, Facebook) as the
// desktop keeps them: entries of the secret store under the service
// "social.<type identifier>", one per user name, added by hand with
//   secret-tool store --label="Twitter" service social.com.apple.twitter account <user name>
// whose secret is JSON {"oauth_token": "...", "oauth_token_secret": "..."}.
// Access to a type is answered by the setting "SocialAccountAccess.<type identifier>"
// (YES when absent) and remembered for the process.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"

namespace platform::secrets {
class SecretStore;
}

namespace platform::social {

inline constexpr const char* kAccountTypeIdentifierTwitter = "com.apple.twitter";
inline constexpr const char* kAccountTypeIdentifierSinaWeibo = "com.apple.sinaweibo";
inline constexpr const char* kAccountTypeIdentifierFacebook = "com.apple.facebook";

inline constexpr const char* kAccountsErrorDomain = "com.apple.accounts";
inline constexpr std::int64_t kAccountsErrorAccountNotFound = 6;
inline constexpr std::int64_t kAccountsErrorCredentialRejected = 9;
inline constexpr const char* kAccessSettingKeyPrefix = "SocialAccountAccess.";

enum class AccountCredentialRenewResult { Renewed = 0, Rejected = 1, Failed = 2 };

class AccountType : public Object {
 public:
  explicit AccountType(std::string identifier) : identifier_(std::move(identifier)) {}
  const std::string& identifier() const { return identifier_; }
  bool accessGranted() const;

 private:
  friend class AccountStore;
  std::string identifier_;
  mutable std::mutex mutex_;
  bool granted_ = false;
};

struct AccountCredential {
  std::string oauthToken;
  std::string oauthTokenSecret;
};

class Account : public Object {
 public:
  std::string identifier;  // "<type identifier>/<user name>"
  std::string username;
  std::shared_ptr<AccountType> accountType;
  std::optional<AccountCredential> credential;
};

class AccountStore : public Object {
 public:
  // Over the app's secret store; completions run on the store's own serial queue.
  static std::shared_ptr<AccountStore> create(std::shared_ptr<secrets::SecretStore> secrets = {});

  std::shared_ptr<AccountType> accountTypeWithAccountTypeIdentifier(const std::string& identifier);
  // granted and no error, or not granted with error 6 of kAccountsErrorDomain
  // when there is no account of the type, or not granted (refused by the setting).
  void requestAccessToAccountsWithType(
      const std::shared_ptr<AccountType>& type,
      std::function<void(bool granted, std::optional<Error>)> completion);
  // Only once access was granted; sorted by user name.
  std::vector<std::shared_ptr<Account>> accountsWithAccountType(
      const std::shared_ptr<AccountType>& type) const;
  // Renewed when the account is still kept (its credential read again); rejected when it is
  // kept without a usable credential (error kAccountsErrorCredentialRejected); else failed.
  void renewCredentialsForAccount(
      const std::shared_ptr<Account>& account,
      std::function<void(AccountCredentialRenewResult, std::optional<Error>)> completion);

  // What the secret store keeps for the type, whatever the access (the compose
  // sheet's availability).
  std::vector<std::shared_ptr<Account>> storedAccounts(
      const std::shared_ptr<AccountType>& type) const {
    return read(type);
  }
  // Whether the setting allows access to the type.
  static bool accessAllowedBySetting(const std::string& typeIdentifier);

  DispatchQueuePtr queue() const { return queue_; }

  AccountStore(std::shared_ptr<secrets::SecretStore> secrets, DispatchQueuePtr queue);

 private:
  std::vector<std::shared_ptr<Account>> read(const std::shared_ptr<AccountType>& type) const;
  std::shared_ptr<secrets::SecretStore> secrets_;
  DispatchQueuePtr queue_;
};

}  // namespace platform::social
