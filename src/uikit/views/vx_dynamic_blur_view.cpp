/*
 * Draws a view as a blurred, tinted picture of what lies behind it and keeps that picture current.
 * A display request or the shared scheduler leads to updateAsynchronously(), which renders the
 * blurred view into a small image, box-blurs it in place or on a worker, and sets the result as
 * layer contents. The scheduler walks its registered views from a cursor and starts the next
 * refresh from the completion of the last one. Views register and leave through schedule() as
 * their window, dynamic or enabled state changes. A separate image view blurs a fixed picture
 * instead.
 */
#include "src/uikit/views/vx_dynamic_blur_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/box_blur.h"
#include "platform/graphics/context.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_foundation_version.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;
using ConstImage = std::shared_ptr<const Image>;

ConstImage blurredImageWithRadius(const ConstImage& image,
                                  double radius,
                                  unsigned iterations,
                                  const std::optional<Color>& tint) {
  if (!image)
    return nullptr;
  Size s = image->size();
  if (std::floor(s.width) * std::floor(s.height) <= 0 || image->pixelWidth() < 1 ||
      image->pixelHeight() < 1)
    return image;
  // The clamp comes before the cast, since converting a negative double to unsigned is undefined.
  // Radius 40 at scale 0.1 gives 4, made odd as 5; radius 0 gives 1.
  auto k = static_cast<unsigned>(std::max(0.0, radius * image->scale()));
  if (k % 2 == 0)
    k += 1;
  const Color* t = tint && tint->alpha() > 0 ? &*tint : nullptr;
  auto pixels = platform::graphics::boxBlur(image->bitmap(), static_cast<int>(k), iterations, t);
  return Image::withBitmap(std::move(pixels), image->scale(), image->imageOrientation());
}

// Blur view.

VXDynamicBlurView::VXDynamicBlurView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  // Read once here: a later change of the view's own tint colour does not reach tint_, only
  // setBlurTintColor() does.
  tint_ = View::tintColor();
}

VXDynamicBlurView::~VXDynamicBlurView() {
  if (displayToken_)
    platform::RunLoop::main().cancel(displayToken_);
}

void VXDynamicBlurView::setBlurRadius(double r) {
  blurRadius_ = r;
  setNeedsDisplay();
}

void VXDynamicBlurView::setIterations(unsigned n) {
  iterations_ = n;
  setNeedsDisplay();
}

void VXDynamicBlurView::setBlurTintColor(std::optional<Color> c) {
  tint_ = c;
  setNeedsDisplay();
}

void VXDynamicBlurView::setDynamic(bool d) {
  if (VXFoundationAbove1047_25())
    VXSystemLog("VXDynamicBlurView > Do not set the dynamic to YES! See Readme!");
  if (d == dynamic_)
    return;
  dynamic_ = d;
  // Leaving the scheduler comes first; a view that turned static then draws one last snapshot by
  // the display request below.
  schedule();
  if (!d)
    setNeedsDisplay();
}

void VXDynamicBlurView::setBlurEnabled(bool e) {
  if (e == blurEnabled_)
    return;
  blurEnabled_ = e;
  schedule();
  if (e)
    setNeedsDisplay();
}

void VXDynamicBlurView::setUpdateInterval(double seconds) {
  updateInterval_ = seconds > 0 ? seconds : 1.0 / 60;
}

// The view set by setBlurredView() is held weakly, so once it is gone the superview takes its
// place again.
std::shared_ptr<View> VXDynamicBlurView::blurredView() const {
  if (auto v = blurredView_.lock())
    return v;
  return superview() ? superview()->sharedView() : nullptr;
}

void VXDynamicBlurView::setNeedsDisplay() {
  View::setNeedsDisplay();
  // A nonzero token means a draw is already queued, so changing radius, passes and tint in one
  // turn costs one snapshot, taken with the final values.
  if (displayToken_)
    return;
  // Drawn on the next turn of the main run loop, outside any render pass.
  std::weak_ptr<VXDynamicBlurView> weak = sharedAs<VXDynamicBlurView>();
  displayToken_ = platform::RunLoop::main().postAfter(0, [weak] {
    if (auto self = weak.lock()) {
      // Cleared before the draw, so that a request made during it queues a new one.
      self->displayToken_ = 0;
      self->updateAsynchronously(false, nullptr);
    }
  });
}

void VXDynamicBlurView::didMoveToSuperview() {
  setNeedsDisplay();
}

void VXDynamicBlurView::didMoveToWindow() {
  schedule();
}

// Can be repeated freely: the scheduler ignores a view it already has and one it does not know. It
// holds its views strongly, so a registered view stays alive until it leaves the window, turns
// static or is disabled.
void VXDynamicBlurView::schedule() {
  auto& scheduler = VXDynamicBlurScheduler::sharedInstance();
  if (window() && dynamic_ && blurEnabled_)
    scheduler.addView(sharedAs<VXDynamicBlurView>());
  else
    scheduler.removeView(this);
}

