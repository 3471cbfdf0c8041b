/*
 * Presents local notifications through the default presenter and searches the text log of a mock
 * notification daemon for what arrived. The environment variable KV_NOTIFY_LOG carries the path of
 * that log, and both tests skip when it is unset. The log is read right after the last present
 * call, so an entry has to be in it by the time that call returns.
 */
#include "platform/notifications/notification_presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/notifications/local_notification.h"

namespace platform {
namespace {

// Runs under with_notification_daemon.sh, which logs the daemon's calls.
TEST(LibnotifyPresenterTest, SendsBodyAndSoundToTheNotificationServer) {
  const char* logPath = std::getenv("KV_NOTIFY_LOG");
  if (!logPath) GTEST_SKIP() << "needs the mock notification daemon";
  LocalNotification n;
  n.setAlertBody("Start kestravon and get moving!");
  n.setSoundName(kLocalNotificationDefaultSoundName);
  NotificationPresenter::createDefault()->present(n, kUserNotificationTypeAlert | kUserNotificationTypeSound);
  std::ifstream in(logPath);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  EXPECT_NE(log.find("Notify \"Kestravon\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"Start kestravon and get moving!\""), std::string::npos) << log;
  // The sound travels as a hint next to the body, so its key and the name that the default sound
  // maps to are looked up separately.
  EXPECT_NE(log.find("sound-name"), std::string::npos) << log;
  EXPECT_NE(log.find("message-new-instant"), std::string::npos) << log;
}

// Notification servers read the body as markup: the server's text shows as written.
TEST(LibnotifyPresenterTest, BodyIsEscapedForTheServersMarkup) {
  const char* logPath = std::getenv("KV_NOTIFY_LOG");
  if (!logPath)
    GTEST_SKIP() << "needs the mock notification daemon";
  struct Case {
    const char* body;
    const char* shown;
  };
  // The first two expected texts include the quotes that the log puts around a body, so they match
  // the body from end to end; the third matches anywhere in the log.
  const Case cases[] = {
      {"Rain < 5 mm & wind > 30 km/h", "\"Rain &lt; 5 mm &amp; wind &gt; 30 km/h\""},
      {"<b>Run</b> at 7", "\"&lt;b&gt;Run&lt;/b&gt; at 7\""},
      {"Tom's \"5k\"", "Tom&apos;s &quot;5k&quot;"},
  };
  for (const auto& c : cases) {
    LocalNotification n;
    n.setAlertBody(c.body);
    NotificationPresenter::createDefault()->present(n, kUserNotificationTypeAlert);
  }
  std::ifstream in(logPath);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_NE(log.find(c.shown), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace platform
