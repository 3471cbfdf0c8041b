/*
 * Runs the client's authorization from the page it opens to the answer that comes back on the
 * app's own URL scheme. The fixture registers an https handler that records pages instead of
 * showing them; a test takes the state from the recorded page, builds the answer with it and
 * passes that to handleOpenURL. The client matches the state, then reports to the delegate and to
 * the blocks given with the request. The tests drain the main run loop before they look at what
 * was reported.
 */
#include "platform/oauth/mfp_client.h"

#include <gtest/gtest.h>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/oauth/oauth2.h"
#include "tests/support/oauth_server_double.h"

namespace platform::oauth {
namespace {

// Turns the callbacks into strings in the order they came, with the code or error number attached.
// The verifier is kept in a separate list because it differs on every run. Once onMain is false it
// stays false, so one check at the end covers the earlier authorization outcomes too.
struct RecordingDelegate : MFPClientDelegate {
  void MFPDidAuthorize(MFPClient&, const Value& parameters) override {
    calls.push_back("didAuthorize " + parameters["code"].asString());
    verifiers.push_back(parameters[MFPClient::kCodeVerifierKey].asString());
    onMain = onMain && isMainThread();
  }
  void MFPFailedToAuthorize(MFPClient&, const Error& error) override {
    calls.push_back("failed " + std::to_string(error.code));
    onMain = onMain && isMainThread();
  }
  void MFPAccessRevoked(MFPClient&) override { calls.push_back("revoked"); }
  void MFPDidOpenApplication(MFPClient&) override { calls.push_back("didOpenApplication"); }
  std::vector<std::string> calls;
  std::vector<std::string> verifiers;
  bool onMain = true;
};

class MFPClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::sharedApplication()->registerURLHandler("https", [this](const std::string& url) {
      opened.push_back(*URL::parse(url));
      // Returning true tells the application that the page was taken, which the client needs in
      // order to go on with the login.
      return true;
    });
    client_->setAuthorizationURL(*URL::parse("https://mfp.example/oauth2/authorize"));
  }
  void TearDown() override { Application::sharedApplication()->unregisterURLHandler("https"); }

  // Authorizes and returns the state of the page the browser got.
  std::string authorize() {
    client_->authorizeWithScope("diary", nullptr, nullptr);
    EXPECT_FALSE(opened.empty());
    // EXPECT_FALSE does not stop the test, so the empty case is handled here too: back() on an
    // empty vector is undefined behaviour.
    return opened.empty() ? "" : opened.back().queryValue("state").value_or("");
  }

  // Has to be declared before client_, whose initializer passes it on; members are initialized in
  // the order of their declaration.
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::shared_ptr<MFPClient> client_ = MFPClient::create("kestravon", "code", delegate_, "free");
  std::vector<URL> opened;
};

TEST_F(MFPClientTest, TheBrowserGetsTheAuthorizationPage) {
  std::string state = authorize();
  ASSERT_EQ(opened.size(), 1u);
  const URL& page = opened[0];
  EXPECT_EQ(page.host(), "mfp.example");
  EXPECT_EQ(page.queryValue("client_id"), "kestravon");
  EXPECT_EQ(page.queryValue("response_type"), "code");
  EXPECT_EQ(page.queryValue("scope"), "diary");
  // The redirect scheme is built from the client's own values: "mfp", then "kestravon", then the
  // suffix "free".
  EXPECT_EQ(page.queryValue("redirect_uri"), "mfpkestravonfree://authorize");
  EXPECT_EQ(state.size(), 32u);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"didOpenApplication"});
}

// PKCE: every authorization asks with its own S256 challenge, and its code comes back with the
// verifier of that challenge (not one the page might send).
TEST_F(MFPClientTest, EachAuthorizationCarriesAChallengeWhoseVerifierComesBackWithTheCode) {
  std::vector<std::string> challenges;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::string state = authorize();
    const URL& page = opened.back();
    EXPECT_EQ(page.queryValue("code_challenge_method"), "S256");
    challenges.push_back(page.queryValue("code_challenge").value_or(""));
    // A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits per base64url character that makes 43
    // characters without padding.
    EXPECT_EQ(challenges.back().size(), 43u);
    // The address carries a verifier of its own, which must not replace the one the client kept.
    // If it did, the hash compared below would not match the challenge.
    EXPECT_TRUE(client_->handleOpenURL(*URL::parse(
        "mfpkestravonfree://authorize?code=abc&code_verifier=from-the-page&state=" + state)));
    RunLoop::main().runUntilIdle();
    // The list grows by one per round, and the assertion also guards the back() call that follows.
    ASSERT_EQ(delegate_->verifiers.size(), static_cast<std::size_t>(round + 1));
    EXPECT_EQ(kv::test::OAuthServerDouble::s256(delegate_->verifiers.back()), challenges.back());
  }
  EXPECT_NE(challenges[0], challenges[1]);
}

