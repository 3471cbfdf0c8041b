/*
 * Runs the whole Twitter sign-in against a server double: a request token is fetched, its page is
 * opened, the redirect comes back through handleOpenURL, and the user's token ends up in the
 * secret store. The fixture plays the browser by registering itself as the handler for http
 * addresses. A sign-in is process-wide state, so a redirect is taken only while one is waiting and
 * only for its own callback address. Failures are checked to leave the secret store empty. The
 * last test covers the token response parser by itself.
 */
#include "platform/social/twitter_sign_in.h"

#include <gtest/gtest.h>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/oauth/browser_login.h"
#include "platform/oauth/oauth2.h"
#include "platform/secrets/secret_store.h"
#include "platform/social/social_request.h"
#include "tests/support/oauth1_server_double.h"
#include "tests/support/oauth_server_double.h"
#include "tests/support/scoped_env.h"
#include "tests/support/virtual_time_pump.h"

namespace platform::social {
namespace {

using kv::test::OAuth1ServerDouble;
using kv::test::ServerDouble;

const URL kCallback = *URL::parse("com.kestravon.ios.pro://twitter-login");

// Twitter's sign-in on the double, the app's consumer credentials in the environment, a memory
// secret store, and a browser that shows each page and hands a redirect back to the app as the
// desktop would.
class TwitterSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    secrets::SecretStore::setShared(secrets_);
    UserDefaults::standardUserDefaults()->setObject(server_.baseUrl(), apiSetting());
    // Opening the sign-in page lands here instead of in a real browser; returning true reports the
    // page as opened.
    Application::sharedApplication()->registerURLHandler("http", [this](const std::string& page) {
      pages_.push_back(page);
      if (!browserAnswers_)
        return true;
      // The redirect is posted to the run loop rather than delivered directly, so it reaches the
      // sign-in on a later turn, not from inside the call that opens the page.
      if (auto back = kv::test::redirectLocationOf(page))
        RunLoop::main().post([back] { TwitterSignIn::handleOpenURL(*URL::parse(*back)); });
      return true;
    });
  }
  void TearDown() override {
    Application::sharedApplication()->unregisterURLHandler("http");
    UserDefaults::standardUserDefaults()->removeObjectForKey(apiSetting());
    secrets::SecretStore::setShared(nullptr);
  }
  static std::string apiSetting() { return std::string("SocialAPIBaseURL.") + kServiceTypeTwitter; }

  Result<std::shared_ptr<Account>> signIn() {
    std::optional<Result<std::shared_ptr<Account>>> heard;
    TwitterSignIn::signIn(kCallback, [&](Result<std::shared_ptr<Account>> r) { heard = r; });
    // The wait is bounded, so a sign-in that never answers fails the test instead of hanging it;
    // the line below then returns a stand-alone error rather than reading an empty optional.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return heard.has_value(); }, 10));
    return heard ? *heard : Result<std::shared_ptr<Account>>(Error("test", 0, "no answer"));
  }
  std::vector<std::string> keptAccounts() {
    // A failed listing is treated as no accounts, so callers can simply test for emptiness.
    auto names = secrets_->accounts("social.com.apple.twitter");
    return names ? *names : std::vector<std::string>{};
  }

  kv::test::ScopedEnv key_{"KESTRAVON_TWITTER_CONSUMER_KEY", "kestravon-desktop"};
  kv::test::ScopedEnv secret_{"KESTRAVON_TWITTER_CONSUMER_SECRET", "consumer-secret"};
  std::shared_ptr<secrets::SecretStore> secrets_ = secrets::makeMemorySecretStore();
  // Must stay above twitter_, which is constructed with a reference to this server.
  ServerDouble server_;
  OAuth1ServerDouble twitter_{server_, {}};
  std::vector<std::string> pages_;
  bool browserAnswers_ = true;
};

