#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/alert_view.h"

// Dialog tags of the start control.
enum VXStartButtonAlertTag : int {
  VXStartButtonAlertTagGPSWarning = 1,
  VXStartButtonAlertTagDeleteSession = 2,
  VXStartButtonAlertTagResumeOldSession = 3,
  VXStartButtonAlertTagAddPause = 4,
  VXStartButtonAlertTagFacebookPermission = 5,
  VXStartButtonAlertTagLiveTrackingIntroduction = 6,
};

// What the dialogs ask of the start control once they are answered.
class VXStartButtonDialogsDelegate {
 public:
  virtual ~VXStartButtonDialogsDelegate() = default;
  // Tries the start again: the answer may have settled what held it.
  virtual void startSession() = 0;
  // The session was stopped or deleted: back to the start face.
  virtual void returnToStartView() = 0;
};

// The dialogs around a start: the weak GPS warning, the LIVE Tracking introduction and the
// Facebook permission before it; "Already finished?" for a very short session; the unfinished
// session that resumes by itself after ten seconds and the question whether to add its pause.
class VXStartButtonDialogs : public platform::Object, public platform::ui::AlertViewDelegate {
 public:
  // What the checks before a start found.
  enum class StartCheck { kStart, kWaitForAnswer, kCheckAgain };

  explicit VXStartButtonDialogs(std::weak_ptr<VXStartButtonDialogsDelegate> delegate)
      : delegate_(std::move(delegate)) {}
  ~VXStartButtonDialogs() override;
  std::string className() const override { return "VXStartButtonDialogs"; }

  // Shows the dialog that must be answered before a start, if one is due.
  StartCheck checkBeforeStart(bool noGPSFix);
  // A new session asks again.
  void resetForNextSession();

  void showGPSWarningAlertView();
  void showLiveTrackingIntroductionAlert();
  void showLiveTrackingPermissionAlertView();
  void showDeleteSessionAlertView();
  void showResumeOldSessionAlertView();
  void showAddPauseToSessionAlertView();
  void updateResumeOldSessionAlertView(const std::shared_ptr<platform::ui::AlertView>& alert);
  std::string resumeOldSessionAlertViewTitle() const;
  void askForFacebookWritePermissionsAndCallStartSession();
  // The dialog on screen now, if one of these.
  std::shared_ptr<platform::ui::AlertView> currentAlert() const { return currentAlert_.lock(); }

  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int index) override;

  bool gpsWarningShown = false;
  bool liveTrackingPermissionAlertAlreadyShown = false;
  std::int32_t resumeCountdown = 0;
  std::shared_ptr<platform::Timer> countdownTimer;

 private:
  std::shared_ptr<platform::ui::AlertView> showAlert(int tag,
                                                     std::string title,
                                                     std::string message,
                                                     std::optional<std::string> cancel,
                                                     std::vector<std::string> others);
  void stopResumeCountdown();
  void startSession();
  void returnToStartView();

  std::weak_ptr<VXStartButtonDialogsDelegate> delegate_;
  std::weak_ptr<platform::ui::AlertView> currentAlert_;
};