bool VXDynamicBlurView::shouldUpdate() const {
  auto blurred = blurredView();
  return blurred && !blurred->isHidden() && blurEnabled_ &&
         VXDynamicBlurScheduler::sharedInstance().blurEnabled() && !bounds().isEmpty() &&
         !blurred->bounds().isEmpty();
}

// The stronger the blur, the smaller the snapshot. Radius 40 with 3 passes gives a = 4 and 1 /
// floor(40 / 4) = 0.1. The lower bound of 2a keeps the divisor at 2 or more, so radius 5 gives 1 /
// floor(8 / 4) = 0.5, the largest scale.
double VXDynamicBlurView::snapshotScale(double radius, unsigned iterations) {
  if (iterations == 0)
    return 0.5;
  const float a = 12.0f / static_cast<float>(iterations);
  return 1.0 / std::floor(std::max(2.0 * a, radius) / a);
}

ConstImage VXDynamicBlurView::snapshotOfUnderlyingView() {
  // Stamped at the start, so the update interval counts from snapshot to snapshot and not from the
  // end of the blur.
  lastUpdate_ = platform::Clock::current().now();
  auto blurred = blurredView();
  if (!blurred)
    return nullptr;
  const double s = snapshotScale(blurRadius_, iterations_);
  Size size = bounds().size;
  // Cuts the size to whole pixels at this scale: a width of 105 at 0.1 is 10.5 pixels, cut to 10,
  // which is 100 points.
  size.width = std::floor(s * size.width) / s;
  size.height = std::floor(s * size.height) / s;
  auto ctx = VXImageContext(size, s, true);
  if (!ctx)
    return nullptr;
  Rect inBlurred = convertRectToView(bounds(), blurred.get());
  // Moves this view's corner to the context's origin, so the picture holds just the part of the
  // blurred view that lies under this one.
  ctx->translateCTM(-inBlurred.origin.x, -inBlurred.origin.y);

  // Hide this view's branch and what lies in front of it, plus the subviews
  // when only the blurred view's own content counts; the guard shows them again.
  std::vector<std::shared_ptr<View>> hidden;
  // The list holds only views hidden by this call, so those hidden before stay hidden. Declared
  // after the list, the guard is destroyed first and still finds it filled.
  struct Restore {
    std::vector<std::shared_ptr<View>>& views;
    ~Restore() {
      for (auto& v : views)
        v->setHidden(false);
    }
  } restore{hidden};
  // Climbs to the direct child of the blurred view that contains this view, because the loop below
  // compares direct children only.
  View* branch = this;
  while (branch->superview() && branch->superview() != blurred.get())
    branch = branch->superview();
  const auto& subviews = blurred->subviews();
  bool front = forceTopLevelBlur_;
  for (const auto& sub : subviews) {
    if (sub.get() == branch)
      front = true;
    if (front && !sub->isHidden()) {
      sub->setHidden(true);
      hidden.push_back(sub);
    }
  }
  platform::ui::renderLayer(*ctx, *blurred->layer(), false);
  return ctx->makeImage();
}

// A null image, from a failed snapshot, clears the contents and leaves the old scale.
void VXDynamicBlurView::setLayerContents(const ConstImage& image) {
  layer()->setContents(image);
  if (image)
    layer()->setContentsScale(image->scale());
}

void VXDynamicBlurView::updateAsynchronously(bool async, std::function<void()> completion) {
  if (!shouldUpdate()) {
    if (completion)
      completion();
    return;
  }
  auto snapshot = snapshotOfUnderlyingView();
  // The settings are copied here so that the worker does not read the view while the main thread
  // may change it.
  const double radius = blurRadius_;
  const unsigned passes = iterations_;
  const auto tint = tint_;
  if (!async) {
    setLayerContents(blurredImageWithRadius(snapshot, radius, passes, tint));
    if (completion)
      completion();
    return;
  }
  // The result reaches the main thread by a post, never a synchronous hop: the
  // main thread may itself be waiting on a worker.
  std::weak_ptr<VXDynamicBlurView> weak = sharedAs<VXDynamicBlurView>();
  platform::DispatchQueue::global()->async(
      [weak, snapshot, radius, passes, tint, completion = std::move(completion)]() mutable {
        auto blurred = blurredImageWithRadius(snapshot, radius, passes, tint);
        platform::RunLoop::main().post(
            [weak, blurred = std::move(blurred), completion = std::move(completion)] {
              if (auto self = weak.lock())
                self->setLayerContents(blurred);
              // Called even when the view is gone: the scheduler clears updating_ in its
              // completion and would otherwise start no further refresh.
              if (completion)
                completion();
            });
      });
}

void VXDynamicBlurView::setGlobalBlurEnabled(bool enabled) {
  VXDynamicBlurScheduler::sharedInstance().setBlurEnabled(enabled);
}
void VXDynamicBlurView::setUpdatesEnabled() {
  VXDynamicBlurScheduler::sharedInstance().setUpdatesEnabled();
}
void VXDynamicBlurView::setUpdatesDisabled() {
  VXDynamicBlurScheduler::sharedInstance().setUpdatesDisabled();
}

// Scheduler.

