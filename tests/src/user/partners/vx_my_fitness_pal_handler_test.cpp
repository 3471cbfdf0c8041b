/*
 * Drives the MyFitnessPal link from the notification that asks for it to the notification that
 * reports its result, with a test server in between. The fixture catches the authorization page in
 * place of a browser, answers it with a redirect URL and gathers the result notifications. The
 * tests compare those with the user's flag and with the requests the server received. The last
 * test puts a partner account in front of the handler and checks that the results reach the
 * account's delegate.
 */
#include <gtest/gtest.h>

#include "tests/src/user/partners/partners_fixture.h"
#include "tests/support/oauth_server_double.h"

namespace kv::test {
namespace {

using platform::Value;

class MyFitnessPalTest : public PartnersTest {
 protected:
  void SetUp() override {
    PartnersTest::SetUp();
    handler = VXMyFitnessPalHandler::create();
    // Pages the kit wants to open land in this list, so a test can read their query and answer
    // them itself.
    handler->MFP()->setPagePresenter([this](const platform::URL& page) { pages.push_back(page); });
    for (const char* name :
         {kNotifyMyFitnesPalConnectSuccess, kNotifyMyFitnesPalConnectFailed,
          kNotifyMyFitnesPalDisconnectSuccess, kNotifyMyFitnesPalDisconnectFailed}) {
      // The tokens are kept for the whole test and dropped in TearDown, since the callbacks
      // capture this fixture.
      results.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) { posted.push_back(n.name); }));
    }
  }
  void TearDown() override {
    results.clear();
    handler.reset();
    PartnersTest::TearDown();
  }

  // Starts a link the way the partner account does and answers the kit's page with query.
  void authorizeAnswering(const std::string& query) {
    // Emptied so that pages[0] below is the page of this attempt, also in the later rounds of a
    // loop.
    pages.clear();
    platform::NotificationCenter::defaultCenter().post(kNotifyConnectToMyFitnessPal);
    ASSERT_TRUE(waitFor([&] { return !pages.empty(); }));
    // The page's state value goes back with the answer, which ties the answer to this request. For
    // the query "error=access_denied" the URL is the redirect URL, then
    // ?error=access_denied&state= and that value.
    auto state = pages[0].queryValue("state").value_or("");
    auto answer = platform::URL::parse(handler->MFP()->redirectURL().absoluteString() + "?" +
                                       query + "&state=" + state);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(handler->handleOpenURL(*answer));
  }
  // Returns at the first result, so a test that waits twice has to empty posted in between.
  bool waitPosted() {
    return waitFor([&] { return !posted.empty(); });
  }

  std::shared_ptr<VXMyFitnessPalHandler> handler;
  std::vector<platform::URL> pages;
  std::vector<platform::ObserverToken> results;
  std::vector<std::string> posted;
};

