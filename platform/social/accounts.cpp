/*
 * Presents secret store entries as social accounts and guards them with a grant kept in the
 * account type object. A caller gets a type, requests access with it and then lists its accounts
 * using that same object. Requests and renewals run on the store's serial queue and answer there,
 * while listing reads the secret store directly on the calling thread. Nothing is cached: read()
 * builds new Account objects on each call.
 */
#include "platform/social/accounts.h"

#include <mutex>

#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"

namespace platform::social {

namespace {

std::string serviceFor(const std::string& type) {
  return "social." + type;
}

// The token alone decides: text that does not parse, or an oauth_token that is missing, empty or
// not a string, gives nullopt.
std::optional<AccountCredential> parseCredential(const std::string& text) {
  auto parsed = JSONSerialization::JSONObjectWithData(text);
  if (!parsed || !(*parsed)["oauth_token"].isString() ||
      (*parsed)["oauth_token"].asString().empty())
    return std::nullopt;
  return AccountCredential{(*parsed)["oauth_token"].asString(),
                           (*parsed)["oauth_token_secret"].asString()};
}

}  // namespace

bool AccountStore::accessAllowedBySetting(const std::string& typeIdentifier) {
  Value setting = UserDefaults::standardUserDefaults()->objectForKey(
      std::string(kAccessSettingKeyPrefix) + typeIdentifier);
  return setting.isNull() ? true : setting.boolValue();
}

bool AccountType::accessGranted() const {
  // The store's queue writes the flag while other threads may be asking for it.
  std::lock_guard lock(mutex_);
  return granted_;
}

std::shared_ptr<AccountStore> AccountStore::create(std::shared_ptr<secrets::SecretStore> secrets) {
  return std::make_shared<AccountStore>(
      secrets ? std::move(secrets) : secrets::SecretStore::shared(),
      DispatchQueue::createSerial("social.accounts"));
}

AccountStore::AccountStore(std::shared_ptr<secrets::SecretStore> secrets, DispatchQueuePtr queue)
    : secrets_(std::move(secrets)), queue_(std::move(queue)) {}

std::shared_ptr<AccountType> AccountStore::accountTypeWithAccountTypeIdentifier(
    const std::string& identifier) {
  if (identifier != kAccountTypeIdentifierTwitter &&
      identifier != kAccountTypeIdentifierSinaWeibo && identifier != kAccountTypeIdentifierFacebook)
    return nullptr;
  // Each call makes a separate object whose grant starts as false, so access granted to one does
  // not show in another with the same identifier.
  return std::make_shared<AccountType>(identifier);
}

// The type must not be null. A failure to list the names looks the same as having no accounts, and
// an entry whose secret cannot be read is left out.
std::vector<std::shared_ptr<Account>> AccountStore::read(
    const std::shared_ptr<AccountType>& type) const {
  std::vector<std::shared_ptr<Account>> out;
  auto names = secrets_->accounts(serviceFor(type->identifier()));
  if (!names)
    return out;
  for (const auto& name : *names) {
    auto secret = secrets_->secretString(serviceFor(type->identifier()), name);
    if (!secret || !*secret)
      continue;
    auto account = std::make_shared<Account>();
    account->identifier = type->identifier() + "/" + name;
    account->username = name;
    account->accountType = type;
    // A damaged entry is still an account, only without a credential.
    account->credential = parseCredential(**secret);
    out.push_back(std::move(account));
  }
  return out;
}

void AccountStore::requestAccessToAccountsWithType(
    const std::shared_ptr<AccountType>& type,
    std::function<void(bool, std::optional<Error>)> completion) {
  // Keeps the store alive until the queued work has run.
  auto self = std::static_pointer_cast<AccountStore>(shared_from_this());
  queue_->async([self, type, completion = std::move(completion)] {
    if (!type)
      return completion(false, Error(kAccountsErrorDomain, kAccountsErrorAccountNotFound,
                                     "There is no such account type."));
    if (self->read(type).empty())
      return completion(false, Error(kAccountsErrorDomain, kAccountsErrorAccountNotFound,
                                     "There is no account of this type."));
    bool granted = accessAllowedBySetting(type->identifier());
    {
      // The lock ends before the completion is called, because the completion may well call
      // accountsWithAccountType(), which takes the same non-recursive mutex and would deadlock. A
      // refusal is stored too and so withdraws an earlier grant.
      std::lock_guard lock(type->mutex_);
      type->granted_ = granted;
    }
    completion(granted, std::nullopt);
  });
}

std::vector<std::shared_ptr<Account>> AccountStore::accountsWithAccountType(
    const std::shared_ptr<AccountType>& type) const {
  if (!type || !type->accessGranted())
    return {};
  return read(type);
}

void AccountStore::renewCredentialsForAccount(
    const std::shared_ptr<Account>& account,
    std::function<void(AccountCredentialRenewResult, std::optional<Error>)> completion) {
  auto self = std::static_pointer_cast<AccountStore>(shared_from_this());
  queue_->async([self, account, completion = std::move(completion)] {
    // Looks the account up again by user name within its type and contacts no service. A null
    // account, or one without a type, falls through to Failed.
    if (account && account->accountType)
      for (const auto& kept : self->read(account->accountType))
        if (kept->username == account->username) {
          // Kept but unusable: the credential was revoked, and asking again will not help.
          if (!kept->credential)
            return completion(AccountCredentialRenewResult::Rejected,
                              Error(kAccountsErrorDomain, kAccountsErrorCredentialRejected,
                                    "The account's credential was rejected."));
          // Updates the caller's object in place before the completion runs, so the new credential
          // can be read from there. In the rejected case above, the old credential stays in the
          // object.
          account->credential = kept->credential;
          return completion(AccountCredentialRenewResult::Renewed, std::nullopt);
        }
    completion(AccountCredentialRenewResult::Failed,
               Error(kAccountsErrorDomain, kAccountsErrorAccountNotFound,
                     "The account is no longer kept."));
  });
}

}  // namespace platform::social