TEST_F(TwitterSignInTest, TheUsersTokenGoesToTheSecretStoreWhereTheLoginFindsIt) {
  auto account = signIn();
  ASSERT_TRUE(account) << account.error().localizedDescription();
  EXPECT_EQ((*account)->username, "anna_runs");
  ASSERT_TRUE((*account)->credential);
  EXPECT_EQ((*account)->credential->oauthToken, "user-token-1");

  // Three signed steps: the request token for the app's address, the page, the exchange.
  const auto calls = twitter_.calls();
  ASSERT_EQ(calls.size(), 3u);
  // The double notes in why what it found wrong with a call, so an empty text means that the call
  // was accepted.
  for (const auto& call : calls)
    EXPECT_TRUE(call.why.empty()) << call.path << ": " << call.why;
  EXPECT_EQ(calls[0].oauth.at("oauth_callback"), kCallback.absoluteString());
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_NE(pages_[0].find("/oauth/authorize?oauth_token=request-token-1"), std::string::npos);

  // The system account store of the Twitter login lists it, with the user's secret.
  auto store = AccountStore::create(secrets_);
  auto type = store->accountTypeWithAccountTypeIdentifier(kAccountTypeIdentifierTwitter);
  // Reads the entries without requesting access first, unlike accountsWithAccountType, which lists
  // only after a grant.
  auto stored = store->storedAccounts(type);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->username, "anna_runs");
  EXPECT_EQ(stored[0]->credential->oauthTokenSecret, "user-token-secret-1");
  // The finished sign-in has let go of its state, which is why the same callback with its original
  // token is turned away below.
  EXPECT_FALSE(TwitterSignIn::isSigningIn());
  // The callback of a finished sign-in is not taken again.
  EXPECT_FALSE(TwitterSignIn::handleOpenURL(
      *URL::parse(kCallback.absoluteString() + "?oauth_token=request-token-1&oauth_verifier=x")));
}

TEST_F(TwitterSignInTest, EveryFailureIsAnErrorAndKeepsNothing) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::int64_t code;
  };
  // Arrangements pile up, as nothing undoes the one before. The user still refuses in the second
  // case, yet the code is that of a failed sign-in, so the wrong secret must end it before the
  // page. Without a key, the third ends for that reason alone. Reordering the cases would change
  // what they show.
  const Case cases[] = {
      {"the user refuses", [this] { twitter_.setUserRefuses(true); }, kErrorSignInDenied},
      {"a wrong consumer secret", [] { setenv("KESTRAVON_TWITTER_CONSUMER_SECRET", "guessed", 1); },
       kErrorSignInFailed},
      {"no consumer key", [] { unsetenv("KESTRAVON_TWITTER_CONSUMER_KEY"); }, kErrorNoConsumerKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    auto account = signIn();
    ASSERT_FALSE(account);
    EXPECT_EQ(account.error().domain, kErrorDomain);
    EXPECT_EQ(account.error().code, c.code) << account.error().localizedDescription();
    EXPECT_TRUE(keptAccounts().empty());
  }
}

// The callback must carry the token of this sign-in's page: another page's answer (or a forged
// one) ends the sign-in as failed and keeps nothing.
TEST_F(TwitterSignInTest, AnAnswerForAnotherPageIsRefused) {
  // The page is opened but nothing comes back by itself, so the test can supply its own answers.
  browserAnswers_ = false;
  std::optional<Result<std::shared_ptr<Account>>> heard;
  TwitterSignIn::signIn(kCallback, [&](Result<std::shared_ptr<Account>> r) { heard = r; });
  // A callback is taken only while a sign-in waits for one, so the page has to be open before the
  // addresses below are tried.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !pages_.empty(); }, 10));
  EXPECT_FALSE(TwitterSignIn::handleOpenURL(*URL::parse("com.kestravon.ios.pro://elsewhere?a=1")))
      << "not the callback";
  // True means only that the address was recognised as the callback. The mismatched token is
  // reported through the completion, which is why the loop is pumped again.
  EXPECT_TRUE(TwitterSignIn::handleOpenURL(
      *URL::parse(kCallback.absoluteString() + "?oauth_token=forged&oauth_verifier=v")));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return heard.has_value(); }, 10));
  ASSERT_FALSE(*heard);
  EXPECT_EQ(heard->error().code, kErrorSignInFailed);
  EXPECT_TRUE(keptAccounts().empty());
  // No user token was issued, so the exchange step was not completed for the forged answer.
  EXPECT_TRUE(twitter_.issuedUserTokens().empty());
}

