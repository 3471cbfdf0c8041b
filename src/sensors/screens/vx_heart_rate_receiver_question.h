#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controls/alert_view.h"
#include "src/uikit/alert/vx_alert_view.h"

// Told what came of the receiver question and of the microphone warning.
class VXHeartRateReceiverQuestionDelegate {
 public:
  virtual ~VXHeartRateReceiverQuestionDelegate() = default;
  // `useReceiver` only when the user said it is our receiver and the microphone may record.
  virtual void receiverQuestionDidAnswer(bool useReceiver) = 0;
  // The user read the microphone warning: the search starts over.
  virtual void receiverQuestionDidDismissMicrophoneWarning() = 0;
};

// Asks whether the thing in the audio jack is a Kestravon receiver and, when it is, whether the
// microphone may record; a denied microphone is warned about once until the user dismisses it.
class VXHeartRateReceiverQuestion
    : public VXAlertViewDelegate,
      public platform::ui::AlertViewDelegate,
      public std::enable_shared_from_this<VXHeartRateReceiverQuestion> {
 public:
  static std::shared_ptr<VXHeartRateReceiverQuestion> make(
      std::weak_ptr<VXHeartRateReceiverQuestionDelegate> delegate);

  // Shows the question unless it is already on screen.
  void ask();
  // Warns when the microphone may not record (a receiver connected before the screen showed).
  void checkMicrophone();
  bool isAsking() const { return asking_; }
  const std::shared_ptr<platform::ui::AlertView>& microphoneWarning() const {
    return microphoneWarning_;
  }

  // The question's answer (1: "Yes", it is our receiver) and the warning's dismissal.
  void alertViewDidCloseWithButtonType(VXAlertView& alert, unsigned buttonType) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView&, int buttonIndex) override;

 private:
  void showMicrophoneWarning();
  void requestRecordPermissionThen(std::function<void(bool granted)> answer);

  std::weak_ptr<VXHeartRateReceiverQuestionDelegate> delegate_;
  bool asking_ = false;
  bool warningAlreadyShown_ = false;
  std::shared_ptr<platform::ui::AlertView> microphoneWarning_;
};
