// A partner login started in the running app completes the way a desktop user's does: the app
// hands the login page to the browser (xdg-open), the browser (a stand-in that agrees at once)
// follows the page's redirect with xdg-open, the desktop entry opens "kestravon --open-url"
// with it, that process hands the link to the running app, and the token ends up in the keyring.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

TEST(DesktopLoginTest, ACarrierLoginThroughTheBrowserEndsWithTheTokenInTheKeyring) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (the suite runs under xvfb-run)";
  for (const char* tool : {"xdg-open", "xdg-mime", "python3"})
    if (!kv::test::programExists(tool))
      GTEST_SKIP() << tool << " is not installed";
  std::string why;
  auto keyring = kv::test::KeyringSession::shared(&why);
  if (!keyring)
    GTEST_SKIP() << why;

  // A desktop session of its own: applications, their defaults, the runtime folder, the home.
  kv::test::TempDir root("kv-desktop");
  const fs::path data = root.path() / "data", config = root.path() / "config",
                 runtime = root.path() / "run", home = root.path() / "home",
                 bin = root.path() / "bin";
  for (const auto& dir : {data / "applications", config, runtime, home, bin})
    fs::create_directories(dir);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ScopedEnv dataHome("XDG_DATA_HOME", data.c_str());
  ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
  ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.c_str());
  ScopedEnv appHome("KESTRAVON_HOME", home.c_str());
  // The generic desktop: xdg-open goes by the registered handlers.
  ScopedEnv noDesktop("XDG_CURRENT_DESKTOP", nullptr);
  ScopedEnv noSession("DESKTOP_SESSION", nullptr);
  ScopedEnv noBrowser("BROWSER", nullptr);

  // The browser stand-in is the desktop's web browser ...
  const fs::path browser = bin / "browser-standin";
  writeFile(browser, kBrowserStandIn, fs::perms::owner_all);
  writeFile(data / "applications" / "browser-standin.desktop",
            "[Desktop Entry]\nType=Application\nName=Browser stand-in\nExec=" + browser.string() +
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

  // The carrier's authorization server on the loopback server; its redirect comes back on the
  // app's own scheme.
  const std::string callback = "com.kestravon.ios.pro://oauth/rudovo";
  kv::test::ServerDouble server;
  server.setFallback(
      [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
  kv::test::OAuthServerDouble carrier(
      server,
      {"/r4d/web/auth/ugaccept.html", "/cgi12/token", "kestravon-desktop", callback, "POST", {}});
  ScopedEnv clientId("KESTRAVON_RUDOVO_CLIENT_ID", "kestravon-desktop");
  ScopedEnv clientSecret("KESTRAVON_RUDOVO_CLIENT_SECRET", "not-secret-on-a-desktop");
  ScopedEnv authorize("KESTRAVON_RUDOVO_AUTHORIZE_URL", carrier.authorizeURL().c_str());
  ScopedEnv token("KESTRAVON_RUDOVO_TOKEN_URL", carrier.tokenURL().c_str());
  ScopedEnv profile("KESTRAVON_RUDOVO_PROFILE_URL",
                    server.url("/customer/1.0/profile/get").c_str());
  ScopedEnv callbackURL("KESTRAVON_RUDOVO_CALLBACK_URL", callback.c_str());

  AppProcess app(
      {"--server", server.baseUrl(), "--partner-login", "docomo", "--quit-after", "180"});
  bool loggedIn = false;
  std::string line;
  while (!loggedIn && app.readLine(line, std::chrono::seconds(120)))
    loggedIn = line == "kestravon: docomo: logged in";
  app.signal(SIGTERM);
  while (app.readLine(line, std::chrono::seconds(60))) {
  }
  EXPECT_EQ(app.wait(), 0) << app.errors();
  ASSERT_TRUE(loggedIn) << app.output() << app.errors();
  // The redirect came back through the desktop entry: a second kestravon handed it over (its
  // line may come after the login's: the two processes write side by side).
  EXPECT_NE(app.output().find("kestravon: handed the link to the app running in"),
            std::string::npos)
      << app.output();
  std::ifstream pages(browser.string() + ".log");
  std::string page;
  ASSERT_TRUE(std::getline(pages, page));
  EXPECT_EQ(page.rfind(carrier.authorizeURL(), 0), 0u) << page;

  // PKCE: the code was exchanged once, with the verifier of the page's challenge.
  ASSERT_EQ(carrier.authorizations().size(), 1u);
  ASSERT_EQ(carrier.exchanges().size(), 1u);
  EXPECT_EQ(carrier.exchanges()[0].status, 200);
  EXPECT_EQ(kv::test::OAuthServerDouble::s256(carrier.exchanges()[0].fields.at("code_verifier")),
            carrier.authorizations()[0].query.at("code_challenge"));

  // The tokens are in the keyring, and in no file of the home; no address carried them.
  auto stored = keyring->secretTool({"search", "--all", "service", "oauth2.rudovo"});
  EXPECT_EQ(stored.exitStatus, 0);
  EXPECT_NE(stored.output.find("access-1"), std::string::npos) << stored.output;
  EXPECT_NE(stored.output.find("refresh-1"), std::string::npos) << stored.output;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (!entry.is_regular_file())
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("access-1"), std::string::npos) << entry.path();
  }
  for (const auto& request : server.requests())
    EXPECT_EQ(request.target.find("access-1"), std::string::npos) << request.target;
}

}  // namespace
