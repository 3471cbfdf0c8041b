/*
 * Exercises the path from a token kept in a secret store to a request that carries it. Entries are
 * written as JSON under a service name, the account store turns them into accounts once access is
 * granted, and a social request takes its credential from such an account. The request fixture
 * builds on the account fixture, adding a server double, the consumer pair and one listed account.
 * Store answers arrive on the store's queue and are awaited with an empty sync, while request
 * answers arrive through the main run loop, which a test has to pump. Preferences and the shared
 * secret store outlive a test, so the teardown methods clear them.
 */
#include "platform/social/accounts.h"

#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "platform/secrets/service_keys.h"
#include "platform/social/oauth1.h"
#include "platform/social/social_request.h"
#include "platform/social/twitter_sign_in.h"
#include "tests/support/scoped_env.h"
#include "tests/support/server_double.h"

namespace platform::social {
namespace {

using kv::test::Reply;
using kv::test::ServerDouble;

class SocialAccountsTest : public ::testing::Test {
 protected:
  // The standard preferences are shared by the whole process, so a refusal set by one test would
  // otherwise decide the access answer of the next.
  void TearDown() override {
    UserDefaults::standardUserDefaults()->removeObjectForKey(std::string(kAccessSettingKeyPrefix) +
                                                             kAccountTypeIdentifierTwitter);
  }
  // The ASSERT leaves only this helper when it fails; the calling test carries on. Adding a user
  // who already has an entry replaces that entry, which the renewal test relies on.
  void addAccount(const std::string& user, const std::string& secret) {
    ASSERT_TRUE(secrets_->setSecretString("social.com.apple.twitter", user, secret));
  }
  // Requests access and waits for the answer on the store's queue.
  std::pair<bool, std::optional<Error>> requestAccess() {
    // These locals are captured by reference, so this method must not return before the handler
    // has run; the sync below sees to that.
    std::mutex mutex;
    std::optional<std::pair<bool, std::optional<Error>>> answer;
    bool onStoreQueue = false;
    store_->requestAccessToAccountsWithType(type_, [&](bool granted, std::optional<Error> e) {
      std::lock_guard lock(mutex);
      onStoreQueue = store_->queue()->isCurrent();
      answer.emplace(granted, e);
    });
    // The empty block is queued behind the pending answer, so once sync returns the handler has
    // finished. Without it the dereference of answer at the end could meet an empty optional.
    store_->queue()->sync([] {});
    std::lock_guard lock(mutex);
    EXPECT_TRUE(onStoreQueue);
    return *answer;
  }

  // Members are built in the order they are declared: the store needs the secrets and the type
  // comes from the store, so these three must not be reordered.
  std::shared_ptr<secrets::SecretStore> secrets_ = secrets::makeMemorySecretStore();
  std::shared_ptr<AccountStore> store_ = AccountStore::create(secrets_);
  std::shared_ptr<AccountType> type_ =
      store_->accountTypeWithAccountTypeIdentifier(kAccountTypeIdentifierTwitter);
};

TEST_F(SocialAccountsTest, AccessIsAnsweredByTheSettingAndNoAccountIsError6) {
  struct Case {
    const char* what;
    bool hasAccount;
    Value setting;
    bool granted;
    std::optional<std::int64_t> error;
    size_t listed;
  };
  // A null setting means the preference is absent, which counts as granted as long as an account
  // exists. A refusal carries no error, so a caller can tell it from the missing account, which
  // does.
  const Case cases[] = {
      {"no account", false, Value(), false, kAccountsErrorAccountNotFound, 0},
      {"granted by default", true, Value(), true, std::nullopt, 1},
      {"refused by the setting", true, Value(false), false, std::nullopt, 0},
      {"granted by the setting", true, Value(true), true, std::nullopt, 1},
  };
  // All cases share one store and one type, so each request has to replace the previous answer:
  // the second case leaves the type granted and the third must take that back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case removes an entry that was never written, so removeSecret has to report
    // success for an absent one too.
    if (c.hasAccount)
      addAccount("runner", R"({"oauth_token":"t","oauth_token_secret":"s"})");
    else
      ASSERT_TRUE(secrets_->removeSecret("social.com.apple.twitter", "runner"));
    UserDefaults::standardUserDefaults()->setObject(
        c.setting, std::string(kAccessSettingKeyPrefix) + kAccountTypeIdentifierTwitter);
    // The null value was just passed to setObject; removing the key makes the setting truly
    // absent, whatever an earlier case left there.
    if (c.setting.isNull())
      UserDefaults::standardUserDefaults()->removeObjectForKey(
          std::string(kAccessSettingKeyPrefix) + kAccountTypeIdentifierTwitter);
    auto [granted, error] = requestAccess();
    EXPECT_EQ(granted, c.granted);
    EXPECT_EQ(error.has_value(), c.error.has_value());
    // Both sides are tested so that a mismatch in presence, already reported above, does not lead
    // to reading an empty optional.
    if (error && c.error) {
      EXPECT_EQ(error->domain, kAccountsErrorDomain);
      EXPECT_EQ(error->code, *c.error);
    }
    EXPECT_EQ(type_->accessGranted(), c.granted && !c.error);
    // In the refused case the entry is still in the secret store, yet the list is empty: listing
    // depends on the granted access, not only on what is stored.
    EXPECT_EQ(store_->accountsWithAccountType(type_).size(), c.listed);
  }
}

TEST_F(SocialAccountsTest, AccountsCarryTheirCredentialSortedByName) {
  // Added out of order on purpose: zoe goes in first and must come out last, so the order cannot
  // be that of insertion.
  addAccount("zoe", R"({"oauth_token":"tz","oauth_token_secret":"sz"})");
  addAccount("anna", R"({"oauth_token":"ta","oauth_token_secret":"sa"})");
  addAccount("broken", "not json");
  ASSERT_TRUE(requestAccess().first);
  auto accounts = store_->accountsWithAccountType(type_);
  // The unreadable entry still counts as an account. By name it falls between the others, giving
  // anna, broken, zoe at 0, 1 and 2.
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[0]->username, "anna");
  EXPECT_EQ(accounts[0]->credential->oauthToken, "ta");
  EXPECT_FALSE(accounts[1]->credential) << "a damaged entry has no credential";
  // The identifier is made of the account type's identifier, a slash and the user name.
  EXPECT_EQ(accounts[2]->identifier, "com.apple.twitter/zoe");
}

