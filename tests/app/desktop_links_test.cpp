// The app as a desktop program: links it is opened with wait for the start-up and then reach the
// app delegate; a later start hands its link to the running app and quits; the desktop entry
// names every scheme the app answers and passes the desktop's checks.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/vx_desktop_links.h"
#include "platform/foundation/application.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "tests/support/app_process.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

using kv::test::AppProcess;
using kv::test::TempDir;

std::filesystem::path sourceDir() {
  const char* src = std::getenv("KV_SOURCE_DIR");
  return src ? src : ".";
}

struct RecordingAppDelegate : platform::ApplicationDelegate {
  bool applicationOpenURL(platform::Application&,
                          const std::string& url,
                          const std::string& source,
                          const platform::Value&) override {
    opened.push_back(url + " from " + source);
    return true;
  }
  std::vector<std::string> opened;
};

// A runtime folder of the test's own, where the app keeps its single-instance socket.
struct PrivateRuntimeDir {
  PrivateRuntimeDir() {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  TempDir dir{"kv-app-runtime"};
  kv::test::ScopedEnv env{"XDG_RUNTIME_DIR", dir.path().c_str()};
};

// Links and actions wait for the start-up; then they go, in order, once.
TEST(DesktopLinksTest, LinksWaitForTheStartThenReachTheDelegatesOpenURLPath) {
  platform::ScopedVirtualClock clock;
  auto app = std::make_shared<platform::Application>();
  auto delegate = std::make_shared<RecordingAppDelegate>();
  app->setDelegate(delegate);
  bool started = false;
  std::vector<std::string> order;
  {
    VXDesktopLinks links(app, [&] { return started; });
    links.openURL("com.kestravon.ios.pro://section.activity");
    links.whenStarted([&] { order.push_back("partner login"); });
    links.openURL("fb1pro://authorize?code=c&state=s");
    clock.advance(1);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(delegate->opened.empty());
    EXPECT_EQ(links.waitingCount(), 3u);

    started = true;
    clock.advance(VXDesktopLinks::kReadyCheckInterval);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->opened,
              (std::vector<std::string>{
                  "com.kestravon.ios.pro://section.activity from kestravon --open-url",
                  "fb1pro://authorize?code=c&state=s from kestravon --open-url"}));
    EXPECT_EQ(order, std::vector<std::string>{"partner login"});
    EXPECT_EQ(links.waitingCount(), 0u);
    // Once started, a link goes at once.
    links.openURL("com.kestravon.ios.pro://late");
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->opened.size(), 3u);
  }
  clock.advance(1);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(order.size(), 1u);
}

