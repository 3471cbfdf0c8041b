#pragma once

// OAuth 2 client: account types, the authorization-code grant through a page
// the caller shows (web view or browser), token exchange and refresh, and
// requests that carry an account's token. Accounts (their tokens) live only in
// the secret store. Announcements are posted on the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"

namespace platform::secrets {
class SecretStore;
}

namespace platform::oauth {

inline constexpr const char* kErrorDomain = "platform.oauth2";
// Failures answered by the token endpoint or a resource: the code is the HTTP status.
inline constexpr const char* kHTTPErrorDomain = "platform.oauth2.http";
enum ErrorCode : std::int64_t {
  // The provider answered the authorization with an error ("error" in the user info).
  kErrorAccessDenied = 1,
  // The redirect carried neither a code nor an error.
  kErrorNoAuthorizationCode = 2,
  // The redirect's state is not the one the authorization was started with.
  kErrorStateMismatch = 3,
  // The redirect's parameters cannot be read (bad escapes, repeated names).
  kErrorMalformedRedirect = 4,
  // The token endpoint's answer is not a JSON object with an access token.
  kErrorMalformedTokenResponse = 5,
  // The account type has no configuration.
  kErrorUnknownAccountType = 6,
  // The account has no refresh token, or was removed.
  kErrorCannotRefresh = 7,
  // The secret store refused to keep or read the account.
  kErrorStorage = 8,
  // No browser takes the authorization page.
  kErrorNoBrowser = 9,
  // A login in the browser was not finished within its time limit.
  kErrorLoginTimedOut = 10,
  // The user came back to the app without finishing the login in the browser.
  kErrorLoginAbandoned = 11,
};
// User-info keys of errors: the HTTP status (integer) and the provider's error code (string).
inline constexpr const char* kHTTPStatusKey = "HTTPStatusCode";
inline constexpr const char* kOAuthErrorKey = "error";

// Announcements of the account store (posted with the store as object, on the
// main queue). The failure announcements carry the error under kErrorKey
// (read it back with errorFromNotification); the others name the account
// type under kAccountTypeKey.
inline constexpr const char* kAccountStoreAccountsDidChangeNotification =
    "OAuth2AccountStoreAccountsDidChangeNotification";
inline constexpr const char* kAccountStoreDidFailToRequestAccessNotification =
    "OAuth2AccountStoreDidFailToRequestAccessNotification";
inline constexpr const char* kAccountDidFailToGetAccessTokenNotification =
    "OAuth2AccountDidFailToGetAccessTokenNotification";
inline constexpr const char* kErrorKey = "error";
inline constexpr const char* kAccountTypeKey = "accountType";
std::optional<Error> errorFromNotification(const Notification& notification);

struct AccountTypeConfiguration {
  std::string clientId;
  std::string clientSecret;
  URL authorizationURL;
  URL tokenURL;
  URL redirectURL;
  std::set<std::string> scopes;
  // Added to every token request (exchange and refresh).
  HTTPHeaders tokenRequestHeaders;
};

struct AccessToken {
  std::string accessToken;
  std::string refreshToken;  // "" when the provider gave none
  std::string tokenType;
  std::optional<std::int64_t> expiresAt;  // Unix milliseconds
  std::set<std::string> scopes;
};

struct Account {
  std::string identifier;
  std::string accountType;
  AccessToken accessToken;
  std::int64_t createdAt = 0;  // Unix milliseconds; orders the accounts of a type
};

class AccountStore : public Object {
 public:
  // The app's store over the app's secret store.
  static std::shared_ptr<AccountStore> sharedStore();
  static void setSharedStore(std::shared_ptr<AccountStore> store);
  static std::shared_ptr<AccountStore> create(std::shared_ptr<secrets::SecretStore> secrets);
  ~AccountStore() override;

  void setConfiguration(AccountTypeConfiguration configuration, const std::string& accountType);
  std::optional<AccountTypeConfiguration> configurationForAccountType(
      const std::string& accountType) const;

  // Oldest first (the last one is the newest). Unreadable entries are left out.
  std::vector<Account> accountsWithAccountType(const std::string& accountType) const;
  std::optional<Account> accountWithIdentifier(const std::string& accountType,
                                               const std::string& identifier) const;
  // Forgets the account and its tokens; announces the change.
  void removeAccount(const Account& account);

  // Starts an authorization with a new random state and hands its address to
  // handler on the main queue; the caller shows it. An unconfigured type
  // announces a failure to request access instead. A new request replaces a
  // pending one of the same type.
  void requestAccessToAccountWithType(const std::string& accountType,
                                      std::function<void(const URL& authorizationURL)> handler);

  // The address the provider's page redirected to. It is taken only when its
  // scheme, host, port and path equal a pending authorization's redirect
  // address exactly (true); the authorization then ends: with the right state
  // and a code the code is exchanged for tokens, the account stored and the
  // change announced; anything else (another state, an error answer, no code)
  // announces a failure to request access. Any thread.
  bool handleRedirectURL(const URL& url);

  // Gives up the pending authorization of the type (a login in the browser that went
  // unanswered): a later redirect for it is refused, and the failure to request access is
  // announced with error. Nothing when none is pending.
  void endAccessRequest(const std::string& accountType, const Error& error);

  // Exchanges the refresh token for a new access token and stores it; a failure
  // is also announced as the account's failure to get its access token.
  // completion runs on the main queue.
  void refreshAccount(const Account& account, std::function<void(Result<Account>)> completion);

  explicit AccountStore(std::shared_ptr<secrets::SecretStore> secrets);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// One request for a resource with an account's token ("Authorization: Bearer").
// On a 401 the token is refreshed once and the request sent again. The handler
// runs once on the main queue with the response (nullptr when none came), the
// body and, for a transport failure or a status outside 2xx, an error (HTTP
// status as the code in kHTTPErrorDomain).
class ResourceRequest : public Object {
 public:
  using Handler = std::function<
      void(const HTTPURLResponse* response, const Data& body, std::optional<Error> error)>;

  // Parameters (a dictionary of strings or numbers) go into the query for GET
  // and DELETE, else into a form body.
  static std::shared_ptr<ResourceRequest> performMethod(const std::string& method,
                                                        const URL& resource,
                                                        const Value& parameters,
                                                        const std::optional<Account>& account,
                                                        Handler handler,
                                                        std::shared_ptr<AccountStore> store = {});
  // The handler is not called afterwards.
  void cancel();

  ResourceRequest();
  ~ResourceRequest() override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::oauth
