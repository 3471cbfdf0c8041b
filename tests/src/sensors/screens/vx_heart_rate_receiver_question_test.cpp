/*
 * Checks the question whether a heart rate receiver is used, together with the microphone warning
 * that can follow it. Each test sets a simulated microphone permission, lets the question appear
 * on a shown screen, closes it as a button would and reads what the delegate was told. The
 * permission result arrives from a worker thread, so the tests run the main loop until the
 * delegate call or the warning shows up.
 */
#include "src/sensors/screens/vx_heart_rate_receiver_question.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_session.h"
#include "platform/ui/controls/alert_view.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

// Turns each callback into a word in one list, so a test can check which calls came, how many and
// in what order.
struct RecordingQuestionDelegate : VXHeartRateReceiverQuestionDelegate {
  void receiverQuestionDidAnswer(bool useReceiver) override {
    calls.push_back(useReceiver ? "receiver" : "no receiver");
  }
  void receiverQuestionDidDismissMicrophoneWarning() override { calls.push_back("start over"); }
  std::vector<std::string> calls;
};

class HeartRateReceiverQuestionTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    platform::AudioSession::sharedInstance()->resetForTesting();
    fresh();
    screen = std::make_shared<platform::ui::ViewController>();
    show(screen);
  }
  // Starts over with an empty call list and a question that has shown no warning; answer() depends
  // on the empty list to notice a new call.
  void fresh() {
    delegate = std::make_shared<RecordingQuestionDelegate>();
    question = VXHeartRateReceiverQuestion::make(delegate);
  }
  void TearDown() override {
    // Closes dialogs a test left open, so they do not carry over into the next one.
    for (auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    question.reset();
    UikitTest::TearDown();
    platform::AudioSession::sharedInstance()->resetForTesting();
  }
  void microphone(platform::RecordPermission permission) {
    platform::AudioSession::sharedInstance()->setRecordPermissionForTesting(permission, false);
  }
  // Closes the shown question as its button of this type does.
  void answer(unsigned buttonType) {
    auto alert = std::dynamic_pointer_cast<VXAlertView>(screen->presentedViewController());
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its own
    // checks.
    ASSERT_TRUE(alert);
    alert->hideWithButtonType(buttonType);
    settle(5);
    // The microphone's answer comes from a worker thread.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !delegate->calls.empty(); }));
    settle(1);
  }
  // The first test guards against null, as there is no warning object until one has been needed.
  bool warned() const {
    return question->microphoneWarning() && question->microphoneWarning()->isVisible();
  }

  std::shared_ptr<RecordingQuestionDelegate> delegate;
  std::shared_ptr<VXHeartRateReceiverQuestion> question;
  std::shared_ptr<platform::ui::ViewController> screen;
};

TEST_F(HeartRateReceiverQuestionTest, TheAnswerAndTheMicrophoneDecideWhetherTheReceiverIsUsed) {
  // Cancel is the button that chooses the receiver, while Approve and Close both decline it. The
  // microphone matters only after Cancel: Approve with a denied microphone gives "no receiver"
  // without a warning, Cancel with a denied one gives the same answer plus the warning.
  const struct {
    unsigned button;
    platform::RecordPermission microphone;
    const char* told;
    bool warning;
  } cases[] = {
      {VXAlertViewButtonTypeApprove, platform::RecordPermission::kGranted, "no receiver", false},
      {VXAlertViewButtonTypeClose, platform::RecordPermission::kGranted, "no receiver", false},
      {VXAlertViewButtonTypeApprove, platform::RecordPermission::kDenied, "no receiver", false},
      {VXAlertViewButtonTypeCancel, platform::RecordPermission::kGranted, "receiver", false},
      {VXAlertViewButtonTypeCancel, platform::RecordPermission::kDenied, "no receiver", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + (c.warning ? " warned" : ""));
    fresh();
    microphone(c.microphone);
    question->ask();
    settle(5);
    EXPECT_TRUE(question->isAsking());
    // A second report while the question is up asks nothing more.
    question->ask();
    answer(c.button);
    EXPECT_FALSE(question->isAsking());
    // Compares the whole list, so the repeated ask() must not lead to a second answer.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{c.told});
    EXPECT_EQ(warned(), c.warning);
    EXPECT_FALSE(screen->presentedViewController());
    // The warning outlives the question, so it is closed before the next case.
    if (c.warning)
      question->microphoneWarning()->dismissWithClickedButtonIndex(0, false);
    settle(1);
  }
}

TEST_F(HeartRateReceiverQuestionTest, TheMicrophoneWarningComesOnceUntilTheUserDismissesIt) {
  microphone(platform::RecordPermission::kDenied);
  question->checkMicrophone();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return warned(); }));
  EXPECT_EQ(question->microphoneWarning()->title(),
            "Heart Rate Measurement not possible: No Microphone access");
  // Holding this pointer also keeps the old warning alive, so the comparison at the end cannot be
  // fooled by a new object at the same address.
  auto first = question->microphoneWarning();
  question->ask();
  settle(5);
  answer(VXAlertViewButtonTypeCancel);
  // A second denial while the warning is up keeps the existing one.
  EXPECT_EQ(question->microphoneWarning(), first);
  first->dismissWithClickedButtonIndex(0, false);
  settle(1);
  // Dismissing the warning is what adds "start over"; the refused receiver was reported earlier,
  // when the question was answered.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"no receiver", "start over"}));
  question->checkMicrophone();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return warned(); }));
  EXPECT_NE(question->microphoneWarning(), first);
}

}  // namespace
}  // namespace kv::test
