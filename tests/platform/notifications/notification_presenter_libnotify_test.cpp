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
  EXPECT_NE(log.find("sound-name"), std::string::npos) << log;
  EXPECT_NE(log.find("message-new-instant"), std::string::npos) << log;
}

}  // namespace
}  // namespace platform
