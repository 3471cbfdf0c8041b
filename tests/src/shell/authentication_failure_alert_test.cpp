/*
 * Drives the alert for failed authentication through the callback it registers with the recording
 * engine: a test calls authenticationFailedBlock as the engine would, lets the main loop turn with
 * settle, then reads the recorded cancels and events. A call on its own shows nothing yet, so
 * checks for an effect come after settle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls/alert_view.h"
#include "src/shell/vx_authentication_failure_alert.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "tests/src/shell/shell_fixture.h"

namespace {

// The alert on its own, with services that record what it asks of the network engine.
class AuthenticationFailureAlertTest : public kv::test::ShellTest {
 protected:
  std::shared_ptr<VXAuthenticationFailureAlert> makeAlert() {
    return VXAuthenticationFailureAlert::create(recordingServices(), [this] { ++closes; });
  }
  int closes = 0;
};

TEST_F(AuthenticationFailureAlertTest, RejectionsFromAnyThreadShowOneAlertUntilItIsClosed) {
  struct LoginCase {
    std::uint64_t loginType;
    const char* title;
    const char* label;
  };
  const LoginCase cases[] = {{2, "Your Facebook login has expired", "facebook"},
                             {1, "Incorrect email or password.", "email"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loginType);
    user->setLoginType(c.loginType);
    // The recording outlives one case, so it is cleared here; otherwise the second login type
    // would start from the first one's two cancels and two events.
    calls->trackedEvents.clear();
    calls->cancels = 0;
    closes = 0;
    auto alert = makeAlert();
    alert->listen();
    ASSERT_TRUE(calls->authenticationFailedBlock);
    calls->authenticationFailedBlock();
    // Joining at once means both rejections are waiting before the loop turns. Each is cancelled
    // and tracked, hence 2 below, but they share one dialog.
    std::thread([block = calls->authenticationFailedBlock] { block(); }).join();
    // The reaction waits for the main loop.
    EXPECT_FALSE(alert->visible());
    settle(1);
    ASSERT_TRUE(alert->visible());
    ASSERT_EQ(platform::ui::Dialog::visibleDialogs().size(), 1u);
    EXPECT_EQ(alert->alert()->title(), c.title);
    EXPECT_EQ(calls->cancels, 2);
    EXPECT_EQ(calls->trackedEvents, (std::vector<std::vector<std::string>>(
                                        2, {"debug", "authentication.failed", c.label})));
    EXPECT_FALSE(VXOverlayManager::sharedInstance()->canShowOverlay());
    alert->alert()->dismissWithClickedButtonIndex(0, false);
    settle(1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(alert->visible());
    EXPECT_FALSE(alert->alert());
    EXPECT_TRUE(VXOverlayManager::sharedInstance()->canShowOverlay());
  }
}

TEST_F(AuthenticationFailureAlertTest, WhileIgnoredTheEngineReachesNothingAndAGoneAlertStaysQuiet) {
  auto alert = makeAlert();
  alert->ignore();
  ASSERT_TRUE(calls->authenticationFailedBlock);
  calls->authenticationFailedBlock();
  settle(1);
  EXPECT_FALSE(alert->visible());
  EXPECT_EQ(calls->cancels, 0);
  // A rejection already on its way when the alert goes does nothing.
  alert->listen();
  calls->authenticationFailedBlock();
  // Dropped between the callback and the loop's turn, so whatever was queued has to cope with an
  // alert that no longer exists.
  alert.reset();
  settle(1);
  EXPECT_EQ(calls->cancels, 0);
  EXPECT_TRUE(platform::ui::Dialog::visibleDialogs().empty());
}

}  // namespace
