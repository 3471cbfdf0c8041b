#include "platform/oauth/oauth2.h"

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/oauth/oauth_redirect.h"
#include "platform/oauth/oauth_token.h"
#include "platform/secrets/secret_store.h"
#include "tests/support/server_double.h"

namespace platform::oauth {
namespace {

using kv::test::Reply;
using kv::test::ServerDouble;

constexpr const char* kType = "provider";

// What the store announced, in order.
struct Announcements {
  explicit Announcements(const AccountStore& store) {
    for (const char* name :
         {kAccountStoreAccountsDidChangeNotification, kAccountStoreDidFailToRequestAccessNotification,
          kAccountDidFailToGetAccessTokenNotification}) {
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(
          name, &store, [this](const Notification& n) {
            names.push_back(n.name);
            errors.push_back(errorFromNotification(n));
            onMain = onMain && isMainThread();
          }));
    }
  }
  std::vector<ObserverToken> tokens;
  std::vector<std::string> names;
  std::vector<std::optional<Error>> errors;
  bool onMain = true;
};

class OAuth2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    AccountTypeConfiguration c;
    c.clientId = "client id";
    c.clientSecret = "se:cret";
    c.authorizationURL = *URL::parse("https://provider.example/oauth/authorize");
    c.tokenURL = *URL::parse(server_.url("/token"));
    c.redirectURL = *URL::parse("https://app.example/auth/callback");
    c.scopes = {"profile", "sports"};
    c.tokenRequestHeaders.set("Authentication", "extra-value");
    store_->setConfiguration(c, kType);
  }

  // Starts an authorization and returns the state its page carries.
  std::string startAuthorization() {
    std::optional<URL> page;
    store_->requestAccessToAccountWithType(kType, [&](const URL& url) { page = url; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return page.has_value(); }));
    lastPage_ = page;
    return page ? page->queryValue("state").value_or("") : "";
  }

  bool waitForAnnouncement(Announcements& seen, size_t count = 1) {
    return RunLoop::main().runUntil([&] { return seen.names.size() >= count; });
  }

  std::shared_ptr<secrets::SecretStore> secrets_ = secrets::makeMemorySecretStore();
  std::shared_ptr<AccountStore> store_ = AccountStore::create(secrets_);
  ServerDouble server_;
  std::optional<URL> lastPage_;
};

TEST_F(OAuth2Test, TheAuthorizationPageCarriesClientRedirectScopesAndAFreshState) {
  std::optional<URL> page;
  store_->requestAccessToAccountWithType(kType, [&](const URL& url) { page = url; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return page.has_value(); }));
  EXPECT_EQ(page->host(), "provider.example");
  EXPECT_EQ(page->path(), "/oauth/authorize");
  EXPECT_EQ(page->queryValue("response_type"), "code");
  EXPECT_EQ(page->queryValue("client_id"), "client id");
  EXPECT_EQ(page->queryValue("redirect_uri"), "https://app.example/auth/callback");
  EXPECT_EQ(page->queryValue("scope"), "profile sports");
  EXPECT_EQ(page->queryValue("state")->size(), 32u);
  EXPECT_EQ(page->queryValue("code_challenge")->size(), 43u);
  EXPECT_EQ(page->queryValue("code_challenge_method"), "S256");
  EXPECT_NE(startAuthorization(), page->queryValue("state")) << "every authorization has its own";
}

