/*
 * Shows a background view in a clipping container that grows as the foreground is pulled down,
 * moves away as it scrolls up, and can fill the whole view. Set-up has two steps:
 * initializationOfForegroundView stores the views and hooks up scrolling, then initializeUI builds
 * the container and adds the foreground above it. Offset reports then reach scrollViewDidScroll,
 * which works from the resting frames until enlarged_ leaves the frames to the expand and close
 * animations. VXParallaxScrollView wraps the caller's foreground in a scroll view of its own.
 */
#include "src/uikit/parallax/vx_parallax_view.h"

#include <cmath>
#include <map>
#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/layout/layout_constraint.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

Rect parallaxViewCentredIn(const Rect& frame, const Rect& bounds) {
  return Rect(bounds.midX() - frame.width() / 2, bounds.midY() - frame.height() / 2, frame.width(),
              frame.height());
}

}  // namespace

VXParallaxView::VXParallaxView(const Rect& frame) : View(frame) {
  setAutoresizesSubviews(true);
  setClipsToBounds(true);
  setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                      platform::ui::kAutoresizingFlexibleHeight);
}

// Set-up waits until make_shared has returned, because the observer and the tap take weak
// references through sharedAs, which needs an owner in place.
std::shared_ptr<VXParallaxView> VXParallaxView::initWithFrame(const Rect& frame,
                                                               std::shared_ptr<View> foregroundView,
                                                               std::shared_ptr<View> backgroundView) {
  auto view = std::make_shared<VXParallaxView>(frame);
  view->setUp(std::move(foregroundView), std::move(backgroundView));
  return view;
}

void VXParallaxView::setUp(std::shared_ptr<View> foregroundView,
                           std::shared_ptr<View> backgroundView) {
  initializationOfForegroundView(std::move(foregroundView), std::move(backgroundView));
  initializeUI();
}

// Both views are held weakly, so the caller must keep its own references until initializeUI has
// added them. A foreground that is not a scroll view gets no observer.
void VXParallaxView::initializationOfForegroundView(std::shared_ptr<View> foregroundView,
                                                    std::shared_ptr<View> backgroundView) {
  foregroundView_ = foregroundView;
  backgroundView_ = backgroundView;
  if (auto* sv = dynamic_cast<ScrollView*>(foregroundView.get()))
    observeForeground(*sv);
}

void VXParallaxView::observeForeground(ScrollView& scrollView) {
  std::weak_ptr<VXParallaxView> weak = sharedAs<VXParallaxView>();
  observation_ = scrollView.addContentOffsetObserver([weak](ScrollView& sv, Point, Point) {
    if (auto self = weak.lock())
      self->scrollViewDidScroll(sv);
  });
}

void VXParallaxView::initializeUI() {
  container_ = std::make_shared<View>(Rect(0, 0, bounds().width(), defaultHeight_));
  container_->setBackgroundColor(Color::clearColor());
  container_->setClipsToBounds(true);
  restContainer_ = container_->frame();
  auto background = backgroundView_.lock();
  if (background) {
    // Saved before centring. Later code takes the size from this frame and centres again, so its
    // origin has no lasting effect.
    restBackground_ = background->frame();
    background->setFrame(parallaxViewCentredIn(background->frame(), container_->bounds()));
    container_->addSubview(background);
  }
  addSubview(container_);
  std::weak_ptr<VXParallaxView> weak = sharedAs<VXParallaxView>();
  tap_ = std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
          self->tappedOnBackgroundView();
      });
  container_->addGestureRecognizer(tap_);
  auto foreground = foregroundView_.lock();
  if (!foreground)
    return;
  foreground->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(foreground);
  using platform::ui::LayoutConstraint;
  const std::map<std::string, std::shared_ptr<View>> views{{"foregroundView", foreground}};
  for (const char* format : {"H:|-0-[foregroundView]-0-|", "V:|-0-[foregroundView]-0-|"}) {
    auto constraints = LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views);
    if (constraints)
      platform::ui::addConstraints(*this, *constraints);
  }
}

void VXParallaxView::setTapToExpandBackgroundViewEnabled(bool e) {
  tapToExpand_ = e;
}

void VXParallaxView::tappedOnBackgroundView() {
  if (tapToExpand_)
    expandBackgroundView();
}

void VXParallaxView::backgroundViewInFrontOfForegroundView(bool inFront) {
  if (inFront)
    bringSubviewToFront(container_.get());
  else
    sendSubviewToBack(container_.get());
}

void VXParallaxView::scrollViewDidScroll(ScrollView& scrollView) {
  const double D = defaultHeight_;
  // The resting height: the current one grows with the pull and would let it
  // run away.
  const double backgroundHeight = restBackground_.height();
  // Stops the pull where the container reaches the background's resting height: with D 150, a
  // background 250 high and no top inset, the offset stays at -100 or above and the picture need
  // not stretch. The strict comparison lets the corrected offset pass when it is reported again.
  if (disableZooming_ && scrollView.contentOffset().y < D - backgroundHeight) {
    scrollView.setContentOffset(Point{0, D - backgroundHeight});
  }
  // With the top inset added, p is zero at rest, negative in a pull and positive once scrolled
  // into the content.
  const double p = scrollView.contentOffset().y + scrollView.contentInset().top;
  // Keeps the lowest p until the step below resets it. Expansion waits for the pull to come back
  // by more than 50 points: with amountToFullScreen_ at 60, a pull to -80 expands once p rises
  // above -30.
  if (previous_ > float(p))
    previous_ = float(p);
  if (previous_ < -amountToFullScreen_ && p > double(previous_) + 50 && pullToExpand_) {
    expandBackgroundView();
    previous_ = 0;
  }
  // An accepted expansion has already set enlarged_, so scrolling no longer touches the frames its
  // animation is changing.
  if (enlarged_)
    return;
  auto background = backgroundView_.lock();
  if (p < 0) {
    // Whole points only: p of -30.7 gives d 30. With D 150 and a background 200 high, the
    // container becomes 180 high and the picture keeps its size, showing more of itself; at d 80
    // both become 230 high.
    const double d = std::trunc(std::fabs(p));
    container_->setFrame(
        Rect(restContainer_.minX(), restContainer_.minY(), restContainer_.width(), D + d));
    if (background) {
      background->setFrame(D + d > restBackground_.height()
                               ? Rect(restBackground_.minX(), restBackground_.minY(),
                                      restBackground_.width(), D + d)
                               : restBackground_);
      background->setFrame(parallaxViewCentredIn(background->frame(), container_->bounds()));
    }
  } else {
    // The container is a sibling of the foreground, not part of its content, so it has to be moved
    // up by p to scroll along.
    Rect f = container_->frame();
    container_->setFrame(Rect(f.minX(), -p, f.width(), f.height()));
  }
}

