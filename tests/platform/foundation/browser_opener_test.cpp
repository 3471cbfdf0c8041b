/*
 * Checks which links may leave the app and how they reach the desktop's programs. Most tests start
 * a real child process, a small shell script that records its arguments and exits with 3, then run
 * the main run loop until the exit status or a failure notification has arrived. Only after that
 * wait is the recorded output read. The last test puts a fake opener in place of the process and
 * follows URLs from Application to it.
 */
#include "platform/foundation/browser_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// A stand-in for xdg-open that writes each argument it got, NUL-terminated.
class RecordingProgram {
 public:
  RecordingProgram() {
    // The stream is a temporary, so the file is closed at the end of this statement; Linux refuses
    // to execute a file that is still open for writing. The output path stands in single quotes
    // inside the script, so it must not contain one itself.
    std::ofstream(program()) << "#!/bin/sh\n"
                             << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                             << output().string() << "'\n"
                             << "exit 3\n";
    ::chmod(program().c_str(), 0700);
  }
  std::filesystem::path program() const { return dir_ / "xdg-open"; }
  std::filesystem::path output() const { return dir_ / "arguments"; }
  // Splits at the NUL bytes, which no argument can contain, so spaces and newlines within an
  // argument survive. Since each argument ends with a NUL, "a\0b\0" gives two entries and no empty
  // third. If the script never ran, the stream does not open and the list is empty.
  std::vector<std::string> arguments() const {
    std::ifstream in(output(), std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0'))
      args.push_back(arg);
    return args;
  }
  // The redirection creates the output file even when there are no arguments, so its existence
  // alone tells that the script was started.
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
  // A process exits with 0 to 255, so -100 marks that the callback has not run yet.
  int exitStatus = -100;
  auto opener = makeXdgBrowserOpener(xdg.program().string(), [&](int s) { exitStatus = s; });
  // Characters a shell would act on arrive untouched, as one argument.
  const std::string url = "https://example.com/a?x=$(touch%20p)&y=';z=*!";
  // True means only that the program was started; its exit status 3 comes later through the
  // callback.
  ASSERT_TRUE(opener->openWebPage(url));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return exitStatus != -100; }, 10));
  EXPECT_EQ(exitStatus, 3);
  EXPECT_EQ(xdg.arguments(), std::vector<std::string>{url});
}

// False stands for both cases in which nothing is launched: a URL that is no web page, and a
// program that cannot be started. "--version" is among the URLs because a program would take it as
// an option.
TEST(BrowserOpenerTest, XdgOpenerRefusesOtherURLsAndAMissingProgram) {
  RecordingProgram xdg;
  auto opener = makeXdgBrowserOpener(xdg.program().string());
  for (const char* url : {"file:///etc/passwd", "--version", "smb://host/share"})
    EXPECT_FALSE(opener->openWebPage(url)) << url;
  EXPECT_FALSE(xdg.ran());

  auto missing = makeXdgBrowserOpener("/nonexistent/xdg-open");
  EXPECT_FALSE(missing->openWebPage("https://example.com/"));
}

// Links of other schemes go to the desktop as they stand, but for what the app keeps to itself;
// a mail link keeps the fields that write a mail and none that orders its program about.
TEST(BrowserOpenerTest, DesktopLinks) {
  // An empty handedOver means the link is refused. In the mail link with attachments, both attach
  // fields and the "#top" fragment go, while "Subject=x" stays although its name is capitalised.
  // "1tel:1" fails because a scheme starts with a letter.
  struct Case {
    const char* url;
    const char* handedOver;
  } cases[] = {
      {"mailto:help@example.com", "mailto:help@example.com"},
      {"mailto:help@example.com?subject=GPS%20help&body=Hi",
       "mailto:help@example.com?subject=GPS%20help&body=Hi"},
      {"mailto:a@b.c?attach=/home/anna/.ssh/id_rsa&Subject=x&attachment=~/x#top",
       "mailto:a@b.c?Subject=x"},
      {"mailto:?to=a@b.c&cc=d@e.f&bcc=g@h.i&in-reply-to=%3C1%3E",
       "mailto:?to=a@b.c&cc=d@e.f&bcc=g@h.i&in-reply-to=%3C1%3E"},
      {"tel:+4930123456", "tel:+4930123456"},
      {"spotify:track:1", "spotify:track:1"},
      {"https://example.com/", ""},
      {"HTTP://example.com/", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"data:text/html,x", ""},
      {"about:blank", ""},
      {"mailto:", ""},
      {"-mailto:a@b.c", ""},
      {"1tel:1", ""},
      {"mailto:a@b.c --help", ""},
      {"mailto:a@b.c\n--attach=/etc/passwd", ""},
      {"no scheme", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(desktopLinkFor(c.url), c.handedOver) << c.url;
}

TEST(BrowserOpenerTest, MailLinksGoToTheMailProgramOthersToTheOpener) {
  RecordingProgram mail, other;
  auto opener = makeXdgLinkOpener(mail.program().string(), other.program().string());
  RunLoop::main().runUntilIdle();  // what earlier tests reported
  std::vector<std::string> failed;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kBrowserDidFailToShowPageNotification, nullptr,
      [&](const Notification& n) { failed.push_back(n.userInfo[kBrowserPageKey].stringValue()); });
  // One argument, untouched by a shell; the exit status 3 of both stand-ins (nothing took the
  // link) is told.
  const std::string link = "mailto:a@b.c?subject=$(touch%20p);x&attach=/etc/passwd";
  ASSERT_TRUE(opener->openLink(link));
  // Waiting here before the next link is opened fixes the order of the entries in failed.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return failed.size() == 1; }, 10));
  // The attach field was cut before the program got the link, yet the notification names the link
  // as it was given to openLink, which the comparison of failed further down relies on.
  EXPECT_EQ(mail.arguments(), std::vector<std::string>{"mailto:a@b.c?subject=$(touch%20p);x"});
  EXPECT_FALSE(other.ran());
  ASSERT_TRUE(opener->openLink("tel:+4930123456"));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return failed.size() == 2; }, 10));
  EXPECT_EQ(other.arguments(), std::vector<std::string>{"tel:+4930123456"});
  EXPECT_EQ(failed, (std::vector<std::string>{link, "tel:+4930123456"}));
  // Links the desktop must not get are not handed over; a program that does not start is told.
  EXPECT_FALSE(opener->openLink("file:///etc/passwd"));
  EXPECT_FALSE(opener->openLink("https://example.com/"));
  auto missing = makeXdgLinkOpener("/nonexistent/xdg-email", "/nonexistent/xdg-open");
  EXPECT_FALSE(missing->openLink("mailto:a@b.c"));
  // The third entry is the mail link, so the two refused links above have posted nothing ahead of
  // it.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return failed.size() == 3; }, 10));
  EXPECT_EQ(failed.back(), "mailto:a@b.c");
}

// Without an opener the application can open no web page. The URL with a space and the mail link
// never reach the fake, so openedPages() lists two entries; the second is there although the fake
// answered false, and that answer becomes the result of openURL.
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
