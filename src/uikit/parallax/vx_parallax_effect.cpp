#include "src/uikit/parallax/vx_parallax_effect.h"

#include <cmath>

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

// The header's clipping container; it keeps the scroll view's effect alive for
// as long as the scroll view holds it.
class VXParallaxContainerView : public View {
 public:
  explicit VXParallaxContainerView(const Rect& frame) : View(frame) {}
  std::string className() const override { return "VXParallaxContainerView"; }
  std::shared_ptr<VXParallaxEffect> effect;
};

VXParallaxContainerView* containerOf(const ScrollView& scrollView) {
  for (auto& v : scrollView.subviews())
    if (auto* c = dynamic_cast<VXParallaxContainerView*>(v.get()))
      return c;
  return nullptr;
}

Rect centredIn(const Rect& frame, const Rect& bounds) {
  return Rect(bounds.midX() - frame.width() / 2, bounds.midY() - frame.height() / 2, frame.width(),
              frame.height());
}

}  // namespace

std::shared_ptr<VXParallaxEffect> VXParallaxEffect::parallaxEffect(const ScrollView& scrollView) {
  auto* c = containerOf(scrollView);
  return c ? c->effect : nullptr;
}

std::shared_ptr<VXParallaxEffect> VXParallaxEffect::addParallaxBackgroundView(
    ScrollView& scrollView,
    std::shared_ptr<View> view,
    double initialHeight,
    double maxHeight,
    unsigned long adjustmentMode) {
  if (!view)
    return parallaxEffect(scrollView);
  auto* container = containerOf(scrollView);
  std::shared_ptr<VXParallaxEffect> effect;
  if (container) {
    effect = container->effect;
  } else {
    effect = std::make_shared<VXParallaxEffect>();
    auto made = std::make_shared<VXParallaxContainerView>(
        Rect(0, 0, scrollView.bounds().width(), initialHeight));
    made->setBackgroundColor(Color::clearColor());
    made->setClipsToBounds(true);
    made->effect = effect;
    effect->container_ = made;
    effect->restContainer_ = made->frame();
    scrollView.addSubview(made);
    container = made.get();
  }
  effect->initialHeight_ = initialHeight;
  effect->maxHeight_ = maxHeight;
  effect->mode_ = adjustmentMode;
  effect->scrollView_ = scrollView.sharedAs<ScrollView>();
  scrollView.setClipsToBounds(true);
  // One observation per scroll view; it ends with the scroll view (the token
  // then does nothing) or with the effect.
  std::weak_ptr<VXParallaxEffect> weak = effect;
  effect->observation_ =
      scrollView.addContentOffsetObserver([weak](ScrollView&, Point oldOffset, Point newOffset) {
        if (auto self = weak.lock())
          self->contentOffsetUpdate(oldOffset, newOffset);
      });
  if (auto old = effect->parallaxView_.lock(); old && old != view)
    old->removeFromSuperview();
  effect->parallaxView_ = view;
  if (adjustmentMode == VXParallaxAdjustmentModeCentered)
    view->setFrame(centredIn(view->frame(), container->bounds()));
  effect->restHeader_ = view->frame();
  container->addSubview(view);
  if (auto button = effect->button_.lock())
    container->bringSubviewToFront(button.get());
  return effect;
}

void VXParallaxEffect::updateParallaxBackgroundFrames() {
  auto sv = scrollView_.lock();
  auto container = container_.lock();
  if (!sv || !container)
    return;
  container->setFrame(Rect(0, 0, sv->bounds().width(), initialHeight_));
  restContainer_ = container->frame();
  if (mode_ == VXParallaxAdjustmentModeCentered || mode_ == VXParallaxAdjustmentModeStretchCentered)
    centreHeader();
}

void VXParallaxEffect::centreHeader() {
  auto header = parallaxView_.lock();
  auto container = container_.lock();
  if (header && container)
    header->setFrame(centredIn(header->frame(), container->bounds()));
}