VXDynamicBlurScheduler& VXDynamicBlurScheduler::sharedInstance() {
  static VXDynamicBlurScheduler scheduler;
  return scheduler;
}

void VXDynamicBlurScheduler::reset() {
  views_.clear();
  viewIndex_ = 0;
  updating_ = false;
  blurEnabled_ = true;
  updatesEnabled_ = 1;
  if (pending_)
    platform::RunLoop::main().cancel(pending_);
  pending_ = 0;
}

void VXDynamicBlurScheduler::addView(const std::shared_ptr<VXDynamicBlurView>& view) {
  if (!view || std::find(views_.begin(), views_.end(), view) != views_.end())
    return;
  views_.push_back(view);
  updateAsynchronously();
}

void VXDynamicBlurScheduler::removeView(const VXDynamicBlurView* view) {
  auto it = std::find_if(views_.begin(), views_.end(),
                         [&](const auto& v) { return v.get() == view; });
  if (it == views_.end())
    return;
  size_t index = static_cast<size_t>(it - views_.begin());
  views_.erase(it);
  // Keeps the cursor on the same view when an earlier one leaves: with the cursor at 2, removing
  // index 0 makes it 1.
  if (viewIndex_ >= index && viewIndex_ > 0)
    --viewIndex_;
}

// Switching off leaves the pictures already drawn in place; shouldUpdate() then refuses new ones.
void VXDynamicBlurScheduler::setBlurEnabled(bool enabled) {
  blurEnabled_ = enabled;
  if (!enabled)
    return;
  auto views = views_;
  for (const auto& v : views)
    v->setNeedsDisplay();
  updateAsynchronously();
}

void VXDynamicBlurScheduler::setUpdatesEnabled() {
  ++updatesEnabled_;
  updateAsynchronously();
}

void VXDynamicBlurScheduler::setUpdatesDisabled() {
  // This is a counter that starts at 1: after one extra enable it takes two disables to reach 0.
  // It stops at 0, so a single enable resumes after any number of disables.
  if (updatesEnabled_ > 0)
    --updatesEnabled_;
}

void VXDynamicBlurScheduler::requestCycleAfter(double seconds) {
  auto& loop = platform::RunLoop::main();
  // Replaces a waiting cycle, so at most one timer is pending however often a cycle is asked for.
  if (pending_)
    loop.cancel(pending_);
  pending_ = loop.postAfter(seconds, [this] {
    pending_ = 0;
    updateAsynchronously();
  });
}

// Starts the first due view at or after the cursor and returns; its completion moves the cursor on
// and calls this again. When no view up to the end is due, the cursor goes back to 0 and a timer
// waits for the shortest remaining time, at most 1/60 s.
void VXDynamicBlurScheduler::updateAsynchronously() {
  if (!blurEnabled_ || updating_ || updatesEnabled_ == 0 || views_.empty())
    return;
  // After the last of 3 views the cursor is 3 and wraps to 0. The empty check above keeps the
  // divisor from being 0.
  viewIndex_ %= views_.size();
  double wait = 1.0 / 60;
  const double now = platform::Clock::current().now();
  auto views = views_;  // a view may leave the list while it is looked at
  for (size_t i = viewIndex_; i < views.size(); ++i) {
    auto& view = views[i];
    if (!view->isDynamic() || view->isHidden() || !view->window() || !view->shouldUpdate())
      continue;
    auto last = view->lastUpdate();
    double remaining = last ? view->updateInterval() - (now - *last) : 0;
    if (!last || remaining <= 0) {
      // Set before the call, since the completion can run inside it when there is nothing to draw,
      // and must be the last to write the flag.
      updating_ = true;
      view->updateAsynchronously(true, [this, i] {
        updating_ = false;
        viewIndex_ = i + 1;
        updateAsynchronously();
      });
      return;
    }
    wait = std::min(wait, remaining);
  }
  viewIndex_ = 0;
  requestCycleAfter(wait);
}

// Blurred background image.

VXBlurredBackgroundImageView::VXBlurredBackgroundImageView(ConstImage image)
    : ImageView(image), baseImage_(std::move(image)) {
  setBackgroundColor(Color::rgba(0.976, 0.98, 0.984, 1));
  setClipsToBounds(true);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  redraw();
}

void VXBlurredBackgroundImageView::setBaseImage(ConstImage image) {
  baseImage_ = std::move(image);
  redraw();
}
void VXBlurredBackgroundImageView::setBlurRadius(double r) {
  blurRadius_ = r;
  redraw();
}
void VXBlurredBackgroundImageView::setBlurTintColor(std::optional<Color> c) {
  blurTint_ = c;
  redraw();
}
void VXBlurredBackgroundImageView::setSaturationDeltaFactor(double s) {
  saturation_ = s;
  redraw();
}

// Starts from baseImage_ and not from the image shown, so repeated changes do not blur an already
// blurred picture.
void VXBlurredBackgroundImageView::redraw() {
  if (!baseImage_) {
    setImage(nullptr);
    return;
  }
  setImage(applyBlurWithRadius(*baseImage_, blurRadius_, blurTint_, saturation_, nullptr));
}
