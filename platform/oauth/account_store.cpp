/*
 * Obtains OAuth 2 accounts through the authorization code grant with PKCE and keeps them in the
 * secret store. An access request records a pending authorization and hands out the address to
 * open. The redirect, passed in by the app or caught by a loopback listener, is matched to that
 * record, and its code is exchanged for a token that is saved as a new account. Outcomes are
 * announced on the main queue; a refresh also reports to its completion. Configurations must be
 * set before a request or refresh. Asynchronous work holds the shared Impl weakly, so late answers
 * end with it.
 */
#include <map>
#include <mutex>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/uuid.h"
#include "platform/oauth/loopback_redirect.h"
#include "platform/oauth/oauth2.h"
#include "platform/oauth/oauth_redirect.h"
#include "platform/oauth/oauth_token.h"
#include "platform/secrets/secret_store.h"

namespace platform::oauth {

namespace {

// Carries an error through a notification's user info.
class ErrorBox : public Object {
 public:
  explicit ErrorBox(Error e) : error(std::move(e)) {}
  Error error;
};

// Type "mail" is kept under the service "oauth2.mail". Reading, saving and removing must all build
// the name here; with another prefix, accounts already stored would not be found.
std::string serviceFor(const std::string& accountType) {
  return "oauth2." + accountType;
}

// The clock's seconds as whole milliseconds, the fraction cut off: 12.3456 becomes 12345.
std::int64_t nowMs() {
  return static_cast<std::int64_t>(Clock::current().now() * 1000);
}

// One authorization between the request and its redirect. The configuration is a copy, so a later
// setConfiguration does not change the exchange of a request already under way.
struct Pending {
  std::string accountType;
  std::string state;
  AccountTypeConfiguration configuration;
  // PKCE: the verifier whose S256 challenge the authorization carried.
  std::string codeVerifier;
  // The redirect_uri of this authorization: the configured one, or the loopback listener's.
  URL redirect;
  // Null unless the configured redirect is a loopback template. Held here so that the listener
  // lives as long as its authorization.
  std::shared_ptr<LoopbackRedirectListener> listener;
};

// Allocated and never deleted, as is the slot below, so both remain usable while static objects
// are being destroyed at exit.
std::mutex& sharedMutex() {
  static auto* m = new std::mutex();
  return *m;
}

std::shared_ptr<AccountStore>& sharedSlot() {
  static auto* s = new std::shared_ptr<AccountStore>();
  return *s;
}

}  // namespace

std::optional<Error> errorFromNotification(const Notification& notification) {
  if (auto box = notification.userInfo[kErrorKey].asObjectOf<ErrorBox>())
    return box->error;
  return std::nullopt;
}

// Held by shared_ptr so that network answers, queued blocks and listeners can keep a weak pointer
// and find out whether it still exists.
struct AccountStore::Impl : std::enable_shared_from_this<AccountStore::Impl> {
  std::shared_ptr<secrets::SecretStore> secrets;
  const void* owner = nullptr;  // the store, as the announcements' sender
  // Guards configurations and pending. It is not recursive and is not held while announcing or
  // sending a request.
  mutable std::mutex mutex;
  std::map<std::string, AccountTypeConfiguration> configurations;
  // Holds at most one entry per account type, since a new request takes out the old one under the
  // same lock. Entries of different types may share a redirect address.
  std::vector<Pending> pending;

  // The pending authorizations of the type, taken out (the mutex held).
  std::vector<Pending> takePending(const std::string& accountType) {
    std::vector<Pending> taken;
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->accountType == accountType) {
        taken.push_back(std::move(*it));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    return taken;
  }

  // Observers are called on a later turn of the main queue, never inside this call. The name is
  // captured as a bare pointer, so it must be a constant that outlives the queued block.
  void announce(const char* name, const std::string& accountType, std::optional<Error> error) {
    Value info = Value::dictionary({{kAccountTypeKey, accountType}});
    if (error)
      info.set(kErrorKey, std::make_shared<ErrorBox>(std::move(*error)));
    std::weak_ptr<Impl> weak = weak_from_this();
    DispatchQueue::main()->async([weak, name, info = std::move(info)] {
      if (auto self = weak.lock())
        NotificationCenter::defaultCenter().post(name, self->owner, info);
    });
  }

