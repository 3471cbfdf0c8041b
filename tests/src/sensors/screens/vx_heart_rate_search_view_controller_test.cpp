/*
 * Drives the search screen by calling its button handlers and locator callbacks directly, while
 * the virtual clock moves the animations along in between. The usual path is a button press, a
 * found device, a success animation and then a heart rate value; a timeout, a second tap or a
 * denied microphone leaves that path. The tests read the screen's state, its visible views and
 * labels, and the calls that reach the delegate. Settings and the audio session are shared beyond
 * one screen, so the fixture resets them before and after each test.
 */
#include "src/sensors/screens/vx_heart_rate_search_view_controller.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_session.h"
#include "platform/ui/controls/alert_view.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/sensor/vx_sensor.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

// The tests write the pairing under this name and the screen takes the channel in its connected
// text from it, so the name has to match the one the screen reads.
const VXSettingsKey<std::int32_t> kPaired{"pairedKestravonSensorCode"};

// Turns each callback into a short string, so that the order and the number of calls can be
// compared as one vector. The last flag of the second callback is not recorded.
struct RecordingSearchDelegate : VXHeartRateSearchViewControllerDelegate {
  void heartRateSearchViewControllerDidFindHeartRateDevice(VXHeartRateSearchViewController&,
                                                           bool ours) override {
    calls.push_back(std::string("found:") + (ours ? "ours" : "other"));
  }
  void heartRateSearchViewControllerDidFindHeartRateDeviceOfType(VXHeartRateSearchViewController&,
                                                                 VXHeartRateDeviceType type,
                                                                 bool) override {
    calls.push_back("type:" + std::to_string(type));
  }
  std::vector<std::string> calls;
};

class HeartRateSearchScreenTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    // Settings and audio permission are put back before the screen is created, so it cannot pick
    // up what an earlier test stored.
    VXSettings::clearAll();
    platform::AudioSession::sharedInstance()->resetForTesting();
    screen = VXHeartRateSearchViewController::heartrateSearchViewController();
    // A fatal failure in SetUp skips the test body, so the tests can use the screen without
    // checking it for null.
    ASSERT_TRUE(screen);
    delegate = std::make_shared<RecordingSearchDelegate>();
    screen->setDelegate(delegate);
  }
  void TearDown() override {
    // Visible dialogs are found through a static list, not through the screen. One left open here
    // would still count as visible in the next test.
    for (auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    screen.reset();
    UikitTest::TearDown();
    platform::AudioSession::sharedInstance()->resetForTesting();
    VXSettings::clearAll();
  }
  VXHeartRateDeviceLocator& locator() { return *screen->deviceLocator(); }
  bool shown(const std::shared_ptr<platform::ui::View>& view) { return view && !view->isHidden(); }
  // An expired label gives "?", which makes the comparison fail with a readable value instead of
  // dereferencing null.
  std::string label(const std::weak_ptr<platform::ui::Label>& l) {
    auto s = l.lock();
    return s ? s->text() : "?";
  }
  // A receiver found during a search, then a value.
  void connectReceiver(double value) {
    // This press starts a search only if none is running; during a search the same call cancels
    // it.
    screen->searchButtonPressed();
    settle(0.5);
    screen->heartRateDeviceLocatorDidFindHeartRateDevice(locator(),
                                                         VXHeartRateDeviceTypeKestravonReceiver);
    // Lets the success animation finish before the first value arrives.
    settle(3);
    screen->heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(
        locator(), VXHeartRateDeviceTypeKestravonReceiver, platform::Value(value));
  }

  std::shared_ptr<VXHeartRateSearchViewController> screen;
  std::shared_ptr<RecordingSearchDelegate> delegate;
};

