#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/gesture_recognizer.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"

// The story page's slider: its own track pictures on a 10-point track.
class VXStoryRunProgressSlider : public platform::ui::Slider {
 public:
  VXStoryRunProgressSlider();
  explicit VXStoryRunProgressSlider(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXStoryRunProgressSlider"; }
  void initializeUI();
  platform::graphics::Rect trackRectForBounds(
      const platform::graphics::Rect& bounds) const override;
};

// The story page among the Activity screen's tabs while a session runs with a story: title,
// picture, the time left with a slider, and seek buttons (a tap moves 15 s; holding steps 1 s
// ten times, then 15 s, every 0.1 s). A check mark replaces the time once the story ended.
class VXStoryRunSessionViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kNibName = "VXStoryRunSessionViewController";
  static constexpr double kShortSeek = 15;
  static constexpr double kSeekInterval = 0.1;

  // Registers the page's layout (once).
  static void registerNib();
  VXStoryRunSessionViewController();
  ~VXStoryRunSessionViewController() override;
  std::string className() const override { return "VXStoryRunSessionViewController"; }

  const std::shared_ptr<VXStoryRun>& storyRun() const { return storyRun_; }
  void setStoryRun(const std::shared_ptr<VXStoryRun>& story);
  // Back to the playing state (the session was reset).
  void resetStoryRunUI();

  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;

  void seekForwardLongPressed(platform::ui::GestureRecognizerState state);
  void seekBackwardLongPressed(platform::ui::GestureRecognizerState state);
  void seekForwardShortPress();
  void seekBackwardShortPress();
  void cancelSeeking();
  void durationSliderValueChanged();
  void updateDurationAndProgress(float secondsPlayed);
  bool isSeeking() const { return seekTimer_ != nullptr; }

  std::shared_ptr<VXDynamicBlurView> blurView;
  std::shared_ptr<VXStoryRunProgressSlider> durationSlider;
  std::shared_ptr<platform::ui::Label> titleLabel, durationLabel;
  std::shared_ptr<platform::ui::ImageView> storyRunImageView, storyRunFinishedImageView;
  std::shared_ptr<platform::ui::Button> seekBackwardButton, seekForewardButton;
  std::shared_ptr<platform::ui::View> playerView, brightnessView;

 private:
  void styleUI();
  void registerNotifications();
  void showStory();
  void longPressed(platform::ui::GestureRecognizerState state, double direction);
  void seekTick(double direction);

  std::shared_ptr<VXStoryRun> storyRun_;
  std::unique_ptr<VXDurationFormatter> durationFormatter_;
  std::shared_ptr<platform::Timer> seekTimer_;
  std::int64_t seekCounter_ = 0;
};
