#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXDynamicBlurView;

// The full-screen overlay of the countdown before a session: the remaining seconds, pulsing
// each second, over a still blur of the screen; speaks the tens and the last five seconds and
// holds the audio session (music paused) from 5 until the start.
class VXSessionCountdownViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kNibName = "VXSessionCountdownViewController";
  static void registerNib();
  static std::shared_ptr<VXSessionCountdownViewController> initWithCountdownDuration(
      std::int32_t seconds);

  VXSessionCountdownViewController();
  ~VXSessionCountdownViewController() override;
  std::string className() const override { return "VXSessionCountdownViewController"; }
  void viewDidLoad() override;

  void abortCountdown();
  // The tap hint is shown only while the countdown takes taps (not while it fades in, when the
  // fade holds touches back).
  void setTapHintShown(bool shown);
  void animateViewOut();
  void notifySessionCountdownDidStart();
  void notifySessionCountdownDurationChanged(std::int32_t remaining);
  void notifySessionCountdownDidStop();

  std::int32_t startCountdown = 0;
  bool audioSessionIsActivated() const { return audioSessionIsActivated_; }

  std::shared_ptr<VXDynamicBlurView> blurView;
  std::shared_ptr<platform::ui::ImageView> backgroundImageView;
  std::shared_ptr<platform::ui::Label> countdownLabel, tapHintLabel;

 private:
  void activateAudioSession();
  void deactivateAudioSession();
  void speak(std::int32_t n);

  bool audioSessionIsActivated_ = false;
  std::vector<platform::ObserverToken> observers_;
};