TEST_F(HeartRateSearchScreenTest, FourStatesAsDrawn) {
  show(screen);
  settle(1);
  EXPECT_EQ(screen->currentState(), VXHeartRateSearchStateStart);
  EXPECT_TRUE(shown(screen->startView));
  EXPECT_TRUE(matchesReference(picture(), "sensors", "heart_rate_search_start.png", 6));

  screen->searchButtonPressed();
  // The loop runs once before the clock moves, so that the animation starts at the present time
  // and the 0.85 seconds count from there. A longer settle would miss the moment that the
  // reference picture shows.
  platform::RunLoop::main().runUntilIdle();
  clock.advance(0.85);  // three rings lit, the fourth lighting up
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(screen->currentState(), VXHeartRateSearchStateSearching);
  EXPECT_TRUE(shown(screen->searchView));
  EXPECT_TRUE(screen->searchViewIsAnimating());
  EXPECT_TRUE(matchesReference(picture(), "sensors", "heart_rate_search_searching.png", 6));

  // Stored before the connected text is built, which is why that text ends in channel 6 further
  // down.
  VXSettings::settings()->set(kPaired, 6);
  screen->heartRateDeviceLocatorDidFindHeartRateDevice(locator(),
                                                       VXHeartRateDeviceTypeKestravonReceiver);
  EXPECT_FALSE(screen->searchButton->isUserInteractionEnabled());  // during the animation
  settle(3);
  EXPECT_TRUE(screen->searchButton->isUserInteractionEnabled());
  // The fraction is dropped, not rounded: 72.9 has to appear as "72 bpm".
  screen->heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(
      locator(), VXHeartRateDeviceTypeKestravonReceiver, platform::Value(72.9));
  settle(1);
  EXPECT_EQ(screen->currentState(), VXHeartRateSearchStateConnected);
  EXPECT_TRUE(shown(screen->successfulConnectedView));
  EXPECT_TRUE(shown(screen->reconnectButtonView));
  EXPECT_TRUE(shown(screen->dongleWarningView));
  EXPECT_EQ(label(screen->successfulConnectedView->heartrateLabel), "72 bpm");
  EXPECT_EQ(label(screen->successfulConnectedView->descriptionLabel),
            "Your Kestravon Receiver and Heart Rate Monitor is connected. (Coded, Channel 6)");
  EXPECT_TRUE(matchesReference(picture(), "sensors", "heart_rate_search_connected.png", 6));

  // From the connected state this starts a new search. The timeout is then reported by hand, so
  // the test does not depend on how long the locator itself would wait.
  screen->reconnectButtonPressed();
  settle(0.5);
  screen->heartRateDeviceLocatorNoDeviceFoundTimeoutReached(locator());
  settle(1);
  EXPECT_EQ(screen->currentState(), VXHeartRateSearchStateError);
  EXPECT_TRUE(shown(screen->errorView));
  EXPECT_FALSE(shown(screen->dongleWarningView));
  EXPECT_TRUE(matchesReference(picture(), "sensors", "heart_rate_search_error.png", 6));
}

TEST_F(HeartRateSearchScreenTest, VolumeWarningTextFollowsTheThreshold) {
  EXPECT_EQ(VXHeartRateSearchViewController::volumeWarningText(),
            "Setting a volume above 75% could interfere with heart rate monitoring and lead to "
            "incorrect heart rate data.");
}

TEST_F(HeartRateSearchScreenTest, DelegateToldOncePerSearch) {
  show(screen);
  connectReceiver(80);
  // A second value in the same search must not reach the delegate; the list still holds just the
  // two calls from the first connection.
  screen->heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(
      locator(), VXHeartRateDeviceTypeKestravonReceiver, platform::Value(81.0));
  // The number is the device type's enumerator value as the recorder prints it, so renumbering the
  // types breaks this line.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"found:other", "type:4"}));
  screen->reconnectButtonPressed();
  EXPECT_EQ(screen->currentState(), VXHeartRateSearchStateSearching);
  settle(0.5);
  screen->heartRateDeviceLocatorDidFindHeartRateDevice(locator(), VXHeartRateDeviceTypeBluetooth);
  settle(3);
  // Two more calls for the second search, although no heart rate was sent in it. The delegate is
  // told because a device was found, not because a value arrived.
  EXPECT_EQ(delegate->calls.size(), 4u);
  // A Bluetooth strap: no volume warning.
  EXPECT_FALSE(shown(screen->dongleWarningView));
  // Type 4 is the error state, not connected.
  screen->heartRateDeviceLocatorDidFindHeartRateDevice(locator(), VXHeartRateDeviceTypeNone);
  // A find that carries no device type ends in the error state, even when the screen was connected
  // just before.
  EXPECT_EQ(screen->currentState(), VXHeartRateSearchStateError);
}