TEST_F(OAuth2Test, OnlyTheExactRedirectWithItsStateCounts) {
  server_.post("/token", Reply::json(R"({"access_token":"at","refresh_token":"rt"})"));
  struct Case {
    const char* what;
    std::string url;  // "{state}" stands for the authorization's state
    bool taken;
    std::optional<std::int64_t> failure;  // error code announced; none: the code is exchanged
  };
  const Case cases[] = {
      {"exact", "https://app.example/auth/callback?code=c1&state={state}", true, std::nullopt},
      {"default port written out", "https://app.example:443/auth/callback?code=c1&state={state}",
       true, std::nullopt},
      {"other path", "https://app.example/auth/other?code=c1&state={state}", false, std::nullopt},
      {"extended path", "https://app.example/auth/callback/more?code=c1&state={state}", false,
       std::nullopt},
      {"path prefix", "https://app.example/auth/callbackx?code=c1&state={state}", false,
       std::nullopt},
      {"other port", "https://app.example:8443/auth/callback?code=c1&state={state}", false,
       std::nullopt},
      {"other scheme", "http://app.example/auth/callback?code=c1&state={state}", false,
       std::nullopt},
      {"other host", "https://evil.example/auth/callback?code=c1&state={state}", false,
       std::nullopt},
      {"wrong state", "https://app.example/auth/callback?code=c1&state=0123", true,
       kErrorStateMismatch},
      {"no state", "https://app.example/auth/callback?code=c1", true, kErrorStateMismatch},
      {"access denied",
       "https://app.example/auth/callback?error=access_denied&error_description=No+thanks&state={"
       "state}",
       true, kErrorAccessDenied},
      {"no code", "https://app.example/auth/callback?state={state}", true,
       kErrorNoAuthorizationCode},
      {"not UTF-8", "https://app.example/auth/callback?code=%C3%28&state={state}", true,
       kErrorMalformedRedirect},
      {"code twice", "https://app.example/auth/callback?code=a&code=b&state={state}", true,
       kErrorMalformedRedirect},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.clearRequests();
    Announcements seen(*store_);
    std::string state = startAuthorization();
    std::string text = c.url;
    if (auto at = text.find("{state}"); at != std::string::npos)
      text.replace(at, 7, state);
    auto url = URL::parse(text);
    ASSERT_TRUE(url);
    EXPECT_EQ(store_->handleRedirectURL(*url), c.taken);
    if (!c.taken) {
      RunLoop::main().runUntilIdle();
      EXPECT_TRUE(seen.names.empty());
      continue;
    }
    ASSERT_TRUE(waitForAnnouncement(seen));
    if (c.failure) {
      EXPECT_EQ(seen.names[0], kAccountStoreDidFailToRequestAccessNotification);
      ASSERT_TRUE(seen.errors[0]);
      EXPECT_EQ(seen.errors[0]->domain, kErrorDomain);
      EXPECT_EQ(seen.errors[0]->code, *c.failure);
      EXPECT_EQ(server_.requestCount(), 0u) << "nothing is exchanged";
    } else {
      EXPECT_EQ(seen.names[0], kAccountStoreAccountsDidChangeNotification);
      EXPECT_EQ(server_.requestsTo("/token").size(), 1u);
    }
    EXPECT_TRUE(seen.onMain);
    // The authorization is over: the same answer again is not taken.
    EXPECT_FALSE(store_->handleRedirectURL(*url));
  }
}

TEST_F(OAuth2Test, AccessDeniedCarriesTheProvidersWords) {
  Announcements seen(*store_);
  std::string state = startAuthorization();
  ASSERT_TRUE(store_->handleRedirectURL(*URL::parse(
      "https://app.example/auth/callback?error=access_denied&error_description=No+thanks&state=" +
      state)));
  ASSERT_TRUE(waitForAnnouncement(seen));
  EXPECT_EQ(seen.errors[0]->localizedDescription(), "No thanks");
  EXPECT_EQ(seen.errors[0]->userInfo[kOAuthErrorKey].asString(), "access_denied");
}

TEST_F(OAuth2Test, TheCodeIsExchangedWithBasicClientAuthAndTheAccountKeptInTheSecretStore) {
  server_.post("/token", Reply::json(R"({"access_token":"acc-1","refresh_token":"ref-1",)"
                                     R"("token_type":"bearer","expires_in":3600,"scope":"profile"})"));
  Announcements seen(*store_);
  std::string state = startAuthorization();
  ASSERT_TRUE(store_->handleRedirectURL(
      *URL::parse("https://app.example/auth/callback?code=the%2Fcode&state=" + state)));
  ASSERT_TRUE(waitForAnnouncement(seen));
  ASSERT_EQ(seen.names[0], kAccountStoreAccountsDidChangeNotification)
      << seen.errors[0]->localizedDescription();

  auto sent = server_.requestsTo("/token").at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
  // base64("client%20id:se%3Acret")
  EXPECT_EQ(sent.header("Authorization"), "Basic Y2xpZW50JTIwaWQ6c2UlM0FjcmV0");
  EXPECT_EQ(sent.header("Authentication"), "extra-value");
  const std::string fields =
      "grant_type=authorization_code&code=the%2Fcode&redirect_uri=https%3A%2F%2Fapp.example%"
      "2Fauth%2Fcallback&client_id=client%20id&code_verifier=";
  ASSERT_EQ(sent.body.rfind(fields, 0), 0u) << sent.body;
  // The verifier is the one the page's challenge was made from.
  const std::string verifier = sent.body.substr(fields.size());
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(pkceS256Challenge(verifier), lastPage_->queryValue("code_challenge"));

  auto accounts = store_->accountsWithAccountType(kType);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].accessToken.accessToken, "acc-1");
  EXPECT_EQ(accounts[0].accessToken.refreshToken, "ref-1");
  EXPECT_EQ(accounts[0].accessToken.scopes, std::set<std::string>{"profile"});
  EXPECT_TRUE(accounts[0].accessToken.expiresAt.has_value());
  // The tokens are in the secret store and nowhere else.
  auto kept = secrets_->secretString("oauth2.provider", accounts[0].identifier);
  ASSERT_TRUE(kept && *kept);
  EXPECT_NE((*kept)->find("ref-1"), std::string::npos);

  store_->removeAccount(accounts[0]);
  EXPECT_TRUE(store_->accountsWithAccountType(kType).empty());
  EXPECT_TRUE(secrets_->accounts("oauth2.provider")->empty());
}

