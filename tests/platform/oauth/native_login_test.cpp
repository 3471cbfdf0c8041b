// The authorization-code login of a native app (RFC 8252) against an authorization server
// double: the page goes to the browser, the redirect comes back on the app's own scheme or to
// a loopback listener, PKCE binds the code to this login, and the token lands in the secret
// store only.
#include <gtest/gtest.h>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url_connection.h"
#include "platform/oauth/loopback_redirect.h"
#include "platform/oauth/oauth2.h"
#include "platform/oauth/oauth_redirect.h"
#include "platform/secrets/secret_store.h"
#include "tests/support/oauth_server_double.h"
#include "tests/support/server_double.h"

namespace platform::oauth {
namespace {

using kv::test::OAuthServerDouble;
using kv::test::ServerDouble;

constexpr const char* kPartner = "partner";
constexpr const char* kSchemeRedirect = "com.kestravon.ios.pro://oauth/partner";
constexpr const char* kLoopbackRedirect = "http://127.0.0.1/oauth/partner";

// Replaces the value of one query field of an address.
std::string withField(const std::string& address,
                      const std::string& name,
                      const std::string& value) {
  const auto at = address.find(name + "=");
  if (at == std::string::npos)
    return address;
  const auto end = address.find('&', at);
  return address.substr(0, at) + name + "=" + value +
         (end == std::string::npos ? "" : address.substr(end));
}

class NativeLoginTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    AccountTypeConfiguration c;
    c.clientId = "kestravon-desktop";
    c.clientSecret = "not-a-secret-on-a-desktop";
    c.authorizationURL = *URL::parse(provider_.authorizeURL());
    c.tokenURL = *URL::parse(provider_.tokenURL());
    c.redirectURL = *URL::parse(GetParam());
    c.scopes = {"profile"};
    store_->setConfiguration(c, kPartner);
    for (const char* name : {kAccountStoreAccountsDidChangeNotification,
                             kAccountStoreDidFailToRequestAccessNotification}) {
      tokens_.push_back(NotificationCenter::defaultCenter().addObserver(
          name, store_.get(), [this](const Notification& n) {
            heard_.push_back(n.name);
            errors_.push_back(errorFromNotification(n));
          }));
    }
  }

  bool loopback() const { return std::string(GetParam()) == kLoopbackRedirect; }

  // Starts a login; the address of the page the browser gets.
  std::string startLogin() {
    std::optional<URL> page;
    store_->requestAccessToAccountWithType(kPartner, [&](const URL& url) { page = url; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return page.has_value(); }));
    return page ? page->absoluteString() : std::string();
  }

  // The browser takes the page and follows its redirect: to the listener over HTTP, or, for
  // the app's scheme, as a URL the app is opened with (the app hands it to the store).
  // Returns whether the redirect reached the login.
  bool deliver(const std::string& redirect) {
    if (loopback()) {
      auto answer = kv::test::loadPage(redirect);
      return answer && answer->status == 200 &&
             answer->body.find("go back to Kestravon") != std::string::npos;
    }
    auto url = URL::parse(redirect);
    return url && store_->handleRedirectURL(*url);
  }

  bool waitForOutcome(size_t count = 1) {
    return RunLoop::main().runUntil([&] { return heard_.size() >= count; }, 20);
  }

  ServerDouble server_;
  static OAuthServerDouble::Options registeredFor(const char* redirect) {
    OAuthServerDouble::Options options;
    options.registeredRedirect = redirect;
    return options;
  }

  OAuthServerDouble provider_{server_, registeredFor(GetParam())};
  std::shared_ptr<secrets::SecretStore> secrets_ = secrets::makeMemorySecretStore();
  std::shared_ptr<AccountStore> store_ = AccountStore::create(secrets_);
  std::vector<ObserverToken> tokens_;
  std::vector<std::string> heard_;
  std::vector<std::optional<Error>> errors_;
};