TEST_F(HeartRateSearchScreenTest, SecondTapCancels) {
  show(screen);
  screen->searchButtonPressed();
  // No loop run separates the two presses, so the cancel has to work even before the search has
  // had time to do anything. The screen's own state is back at once; the locator's is read after
  // the loop has run.
  screen->searchButtonPressed();
  EXPECT_EQ(screen->currentState(), VXHeartRateSearchStateStart);
  settle(1);
  EXPECT_EQ(locator().currentState(), VXHeartRateDeviceLocatorStateIdle);
}

// Connected before the screen loaded: the channel comes from the stored pairing.
TEST_F(HeartRateSearchScreenTest, ChannelNoteReadsThePairedStrap) {
  const struct {
    int paired;
    const char* note;
  } cases[] = {{9, " (Coded, Channel 9)"}, {-1, " (Uncoded)"}, {0, " (Coded, Channel 0)"}};
  for (const auto& c : cases) {
    // The pairing is stored before the screen exists, and the value is sent without a search or a
    // find. The text can therefore only get its channel from the settings. The rows keep 0, a
    // coded channel, apart from -1, which is uncoded.
    VXSettings::settings()->set(kPaired, c.paired);
    auto fresh = VXHeartRateSearchViewController::heartrateSearchViewController();
    show(fresh);
    fresh->heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(
        *fresh->deviceLocator(), VXHeartRateDeviceTypeKestravonReceiver, platform::Value(70.0));
    EXPECT_EQ(label(fresh->successfulConnectedView->descriptionLabel),
              std::string("Your Kestravon Receiver and Heart Rate Monitor is connected.") + c.note);
    // Gives work started by this screen time to run before the next row shows another one.
    settle(3);
  }
}

TEST_F(HeartRateSearchScreenTest, ReceiverQuestionDeniedMicrophoneShowsTheWarningOnce) {
  // The denial has to be in place before the question is answered, because the answer is what
  // leads to the permission check.
  platform::AudioSession::sharedInstance()->setRecordPermissionForTesting(
      platform::RecordPermission::kDenied, false);
  show(screen);
  screen->searchButtonPressed();
  settle(0.5);
  EXPECT_TRUE(screen->heartRateDeviceLocatorHeadphonesOrKestravonDongleConnected(locator()));
  EXPECT_TRUE(screen->alertViewCurrentlyVisible());
  // A second question while one is visible is not shown.
  screen->heartRateDeviceLocatorHeadphonesOrKestravonDongleConnected(locator());
  // Leaving with the question visible keeps the search.
  screen->viewWillDisappear(false);
  EXPECT_EQ(locator().currentState(), VXHeartRateDeviceLocatorStateSearching);
  // "Yes" (the cancel view): the permission answer comes from a worker thread; the warning
  // appears from the main queue.
  auto alert = VXAlertView::make(nullptr, {}, {}, {}, {}, {});
  // The answer goes straight to the handler with a newly made alert, so no button on the visible
  // dialog has to be tapped.
  screen->receiverQuestion()->alertViewDidCloseWithButtonType(*alert, 1);
  EXPECT_FALSE(screen->alertViewCurrentlyVisible());
  // The permission answer comes from another thread, so advancing the virtual clock would not
  // reliably wait for it; the loop runs until the warning exists. The check is fatal because the
  // lines below dereference the warning.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return !!screen->receiverQuestion()->microphoneWarning(); }));
  EXPECT_EQ(screen->receiverQuestion()->microphoneWarning()->title(),
            "Heart Rate Measurement not possible: No Microphone access");
  EXPECT_TRUE(screen->receiverQuestion()->microphoneWarning()->isVisible());
  // Closing the warning is what ends the search: the screen returns to its start state and forgets
  // the device type.
  screen->receiverQuestion()->microphoneWarning()->dismissWithClickedButtonIndex(0, false);
  settle(1);
  EXPECT_EQ(screen->currentState(), VXHeartRateSearchStateStart);
  EXPECT_EQ(screen->currentDeviceType(), VXHeartRateDeviceTypeNone);
}

}  // namespace
}  // namespace kv::test
