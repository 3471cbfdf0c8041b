/*
 * Tests the partner accounts without a screen: their default settings, and the carrier account's
 * title, state, linking and unlinking. Title and connection state come from the current user at
 * the time of asking, so the tests change the user and ask again. For linking, a test plays the
 * OAuth login by handing the account its tokens and then the profile; the account sends a login
 * request to the server and reports the outcome to the recording delegate.
 */
#include <gtest/gtest.h>

#include "tests/src/user/partners/partners_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

// Having a configuration at all is what lets the account offer changes: with std::nullopt
// connectionChangesEnabled is false, as a test below checks.
VXOAuthConfiguration carrierConfiguration() {
  VXOAuthConfiguration c;
  c.authorizeURLString = "https://127.0.0.1:1/r4d/web/auth/ugaccept.html";
  c.customServiceIdentifier = "rudovo";
  return c;
}

TEST_F(PartnersTest, TheDefaultsOfAnAccount) {
  VXPartnerAccount account;
  EXPECT_TRUE(account.dynamicTitle);
  EXPECT_EQ(account.controlStyle, VXPartnerAccountControlStyleButton);
  EXPECT_TRUE(account.requiresLoggedInUser);
  EXPECT_TRUE(account.connectionChangesEnabled);
  // The state block starts out empty, so code that uses an account has to check it before calling
  // it.
  EXPECT_FALSE(account.connectionStateBlock);
  VXPartnerAccountHealthKit health;
  EXPECT_FALSE(health.dynamicTitle);
  EXPECT_EQ(health.controlStyle, VXPartnerAccountControlStyleSwitch);
  EXPECT_EQ(health.brandTitle, "Apple Health");
  EXPECT_EQ(health.title(), "Share your data with Apple Health");
}

TEST_F(PartnersTest, TheCarrierTitleFollowsTheUsersContract) {
  auto account = VXPartnerAccountRudovo::initWithRudovoOAuthConfig(carrierConfiguration());
  EXPECT_EQ(account->title(), "Kestravon for docomo");  // nobody logged in
  EXPECT_EQ(account->connectionStateBlock(), VXPartnerAccountConnectionStateNoUser);
  module->loginAnonymously();
  // An anonymous user gets a title of its own, different from the one with nobody logged in and
  // from those of the cases below.
  EXPECT_EQ(account->title(), "rudovo");
  auto user = logIn();
  struct Case {
    const char* name;
    std::string rudovoId;
    std::optional<std::int64_t> status;
    std::string title;
    VXPartnerAccountConnectionState state;
  };
  // State and title go by different fields. The state follows the id, while the title follows the
  // contract status and falls back on the id. So id "d-1" without a status reads as a free user
  // who is connected, and status 2 without an id is not connected and has no text after the colon.
  const Case cases[] = {
      {"nothing", "", std::nullopt, "Kestravon for docomo",
       VXPartnerAccountConnectionStateNotConnected},
      {"paid", "d-1", 1, "Kestravon for docomo: Paid service user",
       VXPartnerAccountConnectionStateConnected},
      {"free", "d-1", 0, "Kestravon for docomo: Free service user",
       VXPartnerAccountConnectionStateConnected},
      {"id without status", "d-1", std::nullopt, "Kestravon for docomo: Free service user",
       VXPartnerAccountConnectionStateConnected},
      {"other status", "", 2,
       "Kestravon for docomo: ", VXPartnerAccountConnectionStateNotConnected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user->setRudovoId(c.rudovoId);
    user->setRudovoContractStatus(c.status);
    EXPECT_EQ(account->title(), c.title);
    EXPECT_EQ(account->connectionStateBlock(), c.state);
  }
}

TEST_F(PartnersTest, ACarrierUserCannotUnlinkTheCarrier) {
  auto user = logIn();
  user->setLoginType(VXLoginTypeRudovo);
  auto account = VXPartnerAccountRudovo::initWithRudovoOAuthConfig(carrierConfiguration());
  account->delegate = delegate;
  EXPECT_FALSE(account->connectionChangesEnabled);
  account->disconnectBlock();
  // The barrier comes before the check that nothing was sent, since an empty list could otherwise
  // mean that a request was still on its way.
  barrier();
  EXPECT_TRUE(server.requestsTo(api("/auth/v2/disconnect/rudovo")).empty());
  EXPECT_TRUE(delegate->calls.empty());
  // Without the carrier's client nothing can be linked either.
  user->setLoginType(VXLoginTypeEmail);
  // New accounts are made after the login type has changed, so the result does not depend on
  // whether an existing account would notice the change.
  EXPECT_FALSE(
      VXPartnerAccountRudovo::initWithRudovoOAuthConfig(std::nullopt)->connectionChangesEnabled);
  EXPECT_TRUE(VXPartnerAccountRudovo::initWithRudovoOAuthConfig(carrierConfiguration())
                  ->connectionChangesEnabled);
}

TEST_F(PartnersTest, LinkingTheCarrierAccount) {
  struct Case {
    const char* name;
    Reply reply;
    const char* call;
    std::optional<std::string> errorTitle;
  };
  // The successful case has to come last, because it leaves "d-1" on the user that the cases
  // share, and the failed ones expect an empty id. Status 403 has an error title of its own; 503
  // gets the general one.
  const Case cases[] = {
      {"in use", Reply::withStatus(403), "connected 0", "rudovo ID already in use"},
      {"server down", Reply::withStatus(503), "connected 0", "Kestravon for docomo not connected"},
      {"linked", Reply::json(R"({"me": {"id": 7}, "accessToken": "tok-linked"})"), "connected 1",
       std::nullopt},
  };
  auto user = logIn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->calls.clear();
    server.on("POST", api("/auth/v2/login/*"), c.reply);
    // A fresh account for each case, so that no token or error title carries over from the one
    // before.
    auto account = VXPartnerAccountRudovo::initWithRudovoOAuthConfig(carrierConfiguration());
    account->delegate = delegate;
    // The tokens have to come before the profile. The profile starts the login request, which
    // sends the account id as the user name and the refresh token as the password.
    account->oauthLoginDidReceiveAccessToken("at-1", "rt-1");
    account->oauthLoginDidReceiveAdditionalData(
        Value::dictionary({{"user_profile", Value::dictionary({{"account_id", "d-1"}})}}));
    ASSERT_TRUE(waitFor([&] { return !delegate->calls.empty(); }));
    EXPECT_EQ(delegate->calls, std::vector<std::string>{c.call});
    EXPECT_EQ(account->customErrorTitle, c.errorTitle);
    // Requests of earlier cases are still in the list, so the last one belongs to this case.
    auto sent = server.requestsTo(api("/auth/v2/login/rudovo")).back().json();
    EXPECT_EQ(sent["username"], "d-1");
    EXPECT_EQ(sent["password"], "rt-1");
    // The engine has a user object next to the one logIn returned, and both must be free of the
    // carrier's data after a failure. Absent means an empty optional in the first and an empty
    // string in the second.
    auto networkUser = engine->user();
    ASSERT_TRUE(networkUser);
    if (c.errorTitle) {
      // Nothing of the failed link stays behind.
      EXPECT_FALSE(networkUser->rudovoId);
      EXPECT_FALSE(networkUser->rudovoRefreshToken);
      EXPECT_EQ(user->rudovoId(), "");
    } else {
      EXPECT_EQ(user->rudovoId(), "d-1");
      EXPECT_EQ(user->rudovoRefreshToken(), "rt-1");
      EXPECT_EQ(user->kestravonAccessToken(), "tok-linked");
    }
  }
}