TEST_F(SocialAccountsTest, RenewalIsRenewedWhileKeptRejectedWhenRevokedAndFailedWhenGone) {
  addAccount("anna", R"({"oauth_token":"ta","oauth_token_secret":"sa"})");
  ASSERT_TRUE(requestAccess().first);
  // Fetched once and reused for all cases; the entry behind it changes, so renewal must look at
  // the secret store rather than at the credential this object already holds.
  auto account = store_->accountsWithAccountType(type_).at(0);
  struct Case {
    const char* entry;  // nullptr: removed
    AccountCredentialRenewResult expected;
    std::optional<std::int64_t> error;
  };
  const Case cases[] = {
      {R"({"oauth_token":"ta","oauth_token_secret":"sa"})", AccountCredentialRenewResult::Renewed,
       std::nullopt},
      {R"({"revoked":true})", AccountCredentialRenewResult::Rejected,
       kAccountsErrorCredentialRejected},
      {nullptr, AccountCredentialRenewResult::Failed, kAccountsErrorAccountNotFound},
  };
  // The cases run in sequence on the same user: the entry is kept, then overwritten by a revoked
  // one, then removed.
  for (const auto& c : cases) {
    if (c.entry)
      addAccount("anna", c.entry);
    else
      ASSERT_TRUE(secrets_->removeSecret("social.com.apple.twitter", "anna"));
    std::optional<AccountCredentialRenewResult> result;
    std::optional<Error> error;
    store_->renewCredentialsForAccount(account,
                                       [&](AccountCredentialRenewResult r, std::optional<Error> e) {
                                         result = r;
                                         error = e;
                                       });
    store_->queue()->sync([] {});
    EXPECT_EQ(result, c.expected);
    // Reduces the error to its code so that one comparison covers both having no error and having
    // the right one.
    EXPECT_EQ(error ? std::optional(error->code) : std::nullopt, c.error);
  }
}

class SocialRequestTest : public SocialAccountsTest {
 protected:
  // The shared store must be set first, because setServiceKey takes no store argument and the
  // later checks expect the keys in secrets_.
  void SetUp() override {
    // The app's consumer credentials are service keys of the secret store.
    secrets::SecretStore::setShared(secrets_);
    ASSERT_TRUE(
        secrets::setServiceKey(std::string("SocialConsumerKey.") + kServiceTypeTwitter, "ckey"));
    ASSERT_TRUE(secrets::setServiceKey(std::string("SocialConsumerSecret.") + kServiceTypeTwitter,
                                       "csecret"));
    auto defaults = UserDefaults::standardUserDefaults();
    // Requests below name api.twitter.com; this setting sends them to the double instead.
    defaults->setObject(server_.baseUrl(), std::string("SocialAPIBaseURL.") + kServiceTypeTwitter);
    addAccount("anna", R"({"oauth_token":"tok","oauth_token_secret":"toksecret"})");
    // Accounts are listed only after access was granted, so this must come before the lookup;
    // at(0) would throw on an empty list.
    requestAccess();
    account_ = store_->accountsWithAccountType(type_).at(0);
  }
  // Removes the consumer names from the preferences as well, because the migration test writes
  // them there. The base teardown is called by hand since this override hides it.
  void TearDown() override {
    auto defaults = UserDefaults::standardUserDefaults();
    for (const char* key : {"SocialConsumerKey.", "SocialConsumerSecret.", "SocialAPIBaseURL."})
      defaults->removeObjectForKey(std::string(key) + kServiceTypeTwitter);
    secrets::SecretStore::setShared(nullptr);
    SocialAccountsTest::TearDown();
  }