// A page the user never finishes ends the sign-in at the browser login's time limit; its late
// answer is not taken.
TEST_F(TwitterSignInTest, AnUnfinishedPageEndsAtTheTimeLimit) {
  ScopedVirtualClock clock;
  browserAnswers_ = false;
  std::optional<Result<std::shared_ptr<Account>>> heard;
  TwitterSignIn::signIn(kCallback, [&](Result<std::shared_ptr<Account>> r) { heard = r; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !pages_.empty(); }, 10));
  // Stops just short of the limit to show that the sign-in is still waiting; the next pump carries
  // it over.
  kv::test::pumpVirtualTime(clock, oauth::kBrowserLoginTimeLimit - 1);
  EXPECT_FALSE(heard);
  ASSERT_TRUE(kv::test::pumpVirtualTimeUntil(
      clock, [&] { return heard.has_value(); }, 5));
  ASSERT_FALSE(*heard);
  // The timeout comes through with the browser login's own error domain, not the social one used
  // for the other failures.
  EXPECT_EQ(heard->error().domain, oauth::kErrorDomain);
  EXPECT_EQ(heard->error().code, oauth::kErrorLoginTimedOut);
  // This is the genuine redirect for the page, with the matching token, so only the ended sign-in
  // can be the reason for refusing it.
  auto back = kv::test::redirectLocationOf(pages_[0]);
  ASSERT_TRUE(back);
  EXPECT_FALSE(TwitterSignIn::handleOpenURL(*URL::parse(*back)));
  // Gives any work started by the late answer a chance to run before the store is checked.
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(keptAccounts().empty());
}

TEST(OAuth1TokenResponseTest, ReadsTheFieldsDefensively) {
  struct Case {
    std::string body;
    bool ok;
  };
  // The order of fields is free and a trailing ampersand is tolerated. A missing or empty token
  // part, a name given twice and a broken percent escape each refuse the whole body, rather than
  // yielding the fields that could be read.
  const Case cases[] = {
      {"oauth_token=a&oauth_token_secret=b&screen_name=anna", true},
      {"oauth_token_secret=b&oauth_token=a%20b&", true},
      {"oauth_token=a", false},
      {"oauth_token=&oauth_token_secret=b", false},
      {"oauth_token=a&oauth_token_secret=b&oauth_token=c", false},
      {"oauth_token=%zz&oauth_token_secret=b", false},
      {std::string(9000, 'a'), false},
      {"", false},
      {"<html>Over capacity</html>", false},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters so that the 9000-letter body does not flood a failure message.
    SCOPED_TRACE(c.body.substr(0, 60));
    auto fields = parseOAuth1TokenResponse(c.body);
    EXPECT_EQ(static_cast<bool>(fields), c.ok);
    if (!fields) {
      EXPECT_EQ(fields.error().code, kErrorSignInFailed);
    }
  }
  // Both required fields are present and well formed, so the 70 extra ones, 72 in all, are what
  // gets this body refused.
  std::string many = "oauth_token=a&oauth_token_secret=b";
  for (int i = 0; i < 70; ++i)
    many += "&f" + std::to_string(i) + "=x";
  EXPECT_FALSE(parseOAuth1TokenResponse(many));
  // Values are percent-decoded before they are returned.
  EXPECT_EQ(parseOAuth1TokenResponse("oauth_token=a%20b&oauth_token_secret=s")->at("oauth_token"),
            "a b");
}

}  // namespace
}  // namespace platform::social