void VXParallaxEffect::restHeader() {
  if (auto container = container_.lock(); container && container->frame() != restContainer_)
    container->setFrame(restContainer_);
  if (auto header = parallaxView_.lock(); header && header->frame() != restHeader_)
    header->setFrame(restHeader_);
}

void VXParallaxEffect::setParallaxActionOnHeightReached(double height,
                                                        std::function<void()> action) {
  actionHeight_ = height;
  action_ = std::move(action);
}

void VXParallaxEffect::setParallaxActionOnTap(std::function<void()> action) {
  tapAction_ = std::move(action);
  auto container = container_.lock();
  if (tapAction_) {
    if (button_.lock() || !container)
      return;
    auto button = std::make_shared<platform::ui::Button>(restHeader_);
    button->setBackgroundColor(Color::clearColor());
    std::weak_ptr<VXParallaxEffect> weak = sharedAs<VXParallaxEffect>();
    button->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->parallaxViewButtonPressed();
        },
        platform::ui::kControlEventTouchUpInside);
    container->addSubview(button);
    container->bringSubviewToFront(button.get());
    button_ = button;
  } else if (auto button = button_.lock()) {
    button->removeFromSuperview();
    button_.reset();
  }
}

void VXParallaxEffect::parallaxViewButtonPressed() {
  if (tapAction_)
    tapAction_();
}

void VXParallaxEffect::contentOffsetUpdate(Point oldOffset, Point newOffset) {
  if (oldOffset.y == newOffset.y || resetting_)
    return;
  auto sv = scrollView_.lock();
  auto container = container_.lock();
  if (!sv || !container)
    return;
  auto self = sharedAs<VXParallaxEffect>();  // the action may drop the screen
  const double H = initialHeight_, M = maxHeight_;
  // Pull positions count from the top of the content, below the inset (under a
  // navigation bar the content rests at -t).
  const double t = sv->contentInset().top;
  // No taller than the largest height. Setting the offset reports again at
  // once, and that nested update handles the limited offset in full; going on
  // here would handle it twice (and run the pull action twice).
  if (H - (sv->contentOffset().y + t) >= M) {
    Point limited{0, std::floor(float(H - M)) - t};
    if (sv->contentOffset() != limited) {
      sv->setContentOffset(limited);
      return;
    }
  }
  double p = sv->contentOffset().y + t;
  if (previous_ > p && action_ && actionArmed_ && H - p >= actionHeight_) {
    // The offset set here reports again at once; that report must not run the
    // action a second time, and neither may the rest of this drag.
    resetting_ = true;
    sv->setContentOffset(Point{0, H - M - t});
    resetting_ = false;
    previous_ = 0;
    actionArmed_ = false;
    restHeader();
    auto action = action_;
    action();
    return;
  }
  previous_ = p;
  if (p >= 0) {
    // At rest, or scrolled into the content (the header scrolls away with it):
    // the header has its resting frame, also after a jump straight from a pull.
    actionArmed_ = true;
    restHeader();
    return;
  }
  double d = std::trunc(std::fabs(p));
  container->setFrame(
      Rect(restContainer_.minX(), restContainer_.minY() + p, restContainer_.width(), H + d));
  auto header = parallaxView_.lock();
  if (!header)
    return;
  bool taller = H + d > restHeader_.height();
  switch (mode_) {
    case VXParallaxAdjustmentModeCentered:
      header->setFrame(centredIn(header->frame(), container->bounds()));
      break;
    case VXParallaxAdjustmentModeStretchCentered:
      header->setFrame(taller ? Rect(0, 0, restHeader_.width(), H + d) : restHeader_);
      header->setFrame(centredIn(header->frame(), container->bounds()));
      break;
    default:
      header->setFrame(taller ? Rect(0, 0, restHeader_.width(), H + 2 * d) : restHeader_);
      break;
  }
}

void VXParallaxEffect::scrollViewDidScroll(ScrollView& other) {
  auto sv = scrollView_.lock();
  if (!sv || &other == sv.get())
    return;
  other.setContentOffset(Point{other.contentOffset().x, 0});
  sv->setContentOffset(Point{0, 0});
}