  // The value of one oauth_ field of an Authorization header.
  static std::string field(const std::string& header, const std::string& name) {
    // The search includes the equals sign and the opening quote, so a longer name that merely
    // starts the same does not match. For oauth_token="tok" the value begins 11 + 2 characters
    // after the match and ends at the next quote. A missing field gives an empty string.
    auto at = header.find(name + "=\"");
    if (at == std::string::npos)
      return "";
    at += name.size() + 2;
    return header.substr(at, header.find('"', at) - at);
  }

  ServerDouble server_;
  std::shared_ptr<Account> account_;
};

TEST_F(SocialRequestTest, APostIsSignedForTheAccountAndGoesToTheConfiguredBase) {
  server_.post("/1.1/statuses/update.json", Reply::json(R"({"id":1})"));
  auto request = SocialRequest::requestForServiceType(
      kServiceTypeTwitter, RequestMethod::POST,
      *URL::parse("https://api.twitter.com/1.1/statuses/update.json"),
      Value::dictionary({{"status", "Ran 10 km & smiled"}}));
  request->setAccount(account_);
  // The outer optional tells whether the handler has run, the inner one whether it was given an
  // error.
  std::optional<std::optional<Error>> heard;
  request->performRequestWithHandler(
      [&](const Data&, const HTTPURLResponse*, const std::optional<Error>& e) { heard = e; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return heard.has_value(); }));
  EXPECT_FALSE(*heard);
  auto sent = server_.requestsTo("/1.1/statuses/update.json").at(0);
  // Form values use %20 for a space rather than a plus, and the ampersand is escaped so that it
  // cannot split the field.
  EXPECT_EQ(sent.body, "status=Ran%2010%20km%20%26%20smiled");
  std::string header = sent.header("Authorization");
  EXPECT_EQ(field(header, "oauth_consumer_key"), "ckey");
  EXPECT_EQ(field(header, "oauth_token"), "tok");
  // The server recomputes the signature from what it received.
  auto again =
      signOAuth1("POST", *URL::parse(server_.url("/1.1/statuses/update.json")),
                 {{"status", "Ran 10 km & smiled"}}, {"ckey", "csecret", "tok", "toksecret"},
                 field(header, "oauth_nonce"), field(header, "oauth_timestamp"));
  // The double's HTTP library hands header values over percent-decoded.
  EXPECT_EQ(header, text::percentDecode(again.authorizationHeader).value_or(""));
}

TEST_F(SocialRequestTest, FailuresAreClear) {
  server_.get("/x", Reply::withStatus(401));
  auto request = SocialRequest::requestForServiceType(kServiceTypeTwitter, RequestMethod::GET,
                                                      *URL::parse("https://api.twitter.com/x"), {});
  // Must run before setAccount: it shows that preparing a request without an account already
  // fails, with nothing sent.
  EXPECT_EQ(request->preparedURLRequest().error().code, kErrorNoAccount);
  request->setAccount(account_);
  std::optional<Error> error;
  bool done = false;
  request->performRequestWithHandler(
      [&](const Data&, const HTTPURLResponse*, const std::optional<Error>& e) {
        error = e;
        done = true;
      });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
  ASSERT_TRUE(error);
  // A 401 reaches the handler as an error even though the exchange itself succeeded; the status
  // travels in userInfo.
  EXPECT_EQ(error->code, kErrorHTTPStatus);
  EXPECT_EQ(error->userInfo[kHTTPStatusKey].integerValue(), 401);

  // An empty key counts as no key. The account is still set, so the missing consumer key is the
  // only thing left to complain about.
  ASSERT_TRUE(secrets::setServiceKey(std::string("SocialConsumerKey.") + kServiceTypeTwitter, ""));
  EXPECT_EQ(request->preparedURLRequest().error().code, kErrorNoConsumerKey);
  EXPECT_FALSE(SocialRequest::requestForServiceType("com.example.other", RequestMethod::GET,
                                                    *URL::parse("https://x.example/"), {}));
}

