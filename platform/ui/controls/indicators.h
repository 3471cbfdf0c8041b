#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/value_animation.h"
#include "platform/ui/view.h"

namespace platform::ui {

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

// The spinning wheel: spokes step round on the run loop clock while animating.
class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(
      ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
  ~ActivityIndicatorView() override;
  ActivityIndicatorViewStyle style() const { return style_; }
  Color color() const;
  void setColor(std::optional<Color> c);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool h);
  // The spokes step only while the view is in a window: one that left it wakes nothing.
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The spoke drawn brightest (0..11).
  int phase() const { return phase_; }

  Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
  Size intrinsicContentSize() const override;
  void drawRect(const Rect& rect) override;
  void didMoveToWindow() override { updateTimer(); }

 private:
  void updateTimer();
  ActivityIndicatorViewStyle style_;
  std::optional<Color> color_;
  bool hidesWhenStopped_ = true;
  std::shared_ptr<Timer> timer_;
  bool animating_ = false;
  int phase_ = 0;
};

enum class ProgressViewStyle { Default, Bar };

// A bar filled to a fraction 0..1.
class ProgressView : public View {
 public:
  explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
  double progress() const { return progress_; }
  // progress() is the new value at once; with animation the bar fills to it over
  // the phone's duration.
  void setProgress(double p, bool animated = false);
  // How far the bar is shown filled now.
  double presentedProgress() const;
  std::optional<Color> progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<Color> c);
  std::optional<Color> trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<Color> c);
  void setProgressImage(std::shared_ptr<const Image> i);
  void setTrackImage(std::shared_ptr<const Image> i);

  Size sizeThatFits(Size size) const override { return Size{size.width, 2}; }
  Size intrinsicContentSize() const override { return Size{kViewNoIntrinsicMetric, 2}; }
  void drawRect(const Rect& rect) override;

 private:
  ProgressViewStyle style_;
  double progress_ = 0;
  AnimatedNumber shown_;
  std::optional<Color> progressTint_, trackTint_;
  std::shared_ptr<const Image> progressImage_, trackImage_;
};

// A view that shows what lies behind it blurred and tinted by the effect style:
// its layer's backdrop, drawn whenever the window (or a snapshot of a view that
// holds it) is drawn.
enum class BlurEffectStyle { ExtraLight, Light, Dark };

class VisualEffectView : public View {
 public:
  explicit VisualEffectView(BlurEffectStyle style, const Rect& frame = Rect());
  BlurEffectStyle style() const { return style_; }
  // Views go here, above the blur.
  const std::shared_ptr<View>& contentView() const { return content_; }
  void layoutSubviews() override;

 private:
  BlurEffectStyle style_;
  std::shared_ptr<View> content_;
};

}  // namespace platform::ui
