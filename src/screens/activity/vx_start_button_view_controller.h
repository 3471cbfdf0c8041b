#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/color.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/lists/scroll_view.h"
#include "src/screens/activity/vx_start_button_dialogs.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXMainPageViewController;

class VXStartButtonViewControllerDelegate {
 public:
  virtual ~VXStartButtonViewControllerDelegate() = default;
  virtual void startButtonTapped() {}
  virtual void startButtonViewControllerTappedDone() {}
};

// The control at the bottom of the Activity screen: start, slide to pause, resume and finish,
// the countdown's "add 10 seconds", and the checks and dialogs around a start. Its look is a
// function of the session state, the auto-pause flag, the configure mode and the ghost-run
// loading flag. Main thread.
class VXStartButtonViewController : public VXKestravonBaseViewController,
                                    public VXStartButtonDialogsDelegate,
                                    public platform::ui::ScrollViewDelegate {
 public:
  static constexpr const char* kNibName = "VXStartButtonViewController";
  static void registerNib();
  static std::shared_ptr<VXStartButtonViewController> initWithDefaultText(
      std::optional<std::string> text);

  VXStartButtonViewController();
  ~VXStartButtonViewController() override;
  std::string className() const override { return "VXStartButtonViewController"; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void startSession() override;
  void returnToStartView() override;
  void forceSessionStop();
  void updateButtonState();
  void scrollToStartView();
  void notifySessionStartParametersChanged() { updateButtonState(); }

  void startButtonTapped();
  void resumeButtonTapped();
  void endButtonTapped();

  // The dialogs around a start, made on first use.
  const std::shared_ptr<VXStartButtonDialogs>& dialogs();

  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

  // Fields.
  std::weak_ptr<VXStartButtonViewControllerDelegate> delegate;
  std::weak_ptr<VXMainPageViewController> mainPageViewController;
  std::optional<std::string> defaultText;
  bool configureMainscreenMode() const { return configureMainscreenMode_; }
  void setConfigureMainscreenMode(bool mode);
  bool useOwnStartProcess = false;
  // The GPS module's accuracy class (16000: no usable fix); replaceable where there is none.
  std::function<std::uint64_t()> currentGPSAccuracy;
  bool longPressStartEnabled = false;
  bool isSessionAutoPaused = false;
  bool correctFramesAfterInitialization = false;
  platform::graphics::Color sessionInactiveColor, sessionRunningColor, sessionPausedResumeColor,
      sessionPausedEndColor, sessionCountdownColor, buttonDisabledColor;

  // Outlets.
  std::shared_ptr<platform::ui::ScrollView> scrollview;
  std::shared_ptr<platform::ui::View> resumeView, startView, redEndlessView, blurView;
  std::shared_ptr<platform::ui::Button> startButton, resumeButton, endButton;
  std::shared_ptr<platform::ui::ImageView> slideToStopIndicatorImageView;

 private:
  void setupViews();
  void styleUI();
  void localizeUI();
  void registerNotifications();
  void startShineAnimation();
  void removeStartButtonMask();
  void nudgeStartView();
  void postLiveTrackingStart(const platform::Notification& n);

  bool configureMainscreenMode_ = false;
  std::shared_ptr<VXStartButtonDialogs> dialogs_;
  std::vector<platform::ObserverToken> observers_;
};