  // The key is the type's service plus the identifier, so a renewed account goes to the entry it
  // came from. An empty serialization is treated as a failure, and an error of the secret store is
  // attached as the underlying one.
  Status save(const Account& account) {
    std::string text = serializeAccount(account);
    if (text.empty())
      return Error(kErrorDomain, kErrorStorage, "The account cannot be kept.");
    auto stored = secrets->setSecretString(serviceFor(account.accountType), account.identifier,
                                           text, account.accountType + " account");
    if (!stored) {
      Error e(kErrorDomain, kErrorStorage, "The account cannot be kept.");
      e.withUnderlying(stored.error());
      return e;
    }
    return {};
  }

  // The redirect_uri must repeat the one sent with the authorization, and the verifier must be the
  // one behind its challenge; that is why both travel in Pending. Only the account type goes on
  // into the callback.
  void exchange(Pending pending, std::string code) {
    auto request =
        tokenRequest(pending.configuration, {{"grant_type", "authorization_code"},
                                             {"code", code},
                                             {"redirect_uri", pending.redirect.absoluteString()},
                                             {"client_id", pending.configuration.clientId},
                                             {"code_verifier", pending.codeVerifier}});
    std::weak_ptr<Impl> weak = weak_from_this();
    URLConnection::sendAsynchronousRequest(
        std::move(request), DispatchQueue::main(),
        [weak, type = pending.accountType](Result<URLLoadResult> result) {
          auto self = weak.lock();
          if (!self)
            return;
          // A failed connection, a refused or unreadable token answer and a failed save all end in
          // the same failure notification, told apart by the error inside.
          if (!result)
            return self->announce(kAccountStoreDidFailToRequestAccessNotification, type,
                                  result.error());
          auto token = parseTokenResponse(result->response.statusCode, result->bodyString(), nowMs());
          if (!token)
            return self->announce(kAccountStoreDidFailToRequestAccessNotification, type,
                                  token.error());
          Account account;
          // Each grant makes a new account with its own identifier, even when the type already has
          // one.
          account.identifier = UUID().UUIDString();
          account.accountType = type;
          account.accessToken = std::move(*token);
          account.createdAt = nowMs();
          if (auto saved = self->save(account); !saved)
            return self->announce(kAccountStoreDidFailToRequestAccessNotification, type,
                                  saved.error());
          self->announce(kAccountStoreAccountsDidChangeNotification, type, std::nullopt);
        });
  }

  // Returns true when the address belongs to a pending authorization, even if the answer is an
  // error, and false when the URL is not for this store. Example: two types share a redirect, with
  // states "s1" and "s2", and "s2" arrives. The first entry gives a mismatch and is only
  // remembered; the second matches, becomes first, sets answer and ends the loop. Only that second
  // entry is removed.
  bool handleRedirect(const URL& url) {
    std::optional<Pending> taken;
    std::optional<Result<std::map<std::string, std::string>>> answer;
    {
      std::lock_guard lock(mutex);
      // The redirect addresses match; the state picks the authorization. A redirect taken
      // once ends its authorization: the same code again finds none.
      auto first = pending.end();
      for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (!isRedirectTo(url, it->redirect))
          continue;
        if (first == pending.end())
          first = it;
        auto response = authorizationResponse(url, it->state);
        // An error other than a state mismatch is taken as the answer to this authorization and
        // ends the search just as a success does.
        if (response || response.error().code != kErrorStateMismatch) {
          first = it;
          answer = std::move(response);
          break;
        }
      }
      if (first == pending.end())
        return false;
      // Still empty only when every address match had another state. Asking again for the earliest
      // one yields the error to announce.
      if (!answer)
        answer = authorizationResponse(url, first->state);
      // Moved out before the erase, which invalidates first. The announcement and the exchange
      // then run without the lock.
      taken = std::move(*first);
      pending.erase(first);
    }
    if (!*answer) {
      announce(kAccountStoreDidFailToRequestAccessNotification, taken->accountType,
               answer->error());
      return true;
    }
    // The first star opens the optional, the second the Result. The code relies on a successful
    // response having a "code" entry, as at throws without one.
    exchange(std::move(*taken), (**answer).at("code"));
    return true;
  }
};

// The lock covers the creation too, so concurrent first calls share one store. After
// setSharedStore(nullptr) the next call creates a new one.
std::shared_ptr<AccountStore> AccountStore::sharedStore() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot)
    slot = create(secrets::SecretStore::shared());
  return slot;
}

void AccountStore::setSharedStore(std::shared_ptr<AccountStore> store) {
  std::lock_guard lock(sharedMutex());
  sharedSlot() = std::move(store);
}

std::shared_ptr<AccountStore> AccountStore::create(std::shared_ptr<secrets::SecretStore> secrets) {
  return std::make_shared<AccountStore>(std::move(secrets));
}