TEST_F(OAuth2Test, ABadTokenAnswerFailsWithItsHTTPStatus) {
  struct Case {
    const char* what;
    Reply reply;
    std::string domain;
    std::int64_t code;
    std::string oauthError;
  };
  const Case cases[] = {
      {"not JSON", Reply::text("<html>oops</html>"), kErrorDomain, kErrorMalformedTokenResponse, ""},
      {"no token", Reply::json(R"({"token_type":"bearer"})"), kErrorDomain,
       kErrorMalformedTokenResponse, ""},
      {"refused", Reply::json(R"({"error":"invalid_grant"})", 400), kHTTPErrorDomain, 400,
       "invalid_grant"},
      {"server error", Reply::text("down", 503), kHTTPErrorDomain, 503, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.post("/token", c.reply);
    Announcements seen(*store_);
    std::string state = startAuthorization();
    ASSERT_TRUE(store_->handleRedirectURL(
        *URL::parse("https://app.example/auth/callback?code=x&state=" + state)));
    ASSERT_TRUE(waitForAnnouncement(seen));
    EXPECT_EQ(seen.names[0], kAccountStoreDidFailToRequestAccessNotification);
    ASSERT_TRUE(seen.errors[0]);
    EXPECT_EQ(seen.errors[0]->domain, c.domain);
    EXPECT_EQ(seen.errors[0]->code, c.code);
    EXPECT_EQ(seen.errors[0]->userInfo[kHTTPStatusKey].integerValue(), c.reply.status);
    EXPECT_EQ(seen.errors[0]->userInfo[kOAuthErrorKey].asString(), c.oauthError);
    EXPECT_TRUE(store_->accountsWithAccountType(kType).empty());
  }
}

TEST_F(OAuth2Test, AnUnconfiguredTypeFailsToRequestAccess) {
  Announcements seen(*store_);
  bool handed = false;
  store_->requestAccessToAccountWithType("nobody", [&](const URL&) { handed = true; });
  ASSERT_TRUE(waitForAnnouncement(seen));
  EXPECT_FALSE(handed);
  EXPECT_EQ(seen.errors[0]->code, kErrorUnknownAccountType);
}

class ResourceRequestTest : public OAuth2Test {
 protected:
  Account storedAccount(std::string refreshToken = "ref-1") {
    Account a;
    a.identifier = "A1";
    a.accountType = kType;
    a.accessToken.accessToken = "old-token";
    a.accessToken.refreshToken = std::move(refreshToken);
    a.createdAt = 1;
    EXPECT_TRUE(secrets_->setSecretString("oauth2.provider", "A1", serializeAccount(a)));
    return a;
  }

  struct Answer {
    bool done = false;
    int status = 0;
    std::string body;
    std::optional<Error> error;
  };
  Answer perform(const Account& account, const std::string& method = "GET",
                 Value parameters = {}) {
    Answer answer;
    auto request = ResourceRequest::performMethod(
        method, *URL::parse(server_.url("/me")), parameters, account,
        [&](const HTTPURLResponse* response, const Data& body, std::optional<Error> error) {
          answer.done = true;
          answer.status = response ? response->statusCode : 0;
          answer.body.assign(body.begin(), body.end());
          answer.error = std::move(error);
        },
        store_);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer.done; }));
    return answer;
  }
};

TEST_F(ResourceRequestTest, AddsTheTokenAndParameters) {
  server_.get("/me", Reply::json(R"({"name":"Runner"})"));
  auto answer = perform(storedAccount(), "GET", Value::dictionary({{"fields", "a b"}, {"n", 2}}));
  EXPECT_EQ(answer.status, 200);
  EXPECT_FALSE(answer.error);
  auto sent = server_.requestsTo("/me").at(0);
  EXPECT_EQ(sent.header("Authorization"), "Bearer old-token");
  EXPECT_EQ(sent.queryValue("fields"), "a b");
  EXPECT_EQ(sent.queryValue("n"), "2");
}

