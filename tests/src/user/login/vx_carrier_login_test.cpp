/*
 * Walks the carrier web login from the authorize page through the token and profile requests to
 * the app's own server login, with a server double playing every remote side. SetUp scripts a
 * complete successful exchange, and a test replaces just the replies it is about. The endpoint
 * addresses have to be in the defaults before a controller enables the login, so the controller is
 * made last. The tests then read the server's request log, the alerts, the strategy's reports and
 * the current user.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/app_home.h"
#include "tests/src/user/login/login_fixture.h"
#include "tests/support/scoped_env.h"

namespace kv::test {
namespace {

// Shared by SetUp, which hands it over as configuration, and the first test, which searches the
// app's files for it. The text is distinctive, so a hit there is no coincidence.
constexpr const char* kClientSecret = "cs-test-7Yq!";

// The carrier's authorize, token and profile endpoints on the server double, and the login
// screen in the window.
class CarrierLoginTest : public LoginControllerTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because the lines below use its server, window and strategy.
    LoginControllerTest::SetUp();
    // As a build hands them over: in the environment, read into the defaults layer.
    {
      // The addresses are kept in named strings because ScopedEnv is given bare c_str() pointers.
      // Declared before the ScopedEnv objects, the strings are also destroyed after them.
      std::string authorize = server.url("/r4d/web/auth/ugaccept.html");
      std::string token = server.url("/cgi12/token");
      std::string profile = server.url("/customer/1.0/profile/get");
      std::string callback = server.url("/auth/rudovo/callback");
      ScopedEnv id(kVXRudovoClientIdEnvironmentVariable, "client-kv");
      ScopedEnv secret(kVXRudovoClientSecretEnvironmentVariable, kClientSecret);
      ScopedEnv a(kVXRudovoAuthorizeURLEnvironmentVariable, authorize.c_str());
      ScopedEnv t(kVXRudovoTokenURLEnvironmentVariable, token.c_str());
      ScopedEnv p(kVXRudovoProfileURLEnvironmentVariable, profile.c_str());
      ScopedEnv c(kVXRudovoCallbackURLEnvironmentVariable, callback.c_str());
      // Has to run inside this block: the ScopedEnv objects end at the closing brace, and from
      // then on the tests rely on the defaults layer.
      VXRudovoHelper::registerDefaults();
    }
    // The state goes back unchanged, as the login refuses an answer with another one. A request
    // with state=abc is redirected to the callback address plus ?code=code-1&state=abc.
    answerAuthorizeWith([this](const std::string& state) {
      return server.url("/auth/rudovo/callback") + "?code=code-1&state=" + state;
    });
    // The profile request has to present at-1, and rt-1 ends up on the logged-in user.
    server.post("/cgi12/token", Reply::json(R"({"access_token": "at-1", "refresh_token": "rt-1",
                                                "token_type": "bearer"})"));
    server.get("/customer/1.0/profile/get",
               Reply::json(R"({"user_profile": {"account_id": "d-1", "mail_address": "k@x.jp"}})"));
    server.get(api("/apps/me"), Reply::json("{}"));
    freshLoginView();
  }

  // A new coordinator with its start screen in the window.
  void freshLoginView() {
    // The old screen leaves the window, and pending work runs out, while its controller is still
    // held. The assignment below drops that hold.
    window->setRootViewController(nullptr);
    settle();
    controller = VXLoginController::create();
    controller->setStrategy(strategy);
    controller->setNetworkEngine(engine);
    // Enabled before loginView() is asked for the start screen, whose isRudovoEnabled the first
    // test reads. It takes effect only with a complete configuration in place.
    controller->enableRudovoLogin();
    window->setRootViewController(controller->loginView());
    settle();
  }

  // The authorize page redirects to the address made from the request's state.
  void answerAuthorizeWith(std::function<std::string(const std::string& state)> target) {
    // The handler keeps its own copy of target because it runs after this call has returned.
    // Whatever target captured by reference must live until the last authorize request.
    server.on("GET", "/r4d/web/auth/ugaccept.html", [target](const RecordedRequest& r) {
      return Reply::redirect(target(r.queryValue("state")));
    });
  }

  // The web login is the top screen of a navigation controller presented over the login's own. The
  // result is null when nothing is presented or when either cast fails, so it also tells whether
  // the web login is open.
  std::shared_ptr<VXOAuthLoginViewController> webLogin() const {
    auto nav = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        controller->navigationController()->presentedViewController());
    return nav ? std::dynamic_pointer_cast<VXOAuthLoginViewController>(nav->topViewController())
               : nullptr;
  }

  // True as soon as the app server was asked, whatever it answered, counting from the last
  // clearRequests().
  bool loginTried() const { return !server.requestsTo(api("/auth/v2/login/rudovo")).empty(); }

  // Every file of the app home holds none of the texts.
  static bool noFileHolds(const std::vector<std::string>& texts) {
    // Reads each regular file below the app home as raw bytes, whatever its format. A text is
    // found only where its bytes stand in one piece, so an encoded copy does not count. The first
    // hit ends the walk and is reported with its file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::appHome())) {
      if (!entry.is_regular_file())
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      for (const auto& text : texts)
        if (content.str().find(text) != std::string::npos) {
          ADD_FAILURE() << entry.path() << " holds " << text;
          return false;
        }
    }
    return true;
  }
};

TEST_F(CarrierLoginTest, TheWebLoginEndsInTheServerLogin) {
  // The wildcard takes in /auth/v2/login/rudovo, the path checked further down.
  server.on("POST", api("/auth/v2/login/*"),
            Reply::json(R"({"me": {"id": 9, "firstName": "Kenji", "registered": true},
                            "accessToken": "tok-9"})"));
  EXPECT_TRUE(screens->mainScreen()->isRudovoEnabled);
  controller->showRudovoRegistration();
  settle();
  // Looked up before the wait, because the web login has been dismissed by the time the strategy
  // hears of the finish.
  ASSERT_TRUE(webLogin());
  EXPECT_EQ(webLogin()->title(), "Kestravon for docomo");
  ASSERT_TRUE(waitSettled([&] { return !strategy->finished.empty(); }));
  settle();

  auto authorize = server.requestsTo("/r4d/web/auth/ugaccept.html");
  ASSERT_EQ(authorize.size(), 1u);
  EXPECT_EQ(authorize[0].queryValue("client_id"), "client-kv");
  auto token = server.requestsTo("/cgi12/token");
  ASSERT_EQ(token.size(), 1u);
  // The client identifies itself to the token endpoint in the Basic header, while the code from
  // the redirect travels in the body.
  EXPECT_TRUE(token[0].header("Authorization").starts_with("Basic "));
  EXPECT_NE(token[0].body.find("code=code-1"), std::string::npos);
  // at-1 appears only in the token answer, so this header shows that the profile request followed
  // the exchange.
  EXPECT_EQ(server.requestsTo("/customer/1.0/profile/get")[0].header("Authorization"),
            "Bearer at-1");
  // The callback page itself was never loaded.
  EXPECT_TRUE(server.requestsTo("/auth/rudovo/callback").empty());

  auto login = server.requestsTo(api("/auth/v2/login/rudovo"));
  ASSERT_EQ(login.size(), 1u);
  auto user = module->currentUser();
  ASSERT_TRUE(user);
  // The user is put together from three answers: 9 is the id from the app server's login, d-1 the
  // account_id of the carrier's profile and rt-1 the refresh_token of the token answer.
  EXPECT_EQ(user->globalId(), 9u);
  EXPECT_EQ(user->loginType(), VXLoginTypeRudovo);
  EXPECT_EQ(user->rudovoId(), "d-1");
  EXPECT_EQ(user->rudovoRefreshToken(), "rt-1");
  EXPECT_EQ(strategy->finished.size(), 1u);
  ASSERT_FALSE(tracker->events.empty());
  EXPECT_EQ(tracker->events.back().category, "registration");
  EXPECT_EQ(tracker->events.back().action, "rudovo");
  EXPECT_FALSE(controller->navigationController()->presentedViewController());

  // The access token is gone, the refresh token lives only in the secret store.
  EXPECT_TRUE(
      platform::oauth::AccountStore::sharedStore()->accountsWithAccountType("rudovo").empty());
  // Pushes what is still in memory out to the files. Without these two calls the scan could pass
  // merely because nothing had been written yet.
  framework->saveStatesForAllModules();
  platform::UserDefaults::standardUserDefaults()->synchronize();
  EXPECT_TRUE(noFileHolds({"rt-1", "at-1", kClientSecret, "tok-9"}));
}

TEST_F(CarrierLoginTest, AnAddressInUseShowsItInTheAlertAndTheEmailField) {
  // The app server's 403 is what the controller turns into the address-in-use alert. The address
  // shown comes from the carrier's profile answer in SetUp.
  server.on("POST", api("/auth/v2/login/*"), Reply::withStatus(403));
  controller->showRudovoRegistration();
  ASSERT_TRUE(waitSettled([&] { return !shownAlerts().empty(); }));
  settle();
  auto alerts = shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Email address already in use");
  EXPECT_NE(alerts[0].message.find("k@x.jp"), std::string::npos);
  EXPECT_EQ(screens->mainScreen()->emailText, "k@x.jp");
  // The refusal is reported once, with the login type, and the web login is closed again, so the
  // start screen is back with its e-mail field filled.
  EXPECT_EQ(strategy->unsuccessful, std::vector<std::uint64_t>{VXLoginTypeRudovo});
  EXPECT_FALSE(controller->navigationController()->presentedViewController());
  EXPECT_FALSE(module->isCurrentUserLoggedIn());
}

TEST_F(CarrierLoginTest, LookAlikesWrongStatesAndBadAnswersNeverLogIn) {
  // A second double listens on its own port, which gives an address that differs from the callback
  // in nothing but the port. Its fallback lets the page load.
  ServerDouble other;
  other.setFallback([](const RecordedRequest&) { return Reply::text("elsewhere"); });
  // The look-alike paths get real pages so that the web view can finish loading them, which the
  // wait below depends on.
  server.on("GET", "/auth/rudovo/callback.evil/", Reply::text("evil"));
  server.on("GET", "/auth/rudovo/callbackx", Reply::text("evil"));
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> redirect;
    // An unset reply leaves the good answer from SetUp in place.
    std::optional<Reply> token, profile;
    bool failureAlert;  // false: the page just loads, nothing is logged in
  };
  auto callback = server.url("/auth/rudovo/callback");
  // In the first three rows code and state are right, so the address alone decides. The text
  // /auth/rudovo/callback.evil/ begins with the whole callback path, so comparing prefixes would
  // accept it. The other rows do reach the callback and fail on the state, the missing code or an
  // answer that cannot be used.
  const Case cases[] = {
      {"prefix look-alike",
       [&](const std::string& s) { return callback + ".evil/?code=code-1&state=" + s; },
       std::nullopt, std::nullopt, false},
      {"longer path", [&](const std::string& s) { return callback + "x?code=code-1&state=" + s; },
       std::nullopt, std::nullopt, false},
      {"another port",
       [&](const std::string& s) {
         return other.url("/auth/rudovo/callback") + "?code=code-1&state=" + s;
       },
       std::nullopt, std::nullopt, false},
      {"wrong state", [&](const std::string&) { return callback + "?code=code-1&state=nope"; },
       std::nullopt, std::nullopt, true},
      {"error and no code",
       [&](const std::string& s) { return callback + "?error=access_denied&state=" + s; },
       std::nullopt, std::nullopt, true},
      {"token not JSON", [&](const std::string& s) { return callback + "?code=c&state=" + s; },
       Reply::text("<html>busy</html>"), std::nullopt, true},
      {"profile not JSON", [&](const std::string& s) { return callback + "?code=c&state=" + s; },
       std::nullopt, Reply::text("{oops"), true},
      {"no user_profile", [&](const std::string& s) { return callback + "?code=c&state=" + s; },
       std::nullopt, Reply::json(R"({"profile": {"account_id": "d-1"}})"), true},
      {"no account_id", [&](const std::string& s) { return callback + "?code=c&state=" + s; },
       std::nullopt, Reply::json(R"({"user_profile": {"mail_address": "k@x.jp"}})"), true},
  };
  // Each row starts with an empty request log and a new controller, so the checks at its end
  // concern its own attempt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    strategy->unsuccessful.clear();
    freshLoginView();
    answerAuthorizeWith(c.redirect);
    if (c.token)
      server.post("/cgi12/token", *c.token);
    if (c.profile)
      server.get("/customer/1.0/profile/get", *c.profile);
    controller->showRudovoRegistration();
    if (c.failureAlert) {
      ASSERT_TRUE(waitSettled([&] { return !shownAlerts().empty(); }));
      settle();
      auto alerts = shownAlerts();
      ASSERT_EQ(alerts.size(), 1u);
      // One alert text serves a wrong state, a refused consent and unusable answers alike.
      EXPECT_EQ(alerts[0].title, "Kestravon for docomo not connected");
      EXPECT_EQ(alerts[0].message,
                "Seems like the docomo servers are currently unavailable. Please try again later.");
      EXPECT_EQ(strategy->unsuccessful, std::vector<std::uint64_t>{VXLoginTypeRudovo});
      EXPECT_FALSE(controller->navigationController()->presentedViewController());
      // The next row counts exactly one alert, so this one has to go first.
      closeAlerts();
    } else {
      // The look-alike loads as a page: the web login stays open, waiting.
      ASSERT_TRUE(waitSettled([&] {
        // Waits until the view has left the authorize page. Checking isLoading() alone could end
        // the wait on that page, before the redirect was followed.
        auto web = webLogin();
        return web && web->webView.lock() && !web->webView.lock()->isLoading() &&
               web->webView.lock()->request() &&
               web->webView.lock()->request()->url.path() != "/r4d/web/auth/ugaccept.html";
      }));
      settle();
      // The code carried by the look-alike address was not exchanged.
      EXPECT_TRUE(server.requestsTo("/cgi12/token").empty());
      EXPECT_TRUE(shownAlerts().empty());
      // Nothing else would close the web login here, as the attempt is still open.
      webLogin()->onCancelButtonTapped();
      settle();
      EXPECT_FALSE(controller->navigationController()->presentedViewController());
    }
    EXPECT_FALSE(loginTried());
    EXPECT_FALSE(module->isCurrentUserLoggedIn());
    // A row's own reply would otherwise stay registered and spoil the rows after it.
    server.post("/cgi12/token",
                Reply::json(R"({"access_token": "at-1", "refresh_token": "rt-1"})"));
    server.get("/customer/1.0/profile/get",
               Reply::json(R"({"user_profile": {"account_id": "d-1", "mail_address": "k@x.jp"}})"));
  }
}

TEST_F(CarrierLoginTest, WithoutItsClientTheCarrierLoginIsNotOffered) {
  // One missing value is enough to leave the whole configuration empty.
  VXSettings::defaults()->remove(settings::rudovoOAuthClientSecret);
  EXPECT_FALSE(VXRudovoHelper::rudovoOAuthConfig());
  // SetUp has already enabled the login with a full configuration. This second call looks at the
  // configuration again and turns it off.
  controller->enableRudovoLogin();
  EXPECT_FALSE(controller->isRudovoEnabled());
  controller->showRudovoRegistration();
  settle();
  EXPECT_FALSE(controller->navigationController()->presentedViewController());
  // A plain-HTTP address of another host is refused too.
  VXSettings::defaults()->set(settings::rudovoOAuthClientSecret, std::string(kClientSecret));
  // With the secret back the configuration is whole again, so the refusal below can only be due to
  // the token address.
  EXPECT_TRUE(VXRudovoHelper::rudovoOAuthConfig());
  // Written to settings(), which takes precedence over the address SetUp registered in the
  // defaults.
  VXSettings::settings()->set(settings::rudovoOAuthTokenURL,
                              std::string("http://carrier.example/cgi12/token"));
  EXPECT_FALSE(VXRudovoHelper::rudovoOAuthConfig());
}

}  // namespace
}  // namespace kv::test
