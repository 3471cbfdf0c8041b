// A partner login started in the running app completes the way a desktop user's does: the app
// hands the login page to the browser (xdg-open), the browser (a stand-in that agrees at once)
// follows the page's redirect with xdg-open, the desktop entry opens "kestravon --open-url"
// with it, that process hands the link to the running app, and the token ends up in the keyring.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "platform/facebook/facebook.h"
#include "platform/foundation/bundle.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "tests/support/app_process.h"
#include "tests/support/child_process.h"
#include "tests/support/keyring_session.h"
#include "tests/support/oauth_server_double.h"
#include "tests/support/scoped_env.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kv::test::AppProcess;
using kv::test::ScopedEnv;

fs::path sourceDir() {
  const char* src = std::getenv("KV_SOURCE_DIR");
  return src ? src : ".";
}

// The browser: it loads the page it is given and, as a user who agrees to the login would,
// follows the page's redirect, which it hands to the desktop (xdg-open) when it is not a web page.
constexpr const char* kBrowserStandIn = R"(#!/usr/bin/env python3
import http.client, subprocess, sys, urllib.parse
page = urllib.parse.urlsplit(sys.argv[1])
with open(sys.argv[0] + ".log", "a") as log:
    log.write(sys.argv[1] + "\n")
connection = http.client.HTTPConnection(page.hostname, page.port, timeout=30)
connection.request("GET", page.path + ("?" + page.query if page.query else ""))
location = connection.getresponse().getheader("Location")
if not location:
    sys.exit(1)
sys.exit(subprocess.call(["xdg-open", location]))
)";

void writeFile(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path) << text;
  fs::permissions(path, perms, fs::perm_options::replace);
}

// A desktop session of its own (applications and their defaults, the runtime folder, the app's
// home) whose web browser is the stand-in, with the app's desktop entry installed as
// scripts/run installs it; the partner's servers on the loopback server.
class DesktopLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
    for (const char* tool : {"xdg-open", "xdg-mime", "python3"})
      if (!kv::test::programExists(tool))
        GTEST_SKIP() << tool << " is not installed";
    std::string why;
    keyring_ = kv::test::KeyringSession::shared(&why);
    if (!keyring_)
      GTEST_SKIP() << why;

    for (const auto& dir : {data_ / "applications", config_, runtime_, home_, bin_})
      fs::create_directories(dir);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    env_.emplace_back("XDG_DATA_HOME", data_.c_str());
    env_.emplace_back("XDG_CONFIG_HOME", config_.c_str());
    env_.emplace_back("XDG_RUNTIME_DIR", runtime_.c_str());
    env_.emplace_back("KESTRAVON_HOME", home_.c_str());
    // The generic desktop: xdg-open goes by the registered handlers.
    env_.emplace_back("XDG_CURRENT_DESKTOP", nullptr);
    env_.emplace_back("DESKTOP_SESSION", nullptr);
    env_.emplace_back("BROWSER", nullptr);

    // The browser stand-in is the desktop's web browser ...
    writeFile(browser_, kBrowserStandIn, fs::perms::owner_all);
    writeFile(
        data_ / "applications" / "browser-standin.desktop",
        "[Desktop Entry]\nType=Application\nName=Browser stand-in\nExec=" + browser_.string() +
            " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
        fs::perms::owner_read | fs::perms::owner_write);
    for (const char* type : {"x-scheme-handler/http", "x-scheme-handler/https"})
      ASSERT_EQ(
          kv::test::runProcess({"xdg-mime", "default", "browser-standin.desktop", type}).exitStatus,
          0);
    // ... and the app's desktop entry takes its links, as scripts/run installs it.
    auto installed = kv::test::runProcess(
        {(sourceDir() / "scripts" / "install-desktop-entry").string(), AppProcess::executable()});
    ASSERT_EQ(installed.exitStatus, 0) << installed.output;
    server_.setFallback(
        [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
  }

  // Runs the app with --partner-login name until it says `done`; true when it did.
  bool runPartnerLogin(const std::string& name, const std::string& done) {
    AppProcess app({"--server", server_.baseUrl(), "--partner-login", name, "--quit-after", "180"});
    bool reached = false;
    std::string line;
    while (!reached && app.readLine(line, std::chrono::seconds(120)))
      reached = line == done;
    app.signal(SIGTERM);
    while (app.readLine(line, std::chrono::seconds(60))) {
    }
    EXPECT_EQ(app.wait(), 0) << app.errors();
    EXPECT_TRUE(reached) << app.output() << app.errors();
    // The answer came back through the desktop entry: a second kestravon handed it over (its
    // line may come after the login's: the two processes write side by side).
    EXPECT_NE(app.output().find("kestravon: handed the link to the app running in"),
              std::string::npos)
        << app.output();
    return reached;
  }
  // The pages the browser was given.
  std::vector<std::string> browsedPages() const {
    std::ifstream in(browser_.string() + ".log");
    std::vector<std::string> pages;
    for (std::string page; std::getline(in, page);)
      pages.push_back(page);
    return pages;
  }
  // No file of the home and no address the app asked for holds the secret.
  void expectNowhereInTheClear(const std::string& secret) {
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
      if (!entry.is_regular_file())
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text.find(secret), std::string::npos) << entry.path();
    }
    for (const auto& request : server_.requests())
      EXPECT_EQ(request.target.find(secret), std::string::npos) << request.target;
  }

  kv::test::KeyringSession* keyring_ = nullptr;
  kv::test::TempDir root_{"kv-desktop"};
  const fs::path data_ = root_.path() / "data", config_ = root_.path() / "config",
                 runtime_ = root_.path() / "run", home_ = root_.path() / "home",
                 bin_ = root_.path() / "bin", browser_ = bin_ / "browser-standin";
  std::list<ScopedEnv> env_;
  kv::test::ServerDouble server_;
};