TEST_F(SocialRequestTest, AnImageGoesAsAPartAndOnlyTheProtocolIsSigned) {
  server_.post("/upload", Reply::json("{}"));
  auto request = SocialRequest::requestForServiceType(kServiceTypeTwitter, RequestMethod::POST,
                                                      *URL::parse("https://api.twitter.com/upload"),
                                                      Value::dictionary({{"status", "hi"}}));
  request->setAccount(account_);
  request->addMultipartData(Data{0xff, 0xd8, 0xff, 0xd9}, "media[]", "image/jpeg", "run.jpg");
  bool done = false;
  request->performRequestWithHandler(
      [&](const Data&, const HTTPURLResponse*, const std::optional<Error>&) { done = true; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
  auto sent = server_.requestsTo("/upload").at(0);
  // The image part comes before the text parameter in the body, and the indexes below depend on
  // that order.
  ASSERT_EQ(sent.formFields.size(), 2u);
  EXPECT_EQ(sent.formFields[0].name, "media[]");
  EXPECT_EQ(sent.formFields[0].contentType, "image/jpeg");
  EXPECT_EQ(sent.formFields[0].content, std::string("\xff\xd8\xff\xd9"));
  EXPECT_EQ(sent.formFields[1].content, "hi");
  std::string header = sent.header("Authorization");
  // The parameter list is empty here although status was sent: a multipart body stays out of the
  // signature, unlike the form post above, where status is signed.
  auto again = signOAuth1("POST", *URL::parse(server_.url("/upload")), {},
                          {"ckey", "csecret", "tok", "toksecret"}, field(header, "oauth_nonce"),
                          field(header, "oauth_timestamp"));
  // The double's HTTP library hands header values over percent-decoded.
  EXPECT_EQ(header, text::percentDecode(again.authorizationHeader).value_or(""));
}

// The app's consumer credentials: the environment first, else the secret store; a pair an
// older version left in the preferences moves into the secret store and leaves the file.
TEST_F(SocialRequestTest, ConsumerCredentialsNeverStayInThePreferences) {
  const std::string keyName = std::string("SocialConsumerKey.") + kServiceTypeTwitter;
  const std::string secretName = std::string("SocialConsumerSecret.") + kServiceTypeTwitter;
  {
    // The inner block limits how long the environment values last; they take precedence over the
    // pair from SetUp, and the later steps need them gone.
    kv::test::ScopedEnv key("KESTRAVON_TWITTER_CONSUMER_KEY", "env-key");
    kv::test::ScopedEnv secret("KESTRAVON_TWITTER_CONSUMER_SECRET", "env-secret");
    auto fromEnvironment = consumerCredentials(kServiceTypeTwitter);
    ASSERT_TRUE(fromEnvironment);
    EXPECT_EQ(fromEnvironment->key, "env-key");
    EXPECT_EQ(fromEnvironment->secret, "env-secret");
  }
  // Emptying both service keys takes away the pair from SetUp, so the next lookup finds nothing
  // and the old preferences get their turn afterwards.
  ASSERT_TRUE(secrets::setServiceKey(keyName, ""));
  ASSERT_TRUE(secrets::setServiceKey(secretName, ""));
  EXPECT_FALSE(consumerCredentials(kServiceTypeTwitter));

  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setObject("old-key", keyName);
  defaults->setObject("old-secret", secretName);
  // This lookup does the move itself: it returns the old pair, writes it to the secret store and
  // clears both preferences, as the checks below confirm.
  auto moved = consumerCredentials(kServiceTypeTwitter);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->secret, "old-secret");
  EXPECT_TRUE(defaults->objectForKey(keyName).isNull());
  EXPECT_TRUE(defaults->objectForKey(secretName).isNull());
  EXPECT_EQ(secrets_->secretString(secrets::kServiceKeysService, secretName)->value_or(""),
            "old-secret");
}

// A Facebook request carries the account's token in its header; a token in the address (a
// Graph paging link) or in the parameters is dropped.
TEST_F(SocialRequestTest, AFacebookTokenNeverGoesIntoTheAddress) {
  // Built by hand without an account store; the request is only prepared and never sent, so no
  // server is involved.
  auto account = std::make_shared<Account>();
  account->accountType = std::make_shared<AccountType>(kAccountTypeIdentifierFacebook);
  account->credential = AccountCredential{"fb-token", {}};
  // Two tokens are planted, one in the address and one in the parameters, each beside a harmless
  // value that has to survive.
  auto request = SocialRequest::requestForServiceType(
      kServiceTypeFacebook, RequestMethod::GET,
      *URL::parse("https://graph.facebook.com/me/friends?access_token=old&after=3"),
      Value::dictionary({{"access_token", "fb-token"}, {"fields", "id,name"}}));
  request->setAccount(account);
  auto prepared = request->preparedURLRequest();
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->url.absoluteString().find("access_token"), std::string::npos)
      << prepared->url.absoluteString();
  EXPECT_EQ(prepared->url.queryValue("after"), "3");
  EXPECT_EQ(prepared->url.queryValue("fields"), "id,name");
  EXPECT_EQ(prepared->valueForHTTPHeaderField("Authorization"), "OAuth fb-token");
}

}  // namespace
}  // namespace platform::social