AccountStore::AccountStore(std::shared_ptr<secrets::SecretStore> secrets)
    : impl_(std::make_shared<Impl>()) {
  impl_->secrets = std::move(secrets);
  impl_->owner = this;
}

AccountStore::~AccountStore() = default;

void AccountStore::setConfiguration(AccountTypeConfiguration configuration,
                                    const std::string& accountType) {
  std::lock_guard lock(impl_->mutex);
  impl_->configurations[accountType] = std::move(configuration);
}

// Returns a copy, so callers can go on without the lock. It takes the mutex itself and must not be
// called with it held.
std::optional<AccountTypeConfiguration> AccountStore::configurationForAccountType(
    const std::string& accountType) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->configurations.find(accountType);
  if (it == impl_->configurations.end())
    return std::nullopt;
  return it->second;
}

// A failed listing gives an empty list, the same as no accounts, and entries that cannot be read
// back as accounts of this type are left out.
std::vector<Account> AccountStore::accountsWithAccountType(const std::string& accountType) const {
  std::vector<Account> out;
  auto ids = impl_->secrets->accounts(serviceFor(accountType));
  if (!ids)
    return out;
  for (const auto& id : *ids)
    if (auto account = accountWithIdentifier(accountType, id))
      out.push_back(std::move(*account));
  // Oldest first. Accounts created in the same millisecond keep the order the secret store listed
  // them in.
  std::stable_sort(out.begin(), out.end(), [](const Account& a, const Account& b) {
    return a.createdAt < b.createdAt;
  });
  return out;
}

std::optional<Account> AccountStore::accountWithIdentifier(const std::string& accountType,
                                                           const std::string& identifier) const {
  auto text = impl_->secrets->secretString(serviceFor(accountType), identifier);
  // The outer test is for a failed read, the inner one for an entry that does not exist.
  if (!text || !*text)
    return std::nullopt;
  auto account = parseAccount(**text);
  // The stored text must name the same identifier and type as the key it was found under,
  // otherwise it is not returned.
  if (!account || account->identifier != identifier || account->accountType != accountType)
    return std::nullopt;
  return std::move(*account);
}

// Only the type and identifier pick the entry, so an account value with outdated tokens still
// removes the right one.
void AccountStore::removeAccount(const Account& account) {
  (void)impl_->secrets->removeSecret(serviceFor(account.accountType), account.identifier);
  impl_->announce(kAccountStoreAccountsDidChangeNotification, account.accountType, std::nullopt);
}

// The handler only gets the address to open, on the main queue. Whether access was granted comes
// later as a notification, and when the request cannot start the handler is not called at all.
void AccountStore::requestAccessToAccountWithType(
    const std::string& accountType,
    std::function<void(const URL&)> handler) {
  auto configuration = configurationForAccountType(accountType);
  if (!configuration || !configuration->authorizationURL.isValid()) {
    impl_->announce(kAccountStoreDidFailToRequestAccessNotification, accountType,
                    Error(kErrorDomain, kErrorUnknownAccountType,
                          "The account type " + accountType + " is not configured."));
    return;
  }
  Pending p{
      accountType, randomState(), *configuration, pkceCodeVerifier(), configuration->redirectURL,
      nullptr};
  // A provider that allows it sends the browser back to a listener of this app on the loopback
  // address, at a port picked now.
  if (isLoopbackRedirectTemplate(configuration->redirectURL)) {
    // Weak because Impl owns the pending entry and that entry owns the listener; a strong pointer
    // would close a cycle.
    std::weak_ptr<Impl> weak = impl_;
    auto listener = LoopbackRedirectListener::start(configuration->redirectURL.percentEncodedPath(),
                                                    [weak](const URL& redirect) {
                                                      if (auto self = weak.lock())
                                                        self->handleRedirect(redirect);
                                                    });
    if (!listener) {
      impl_->announce(kAccountStoreDidFailToRequestAccessNotification, accountType,
                      listener.error());
      return;
    }
    // The address with the port really in use. The authorization, the matching in handleRedirect
    // and the token exchange must all use this one, not the template.
    p.redirect = (*listener)->redirectURL();
    p.listener = std::move(*listener);
  }
  // Scopes are joined with single spaces: "read" and "write" become "read write". With none, the
  // parameter is left out.
  std::string scope;
  for (const auto& s : p.configuration.scopes)
    scope += (scope.empty() ? "" : " ") + s;
  std::vector<URLQueryItem> items{{"response_type", "code"},
                                  {"client_id", p.configuration.clientId},
                                  {"redirect_uri", p.redirect.absoluteString()},
                                  {"state", p.state},
                                  {"code_challenge", pkceS256Challenge(p.codeVerifier)},
                                  {"code_challenge_method", kPKCEMethod}};
  if (!scope.empty())
    items.push_back({"scope", scope});
  // Built before p is moved into the pending list, as it reads the configuration from p.
  URL address = p.configuration.authorizationURL.appendingQueryItems(items);
  // Declared outside the block so that it is destroyed after the unlock: a listener's callback
  // goes to handleRedirect, which takes this same mutex.
  std::vector<Pending> replaced;  // their listeners stop outside the lock
  {
    std::lock_guard lock(impl_->mutex);
    // An earlier request of this type ends without a notification, and its redirect no longer
    // finds an entry.
    replaced = impl_->takePending(accountType);
    impl_->pending.push_back(std::move(p));
  }
  // Queued after the authorization is recorded, so the redirect that follows from opening the
  // address finds its entry.
  DispatchQueue::main()->async([handler = std::move(handler), url = std::move(address)] {
    if (handler)
      handler(url);
  });
}