TEST_P(NativeLoginTest, TheWholeRoundTripEndsWithTheTokenInTheSecretStore) {
  const std::string page = startLogin();
  auto redirect = kv::test::redirectLocationOf(page);
  ASSERT_TRUE(redirect) << page;
  ASSERT_TRUE(deliver(*redirect));
  ASSERT_TRUE(waitForOutcome());
  ASSERT_EQ(heard_[0], kAccountStoreAccountsDidChangeNotification)
      << (errors_[0] ? errors_[0]->localizedDescription() : "");

  // The page was asked with a fresh state and an S256 challenge...
  const auto asked = provider_.authorizations().at(0).query;
  EXPECT_EQ(asked.at("code_challenge_method"), "S256");
  EXPECT_EQ(asked.at("state").size(), 32u);
  if (loopback()) {
    // ...on a loopback listener at a port the system picked.
    auto uri = URL::parse(asked.at("redirect_uri"));
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->host(), "127.0.0.1");
    EXPECT_GT(uri->port().value_or(0), 0);
    EXPECT_EQ(uri->path(), "/oauth/partner");
  } else {
    EXPECT_EQ(asked.at("redirect_uri"), kSchemeRedirect);
  }
  // ...and the token request proved it with the verifier.
  const auto exchanges = provider_.exchanges();
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].status, 200);
  EXPECT_EQ(OAuthServerDouble::s256(exchanges[0].fields.at("code_verifier")),
            asked.at("code_challenge"));
  EXPECT_EQ(exchanges[0].fields.at("redirect_uri"), asked.at("redirect_uri"));

  auto accounts = store_->accountsWithAccountType(kPartner);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].accessToken.accessToken, "access-1");
  auto kept = secrets_->secretString("oauth2.partner", accounts[0].identifier);
  ASSERT_TRUE(kept && *kept);
  EXPECT_NE((*kept)->find("access-1"), std::string::npos);
  // The token never travelled in an address.
  for (const auto& request : server_.requests())
    EXPECT_EQ(request.target.find("access-1"), std::string::npos) << request.target;
}

TEST_P(NativeLoginTest, ARedirectWithAnotherStateIsRefusedBeforeAnyExchange) {
  auto redirect = kv::test::redirectLocationOf(startLogin());
  ASSERT_TRUE(redirect);
  ASSERT_TRUE(deliver(withField(*redirect, "state", "00112233445566778899aabbccddeeff")));
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(heard_[0], kAccountStoreDidFailToRequestAccessNotification);
  ASSERT_TRUE(errors_[0]);
  EXPECT_EQ(errors_[0]->code, kErrorStateMismatch);
  EXPECT_TRUE(provider_.exchanges().empty()) << "the code was never sent";
  EXPECT_TRUE(store_->accountsWithAccountType(kPartner).empty());
}

TEST_P(NativeLoginTest, ACodeIsRedeemedOnceOnly) {
  auto redirect = kv::test::redirectLocationOf(startLogin());
  ASSERT_TRUE(redirect);
  ASSERT_TRUE(deliver(*redirect));
  ASSERT_TRUE(waitForOutcome());
  ASSERT_EQ(heard_[0], kAccountStoreAccountsDidChangeNotification);
  // The same redirect again finds no login waiting for it: nothing is exchanged.
  if (!loopback()) {
    EXPECT_FALSE(deliver(*redirect));
  } else {
    EXPECT_FALSE(kv::test::loadPage(*redirect)) << "the listener is gone";
  }
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(provider_.exchanges().size(), 1u);

  // A replayed code slipped into a new login's redirect: the provider refuses it.
  const std::string code = provider_.authorizations().at(0).code;
  auto next = kv::test::redirectLocationOf(startLogin());
  ASSERT_TRUE(next);
  ASSERT_TRUE(deliver(withField(*next, "code", code)));
  ASSERT_TRUE(waitForOutcome(2));
  EXPECT_EQ(heard_[1], kAccountStoreDidFailToRequestAccessNotification);
  ASSERT_TRUE(errors_[1]);
  EXPECT_EQ(errors_[1]->domain, kHTTPErrorDomain);
  EXPECT_EQ(errors_[1]->code, 400);
  EXPECT_EQ(errors_[1]->userInfo[kOAuthErrorKey].asString(), "invalid_grant");
  EXPECT_EQ(store_->accountsWithAccountType(kPartner).size(), 1u);
}

