/*
 * Checks logging in to Facebook, Twitter and Weibo, from the options given to a login up to the
 * answer, the alerts and the stored permission settings. Facebook logins run against a fake kit
 * that records calls and is answered by the test; Twitter and Weibo logins use system accounts the
 * test adds or denies. Answers and alerts may arrive through the main queue or another thread, so
 * the tests wait or settle before reading results. The session, the default options and several
 * hooks are shared by the process, so tests that set a hook also remove it. The last tests run
 * Twitter's browser sign-in against a server double.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/application.h"
#include "platform/secrets/service_keys.h"
#include "platform/social/social_request.h"

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/sharing/social/vxs_like_control_override.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "tests/src/sharing/sharing_fixture.h"
#include "tests/support/oauth1_server_double.h"
#include "tests/support/oauth_server_double.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

namespace fb = platform::facebook;
using platform::Value;

constexpr const char* kTwitter = platform::social::kAccountTypeIdentifierTwitter;
constexpr const char* kWeibo = platform::social::kAccountTypeIdentifierSinaWeibo;

// An argument of nullopt leaves its key out of the dictionary, which is how the tests produce a
// missing option. An empty permission list would still set its key.
Value facebookOptions(std::optional<std::string> app,
                      std::optional<std::vector<std::string>> permissions,
                      std::optional<std::string> audience) {
  Value options = Value::dictionary({});
  if (app)
    options.set(VXSLoginOptionFacebookAppIdKey, *app);
  if (permissions) {
    Value list = Value(platform::Array{});
    for (const auto& p : *permissions)
      list.append(p);
    options.set(VXSLoginOptionFacebookPermissionsKey, list);
  }
  if (audience)
    options.set(VXSLoginOptionFacebookAudienceKey, *audience);
  return options;
}

// The app id is fixed and the permissions are always present, so a login made here can lack
// nothing but the audience, which matters only for publishing.
std::shared_ptr<VXSLogin> facebookLogin(std::vector<std::string> permissions,
                                        std::optional<std::string> audience = std::nullopt) {
  return VXSLogin::loginToSocialCommunityWithType(
      0, facebookOptions("1234", std::move(permissions), std::move(audience)));
}

using SocialLoginTest = SharingTest;

TEST_F(SocialLoginTest, TheFactoryMakesOneLoginPerNetworkAndNoneForOtherTypes) {
  // Types 0, 1 and 2 stand for Facebook, Twitter and Weibo; numbers on either side of that range
  // give a null login instead of an error.
  EXPECT_FALSE(VXSLogin::loginToSocialCommunityWithType(3));
  EXPECT_FALSE(VXSLogin::loginToSocialCommunityWithType(-1));
  EXPECT_EQ(VXSLogin::loginToSocialCommunityWithType(1)->socialCommunityName(), "Twitter");
  EXPECT_EQ(VXSLogin::loginToSocialCommunityWithType(2)->socialCommunityName(), "Weibo");
  auto facebook =
      std::dynamic_pointer_cast<VXSFacebookLogin>(VXSLogin::loginToSocialCommunityWithType(0));
  ASSERT_TRUE(facebook);
  EXPECT_FALSE(facebook->appID()) << "no stored defaults: nothing";
  EXPECT_TRUE(facebook->displayUserWarnings());

  // Stored defaults configure the kit and are what a login without options takes.
  Value defaults = facebookOptions("777", std::vector<std::string>{"email", "user_birthday"},
                                   VXSLoginOptionFacebookAudienceFriends);
  defaults.set(VXSLoginOptionFacebookURLSchemeSuffixKey, "kestravonlite");
  // Storing defaults for type 0 has a side effect beyond remembering them: the kit is configured
  // at once with the app id and the URL scheme suffix, and its compatibility mode is switched on.
  VXSLogin::setDefaultOptions(defaults, 0);
  EXPECT_EQ(kit_->takeCalls(), std::vector<std::string>{"configure 777 kestravonlite"});
  EXPECT_TRUE(kit_->compatibility);
  facebook =
      std::dynamic_pointer_cast<VXSFacebookLogin>(VXSLogin::loginToSocialCommunityWithType(0));
  EXPECT_EQ(facebook->appID(), "777");
  EXPECT_EQ(facebook->permissions()->size(), 2u);
  EXPECT_TRUE(VXSLogin::defaultOptionsForSocialCommunityWithType(1).isNull());
  // Defaults are kept per network: storing an empty dictionary for Twitter must leave Facebook's
  // app id in place.
  VXSLogin::setDefaultOptions(Value::dictionary({}), 1);
  EXPECT_EQ(VXSLogin::defaultOptionsForSocialCommunityWithType(0)[VXSLoginOptionFacebookAppIdKey]
                .asString(),
            "777");
}

TEST_F(SocialLoginTest, FacebookOptionsThatAreMissingFailWithCode3OffTheMainThread) {
  struct Case {
    const char* what;
    Value options;
    std::optional<std::string> description;  // nullopt: accepted
  };
  // The options are checked in order: app id, permissions, then audience. The empty dictionary
  // lacks all three and reports the app id. The audience is demanded for a publish permission but
  // not for a read permission, so the last case gets through to the kit.
  const Case cases[] = {
      {"nothing", Value::dictionary({}), "Facebook app id not set in the options dictionary."},
      {"no permissions", facebookOptions("1", std::nullopt, std::nullopt),
       "Facebook permissions are not set in the options dictionary."},
      {"publish without audience",
       facebookOptions("1", std::vector<std::string>{"publish_actions"}, std::nullopt),
       "Facebook audience not set in the options dictionary."},
      {"read without audience",
       facebookOptions("1", std::vector<std::string>{"email"}, std::nullopt), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit_->session.reset();
    // The second argument says whether an answer is to be waited for. Invalid options are answered
    // without the kit, while accepted ones stay open until the session changes.
    auto answer =
        login(VXSLogin::loginToSocialCommunityWithType(0, c.options), c.description.has_value());
    if (!c.description) {
      EXPECT_EQ(answer->calls, 0) << "waits for the kit";
      EXPECT_EQ(kit_->takeCalls(), std::vector<std::string>{"open read email"});
      // The accepted login is still waiting on the shared session. Dropping the fake kit's pending
      // request and reporting a closed session answers it, so no waiting login is carried into
      // another test.
      kit_->pending.clear();
      VXSFacebookSession::sharedSession().onSessionChanged(false, "", std::nullopt);
      settle();
      continue;
    }
    EXPECT_EQ(answer->status, VXSLoginStatusFailed);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->domain, VXSErrorDomain);
    EXPECT_EQ(answer->error->code, VXSErrorInvalidOptions);
    EXPECT_EQ(answer->error->localizedDescription(), *c.description);
    EXPECT_FALSE(answer->onMainThread);
    // Invalid options are turned down before the kit is asked for anything.
    EXPECT_TRUE(kit_->takeCalls().empty());
  }
}

TEST_F(SocialLoginTest, FacebookDecidesByOpenCoveredAndTokenForReadAndPublishLogins) {
  struct Case {
    const char* what;
    std::optional<VXSFacebookKit::ActiveSession> session;
    std::vector<std::string> permissions;
    std::optional<std::string> audience;
    std::string call;  // "" when the session is used at once
  };
  using S = VXSFacebookKit::ActiveSession;
  // Three facts decide. Open, covered and with a token: the session is used at once. Open with a
  // token but lacking a permission: the kit is asked for more. Closed but covered and with a
  // token: the session is reopened. Everything else, including an open session without a token,
  // opens a new one. The request names the whole wanted list, so asking for email and
  // user_birthday repeats email although it was already granted.
  const Case cases[] = {
      {"no session, read", std::nullopt, {"email"}, std::nullopt, "open read email"},
      {"no session, publish",
       std::nullopt,
       {"publish_actions"},
       VXSLoginOptionFacebookAudienceOnlyMe,
       "open publish publish_actions audience 10"},
      {"open covered token", S{true, {"email"}, "tok"}, {"email"}, std::nullopt, ""},
      {"open, more read",
       S{true, {"email"}, "tok"},
       {"email", "user_birthday"},
       std::nullopt,
       "request read email,user_birthday"},
      {"open, publish",
       S{true, {"email"}, "tok"},
       {"publish_actions"},
       VXSLoginOptionFacebookAudienceFriends,
       "request publish publish_actions audience 20"},
      {"closed covered token", S{false, {"email"}, "tok"}, {"email"}, std::nullopt, "reopen"},
      {"no token", S{true, {"email"}, ""}, {"email"}, std::nullopt, "open read email"},
      {"closed, not covered",
       S{false, {"email"}, "tok"},
       {"publish_actions"},
       VXSLoginOptionFacebookAudienceEveryone,
       "open publish publish_actions audience 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The session is put in place before the login is made, since the decision is taken from the
    // kit's active session.
    kit_->session = c.session;
    kit_->pending.clear();
    auto answer = login(facebookLogin(c.permissions, c.audience), c.call.empty());
    auto calls = kit_->takeCalls();
    // A usable session answers with the token it already holds, and the kit sees no call.
    if (c.call.empty()) {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(answer->status, VXSLoginStatusSucceeded);
      EXPECT_EQ(answer->account->oauthToken, "tok");
      EXPECT_EQ(answer->account->communityType, VXSSocialCommunityTypeFacebook);
      continue;
    }
    ASSERT_EQ(calls, std::vector<std::string>{c.call});
    EXPECT_EQ(answer->calls, 0);
    // Stands for the user agreeing in the kit's dialog. The account must then carry the new token
    // and not the "tok" the old session held.
    kit_->answer(true, "fresh-token");
    waitFor([&] { return answer->calls > 0; });
    EXPECT_EQ(answer->status, VXSLoginStatusSucceeded);
    EXPECT_EQ(answer->account->oauthToken, "fresh-token");
    EXPECT_TRUE(answer->onMainThread);
    // Each permission list in the table is purely read or purely publish, so its first entry tells
    // which of the two settings the login has to switch on.
    bool publish = c.permissions[0] == "publish_actions";
    EXPECT_TRUE(VXSettings::settings()->get(publish ? settings::facebookWritePermissionGranted
                                                    : settings::facebookReadPermissionGranted));
  }
}

TEST_F(SocialLoginTest, FacebookAudienceMapsOnlyTheTwoConstants) {
  EXPECT_EQ(VXSFacebookLogin::facebookAudienceValueFromPostingAudienceValue(
                VXSLoginOptionFacebookAudienceOnlyMe),
            10);
  EXPECT_EQ(VXSFacebookLogin::facebookAudienceValueFromPostingAudienceValue(
                VXSLoginOptionFacebookAudienceFriends),
            20);
  // The value for everyone is also the fallback: an unknown word such as "friends" and a missing
  // audience both end at 30. A misspelt audience is therefore not an error, it posts to the widest
  // circle.
  for (std::optional<std::string> other :
       {std::optional<std::string>(VXSLoginOptionFacebookAudienceEveryone),
        std::optional<std::string>("friends"), std::optional<std::string>()})
    EXPECT_EQ(VXSFacebookLogin::facebookAudienceValueFromPostingAudienceValue(other), 30);
}

TEST_F(SocialLoginTest, FacebookFailuresAnswerByTheKitsCategory) {
  struct Case {
    const char* what;
    std::optional<platform::Error> error;
    int status;
    // Holds nullopt where the login must fail without handing over an error.
    std::optional<std::int64_t> code;
    bool account;
    // Text looked for in the alert; an empty one means that no alert may appear. Alerts are
    // compared as title and message joined by " | ", so " | Try later" matches the start of the
    // message.
    std::string alert;
  };
  // A cancel and a refused permission come with an error of the library's own. For server and
  // throttling failures the error is absent but an account is still passed along, so a caller
  // can't take an account as a sign of success. A session that closes without an error is a plain
  // failure.
  const Case cases[] = {
      {"cancelled", FakeFacebookKit::kitError(fb::ErrorCategory::UserCancelled),
       VXSLoginStatusCancelled, 99, false, ""},
      {"permission refused", FakeFacebookKit::kitError(fb::ErrorCategory::Permissions),
       VXSLoginStatusFailed, VXSErrorNoAccess, false, "Access denied"},
      {"server, user told", FakeFacebookKit::kitError(fb::ErrorCategory::Server, "Try later"),
       VXSLoginStatusFailed, std::nullopt, true, " | Try later"},
      {"throttled, silent", FakeFacebookKit::kitError(fb::ErrorCategory::Throttling),
       VXSLoginStatusFailed, std::nullopt, true, ""},
      {"closed without a word", std::nullopt, VXSLoginStatusFailed, std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit_->session.reset();
    // Switched on before every case, so the check further down proves that the failure switched it
    // off.
    VXSettings::settings()->set(settings::facebookReadPermissionGranted, true);
    auto answer = login(facebookLogin({"email"}), false);
    kit_->answer(false, "", c.error);
    ASSERT_TRUE(waitFor([&] { return answer->calls > 0; }));
    // The answer can come before the rest of the failure's work, so the queue is emptied before
    // settings and alerts are read.
    settle();
    EXPECT_EQ(answer->status, c.status);
    // Compares presence and code in one step: an unexpected error fails the check just as a
    // missing one does.
    EXPECT_EQ(answer->error ? std::optional(answer->error->code) : std::nullopt, c.code);
    EXPECT_EQ(answer->account.has_value(), c.account);
    EXPECT_FALSE(VXSettings::settings()->get(settings::facebookReadPermissionGranted));
    auto titles = alertTitles();
    if (c.alert.empty()) {
      EXPECT_TRUE(titles.empty());
    } else {
      ASSERT_EQ(titles.size(), 1u);
      EXPECT_NE(titles[0].find(c.alert), std::string::npos) << titles[0];
    }
    // An alert left open would be counted among the next case's alerts.
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    kit_->takeCalls();
  }
}

TEST_F(SocialLoginTest, AReopenRequestRunsTheLoginAgainOnceThenFails) {
  kit_->session.reset();
  auto answer = login(facebookLogin({"email"}), false);
  auto reopen = FakeFacebookKit::kitError(fb::ErrorCategory::AuthenticationReopenSession);
  // The first request to reopen starts the same login over, visible as a second "open read email",
  // and the caller hears nothing yet. Only the second request in a row is reported as a failure,
  // which keeps a kit that keeps asking from causing an endless loop.
  kit_->answer(false, "", reopen);
  settle();
  EXPECT_EQ(kit_->takeCalls(), (std::vector<std::string>{"open read email", "open read email"}));
  EXPECT_EQ(answer->calls, 0) << "the second login runs";
  kit_->answer(false, "", reopen);
  ASSERT_TRUE(waitFor([&] { return answer->calls > 0; }));
  settle();
  EXPECT_EQ(answer->status, VXSLoginStatusFailed);
  // Checked after the queue has run dry, so a second answer from either of the two attempts would
  // be counted.
  EXPECT_EQ(answer->calls, 1);
  EXPECT_TRUE(kit_->takeCalls().empty()) << "no third login";
}

TEST_F(SocialLoginTest, EveryLoginWaitingForTheSessionIsAnswered) {
  kit_->session.reset();
  // Neither login has been answered when the other starts, so both wait on the one shared session.
  auto first = login(facebookLogin({"email"}), false);
  auto second = login(facebookLogin({"email"}), false);
  EXPECT_EQ(VXSFacebookSession::sharedSession().waitingLogins(), 2u);
  // One change of the session answers both.
  VXSFacebookSession::sharedSession().onSessionChanged(true, "shared-token", std::nullopt);
  ASSERT_TRUE(waitFor([&] { return first->calls > 0 && second->calls > 0; }));
  EXPECT_EQ(first->account->oauthToken, "shared-token");
  EXPECT_EQ(second->account->oauthToken, "shared-token");
  // Answering also empties the list; a login that stayed in it would be answered again by the next
  // session change.
  EXPECT_EQ(VXSFacebookSession::sharedSession().waitingLogins(), 0u);
}

TEST_F(SocialLoginTest, SessionChangesReachTheTokenCallbackOnTheMainQueueAfterTheLogins) {
  // Both blocks append here from the main queue, so the order of the entries is the order of the
  // calls.
  std::vector<std::string> order;
  VXSFacebookSession::sharedSession().setAccessTokenChangedBlock(
      [&](const std::optional<std::string>& token) {
        EXPECT_TRUE(platform::isMainThread());
        order.push_back("token " + token.value_or("none"));
      });
  // This is the kind of block a waiting login registers. It serves one change: the second change
  // below adds "token none" but no second "login".
  VXSFacebookSession::sharedSession().addInternalSessionChangedBlock(
      [&](bool, const std::string&, const std::optional<platform::Error>&) {
        order.push_back("login");
      });
  // Joining guarantees that the change has been reported before the empty list is checked, so an
  // entry at that point could only come from a direct call on the wrong thread.
  std::thread([] {
    VXSFacebookSession::sharedSession().onSessionChanged(true, "t1", std::nullopt);
  }).join();
  EXPECT_TRUE(order.empty()) << "queued, not called on the kit's thread";
  settle();
  VXSFacebookSession::sharedSession().onSessionChanged(false, "", std::nullopt);
  settle();
  EXPECT_EQ(order, (std::vector<std::string>{"login", "token t1", "token none"}));
  // The session outlives this test and the block refers to a local vector, so the block has to be
  // removed before the function returns.
  VXSFacebookSession::sharedSession().setAccessTokenChangedBlock(nullptr);
}

TEST_F(SocialLoginTest, CloseRunsOnTheMainThreadAndClearsBothPermissionKeys) {
  auto s = VXSettings::settings();
  s->set(settings::facebookReadPermissionGranted, true);
  s->set(settings::facebookWritePermissionGranted, true);
  kit_->session = VXSFacebookKit::ActiveSession{true, {"email"}, "tok"};
  // When the thread has ended the close is merely queued. The session and both settings stay as
  // they were until settle lets the main queue run, and then all three change together.
  std::thread([] { VXSFacebookSession::sharedSession().close(); }).join();
  EXPECT_TRUE(kit_->session) << "not closed off the main thread";
  EXPECT_TRUE(s->get(settings::facebookReadPermissionGranted));
  settle();
  EXPECT_FALSE(kit_->session);
  EXPECT_EQ(kit_->takeCalls(), std::vector<std::string>{"close"});
  EXPECT_FALSE(s->get(settings::facebookReadPermissionGranted));
  EXPECT_FALSE(s->get(settings::facebookWritePermissionGranted));
}

TEST_F(SocialLoginTest, TwitterTakesTheLastAccountAndTellsNoAccountFromNoAccess) {
  auto s = VXSettings::settings();
  // No account at all: the alert offers Twitter's sign-in; "OK" ends the login without one.
  auto none = login(VXSLogin::loginToSocialCommunityWithType(1), false);
  ASSERT_TRUE(waitFor([] { return !alertTitles().empty(); }));
  EXPECT_EQ(none->calls, 0) << "the login waits for the user's choice";
  auto offer = std::dynamic_pointer_cast<platform::ui::AlertView>(
      platform::ui::Dialog::visibleDialogs().at(0));
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->buttonTitleAtIndex(offer->firstOtherButtonIndex()), "Connect");
  EXPECT_NE(offer->message().find("web browser"), std::string::npos) << offer->message();
  // The cancel button is the alert's "OK". It declines the offer, and the login then fails with
  // the no-account error.
  offer->tapButtonAtIndex(offer->cancelButtonIndex());
  ASSERT_TRUE(waitFor([&] { return none->calls == 1; }));
  EXPECT_EQ(none->status, VXSLoginStatusFailed);
  EXPECT_EQ(none->error->domain, VXSErrorDomain);
  EXPECT_EQ(none->error->code, VXSErrorNoAccount);
  EXPECT_FALSE(s->get(settings::twitterPermissionGranted));
  EXPECT_EQ(offer->title(), "No Twitter Account");
  // Runs the fixture down and up again inside the test, so the accounts, alerts and settings of
  // the first part don't reach the second. The framework's own teardown still follows at the end.
  TearDown();
  SetUp();

  // Several accounts: the last one listed.
  addSystemAccount(kTwitter, "anna", "ta");
  addSystemAccount(kTwitter, "zoe", "tz");
  auto granted = login(VXSLogin::loginToSocialCommunityWithType(1));
  EXPECT_EQ(granted->status, VXSLoginStatusSucceeded);
  EXPECT_EQ(granted->account->username, "zoe");
  EXPECT_EQ(granted->account->oauthToken, "tz");
  EXPECT_EQ(granted->account->communityType, VXSSocialCommunityTypeTwitter);
  EXPECT_TRUE(granted->account->accountStore);
  EXPECT_TRUE(s->get(settings::twitterPermissionGranted));

  // Refused while an account is kept: no access, and its own alert.
  denyAccess(kTwitter);
  auto denied = login(VXSLogin::loginToSocialCommunityWithType(1));
  ASSERT_TRUE(waitFor([] { return !alertTitles().empty(); }));
  EXPECT_EQ(denied->status, VXSLoginStatusFailed);
  EXPECT_EQ(denied->error->code, VXSErrorNoAccess);
  // A missing dictionary and an empty one both pass; only extra details attached to the error
  // would fail.
  EXPECT_FALSE(denied->error->userInfo.isDictionary() &&
               !denied->error->userInfo.asDictionary().empty());
  EXPECT_FALSE(s->get(settings::twitterPermissionGranted));
  ASSERT_EQ(alertTitles().size(), 1u);
  EXPECT_NE(alertTitles()[0].find("Access denied"), std::string::npos);
  EXPECT_NE(alertTitles()[0].find("Twitter account"), std::string::npos);
}

TEST_F(SocialLoginTest, WarningsOffShowNoAlert) {
  auto l = VXSLogin::loginToSocialCommunityWithType(1);
  l->setDisplayUserWarnings(false);
  // With warnings off there is no alert whose button could be awaited, so the login answers by
  // itself with the same error.
  auto answer = login(l);
  // Gives an alert that was merely queued the chance to appear before its absence is checked.
  settle();
  EXPECT_EQ(answer->error->code, VXSErrorNoAccount);
  EXPECT_TRUE(alertTitles().empty());
}

TEST_F(SocialLoginTest, WeiboNeedsAnAccountAndWritesNoSetting) {
  // Unlike Twitter's, this login doesn't wait for a choice: the answer arrives with no button
  // tapped, and the alert is plain information.
  auto none = login(VXSLogin::loginToSocialCommunityWithType(2));
  EXPECT_EQ(none->status, VXSLoginStatusFailed);
  EXPECT_EQ(none->error->code, VXSErrorNoAccount);
  ASSERT_TRUE(waitFor([] { return alertTitles().size() == 1; }));
  addSystemAccount(kWeibo, "wei", "tw");
  auto granted = login(VXSLogin::loginToSocialCommunityWithType(2));
  EXPECT_EQ(granted->status, VXSLoginStatusSucceeded);
  EXPECT_EQ(granted->account->communityType, VXSSocialCommunityTypeSinaWeibo);
  EXPECT_EQ(granted->account->oauthToken, "tw");
  // Weibo's success must not be written down as a permission for Twitter.
  EXPECT_FALSE(VXSettings::settings()->get(settings::twitterPermissionGranted));
}

TEST_F(SocialLoginTest, RenewalLogsInAgainToTheAccountsOwnNetwork) {
  addSystemAccount(kTwitter, "anna", "ta");
  auto granted = login(VXSLogin::loginToSocialCommunityWithType(1));
  ASSERT_EQ(granted->status, VXSLoginStatusSucceeded);
  VXSAccount account = *granted->account;

  // answerAlert: a relogin's "No Twitter Account" alert comes up and is answered "OK".
  auto renew = [&](const VXSAccount& a, bool answerAlert = false) {
    auto answer = std::make_shared<LoginAnswer>();
    std::mutex m;
    VXSLogin::renewCredentialsOfAccount(
        a, [&, answer](int status, const std::optional<VXSAccount>& acc,
                       const std::optional<platform::Error>& e) {
          std::lock_guard lock(m);
          answer->status = status;
          answer->account = acc;
          answer->error = e;
          ++answer->calls;
        });
    // A fresh Twitter login that finds no account waits for the user, so without this tap the wait
    // below would never see an answer.
    if (answerAlert) {
      EXPECT_TRUE(waitFor([] { return alertTitles().size() == 1; })) << "the relogin's alert";
      if (auto alert = platform::ui::Dialog::visibleDialogs(); !alert.empty())
        alert[0]->tapButtonAtIndex(alert[0]->cancelButtonIndex());
    }
    waitFor([&] {
      std::lock_guard lock(m);
      return answer->calls > 0;
    });
    return answer;
  };
  auto renewed = renew(account);
  EXPECT_EQ(renewed->status, VXSLoginStatusSucceeded);
  EXPECT_EQ(renewed->account->username, "anna");

  // Revoked credential: rejected, the store's error passed on.
  ASSERT_TRUE(secrets_->setSecretString("social.com.apple.twitter", "anna", "{}"));
  auto rejected = renew(account);
  EXPECT_EQ(rejected->status, VXSLoginStatusFailed);
  EXPECT_EQ(rejected->error->code, platform::social::kAccountsErrorCredentialRejected);

  // Gone: a fresh Twitter login (which finds none, and is not connected), never a Facebook one.
  ASSERT_TRUE(secrets_->removeSecret("social.com.apple.twitter", "anna"));
  auto failed = renew(account, true);
  EXPECT_EQ(failed->status, VXSLoginStatusFailed);
  EXPECT_EQ(failed->error->code, VXSErrorNoAccount);
  EXPECT_TRUE(kit_->takeCalls().empty()) << "no Facebook login";
}

TEST_F(SocialLoginTest, AvailabilityIsNoOnlyForTheLibrarysNoAccountError) {
  // Returns an empty optional when no answer came, which makes a check that stays silent differ
  // from both yes and no. The settle at the end lets a late alert appear before the caller looks
  // for one.
  auto check = [&](int type) {
    std::optional<bool> available;
    std::mutex m;
    VXSAccountAvailability::checkAvailabilityOfAccountOfSocialCommunityType(type, [&](bool a) {
      std::lock_guard lock(m);
      available = a;
    });
    waitFor([&] {
      std::lock_guard lock(m);
      return available.has_value();
    });
    settle();
    return available;
  };
  EXPECT_EQ(check(1), false);
  EXPECT_TRUE(alertTitles().empty())
      << "the check shows no alert: " << ::testing::PrintToString(alertTitles());
  addSystemAccount(kTwitter, "anna", "ta");
  EXPECT_EQ(check(1), true);
  // A refused account exists all the same, so the check says yes and leaves the refusal to a real
  // login.
  denyAccess(kTwitter);
  EXPECT_EQ(check(1), true) << "refused is not missing";

  // A kit error that happens to carry code 2 is not the library's no-account error.
  kit_->session.reset();
  // The check takes nothing but the type, so the Facebook login behind it needs stored defaults to
  // get past its options and reach the kit.
  VXSLogin::setDefaultOptions(facebookOptions("1", std::vector<std::string>{"email"}, std::nullopt),
                              0);
  std::optional<bool> facebook;
  VXSAccountAvailability::checkAvailabilityOfAccountOfSocialCommunityType(
      0, [&](bool a) { facebook = a; });
  // The error carries code 2 in the kit's own domain and the category of a cancel. A check that
  // looked at the code without the domain would wrongly answer no.
  kit_->answer(
      false, "",
      platform::Error(
          fb::kErrorDomain, 2, "login failed",
          Value::dictionary({{"category", static_cast<int>(fb::ErrorCategory::UserCancelled)}})));
  waitFor([&] { return facebook.has_value(); });
  EXPECT_EQ(facebook, true);
}

TEST_F(SocialLoginTest, TheAuthenticationAlertNamesTheNetworkInBothTexts) {
  // The alert is merely built here; showing it is left to the caller, as the visibility check
  // below confirms.
  auto alert = VXSLogin::loginToSocialCommunityWithType(1)->alertViewWhenAuthenticationFailed();
  EXPECT_EQ(alert->title(), "Couldn't connect to Twitter");
  EXPECT_NE(alert->message().find("Twitter account"), std::string::npos);
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "OK");
  EXPECT_FALSE(alert->isVisible());
  auto none = VXSLogin::loginToSocialCommunityWithType(0)->alertViewWhenNoAccountIsAvailable();
  EXPECT_EQ(none->title(), "No Facebook Account");
  EXPECT_EQ(none->message(),
            "There are no Facebook accounts configured. You can add or create a Facebook account "
            "in the settings.");
  // The offer to connect exists for Twitter alone and isn't reached through the common login type,
  // hence the cast.
  auto offer =
      std::static_pointer_cast<VXSTwitterLogin>(VXSLogin::loginToSocialCommunityWithType(1))
          ->alertViewOfferingConnect();
  EXPECT_EQ(offer->title(), "No Twitter Account");
  EXPECT_EQ(offer->message(),
            "No Twitter account is connected to the app yet. Connect signs in to Twitter in your "
            "web browser.");
  EXPECT_EQ(offer->buttonTitleAtIndex(offer->firstOtherButtonIndex()), "Connect");
}

TEST_F(SocialLoginTest, TheLikeOverrideHoldsOnlyOnTheCheckingThread) {
  VXSLikeControlOverride::install();
  fb::Settings::setPlatformCompatibilityEnabled(true);
  // The hook runs in the middle of the availability check, the one moment at which the override is
  // in force. The second thread reads the same setting at that moment and has to see the value set
  // above.
  fb::LikeControl::setDialogAvailableHook([] {
    // Inside the check the mode reads NO on this thread only.
    bool here = fb::Settings::isPlatformCompatibilityEnabled();
    bool elsewhere = false;
    std::thread([&] { elsewhere = fb::Settings::isPlatformCompatibilityEnabled(); }).join();
    EXPECT_FALSE(here);
    EXPECT_TRUE(elsewhere);
    return true;
  });
  EXPECT_FALSE(VXSLikeControlOverride::likeControlIsDisabled());
  EXPECT_TRUE(fb::Settings::isPlatformCompatibilityEnabled()) << "after the check: as set";
  // Two threads checking at once see their own flag.
  std::atomic<int> enabled{0};
  // Thread a counts 1 if the like control is not disabled, thread b counts 1 if the mode still
  // reads as enabled. A flag shared between threads could make b read the value meant for a's
  // check, and the sum would be 1 instead of 2.
  std::thread a([&] { enabled += VXSLikeControlOverride::likeControlIsDisabled() ? 0 : 1; });
  std::thread b([&] { enabled += fb::Settings::isPlatformCompatibilityEnabled() ? 1 : 0; });
  a.join();
  b.join();
  EXPECT_EQ(enabled, 2);
  // The hook and the mode belong to the process, so both are put back for the tests that follow.
  fb::LikeControl::setDialogAvailableHook({});
  fb::Settings::setPlatformCompatibilityEnabled(false);
}

TEST_F(SocialLoginTest, TheLikeControlIsAllowedOnlyWhenAllFourHold) {
  auto reachability = std::make_shared<VXInternetReachabilityModule>();
  reachability->setSharedInstance(reachability);
  auto s = VXSettings::settings();
  kit_->likeDialog = true;
  // From here on one condition at a time is broken while the other three hold, so each refusal has
  // a single cause. The one that was broken is restored before the next is touched.
  reachability->setIsInternetReachable(false);
  s->set(settings::showFacebookLikeDialog, true);
  EXPECT_FALSE(isFBLikeControlAllowed()) << "offline";
  reachability->setIsInternetReachable(true);
  EXPECT_TRUE(isFBLikeControlAllowed());
  s->set(settings::facebookLikeButtonTapped, true);
  EXPECT_FALSE(isFBLikeControlAllowed()) << "tapped once: never again";
  // The tap is remembered in a setting, so clearing that setting is enough to allow the control
  // again.
  s->set(settings::facebookLikeButtonTapped, false);
  s->set(settings::showFacebookLikeDialog, false);
  EXPECT_FALSE(isFBLikeControlAllowed()) << "the server's switch";
  s->set(settings::showFacebookLikeDialog, true);
  kit_->likeDialog = false;
  EXPECT_FALSE(isFBLikeControlAllowed()) << "no like dialog";
  reachability->setSharedInstance(nullptr);
}

TEST_F(SocialLoginTest, TheLoginSeamHandsOutTheLibrarysLogins) {
  auto provider = makeSocialLoginProvider();
  EXPECT_TRUE(
      std::dynamic_pointer_cast<VXSFacebookLogin>(provider->loginToSocialCommunityWithType(0)));
  EXPECT_FALSE(provider->loginToSocialCommunityWithType(7));
  kit_->session = VXSFacebookKit::ActiveSession{true, {}, "t"};
  // Called on the main thread, so the session is gone when the call returns and no settle is
  // needed; from another thread the close would be queued.
  provider->closeFacebookSession();
  EXPECT_FALSE(kit_->session);
  // The accepted scheme is made of "fb", the app id and the URL scheme suffix. An ordinary web
  // address is turned down, which leaves it to other handlers.
  EXPECT_TRUE(VXSFacebookLogin::handleOpenURL("fb1234kestravonlite://authorize#x"));
  EXPECT_FALSE(VXSFacebookLogin::handleOpenURL("https://example.com"));
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The desktop's Twitter account through the "No Twitter Account" alert: Connect runs Twitter's
// sign-in in the browser (a stand-in that agrees at once) against the OAuth 1.0a double, the
// login completes with the new account, and its token lives only in the secret store: no file
// of the app home holds the token, its secret or the app's consumer secret, even one an older
// version had left in the preferences.
class TwitterConnectTest : public SharingTest {
 protected:
  void SetUp() override {
    SharingTest::SetUp();
    // Points Twitter's service address at the local double, so the sign-in's requests end there.
    setDefault(std::string("SocialAPIBaseURL.") + platform::social::kServiceTypeTwitter,
               server_.baseUrl());
    // Only the consumer key is set here. Each test supplies the consumer secret in its own way,
    // one through the preferences and one through the secret store.
    ASSERT_TRUE(platform::secrets::setServiceKey(
        std::string("SocialConsumerKey.") + platform::social::kServiceTypeTwitter,
        "kestravon-desktop"));
    // Plays the browser: it notes the page and, if the page redirects, hands the target back to
    // the app as a callback. The callback is posted to the main loop and not made directly, so the
    // code that opened the page can return first.
    platform::Application::sharedApplication()->registerURLHandler(
        "http", [this](const std::string& page) {
          pages_.push_back(page);
          if (auto back = redirectLocationOf(page))
            platform::RunLoop::main().post([back] { VXSTwitterLogin::handleOpenURL(*back); });
          return true;
        });
  }
  void TearDown() override {
    // The handler refers to this fixture, so it is removed before anything is torn down.
    platform::Application::sharedApplication()->unregisterURLHandler("http");
    SharingTest::TearDown();
  }

  // Every file of the app home that holds the text.
  static std::vector<std::string> homeFilesHolding(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::appHome()))
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        if (content.find(text) != std::string::npos)
          found.push_back(entry.path().string());
      }
    return found;
  }

  // The Twitter double is built on this server, so the server has to be declared before it and is
  // destroyed after it.
  ServerDouble server_;
  OAuth1ServerDouble twitter_{server_, {}};
  std::vector<std::string> pages_;
};

TEST_F(TwitterConnectTest, ConnectSignsInAndKeepsTheTokenInTheSecretStoreOnly) {
  // An older version kept the consumer secret in the preferences.
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setObject("consumer-secret",
                      std::string("SocialConsumerSecret.") + platform::social::kServiceTypeTwitter);
  // Puts the secret on disk, so the search at the end starts from a home that really held it.
  defaults->synchronize();

  auto answer = login(VXSLogin::loginToSocialCommunityWithType(1), false);
  ASSERT_TRUE(waitFor([] { return !alertTitles().empty(); }));
  auto offer = std::dynamic_pointer_cast<platform::ui::AlertView>(
      platform::ui::Dialog::visibleDialogs().at(0));
  ASSERT_TRUE(offer);
  // Takes the path the "OK" button declines: the page opens, the callback comes back through the
  // main loop, and the login that was waiting is completed.
  offer->tapButtonAtIndex(offer->firstOtherButtonIndex());  // "Connect"
  ASSERT_TRUE(waitFor([&] { return answer->calls == 1; }));
  ASSERT_EQ(answer->status, VXSLoginStatusSucceeded)
      << (answer->error ? answer->error->localizedDescription() : "");
  EXPECT_EQ(answer->account->username, "anna_runs");
  EXPECT_EQ(answer->account->oauthToken, "user-token-1");
  EXPECT_TRUE(VXSettings::settings()->get(settings::twitterPermissionGranted));
  ASSERT_EQ(pages_.size(), 1u) << "the sign-in page went to the browser";
  ASSERT_EQ(twitter_.calls().size(), 3u);
  // The first signed request announces the address the browser is to return to. It has to be the
  // same one the app accepts as its sign-in callback.
  EXPECT_EQ(twitter_.calls()[0].oauth.at("oauth_callback"), VXSTwitterLogin::signInCallbackURL());

  // The keyring has the account; the next login finds it without asking.
  EXPECT_TRUE(secrets_->secretString("social.com.apple.twitter", "anna_runs")->has_value());
  auto again = login(VXSLogin::loginToSocialCommunityWithType(1));
  EXPECT_EQ(again->status, VXSLoginStatusSucceeded);
  EXPECT_EQ(again->account->username, "anna_runs");

  // Unwritten changes would leave the old file on disk, so the preferences are flushed before the
  // files are searched. The consumer secret was in one of them at the start, so finding none
  // proves that it was moved out and not just copied.
  defaults->synchronize();
  for (const char* secret : {"user-token-1", "user-token-secret-1", "consumer-secret"})
    EXPECT_EQ(homeFilesHolding(secret), std::vector<std::string>{}) << secret;
}

TEST_F(TwitterConnectTest, AFailedSignInIsToldAndEndsTheLogin) {
  // The double now turns the authorisation down. The browser still returns to the app, but without
  // permission to fetch a token.
  twitter_.setUserRefuses(true);
  ASSERT_TRUE(platform::secrets::setServiceKey(
      std::string("SocialConsumerSecret.") + platform::social::kServiceTypeTwitter,
      "consumer-secret"));
  auto answer = login(VXSLogin::loginToSocialCommunityWithType(1), false);
  ASSERT_TRUE(waitFor([] { return !alertTitles().empty(); }));
  auto offer = std::dynamic_pointer_cast<platform::ui::AlertView>(
      platform::ui::Dialog::visibleDialogs().at(0));
  ASSERT_TRUE(offer);
  offer->tapButtonAtIndex(offer->firstOtherButtonIndex());
  ASSERT_TRUE(waitFor([&] { return answer->calls == 1; }));
  EXPECT_EQ(answer->status, VXSLoginStatusFailed);
  // By now the offer has closed, so the one alert counted is the message about the failure. It is
  // awaited separately because it may appear after the answer.
  ASSERT_TRUE(waitFor([] { return alertTitles().size() == 1; }));
  EXPECT_EQ(alertTitles()[0],
            "Couldn't connect to Twitter | The app was not allowed to use your Twitter account.");
  // A refused sign-in leaves no half-made account behind that a later login might pick up.
  EXPECT_TRUE(secrets_->accounts("social.com.apple.twitter")->empty());
  EXPECT_FALSE(VXSettings::settings()->get(settings::twitterPermissionGranted));
}

}  // namespace
}  // namespace kv::test