bool AccountStore::handleRedirectURL(const URL& url) {
  return impl_->handleRedirect(url);
}

// Announces the error only if a request was still pending. Once handleRedirect has taken the
// authorization, this call does nothing and the exchange goes on.
void AccountStore::endAccessRequest(const std::string& accountType, const Error& error) {
  std::vector<Pending> ended;  // their listeners stop outside the lock
  {
    std::lock_guard lock(impl_->mutex);
    ended = impl_->takePending(accountType);
  }
  if (!ended.empty())
    impl_->announce(kAccountStoreDidFailToRequestAccessNotification, accountType, error);
}

void AccountStore::refreshAccount(const Account& account,
                                  std::function<void(Result<Account>)> completion) {
  // Called only before this method returns, so it can use this directly. The completion is still
  // queued, so a caller never gets it from inside refreshAccount.
  auto fail = [this, completion, type = account.accountType](Error error) {
    impl_->announce(kAccountDidFailToGetAccessTokenNotification, type, error);
    DispatchQueue::main()->async([completion, error] {
      if (completion)
        completion(error);
    });
  };
  auto configuration = configurationForAccountType(account.accountType);
  if (!configuration)
    return fail(Error(kErrorDomain, kErrorUnknownAccountType,
                      "The account type " + account.accountType + " is not configured."));
  if (account.accessToken.refreshToken.empty())
    return fail(Error(kErrorDomain, kErrorCannotRefresh, "The account cannot be renewed."));
  auto request = tokenRequest(*configuration, {{"grant_type", "refresh_token"},
                                               {"refresh_token", account.accessToken.refreshToken}});
  std::weak_ptr<Impl> weak = impl_;
  URLConnection::sendAsynchronousRequest(
      std::move(request), DispatchQueue::main(),
      [weak, account, completion](Result<URLLoadResult> result) {
        // If the store is gone by now, the answer is dropped and the completion is not called.
        auto self = weak.lock();
        if (!self)
          return;
        // Already on the main queue, so the completion runs directly. The captures by reference
        // hold because done is used only within this callback.
        auto done = [&](Result<Account> r) {
          if (!r)
            self->announce(kAccountDidFailToGetAccessTokenNotification, account.accountType,
                           r.error());
          if (completion)
            completion(std::move(r));
        };
        if (!result)
          return done(result.error());
        auto token = parseTokenResponse(result->response.statusCode, result->bodyString(), nowMs());
        if (!token)
          return done(token.error());
        // The copy keeps the identifier and creation time, so the renewed account replaces its own
        // entry and keeps its place in the sorted list.
        Account renewed = account;
        // A provider that keeps the refresh token does not send it again.
        if (token->refreshToken.empty())
          token->refreshToken = account.accessToken.refreshToken;
        renewed.accessToken = std::move(*token);
        // A removed account stays removed.
        auto still = self->secrets->secret(serviceFor(account.accountType), account.identifier);
        if (!still || !*still)
          return done(Error(kErrorDomain, kErrorCannotRefresh, "The account was removed."));
        // Saved before it is handed over, so the completion never gets a renewed account that
        // could not be stored. A renewal posts no accounts-changed notification.
        if (auto saved = self->save(renewed); !saved)
          return done(saved.error());
        done(std::move(renewed));
      });
}

}  // namespace platform::oauth
