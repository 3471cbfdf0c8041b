#include <gtest/gtest.h>

#include <memory>

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/screens/activity/vx_start_button_dialogs.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"

namespace kv::test {
namespace {

// Counts what the dialogs ask of the start control.
struct RecordingStartControl : VXStartButtonDialogsDelegate {
  void startSession() override { ++starts; }
  void returnToStartView() override { ++returns; }
  int starts = 0;
  int returns = 0;
};

// The dialogs around a start on their own, without the start control.
class StartButtonDialogsTest : public ActivityScreenTest {
 protected:
  std::shared_ptr<RecordingStartControl> control = std::make_shared<RecordingStartControl>();
  std::shared_ptr<VXStartButtonDialogs> dialogs = std::make_shared<VXStartButtonDialogs>(
      std::static_pointer_cast<VXStartButtonDialogsDelegate>(control));
};

TEST_F(StartButtonDialogsTest, AWeakFixWarnsOnceAndContinueStartsAgain) {
  auto store = VXSettings::settings();
  store->set(settings::liveTrackingIntroductionAlreadyShown, true);
  store->set(settings::liveTrackingEnabled, false);
  using Check = VXStartButtonDialogs::StartCheck;
  EXPECT_EQ(dialogs->checkBeforeStart(true), Check::kWaitForAnswer);
  auto alert = topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), VXStartButtonAlertTagGPSWarning);
  EXPECT_EQ(dialogs->currentAlert(), alert);
  alert->tapButtonAtIndex(1);  // Continue
  settle(1);
  EXPECT_EQ(control->starts, 1);
  // Warned once per session: the retry goes through.
  EXPECT_EQ(dialogs->checkBeforeStart(true), Check::kStart);
  dialogs->resetForNextSession();
  EXPECT_EQ(dialogs->checkBeforeStart(true), Check::kWaitForAnswer);
  topAlert()->tapButtonAtIndex(0);  // Cancel: no start, and the next try warns again
  settle(1);
  EXPECT_EQ(control->starts, 1);
  EXPECT_FALSE(dialogs->gpsWarningShown);
}

TEST_F(StartButtonDialogsTest, TheIntroductionIsShownOnceAndItsAnswerStarts) {
  setLoggedIn(true);
  auto store = VXSettings::settings();
  store->set(settings::liveTrackingIntroductionAlreadyShown, false);
  store->set(settings::liveTrackingEnabled, true);
  using Check = VXStartButtonDialogs::StartCheck;
  // Already on: nothing to introduce, the checks run again with the introduction marked.
  EXPECT_EQ(dialogs->checkBeforeStart(false), Check::kCheckAgain);
  EXPECT_TRUE(store->get(settings::liveTrackingIntroductionAlreadyShown));
  EXPECT_FALSE(topAlert());

  store->set(settings::liveTrackingIntroductionAlreadyShown, false);
  store->set(settings::liveTrackingEnabled, false);
  EXPECT_EQ(dialogs->checkBeforeStart(false), Check::kWaitForAnswer);
  auto alert = topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), VXStartButtonAlertTagLiveTrackingIntroduction);
  alert->tapButtonAtIndex(1);  // Enable
  settle(1);
  EXPECT_TRUE(store->get(settings::liveTrackingEnabled));
  EXPECT_EQ(control->starts, 1);
  EXPECT_EQ(dialogs->checkBeforeStart(false), Check::kStart);
}

TEST_F(StartButtonDialogsTest, AnyAnswerToAlreadyFinishedReturnsToTheStartFace) {
  for (int index : {0, 1}) {
    dialogs->showDeleteSessionAlertView();
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), VXStartButtonAlertTagDeleteSession);
    alert->tapButtonAtIndex(index);
    settle(1);
  }
  // Delete returns at its tap, Save at the dismissal: once each.
  EXPECT_EQ(control->returns, 2);
  EXPECT_EQ(control->starts, 0);
}

}  // namespace
}  // namespace kv::test