TEST_F(MyFitnessPalTest, TheServersAnswerToTheCodeSetsTheFlag) {
  auto user = logIn();
  struct Case {
    const char* name;
    Reply reply;
    bool before;
    bool after;
    const char* notification;
  };
  // A well-formed answer with status code 7 is the server's word that there is no link, so it
  // clears a flag that was set. A 500 says nothing about the link and leaves the flag as it was.
  // Both post the failure.
  const Case cases[] = {
      {"accepted", Reply::json(R"({"statusCode": 0})"), false, true,
       kNotifyMyFitnesPalConnectSuccess},
      {"refused", Reply::json(R"({"statusCode": 7})"), true, false,
       kNotifyMyFitnesPalConnectFailed},
      {"server error", Reply::withStatus(500), true, true, kNotifyMyFitnesPalConnectFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    posted.clear();
    // Where the answer should change the flag, it starts at the opposite value, so a handler that
    // left it alone would fail the case.
    user->setMyFitnessPalConnected(c.before);
    server.post(api("/ext/mfp/connect"), c.reply);
    authorizeAnswering("code=mfp-code-1");
    ASSERT_TRUE(waitPosted());
    EXPECT_EQ(posted, std::vector<std::string>{c.notification});
    EXPECT_EQ(module->currentUser()->myFitnessPalConnected(), c.after);
    EXPECT_EQ(server.lastRequest().json()["authorizationCode"], "mfp-code-1");
    // The verifier of the page's challenge goes with the code, for the server's exchange.
    const Value verifier = server.lastRequest().json()["codeVerifier"];
    ASSERT_TRUE(verifier.isString());
    // In PKCE the challenge is the S256 hash of the verifier, so hashing what the server got must
    // give what the page carried.
    EXPECT_EQ(OAuthServerDouble::s256(verifier.stringValue()),
              pages[0].queryValue("code_challenge"));
  }
}

TEST_F(MyFitnessPalTest, EveryFailureOfTheAuthorizationIsReported) {
  logIn();
  // The kit refuses an answer without a code itself; an answer that reaches the handler
  // without one ends the wait too.
  handler->MFPDidAuthorize(*handler->MFP(), Value::dictionary({{"scope", "diary"}}));
  authorizeAnswering("error=access_denied");
  // One failure comes from the direct call and one from the denied redirect. Both attempts are
  // over when the list of connect requests is checked.
  ASSERT_TRUE(waitFor([&] { return posted.size() == 2; }));
  EXPECT_EQ(posted, (std::vector<std::string>{kNotifyMyFitnesPalConnectFailed,
                                              kNotifyMyFitnesPalConnectFailed}));
  EXPECT_TRUE(server.requestsTo(api("/ext/mfp/connect")).empty());
}

TEST_F(MyFitnessPalTest, ARevocationAsksTheServerAgain) {
  auto user = logIn();
  user->setMyFitnessPalConnected(true);
  // The answer for the user says that the link is gone, while the local flag still says it exists.
  server.post(
      api("/users/me"),
      Reply::json(
          R"({"userInfo": {"userData": {}, "userSettings": {"myFitnessPalConnected": false}}})"));
  authorizeAnswering("error=access_revoked");
  ASSERT_TRUE(waitPosted());
  EXPECT_EQ(posted, std::vector<std::string>{kNotifyMyFitnesPalConnectFailed});
  // The request and the changed flag are waited for, as both may come after the failure
  // notification.
  ASSERT_TRUE(waitFor([&] { return !server.requestsTo(api("/users/me")).empty(); }));
  ASSERT_TRUE(waitFor([&] { return !module->currentUser()->myFitnessPalConnected(); }));
}

TEST_F(MyFitnessPalTest, DisconnectClearsTheFlagOnlyWhenTheServerAgrees) {
  auto user = logIn();
  user->setMyFitnessPalConnected(true);
  // The same request is answered twice: the 500 keeps the flag at true, and then an empty JSON
  // object, with no status code in it, is enough to clear it.
  server.post(api("/ext/mfp/disconnect"), Reply::withStatus(500));
  platform::NotificationCenter::defaultCenter().post(kNotifyDisconnectFromMyFitnessPal);
  ASSERT_TRUE(waitPosted());
  EXPECT_EQ(posted, std::vector<std::string>{kNotifyMyFitnesPalDisconnectFailed});
  EXPECT_TRUE(module->currentUser()->myFitnessPalConnected());
  // Without this the second wait would return at once on the failure already recorded.
  posted.clear();
  server.post(api("/ext/mfp/disconnect"), Reply::json("{}"));
  platform::NotificationCenter::defaultCenter().post(kNotifyDisconnectFromMyFitnessPal);
  ASSERT_TRUE(waitPosted());
  EXPECT_EQ(posted, std::vector<std::string>{kNotifyMyFitnesPalDisconnectSuccess});
  EXPECT_FALSE(module->currentUser()->myFitnessPalConnected());
}

TEST_F(MyFitnessPalTest, TheAccountRelaysTheHandlersResults) {
  auto account = VXPartnerAccountMFP::create();
  account->delegate = delegate;
  // One account object is asked before the login, after it and after the flag is set, so the state
  // has to be worked out at each call.
  EXPECT_EQ(account->connectionStateBlock(), VXPartnerAccountConnectionStateNoUser);
  auto user = logIn();
  EXPECT_EQ(account->connectionStateBlock(), VXPartnerAccountConnectionStateNotConnected);
  user->setMyFitnessPalConnected(true);
  EXPECT_EQ(account->connectionStateBlock(), VXPartnerAccountConnectionStateConnected);
  auto& center = platform::NotificationCenter::defaultCenter();
  // Posted by hand with no link under way, so just the step from notification to delegate call is
  // tested. The calls are compared without a wait, which means they must arrive before post
  // returns.
  for (const char* name : {kNotifyMyFitnesPalConnectSuccess, kNotifyMyFitnesPalConnectFailed,
                           kNotifyMyFitnesPalDisconnectSuccess, kNotifyMyFitnesPalDisconnectFailed})
    center.post(name);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"connected 1", "connected 0",
                                                       "disconnected 1", "disconnected 0"}));
  // The blocks ask the handler.
  pages.clear();
  // The page arrives through the presenter installed in SetUp, which proves that the block reached
  // the fixture's handler.
  account->connectBlock();
  EXPECT_TRUE(waitFor([&] { return !pages.empty(); }));
}

}  // namespace
}  // namespace kv::test