TEST_F(MFPClientTest, TheReturnedAddressDecidesTheOutcome) {
  struct Case {
    const char* what;
    std::string url;  // "{state}": the authorization's state
    // Whether the client claims the address at all. An answer that fails is still claimed, while a
    // foreign scheme or another path is left to others and causes no callback.
    bool handled;
    std::string call;  // the delegate's call, "" for none
  };
  const Case cases[] = {
      {"code", "mfpkestravonfree://authorize?code=abc&state={state}", true, "didAuthorize abc"},
      {"refused", "mfpkestravonfree://authorize?error=access_denied&state={state}", true,
       "failed " + std::to_string(kErrorAccessDenied)},
      {"no code", "mfpkestravonfree://authorize?state={state}", true,
       "failed " + std::to_string(kErrorNoAuthorizationCode)},
      {"revoked", "mfpkestravonfree://authorize?error=access_revoked&state={state}", true,
       "revoked"},
      {"another login's answer", "mfpkestravonfree://authorize?code=abc&state=123", true,
       "failed " + std::to_string(kErrorStateMismatch)},
      {"another app's scheme", "mfpother://authorize?code=abc&state={state}", false, ""},
      {"another address", "mfpkestravonfree://authorize/x?code=abc&state={state}", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An answer uses up its authorization, so each case starts a new one with a new state.
    std::string state = authorize();
    // Lets the didOpenApplication call arrive before the list is cleared, so that only the outcome
    // of the answer is left to compare.
    RunLoop::main().runUntilIdle();
    delegate_->calls.clear();
    std::string text = c.url;
    // The placeholder is 7 characters long. The case with state 123 has none and goes out as
    // written, which is what makes its state wrong.
    if (auto at = text.find("{state}"); at != std::string::npos)
      text.replace(at, 7, state);
    EXPECT_EQ(client_->handleOpenURL(*URL::parse(text)), c.handled);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate_->calls,
              c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    EXPECT_TRUE(delegate_->onMain);
  }
}

TEST_F(MFPClientTest, AnAnswerNobodyAskedForFails) {
  // No authorization was started, so no state can match; the address is still claimed because its
  // scheme and path are the client's.
  EXPECT_TRUE(client_->handleOpenURL(*URL::parse("mfpkestravonfree://authorize?code=abc&state=x")));
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->calls,
            std::vector<std::string>{"failed " + std::to_string(kErrorStateMismatch)});
}

TEST_F(MFPClientTest, BlocksHearTheOutcomeOnce) {
  std::vector<std::string> heard;
  client_->authorizeWithScope(
      "diary", [&](const Value& p) { heard.push_back("success " + p["code"].asString()); },
      [&](const Error& e) { heard.push_back("failure"); });
  // The page is opened within the authorize call, so its state can be read before the run loop
  // turns.
  std::string state = opened.back().queryValue("state").value_or("");
  auto answer = *URL::parse("mfpkestravonfree://authorize?code=abc&state=" + state);
  EXPECT_TRUE(client_->handleOpenURL(answer));
  EXPECT_TRUE(client_->handleOpenURL(answer));  // a replay fails through the delegate only
  RunLoop::main().runUntilIdle();
  // One entry for two answers: the block was let go after the first, and the failure block stayed
  // silent on the replay.
  EXPECT_EQ(heard, std::vector<std::string>{"success abc"});
}

TEST_F(MFPClientTest, WithoutABrowserTheAuthorizationFails) {
  // Removes the handler that SetUp installed, so nothing takes the https page. The failure then
  // reaches both the block and the delegate, and didOpenApplication is not called.
  Application::sharedApplication()->unregisterURLHandler("https");
  std::optional<Error> failure;
  client_->authorizeWithScope("diary", nullptr, [&](const Error& e) { failure = e; });
  RunLoop::main().runUntilIdle();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, kErrorNoBrowser);
  EXPECT_EQ(delegate_->calls,
            std::vector<std::string>{"failed " + std::to_string(kErrorNoBrowser)});
}

TEST_F(MFPClientTest, AnAppPagePresenterTakesThePageInsteadOfTheBrowser) {
  std::optional<URL> shown;
  client_->setPagePresenter([&](const URL& page) { shown = page; });
  client_->authorizeWithScope("diary", nullptr, nullptr);
  RunLoop::main().runUntilIdle();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(opened.empty());
  // With a presenter the app is not left, so the delegate does not even hear didOpenApplication.
  EXPECT_TRUE(delegate_->calls.empty());
}

}  // namespace
}  // namespace platform::oauth