TEST_F(DesktopLoginTest, ACarrierLoginThroughTheBrowserEndsWithTheTokenInTheKeyring) {
  // The carrier's authorization server on the loopback server; its redirect comes back on the
  // app's own scheme.
  const std::string callback = "com.kestravon.ios.pro://oauth/rudovo";
  kv::test::OAuthServerDouble carrier(
      server_,
      {"/r4d/web/auth/ugaccept.html", "/cgi12/token", "kestravon-desktop", callback, "POST", {}});
  ScopedEnv clientId("KESTRAVON_RUDOVO_CLIENT_ID", "kestravon-desktop");
  ScopedEnv clientSecret("KESTRAVON_RUDOVO_CLIENT_SECRET", "not-secret-on-a-desktop");
  ScopedEnv authorize("KESTRAVON_RUDOVO_AUTHORIZE_URL", carrier.authorizeURL().c_str());
  ScopedEnv token("KESTRAVON_RUDOVO_TOKEN_URL", carrier.tokenURL().c_str());
  ScopedEnv profile("KESTRAVON_RUDOVO_PROFILE_URL",
                    server_.url("/customer/1.0/profile/get").c_str());
  ScopedEnv callbackURL("KESTRAVON_RUDOVO_CALLBACK_URL", callback.c_str());

  ASSERT_TRUE(runPartnerLogin("docomo", "kestravon: docomo: logged in"));
  const auto pages = browsedPages();
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages[0].rfind(carrier.authorizeURL(), 0), 0u) << pages[0];

  // PKCE: the code was exchanged once, with the verifier of the page's challenge.
  ASSERT_EQ(carrier.authorizations().size(), 1u);
  ASSERT_EQ(carrier.exchanges().size(), 1u);
  EXPECT_EQ(carrier.exchanges()[0].status, 200);
  EXPECT_EQ(kv::test::OAuthServerDouble::s256(carrier.exchanges()[0].fields.at("code_verifier")),
            carrier.authorizations()[0].query.at("code_challenge"));

  // The tokens are in the keyring, and in no file of the home; no address carried them.
  auto stored = keyring_->secretTool({"search", "--all", "service", "oauth2.rudovo"});
  EXPECT_EQ(stored.exitStatus, 0);
  EXPECT_NE(stored.output.find("access-1"), std::string::npos) << stored.output;
  EXPECT_NE(stored.output.find("refresh-1"), std::string::npos) << stored.output;
  expectNowhereInTheClear("access-1");
}

// --partner-login facebook runs the login of the "Sign in with Facebook" button: the page names
// the app's Facebook app and its scheme, so the answer comes back into the app, whose code is
// exchanged (with the verifier of the page's challenge) for the session's token.
TEST_F(DesktopLoginTest, AFacebookLoginComesBackIntoTheApp) {
  // Facebook's scheme holds digits (fb<app id>…), which the generic xdg-open of xdg-utils 1.1
  // takes for a file name; a desktop's own opener hands it on (GNOME's xdg-open uses GIO's).
  if (!kv::test::programExists("gio"))
    GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
  auto bundle = platform::Bundle::mainBundle();
  ASSERT_TRUE(bundle);
  const std::string appId = bundle->objectForInfoDictionaryKey("FacebookAppID").stringValue();
  ASSERT_FALSE(appId.empty());
  const std::string redirect =
      "fb" + appId + serviceIdentifiersForEdition(isFullEditionBuild()).facebookURLSchemeSuffix +
      "://authorize";
  kv::test::OAuthServerDouble facebook(server_, {"/dialog/oauth",
                                                 "/oauth/access_token",
                                                 appId,
                                                 redirect,
                                                 "GET",
                                                 {{"granted_scopes", "email,user_birthday"}}});
  // Facebook's pages and Graph API on the loopback server, as the app's preferences name them.
  const fs::path preferences = home_ / "Library" / "Preferences";
  fs::create_directories(preferences);
  writeFile(preferences / (bundle->bundleIdentifier() + ".plist"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>" +
                std::string(platform::facebook::kDialogBaseURLSettingKey) + "</key><string>" +
                server_.baseUrl() +
                "</string>"
                "<key>" +
                std::string(platform::facebook::kGraphBaseURLSettingKey) + "</key><string>" +
                server_.baseUrl() + "</string></dict></plist>\n",
            fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(runPartnerLogin("facebook", "kestravon: Facebook: logged in"));
  const auto authorizations = facebook.authorizations();
  ASSERT_EQ(authorizations.size(), 1u);
  const auto& asked = authorizations[0].query;
  EXPECT_EQ(asked.at("client_id"), appId);
  EXPECT_EQ(asked.at("redirect_uri"), redirect);
  EXPECT_EQ(asked.at("scope"), "email,user_birthday");
  const auto exchanges = facebook.exchanges();
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].status, 200);
  EXPECT_EQ(kv::test::OAuthServerDouble::s256(exchanges[0].fields.at("code_verifier")),
            asked.at("code_challenge"));
  expectNowhereInTheClear("access-1");
}

}  // namespace
