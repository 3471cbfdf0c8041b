#include "platform/foundation/browser_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// A stand-in for xdg-open that writes each argument it got, NUL-terminated.
class RecordingProgram {
 public:
  RecordingProgram() {
    std::ofstream(program()) << "#!/bin/sh\n"
                             << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                             << output().string() << "'\n"
                             << "exit 3\n";
    ::chmod(program().c_str(), 0700);
  }
  std::filesystem::path program() const { return dir_ / "xdg-open"; }
  std::filesystem::path output() const { return dir_ / "arguments"; }
  std::vector<std::string> arguments() const {
    std::ifstream in(output(), std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0'))
      args.push_back(arg);
    return args;
  }
  bool ran() const { return std::filesystem::exists(output()); }

 private:
  kv::test::TempDir dir_;
};

TEST(BrowserOpenerTest, WebPageURLs) {
  struct Case {
    const char* url;
    bool web;
  } cases[] = {
      {"https://www.facebook.com/dialog/oauth?client_id=1&state=a%20b", true},
      {"http://127.0.0.1:8080/login", true},
      {"HTTPS://Example.com/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:a@b.c", false},
      {"fb123://authorize#access_token=x", false},
      {"https:relative/path", false},
      {"https://", false},
      {"-https://example.com/", false},
      {" https://example.com/", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isWebPageURL(c.url), c.web) << c.url;
}

TEST(BrowserOpenerTest, XdgOpenerPassesTheURLAsItsOnlyArgumentWithoutAShell) {
  RecordingProgram xdg;
  int exitStatus = -100;
  auto opener = makeXdgBrowserOpener(xdg.program().string(), [&](int s) { exitStatus = s; });
  // Characters a shell would act on arrive untouched, as one argument.
  const std::string url = "https://example.com/a?x=$(touch%20p)&y=';z=*!";
  ASSERT_TRUE(opener->openWebPage(url));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return exitStatus != -100; }, 10));
  EXPECT_EQ(exitStatus, 3);
  EXPECT_EQ(xdg.arguments(), std::vector<std::string>{url});
}

TEST(BrowserOpenerTest, XdgOpenerRefusesOtherURLsAndAMissingProgram) {
  RecordingProgram xdg;
  auto opener = makeXdgBrowserOpener(xdg.program().string());
  for (const char* url : {"file:///etc/passwd", "--version", "smb://host/share"})
    EXPECT_FALSE(opener->openWebPage(url)) << url;
  EXPECT_FALSE(xdg.ran());

  auto missing = makeXdgBrowserOpener("/nonexistent/xdg-open");
  EXPECT_FALSE(missing->openWebPage("https://example.com/"));
}

TEST(BrowserOpenerTest, InstalledOpenerTakesTheApplicationsWebPages) {
  auto app = std::make_shared<Application>();
  auto fake = std::make_shared<FakeBrowserOpener>();
  EXPECT_FALSE(app->canOpenURL("https://example.com/"));
  installBrowserOpener(*app, fake);
  EXPECT_TRUE(app->canOpenURL("https://example.com/"));
  EXPECT_TRUE(app->canOpenURL("http://example.com/"));
  EXPECT_FALSE(app->canOpenURL("file:///tmp/x"));

  EXPECT_TRUE(app->openURL("https://example.com/login?state=1"));
  EXPECT_FALSE(app->openURL("https://example.com/with space"));
  EXPECT_FALSE(app->openURL("mailto:someone@example.com"));
  fake->setAnswer(false);
  EXPECT_FALSE(app->openURL("http://example.com/later"));
  EXPECT_EQ(fake->openedPages(), (std::vector<std::string>{"https://example.com/login?state=1",
                                                           "http://example.com/later"}));
}

}  // namespace
}  // namespace platform
