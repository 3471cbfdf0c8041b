/*
 * Checks how a login handed to the browser comes to an end: by its time limit, by the user coming
 * back without an answer, or silently when it is finished or destroyed. The fixture puts a fake
 * browser behind the application's URL handlers and a virtual clock under the timers, so minutes
 * pass without waiting. Focus and life cycle changes are simulated by posting the notifications
 * that the login observes. Ends are collected in a list, which shows a missing end as well as a
 * repeated one.
 */
#include "platform/oauth/browser_login.h"

#include <gtest/gtest.h>

#include "platform/foundation/application.h"
#include "platform/foundation/browser_opener.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/window_focus.h"
#include "platform/oauth/oauth2.h"
#include "tests/support/virtual_time_pump.h"

namespace platform::oauth {
namespace {

const URL kPage = *URL::parse("https://login.example/authorize?state=s1");

// A browser stand-in for https, the virtual clock, and what the login heard.
class BrowserLoginTest : public ::testing::Test {
 protected:
  void SetUp() override { installBrowserOpener(*Application::sharedApplication(), browser_); }
  // The handlers belong to the shared application and would outlive the fixture. Draining the loop
  // here lets queued work run while the members it may refer to still exist.
  void TearDown() override {
    for (const char* scheme : {"http", "https"})
      Application::sharedApplication()->unregisterURLHandler(scheme);
    RunLoop::main().runUntilIdle();
  }

  // The callback captures the fixture, and the login ends silently when the returned pointer is
  // destroyed, so a test has to hold on to it for as long as it expects an end.
  std::unique_ptr<BrowserLogin> start(double limit = kBrowserLoginTimeLimit) {
    return BrowserLogin::start(
        kPage, [this](BrowserLoginEnd end) { ends_.push_back(end); }, limit);
  }
  void advance(double seconds) { kv::test::pumpVirtualTime(clock_, seconds); }
  static void post(const char* name) { NotificationCenter::defaultCenter().post(name); }

  ScopedVirtualClock clock_;
  std::shared_ptr<FakeBrowserOpener> browser_ = std::make_shared<FakeBrowserOpener>();
  std::vector<BrowserLoginEnd> ends_;
};

TEST_F(BrowserLoginTest, AnUnansweredLoginEndsOnceAtItsTimeLimit) {
  auto login = start(60);
  EXPECT_TRUE(login->handedToBrowser());
  EXPECT_EQ(browser_->openedPages(), std::vector<std::string>{kPage.absoluteString()});
  // 59 seconds stay under the limit of 60; the next step of 2 brings the clock to 61, just past
  // it.
  advance(59);
  EXPECT_TRUE(ends_.empty());
  advance(2);
  EXPECT_EQ(ends_, std::vector<BrowserLoginEnd>{BrowserLoginEnd::TimedOut});
  advance(600);
  EXPECT_EQ(ends_.size(), 1u) << "told once";
}

TEST_F(BrowserLoginTest, AnAnsweredOrDroppedLoginEndsSilently) {
  auto answered = start(60);
  // Two ways to stop the wait: an explicit finish on a login that stays alive, and destruction of
  // one that never finished. The 120 seconds are twice the limit, so a timer left running would
  // show up.
  answered->finish();
  auto dropped = start(60);
  dropped.reset();
  advance(120);
  EXPECT_TRUE(ends_.empty());
}

// The user goes to the browser (the window loses the focus) and comes back: without an
// answer within the grace period the login was left unfinished.
TEST_F(BrowserLoginTest, ComingBackWithoutTheAnswerEndsTheLogin) {
  struct Case {
    const char* what;
    std::vector<const char*> moves;
    // When set, finish is called halfway through the grace period, after all the moves were
    // posted.
    bool answerInGrace;
    std::vector<BrowserLoginEnd> ends;
  };
  const Case cases[] = {
      {"window focus",
       {kApplicationWindowDidLoseFocusNotification, kApplicationWindowDidGainFocusNotification},
       false,
       {BrowserLoginEnd::Abandoned}},
      {"app life cycle",
       {kUIApplicationWillResignActiveNotification, kUIApplicationDidBecomeActiveNotification},
       false,
       {BrowserLoginEnd::Abandoned}},
      {"answer right after the focus",
       {kApplicationWindowDidLoseFocusNotification, kApplicationWindowDidGainFocusNotification},
       true,
       {}},
      // Focus without having left (the browser never took it) is no coming back.
      {"never left", {kApplicationWindowDidGainFocusNotification}, false, {}},
      // Left again during the grace period: still in the browser.
      {"left again",
       {kApplicationWindowDidLoseFocusNotification, kApplicationWindowDidGainFocusNotification,
        kApplicationWindowDidLoseFocusNotification},
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture serves all the cases, so the ends of the previous one are cleared; its login was
    // destroyed with the loop body and no longer hears the moves.
    ends_.clear();
    auto login = start();
    advance(10);
    for (const char* move : c.moves)
      post(move);
    // The check comes at one and a half grace periods after the moves: half of one passes here,
    // where an answer can still arrive, and a whole one below, which runs past the deadline.
    advance(kBrowserLoginReturnGrace / 2);
    if (c.answerInGrace)
      login->finish();
    advance(kBrowserLoginReturnGrace);
    EXPECT_EQ(ends_, c.ends);
  }
}

TEST_F(BrowserLoginTest, APageNoBrowserTakesIsReportedAndStillWaitedFor) {
  std::vector<std::string> reported;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kBrowserDidFailToShowPageNotification, nullptr,
      [&](const Notification& n) { reported.push_back(n.userInfo[kBrowserPageKey].asString()); });
  // The browser program fails, then there is none at all.
  browser_->setAnswer(false);
  // This login stays alive while the second one starts, so both time limits run side by side and
  // both ends are counted at the bottom.
  auto failing = start(60);
  EXPECT_FALSE(failing->handedToBrowser());
  for (const char* scheme : {"http", "https"})
    Application::sharedApplication()->unregisterURLHandler(scheme);
  auto none = start(60);
  EXPECT_FALSE(none->handedToBrowser());
  RunLoop::main().runUntilIdle();
  // The same page is listed twice, once for the browser that refused it and once for the missing
  // handler.
  EXPECT_EQ(reported, (std::vector<std::string>{kPage.absoluteString(), kPage.absoluteString()}));
  EXPECT_TRUE(ends_.empty()) << "the user may open the page by hand";
  // No time has passed since both logins began, so 61 seconds take both over their limit of 60 and
  // each adds one end.
  advance(61);
  EXPECT_EQ(ends_.size(), 2u);
}

TEST(BrowserLoginErrorTest, NamesTheServiceAndTheEnd) {
  auto timedOut = browserLoginError(BrowserLoginEnd::TimedOut, "Twitter");
  EXPECT_EQ(timedOut.domain, kErrorDomain);
  EXPECT_EQ(timedOut.code, kErrorLoginTimedOut);
  EXPECT_NE(timedOut.localizedDescription().find("Twitter"), std::string::npos);
  // The two ends have codes of their own, so a caller can tell a timeout from a login the user
  // left.
  EXPECT_EQ(browserLoginError(BrowserLoginEnd::Abandoned, "Twitter").code, kErrorLoginAbandoned);
}

}  // namespace
}  // namespace platform::oauth
