#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/view.h"

// The iterated box blur of a blur view: box size radius x scale (made odd),
// `iterations` passes, the tint laid over in the lighten mode when its alpha is
// above 0. An image that cuts down to no pixels comes back as it is.
std::shared_ptr<const platform::graphics::Image> blurredImageWithRadius(
    const std::shared_ptr<const platform::graphics::Image>& image,
    double radius,
    unsigned iterations,
    const std::optional<platform::graphics::Color>& tint);

// Shows a blurred, tinted snapshot of the view behind it (its superview unless
// another is set): once per display request (static), or refreshed by the shared
// scheduler while in a window (dynamic). Snapshots are taken on the main thread,
// outside any render pass; a dynamic refresh blurs on a worker and applies the
// result on the main run loop.
class VXDynamicBlurView : public platform::ui::View {
 public:
  explicit VXDynamicBlurView(const platform::graphics::Rect& frame = {});
  ~VXDynamicBlurView() override;
  std::string className() const override { return "VXDynamicBlurView"; }

  double blurRadius() const { return blurRadius_; }
  void setBlurRadius(double r);
  unsigned iterations() const { return iterations_; }
  void setIterations(unsigned n);
  std::optional<platform::graphics::Color> blurTintColor() const { return tint_; }
  void setBlurTintColor(std::optional<platform::graphics::Color> c);
  bool isDynamic() const { return dynamic_; }
  void setDynamic(bool d);
  bool isBlurEnabled() const { return blurEnabled_; }
  void setBlurEnabled(bool e);
  double updateInterval() const { return updateInterval_; }
  // A value of 0 or below becomes 1/60 s.
  void setUpdateInterval(double seconds);
  std::shared_ptr<platform::ui::View> blurredView() const;
  void setBlurredView(const std::shared_ptr<platform::ui::View>& v) { blurredView_ = v; }
  std::optional<double> lastUpdate() const { return lastUpdate_; }
  bool forceTopLevelBlur() const { return forceTopLevelBlur_; }
  void setForceTopLevelBlur(bool f) { forceTopLevelBlur_ = f; }

  // Marks the view for a new snapshot, taken on the next main run loop turn.
  void setNeedsDisplay();
  void didMoveToSuperview() override;
  void didMoveToWindow() override;

  // Whether a snapshot can be taken now.
  bool shouldUpdate() const;
  // Takes the snapshot now; asynchronously blurs it on a worker and applies the
  // result on the main run loop, then calls the completion (also when nothing
  // was drawn).
  void updateAsynchronously(bool async, std::function<void()> completion);
  // The snapshot's scale for the radius and the passes.
  static double snapshotScale(double radius, unsigned iterations);
  std::shared_ptr<const platform::graphics::Image> snapshotOfUnderlyingView();

  // Forwarded to the shared scheduler.
  static void setGlobalBlurEnabled(bool enabled);
  static void setUpdatesEnabled();
  static void setUpdatesDisabled();

 private:
  void schedule();
  void setLayerContents(const std::shared_ptr<const platform::graphics::Image>& image);

  double blurRadius_ = 40;
  unsigned iterations_ = 3;
  std::optional<platform::graphics::Color> tint_;
  bool dynamic_ = true;
  bool blurEnabled_ = true;
  double updateInterval_ = 1.0 / 60;
  std::weak_ptr<platform::ui::View> blurredView_;
  std::optional<double> lastUpdate_;
  bool forceTopLevelBlur_ = false;
  std::uint64_t displayToken_ = 0;
};

// Refreshes the dynamic blur views one at a time, in circular order, each at most
// once per its interval; keeps one refresh in flight. Main thread.
class VXDynamicBlurScheduler {
 public:
  static VXDynamicBlurScheduler& sharedInstance();
  void addView(const std::shared_ptr<VXDynamicBlurView>& view);
  void removeView(const VXDynamicBlurView* view);
  void updateAsynchronously();
  bool blurEnabled() const { return blurEnabled_; }
  void setBlurEnabled(bool enabled);
  void setUpdatesEnabled();
  void setUpdatesDisabled();
  unsigned updatesEnabled() const { return updatesEnabled_; }
  size_t viewIndex() const { return viewIndex_; }
  bool isUpdating() const { return updating_; }
  const std::vector<std::shared_ptr<VXDynamicBlurView>>& views() const { return views_; }
  // Tests: an empty list, the switches as at start, nothing pending.
  void reset();
  void setViewIndexForTesting(size_t index) { viewIndex_ = index; }

 private:
  void requestCycleAfter(double seconds);

  std::vector<std::shared_ptr<VXDynamicBlurView>> views_;
  size_t viewIndex_ = 0;
  bool updating_ = false;
  bool blurEnabled_ = true;
  unsigned updatesEnabled_ = 1;
  std::uint64_t pending_ = 0;
};

// An image view that shows a blurred copy of its own image.
class VXBlurredBackgroundImageView : public platform::ui::ImageView {
 public:
  explicit VXBlurredBackgroundImageView(
      std::shared_ptr<const platform::graphics::Image> image = nullptr);
  std::string className() const override { return "VXBlurredBackgroundImageView"; }
  std::shared_ptr<const platform::graphics::Image> baseImage() const { return baseImage_; }
  void setBaseImage(std::shared_ptr<const platform::graphics::Image> image);
  double blurRadius() const { return blurRadius_; }
  void setBlurRadius(double r);
  std::optional<platform::graphics::Color> blurTintColor() const { return blurTint_; }
  void setBlurTintColor(std::optional<platform::graphics::Color> c);
  double saturationDeltaFactor() const { return saturation_; }
  void setSaturationDeltaFactor(double s);

 private:
  void redraw();
  std::shared_ptr<const platform::graphics::Image> baseImage_;
  double blurRadius_ = 38;
  std::optional<platform::graphics::Color> blurTint_ = platform::graphics::Color::white(0.5, 0.2);
  double saturation_ = 1;
};
