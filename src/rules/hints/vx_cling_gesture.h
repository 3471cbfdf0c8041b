/*
 * Declares the shared cycle of the animated finger and its two forms, one that travels and one
 * that stays in place. The base owns the timer, the sizes and the press and release phases; a
 * subclass supplies the middle phase, the per-cycle reset, the drawing and the recognizers.
 * Objects come from the static init functions, start hidden with alpha 0, and show nothing until
 * startAnimation runs. The subclass's geometry is in the view's own coordinates, as drawRect uses
 * it unconverted.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

class VXCling;

// Told when the user has made the demonstrated gesture. Gestures hold it weakly, so its owner must
// keep it alive.
class VXClingGestureDelegate {
 public:
  virtual ~VXClingGestureDelegate() = default;
  virtual void userDidCompleteGesture() = 0;
};

// An animated finger that shows one gesture inside a coach mark's band, and the
// recognizers that detect the real gesture. Steps every 0.01 s on the main run
// loop, drawn after every third step; stopAnimation ends the loop for good.
class VXClingGestureBase : public platform::ui::View,
                           public platform::ui::GestureRecognizerDelegate {
 public:
  ~VXClingGestureBase() override;
  virtual void startAnimation();
  virtual void stopAnimation();
  // Returns a copy of the list, but the recognizers in it are shared with the gesture.
  virtual std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> currentRecognizers() const {
    return currentGestures_;
  }
  virtual std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> createGestureRecognizer() {
    return {};
  }

  std::weak_ptr<VXClingGestureDelegate> delegate;

  // State of the cycle (tests and drawing).
  platform::ui::Size actPointSize() const { return actPointSize_; }
  bool releaseMode() const { return releaseMode_; }
  double actReleaseAlpha() const { return actReleaseAlpha_; }
  // False in the waits of a cycle too, before the press and after the release, so it does not tell
  // whether the loop has been stopped.
  bool hasRunningTimer() const { return gestureTimer_ && gestureTimer_->isValid(); }

 protected:
  VXClingGestureBase() = default;
  void startTimer();
  void repeatEachStep(std::function<void(VXClingGestureBase&)> step);
  void animateTap();
  void startRelease();
  void animateRelease();
  // Called once the press has ended and its timer is stopped. An override must start a phase or
  // call startRelease, or the cycle halts there.
  virtual void pressFinished() = 0;
  // Called at the start of each cycle, before the first step, to put back what the subclass's own
  // phase changed.
  virtual void resetCycle() = 0;

  std::shared_ptr<platform::Timer> gestureTimer_;
  std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> currentGestures_;
  platform::ui::Point startPosition_;
  platform::ui::Color circleColor_;
  platform::ui::Size actPointSize_{60, 60};
  platform::ui::Size startSize_{60, 60};
  platform::ui::Size targetSize_{45, 45};
  // Start width minus target width: 60 - 45 = 15 here, 13 for a swipe. Change it together with the
  // sizes.
  double lengthForTarget_ = 15;
  // Seconds for the swipe's travel or for the long press; the press and the release have fixed
  // times.
  double duration_ = 0;
  bool releaseMode_ = false;
  double actReleaseAlpha_ = 1;
  bool stopped_ = false;
};

// A finger that presses, slides along one axis with an optional tail behind it, and lets go.
class VXClingGestureSwipe : public VXClingGestureBase {
 public:
  static std::shared_ptr<VXClingGestureSwipe> initWithStartPosition(
      platform::ui::Point start,
      double length,
      double duration,
      platform::ui::Point direction,
      bool tailVisible,
      platform::ui::Color color,
      const std::shared_ptr<VXCling>& cling);
  std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> createGestureRecognizer() override;
  void gestureDetected(platform::ui::GestureRecognizer& recognizer);
  // Agrees to run beside any other recognizer, so the pan does not shut out gestures of the views
  // around it.
  bool gestureRecognizerShouldRecognizeSimultaneously(platform::ui::GestureRecognizer&,
                                                      platform::ui::GestureRecognizer&) override {
    return true;
  }
  void drawRect(const platform::ui::Rect& rect) override;

  platform::ui::Point direction() const { return direction_; }
  double directionMultiplier() const { return directionMultiplier_; }
  bool directionIsHorizontal() const { return directionIsHorizontal_; }
  platform::ui::Point actPointOrigin() const { return actPointOrigin_; }
  double tailLength() const { return tailLength_; }

 private:
  void pressFinished() override;
  void resetCycle() override;
  void animateGesture();

  double length_ = 0;
  // Holds signs only: each part is -1, 0 or 1.
  platform::ui::Point direction_;
  double directionMultiplier_ = 0;
  bool directionIsHorizontal_ = true;
  platform::ui::Point actPointOrigin_;
  // Touch position on the main axis when the pan began; compared with the position at its end.
  double gestureStartOrigin_ = 0;
  bool tailVisible_ = false;
  // Written while drawing, so it lags behind actPointOrigin_ until the next drawRect and keeps its
  // last value during the release.
  double tailLength_ = 0;
  std::weak_ptr<VXCling> clingView_;
};

// A finger that presses in place. For a long press a ring then grows around it before the release.
class VXClingGestureTap : public VXClingGestureBase {
 public:
  // The circle size is accepted and not used: the finger has fixed sizes.
  static std::shared_ptr<VXClingGestureTap> initWithFrame(const platform::ui::Rect& frame,
                                                          platform::ui::Point position,
                                                          unsigned gesture,
                                                          double duration,
                                                          platform::ui::Color color,
                                                          platform::ui::Size circleSize,
                                                          const std::shared_ptr<VXCling>& cling);
  std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> createGestureRecognizer() override;
  void gestureDetected();
  bool gestureRecognizerShouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                           const platform::ui::Touch& touch) override;
  bool gestureRecognizerShouldRecognizeSimultaneously(platform::ui::GestureRecognizer& a,
                                                      platform::ui::GestureRecognizer& b) override;
  void drawRect(const platform::ui::Rect& rect) override;

  unsigned gestureOption() const { return gestureOption_; }
  platform::ui::Size longPressRingSize() const { return longPressRingSize_; }

 private:
  void pressFinished() override;
  void resetCycle() override;
  void animateLongPress();

  // 0 is a tap, 1 a long press.
  unsigned gestureOption_ = 0;
  platform::ui::Size longPressRingSize_{45, 45};
  double longPressRingSizeTarget_ = 60;
  std::weak_ptr<VXCling> clingView_;
};