TEST_F(PartnersTest, ACarrierProfileItCannotUseFailsTheLink) {
  logIn();
  auto account = VXPartnerAccountRudovo::initWithRudovoOAuthConfig(carrierConfiguration());
  account->delegate = delegate;
  // Without a refresh token the profile is not used at all.
  account->oauthLoginDidReceiveAdditionalData(
      Value::dictionary({{"user_profile", Value::dictionary({{"account_id", "d-1"}})}}));
  EXPECT_TRUE(delegate->calls.empty());
  account->oauthLoginDidReceiveAccessToken("at-1", "rt-1");
  // Three profiles of the wrong shape: no user_profile key, an account_id that is a number, and a
  // user_profile that is a string instead of a dictionary. The number 42 is not turned into the
  // text "42".
  for (const Value& profile :
       {Value::dictionary({{"profile", "x"}}),
        Value::dictionary({{"user_profile", Value::dictionary({{"account_id", 42}})}}),
        Value::dictionary({{"user_profile", "d-1"}})}) {
    account->oauthLoginDidReceiveAdditionalData(profile);
  }
  // One failure for each bad profile, and none for the one that came before the tokens. There is
  // no wait, so the account must report before the call returns.
  EXPECT_EQ(delegate->calls, std::vector<std::string>(3, "connected 0"));
  EXPECT_EQ(account->customErrorTitle, "Kestravon for docomo not connected");
  barrier();
  EXPECT_TRUE(server.requestsTo(api("/auth/v2/login/rudovo")).empty());
}

TEST_F(PartnersTest, UnlinkingTheCarrierAccount) {
  auto user = logIn();
  user->setRudovoId("d-1");
  user->setRudovoRefreshToken("rt-1");
  user->setRudovoContractStatus(1);
  auto account = VXPartnerAccountRudovo::initWithRudovoOAuthConfig(carrierConfiguration());
  account->delegate = delegate;
  // Planted so the test can see that unlinking clears an old error title, even when the unlinking
  // itself fails.
  account->customErrorTitle = "old";
  server.on("*", api("/auth/v2/disconnect*"), Reply::withStatus(500));
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(500); });
  account->disconnectBlock();
  ASSERT_TRUE(waitFor([&] { return !delegate->calls.empty(); }));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"disconnected 0"});
  EXPECT_FALSE(account->customErrorTitle);
  // A failed unlinking keeps the id, so the account still counts as linked and can be tried again.
  // Success clears id, refresh token and contract status together.
  EXPECT_EQ(user->rudovoId(), "d-1");
  server.setFallback([](const RecordedRequest&) { return Reply::json("{}"); });
  delegate->calls.clear();
  account->disconnectBlock();
  ASSERT_TRUE(waitFor([&] { return !delegate->calls.empty(); }));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"disconnected 1"});
  EXPECT_EQ(user->rudovoId(), "");
  EXPECT_EQ(user->rudovoRefreshToken(), "");
  EXPECT_FALSE(user->rudovoContractStatus());
}

}  // namespace
}  // namespace kv::test