void VXParallaxView::expandBackgroundView() {
  auto self = sharedAs<VXParallaxView>();  // the delegate may drop the screen
  if (auto d = delegate(); d && !d->parallaxViewWillEnlargeBackgroundView(*this))
    return;
  if (enlarged_)
    return;
  enlarged_ = true;
  std::weak_ptr<VXParallaxView> weak = self;
  View::animateWithDuration(
      0.3,
      [weak] {
        auto me = weak.lock();
        if (!me)
          return;
        me->container_->setFrame(me->bounds());
        if (auto background = me->backgroundView_.lock())
          background->setFrame(me->bounds());
        me->bringSubviewToFront(me->container_.get());
      },
      [weak](bool finished) {
        auto me = weak.lock();
        // An interrupted expansion is not reported as done, whereas closing reports its end either
        // way.
        if (!me || !finished)
          return;
        if (auto d = me->delegate())
          d->parallaxViewDidEnlargeBackgroundView(*me);
      });
}

void VXParallaxView::closeExpandedBackgroundView() {
  auto self = sharedAs<VXParallaxView>();
  if (auto d = delegate(); d && !d->parallaxViewWillCloseBackgroundView(*this))
    return;
  if (!enlarged_)
    return;
  enlarged_ = false;
  std::weak_ptr<VXParallaxView> weak = self;
  View::animateWithDuration(
      0.3,
      [weak] {
        auto me = weak.lock();
        if (!me)
          return;
        me->container_->setFrame(me->restContainer_);
        if (auto background = me->backgroundView_.lock()) {
          background->setFrame(me->restBackground_);
          // Centring reads the container's bounds, so the container must get its resting frame
          // first.
          background->setFrame(
              parallaxViewCentredIn(background->frame(), me->container_->bounds()));
        }
      },
      [weak](bool) {
        auto me = weak.lock();
        if (!me)
          return;
        if (auto d = me->delegate())
          d->parallaxViewDidCloseBackgroundView(*me);
      });
}

std::shared_ptr<VXParallaxScrollView> VXParallaxScrollView::initWithFrame(
    const Rect& frame,
    std::shared_ptr<View> foregroundView,
    std::shared_ptr<View> backgroundView) {
  auto view = std::make_shared<VXParallaxScrollView>(frame);
  view->setUp(std::move(foregroundView), std::move(backgroundView));
  return view;
}

// The view keeps the scroll view itself and becomes its delegate instead of adding an observer.
// Storing it as foregroundView_ makes initializeUI pin it to the edges like any other foreground.
// A null foreground leaves an empty container of height zero.
void VXParallaxScrollView::initializationOfForegroundView(std::shared_ptr<View> foregroundView,
                                                          std::shared_ptr<View> backgroundView) {
  backgroundView_ = backgroundView;
  scrollView_ = std::make_shared<ScrollView>(bounds());
  scrollView_->setBackgroundColor(Color::clearColor());
  scrollView_->setDelegate(sharedAs<VXParallaxScrollView>());
  placeholder_ = std::make_shared<View>(Rect(0, 0, bounds().width(), defaultBackgroundViewHeight()));
  placeholder_->setBackgroundColor(Color::clearColor());
  placeholder_->setUserInteractionEnabled(false);
  addSubview(placeholder_);
  const double foregroundHeight = foregroundView ? foregroundView->frame().height() : 0;
  fgContainer_ = std::make_shared<View>(Rect(0, 0, bounds().width(), foregroundHeight));
  fgContainer_->setBackgroundColor(Color::clearColor());
  if (foregroundView)
    fgContainer_->addSubview(foregroundView);
  scrollView_->addSubview(fgContainer_);
  placeForeground();
  foregroundView_ = scrollView_;
}

// The caller's foreground sits below the room left for the background, so the
// background shows above it at rest.
void VXParallaxScrollView::placeForeground() {
  if (!scrollView_)
    return;
  Rect f = fgContainer_->frame();
  // With a placeholder 150 high and a foreground 600 high, the container starts at y 150 and the
  // content is 750 high.
  fgContainer_->setFrame(Rect(f.minX(), placeholder_->frame().height(), f.width(), f.height()));
  scrollView_->setContentSize({320, placeholder_->frame().height() + f.height()});
}

void VXParallaxScrollView::setDefaultBackgroundViewHeight(double height) {
  VXParallaxView::setDefaultBackgroundViewHeight(height);
  // Before set-up there is nothing to move, as the placeholder is created from the default height.
  // Afterwards it must be resized before placeForeground, which reads its height.
  if (!placeholder_)
    return;
  Rect p = placeholder_->frame();
  placeholder_->setFrame(Rect(p.minX(), p.minY(), p.width(), height));
  placeForeground();
}