TEST_F(ResourceRequestTest, A401RefreshesOnceAndRetriesWithTheNewToken) {
  server_.onSequence("GET", "/me",
                     {Reply::withStatus(401), Reply::json(R"({"name":"Runner"})")});
  server_.post("/token", Reply::json(R"({"access_token":"new-token","expires_in":60})"));
  Announcements seen(*store_);
  auto answer = perform(storedAccount());
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"name":"Runner"})");
  EXPECT_FALSE(answer.error);
  auto calls = server_.requestsTo("/me");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].header("Authorization"), "Bearer new-token");
  auto refresh = server_.requestsTo("/token").at(0);
  EXPECT_EQ(refresh.body, "grant_type=refresh_token&refresh_token=ref-1");
  EXPECT_EQ(refresh.header("Authorization"), "Basic Y2xpZW50JTIwaWQ6c2UlM0FjcmV0");
  // The new token is kept; the refresh token the provider did not resend stays.
  auto kept = store_->accountWithIdentifier(kType, "A1");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->accessToken.accessToken, "new-token");
  EXPECT_EQ(kept->accessToken.refreshToken, "ref-1");
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(seen.names.empty());
}

TEST_F(ResourceRequestTest, ASecond401IsTheAnswer) {
  server_.get("/me", Reply::json(R"({"error":"invalid_token"})", 401));
  server_.post("/token", Reply::json(R"({"access_token":"new-token"})"));
  auto answer = perform(storedAccount());
  EXPECT_EQ(answer.status, 401);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->domain, kHTTPErrorDomain);
  EXPECT_EQ(answer.error->code, 401);
  EXPECT_EQ(server_.requestsTo("/me").size(), 2u);
  EXPECT_EQ(server_.requestsTo("/token").size(), 1u);
}

TEST_F(ResourceRequestTest, AFailedRefreshIsAnnouncedAndAnswered) {
  struct Case {
    const char* what;
    std::string refreshToken;
    std::optional<Reply> tokenReply;
    std::string domain;
    std::int64_t code;
  };
  const Case cases[] = {
      {"refused", "ref-1", Reply::json(R"({"error":"invalid_grant"})", 400), kHTTPErrorDomain,
       400},
      {"no refresh token", "", std::nullopt, kErrorDomain, kErrorCannotRefresh},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.clearRequests();
    server_.get("/me", Reply::withStatus(401));
    if (c.tokenReply)
      server_.post("/token", *c.tokenReply);
    Announcements seen(*store_);
    auto answer = perform(storedAccount(c.refreshToken));
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain, c.domain);
    EXPECT_EQ(answer.error->code, c.code);
    ASSERT_TRUE(waitForAnnouncement(seen));
    EXPECT_EQ(seen.names[0], kAccountDidFailToGetAccessTokenNotification);
    EXPECT_EQ(server_.requestsTo("/me").size(), 1u);
    EXPECT_EQ(store_->accountWithIdentifier(kType, "A1")->accessToken.accessToken, "old-token");
  }
}

TEST_F(ResourceRequestTest, ACancelledRequestNeverAnswers) {
  server_.get("/me", Reply::json("{}").delay(0.2));
  bool answered = false;
  auto request = ResourceRequest::performMethod(
      "GET", *URL::parse(server_.url("/me")), {}, storedAccount(),
      [&](const HTTPURLResponse*, const Data&, std::optional<Error>) { answered = true; }, store_);
  request->cancel();
  ASSERT_TRUE(server_.waitForRequests(1));
  RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_FALSE(answered);
}

// RFC 7636 appendix B; every verifier is new and of the unreserved alphabet.
TEST(PKCETest, TheChallengeIsTheBase64URLOfTheVerifiersSHA256) {
  EXPECT_EQ(pkceS256Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const std::string a = pkceCodeVerifier(), b = pkceCodeVerifier();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 43u);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
}

TEST(TokenResponseTest, ReadsTheAnswerDefensively) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    bool ok;
  };
  const Case cases[] = {
      {"minimal", 200, R"({"access_token":"a"})", true},
      {"expires as text", 200, R"({"access_token":"a","expires_in":"60"})", true},
      {"array", 200, R"(["access_token"])", false},
      {"empty token", 200, R"({"access_token":""})", false},
      {"number token", 200, R"({"access_token":5})", false},
      {"refresh not text", 200, R"({"access_token":"a","refresh_token":{}})", false},
      {"truncated", 200, R"({"access_token":"a")", false},
      {"redirect status", 302, R"({"access_token":"a"})", false},
  };
  for (const auto& c : cases) {
    auto token = parseTokenResponse(c.status, c.body, 1000);
    EXPECT_EQ(bool(token), c.ok) << c.what;
  }
  auto token = parseTokenResponse(200, R"({"access_token":"a","expires_in":60})", 1000);
  EXPECT_EQ(token->expiresAt, 61000);
  EXPECT_EQ(token->tokenType, "Bearer");
}

}  // namespace
}  // namespace platform::oauth