// Two real processes: the first takes the home and its own --open-url; a later
// "kestravon --open-url" hands its link over and quits; a later start without a link, or a
// headless recording, on the same home is refused: no two processes open one store.
TEST(DesktopLinksTest, ALaterStartHandsItsLinkToTheRunningAppInTheSameHome) {
  PrivateRuntimeDir runtime;
  TempDir home("kv-app-links");
  kv::test::ServerDouble server;
  server.setFallback(
      [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
  const std::string h = home.path().string();

  AppProcess first({"--home", h, "--server", server.baseUrl(), "--quit-after", "120", "--open-url",
                    "kestravon-test://first"});
  std::string line;
  bool running = false;
  while (!running && first.readLine(line))
    running = line.starts_with("kestravon: running in");
  ASSERT_TRUE(running) << first.output();

  AppProcess second({"--home", h, "--open-url", "kestravon-test://second?n=2"});
  EXPECT_EQ(second.wait(), 0) << second.errors();
  EXPECT_NE(second.output().find("handed the link to the app running in " + h), std::string::npos)
      << second.output();

  AppProcess plain({"--home", h});
  EXPECT_EQ(plain.wait(), 1);
  EXPECT_NE(plain.errors().find("already running in " + h), std::string::npos) << plain.errors();
  AppProcess recording({"--home", h, "--headless", "--gpx-speed", "max"});
  EXPECT_EQ(recording.wait(), 1);
  EXPECT_NE(recording.errors().find("already running in " + h), std::string::npos)
      << recording.errors();

  // Another home is another app.
  TempDir other("kv-app-links-other");
  AppProcess elsewhere({"--home", other.path().string(), "--headless", "--gpx-speed", "max",
                        "--server", server.baseUrl()});
  EXPECT_EQ(elsewhere.wait(), 0) << elsewhere.errors();

  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(), 0) << first.errors();
  // Both links went the delegate's open-URL path, which has no taker for the test's scheme.
  const std::string& log = first.errors();
  size_t reached = 0;
  for (size_t at = log.find("took the kestravon-test: link"); at != std::string::npos;
       at = log.find("took the kestravon-test: link", at + 1))
    ++reached;
  EXPECT_EQ(reached, 2u) << log;
  // The links themselves (a login's code may be in one) are not logged.
  EXPECT_EQ(log.find("second?n=2"), std::string::npos);

  // With the first gone, the home is free.
  AppProcess after({"--home", h, "--headless", "--gpx-speed", "max", "--server", server.baseUrl()});
  EXPECT_EQ(after.wait(), 0) << after.errors();
}

// A MyFitnessPal connection belongs to a Kestravon account: logged out, the started app says
// that a login is needed and ends with status 2, having asked nobody.
TEST(DesktopLinksTest, AMyFitnessPalLoginWithoutAKestravonLoginSaysSoAndEnds) {
  PrivateRuntimeDir runtime;
  TempDir home("kv-app-mfp");
  kv::test::ServerDouble server;
  server.setFallback(
      [](const kv::test::RecordedRequest&) { return kv::test::Reply::withStatus(404); });
  AppProcess app({"--home", home.path().string(), "--server", server.baseUrl(), "--partner-login",
                  "myfitnesspal", "--quit-after", "120"});
  EXPECT_EQ(app.wait(), 2);
  EXPECT_NE(app.errors().find("kestravon: MyFitnessPal: log in to Kestravon first"),
            std::string::npos)
      << app.errors();
  EXPECT_TRUE(server.requestsTo("/webapps/services/ext/mfp/connect").empty());
}

// What cannot be a link or a partner login is a bad command line; a headless recording takes
// neither.
TEST(DesktopLinksTest, BadLinksAndPartnersAreABadCommandLine) {
  TempDir home("kv-app-cli");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases{
      {{"--open-url", "not a link"}, "--open-url: The link holds white space"},
      {{"--open-url", "nothing:"}, "--open-url: The link is not an absolute URL"},
      {{"--partner-login", "twitter"}, "--partner-login takes facebook, myfitnesspal or docomo"},
      {{"--headless", "--open-url", "kestravon-test://x"}, "not a headless recording"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args{"--home", home.path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    AppProcess app(args);
    EXPECT_EQ(app.wait(), 2);
    EXPECT_NE(app.errors().find(c.says), std::string::npos) << app.errors();
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Documents"));
}

// The desktop entry passes desktop-file-validate and names, as x-scheme-handler types, exactly
// the schemes of the app's own links and of the partner logins' redirects.
TEST(DesktopEntryTest, ValidatesAndNamesEverySchemeTheAppAnswers) {
  const auto entry = sourceDir() / "app" / "kestravon.desktop";
  ASSERT_TRUE(std::filesystem::exists(entry));
  if (!kv::test::programExists("desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  auto checked = kv::test::runProcess({"desktop-file-validate", entry.string()});
  EXPECT_EQ(checked.exitStatus, 0) << checked.output;
  EXPECT_EQ(checked.output, "");

  std::ifstream in(entry);
  std::set<std::string> types;
  std::string exec;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Exec="))
      exec = line.substr(5);
    if (!line.starts_with("MimeType="))
      continue;
    std::istringstream list(line.substr(9));
    for (std::string type; std::getline(list, type, ';');)
      types.insert(type);
  }
  EXPECT_EQ(exec, "kestravon --open-url %u");
  auto bundle = platform::Bundle::mainBundle();
  ASSERT_TRUE(bundle);
  const std::string identifier = bundle->bundleIdentifier();
  const std::string facebook =
      "fb" + bundle->objectForInfoDictionaryKey("FacebookAppID").stringValue() +
      serviceIdentifiersForEdition(isFullEditionBuild()).facebookURLSchemeSuffix;
  const std::string myFitnessPal =
      "mfpkestravon" + bundle->objectForInfoDictionaryKey("mfpLocalAppId").stringValue();
  EXPECT_EQ(types, (std::set<std::string>{
                       "x-scheme-handler/" + identifier, "x-scheme-handler/ad." + identifier,
                       "x-scheme-handler/" + facebook, "x-scheme-handler/" + myFitnessPal}));
}

// scripts/install-desktop-entry puts the entry, with the built app's path, into the user's
// applications folder and makes it the default for each of its schemes.
TEST(DesktopEntryTest, TheInstallerRegistersTheEntryForItsSchemes) {
  for (const char* tool : {"xdg-mime", "desktop-file-validate"})
    if (!kv::test::programExists(tool))
      GTEST_SKIP() << tool << " is not installed";
  TempDir xdg("kv-app-xdg");
  const std::vector<std::string> env{"XDG_DATA_HOME=" + (xdg.path() / "data").string(),
                                     "XDG_CONFIG_HOME=" + (xdg.path() / "config").string(),
                                     "HOME=" + xdg.path().string()};
  auto installed = kv::test::runProcess(
      {(sourceDir() / "scripts" / "install-desktop-entry").string(), AppProcess::executable()}, "",
      env);
  ASSERT_EQ(installed.exitStatus, 0) << installed.output;
  const auto entry = xdg.path() / "data" / "applications" / "kestravon.desktop";
  ASSERT_TRUE(std::filesystem::exists(entry));
  EXPECT_EQ(kv::test::runProcess({"desktop-file-validate", entry.string()}).exitStatus, 0);
  std::ifstream in(entry);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string binary = std::filesystem::absolute(AppProcess::executable()).lexically_normal();
  EXPECT_NE(text.find("Exec=" + binary + " --open-url %u\n"), std::string::npos) << text;
  for (const char* scheme : {"com.kestravon.ios.pro", "mfpkestravon"}) {
    SCOPED_TRACE(scheme);
    auto handler = kv::test::runProcess(
        {"xdg-mime", "query", "default", std::string("x-scheme-handler/") + scheme}, "", env);
    EXPECT_EQ(handler.output, "kestravon.desktop\n");
  }
}

}  // namespace