// PKCE: a code obtained for another challenge (another app on the same scheme, an attacker's
// own login) cannot be redeemed with this login's verifier, and a token request without a
// verifier is refused.
TEST_P(NativeLoginTest, ACodeWithoutTheMatchingVerifierIsRefused) {
  auto redirect = kv::test::redirectLocationOf(startLogin());
  ASSERT_TRUE(redirect);
  const std::string ours = provider_.authorizations().back().query.at("redirect_uri");
  // Another party's authorization to the same redirect, with its own challenge.
  const std::string foreign = provider_.authorizeURL() +
                              "?client_id=kestravon-desktop&response_type=code&state=x"
                              "&code_challenge=" +
                              OAuthServerDouble::s256(pkceCodeVerifier()) +
                              "&code_challenge_method=S256&redirect_uri=" +
                              text::percentEncode(ours, text::AsciiSet::unreserved());
  ASSERT_TRUE(kv::test::redirectLocationOf(foreign));
  const std::string foreignCode = provider_.authorizations().back().code;
  ASSERT_FALSE(foreignCode.empty());

  ASSERT_TRUE(deliver(withField(*redirect, "code", foreignCode)));
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(heard_[0], kAccountStoreDidFailToRequestAccessNotification);
  ASSERT_TRUE(errors_[0]);
  EXPECT_EQ(errors_[0]->domain, kHTTPErrorDomain);
  EXPECT_EQ(errors_[0]->userInfo[kOAuthErrorKey].asString(), "invalid_grant");
  ASSERT_EQ(provider_.exchanges().size(), 1u);
  EXPECT_EQ(provider_.exchanges()[0].description, "the code_verifier does not match the challenge");
  EXPECT_TRUE(store_->accountsWithAccountType(kPartner).empty());

  // The provider refuses a token request without a verifier outright.
  auto next = kv::test::redirectLocationOf(startLogin());
  ASSERT_TRUE(next);
  const auto last = provider_.authorizations().back();
  URLRequest request(*URL::parse(provider_.tokenURL()));
  request.httpMethod = "POST";
  request.setHTTPBody(
      "grant_type=authorization_code&client_id=kestravon-desktop&code=" + last.code +
      "&redirect_uri=" +
      text::percentEncode(last.query.at("redirect_uri"), text::AsciiSet::unreserved()));
  std::optional<Result<URLLoadResult>> answer;
  URLConnection::sendAsynchronousRequest(request, DispatchQueue::main(),
                                         [&](Result<URLLoadResult> r) { answer = std::move(r); });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }, 20));
  ASSERT_TRUE(*answer);
  EXPECT_EQ((*answer)->response.statusCode, 400);
  EXPECT_EQ(provider_.exchanges().back().error, "invalid_request");
  EXPECT_EQ(provider_.exchanges().back().description, "code_verifier missing");
}

INSTANTIATE_TEST_SUITE_P(Redirects,
                         NativeLoginTest,
                         ::testing::Values(kSchemeRedirect, kLoopbackRedirect),
                         [](const auto& info) {
                           return std::string(info.param) == kLoopbackRedirect ? "Loopback"
                                                                               : "AppScheme";
                         });

// What a browser may send to the loopback listener is read defensively.
TEST(LoopbackRequestTest, OnlyAPlainRequestLineIsRead) {
  struct Case {
    std::string head;
    bool ok;
    std::string target;
  };
  const Case cases[] = {
      {"GET /cb?code=a&state=b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true, "/cb?code=a&state=b"},
      {"GET /cb HTTP/1.0\n\n", true, "/cb"},
      {"GET http://evil.example/cb HTTP/1.1\r\n\r\n", false, ""},
      {"GET /cb HTTP/2\r\n\r\n", false, ""},
      {"GET /c b HTTP/1.1\r\n\r\n", false, ""},
      {"GET /cb\x01 HTTP/1.1\r\n\r\n", false, ""},
      {"GET /cb HTTP/1.1\r\nX: \x01\r\n\r\n", false, ""},
      {"get /cb HTTP/1.1\r\n\r\n", false, ""},
      {"GET /cb HTTP/1.1", false, ""},
      {std::string("GET /") + std::string(kMaximumHeadBytes, 'a') + " HTTP/1.1\r\n\r\n", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head.substr(0, 40));
    auto parsed = parseLoopbackRequestHead(c.head);
    EXPECT_EQ(parsed.ok(), c.ok);
    if (parsed) {
      EXPECT_EQ(parsed->target, c.target);
    }
  }
}

// The listener answers other paths 404 and keeps waiting for its own.
TEST(LoopbackListenerTest, OnlyItsPathEndsTheWait) {
  std::vector<std::string> got;
  auto listener = LoopbackRedirectListener::start(
      "/oauth/cb", [&](const URL& redirect) { got.push_back(redirect.absoluteString()); });
  ASSERT_TRUE(listener);
  const std::string base = "http://127.0.0.1:" + std::to_string((*listener)->port());
  auto other = kv::test::loadPage(base + "/favicon.ico");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
  auto mine = kv::test::loadPage(base + "/oauth/cb?code=c&state=s");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->status, 200);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !got.empty(); }, 20));
  EXPECT_EQ(got, std::vector<std::string>{base + "/oauth/cb?code=c&state=s"});
  EXPECT_EQ((*listener)->redirectURL().absoluteString(), base + "/oauth/cb");
}

}  // namespace
}  // namespace platform::oauth
