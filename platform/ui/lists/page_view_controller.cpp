/*
 * Shows one child controller at a time and turns to a neighbour when a drag ends. A pan goes
 * through handlePan to finishDrag, which asks the data source for the page and informs the
 * delegate; setViewControllers skips both. The two paths meet in show, which swaps the children
 * and moves their frames. During an animated turn pages_ already names the new page while the old
 * one slides out, and turning_ keeps further drags and layout passes from interfering.
 */
#include "platform/ui/lists/page_view_controller.h"

#include <cmath>

namespace platform::ui {

namespace {
constexpr double kPageTurnDuration = 0.3;
}

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation)
    : style_(style), orientation_(orientation) {}

void PageViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto pan = std::make_shared<PanGestureRecognizer>();
  pan->addTarget([this](GestureRecognizer& r) { handlePan(r); });
  view()->addGestureRecognizer(pan);
  view()->setClipsToBounds(true);
  recognizers_ = {pan};
}

void PageViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  if (!turning_ && !pages_.empty() && pages_.front()->isViewLoaded())
    pages_.front()->view()->setFrame(view()->bounds());
}

void PageViewController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers,
    PageViewControllerNavigationDirection direction,
    bool animated,
    std::function<void(bool)> completion) {
  // Only the first controller is used. Without one the current page stays and the completion hears
  // false.
  if (controllers.empty() || !controllers.front()) {
    if (completion)
      completion(false);
    return;
  }
  show(controllers.front(), direction, animated, std::move(completion));
}

void PageViewController::show(std::shared_ptr<ViewController> page,
                              PageViewControllerNavigationDirection direction,
                              bool animated,
                              std::function<void(bool)> done) {
  auto container = view();
  Rect b = container->bounds();
  std::shared_ptr<ViewController> old = pages_.empty() ? nullptr : pages_.front();
  // Showing the current page again counts as done. Going on would make it its own predecessor, and
  // finish would remove it from the container.
  if (old == page) {
    if (done)
      done(true);
    return;
  }
  bool horizontal = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
  double sign = direction == PageViewControllerNavigationDirection::Forward ? 1 : -1;
  // In an animated forward turn across a width of 320, the new page starts at x 320 and the old
  // one leaves towards -320; Reverse swaps the signs.
  Rect offscreen = horizontal ? b.offsetBy(sign * b.width(), 0) : b.offsetBy(0, sign * b.height());
  Rect leaving = horizontal ? b.offsetBy(-sign * b.width(), 0) : b.offsetBy(0, -sign * b.height());

  addChildViewController(page);
  page->view()->setFrame(animated ? offscreen : b);
  container->addSubview(page->view());
  if (old)
    old->willMoveToParentViewController(nullptr);
  pages_ = {page};
  // Holds both pages, so the old one lives until it is taken out. turning_ is cleared before done
  // runs, which lets the callback start another turn.
  auto finish = [this, old, page, done = std::move(done)](bool finished) {
    turning_ = false;
    if (old) {
      old->view()->removeFromSuperview();
      old->removeFromParentViewController();
    }
    page->didMoveToParentViewController(this);
    if (done)
      done(finished);
  };
  if (!animated || !View::areAnimationsEnabled()) {
    finish(true);
    return;
  }
  turning_ = true;
  View::animateWithDuration(
      kPageTurnDuration,
      [&] {
        page->view()->setFrame(b);
        if (old)
          old->view()->setFrame(leaving);
      },
      std::move(finish));
}

void PageViewController::handlePan(GestureRecognizer& r) {
  auto* pan = static_cast<PanGestureRecognizer*>(&r);
  // Pages do not follow the finger: only a completed drag counts, and a cancelled one turns
  // nothing.
  if (r.state() != GestureRecognizerState::Ended)
    return;
  bool horizontal = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
  Point t = pan->translationInView(nullptr);
  Point v = pan->velocityInView(nullptr);
  finishDrag(horizontal ? t.x : t.y, horizontal ? v.x : v.y);
}

void PageViewController::finishDrag(double distance, double velocity) {
  if (turning_ || pages_.empty())
    return;
  // With an extent of 300, a drag of -120 passes the mark of 100 and turns forward, while one of
  // 20 needs a speed above 500. The sign of the distance alone picks the direction, so a distance
  // of 0 turns nothing.
  double extent = orientation_ == PageViewControllerNavigationOrientation::Horizontal
                      ? view()->bounds().width()
                      : view()->bounds().height();
  // A third of the page, or a flick, turns it.
  bool turn = std::abs(distance) > extent / 3 || std::abs(velocity) > 500;
  auto ds = dataSource();
  if (!turn || !ds || distance == 0)
    return;
  bool forward = distance < 0;
  auto current = pages_.front();
  auto next = forward ? ds->pageViewControllerViewControllerAfterViewController(*this, *current)
                      : ds->pageViewControllerViewControllerBeforeViewController(*this, *current);
  if (!next)
    return;
  if (auto d = delegate())
    d->pageViewControllerWillTransitionToViewControllers(*this, {next});
  // A strong reference here would let a pending turn keep its own controller alive.
  std::weak_ptr<ViewController> weak = sharedController();
  // Kept for the report, since show replaces pages_ before the turn ends.
  std::vector<std::shared_ptr<ViewController>> previous{current};
  show(next,
       forward ? PageViewControllerNavigationDirection::Forward
               : PageViewControllerNavigationDirection::Reverse,
       true, [weak, previous](bool finished) {
         auto self = std::static_pointer_cast<PageViewController>(weak.lock());
         if (!self)
           return;
         if (auto d = self->delegate())
           d->pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
               *self, finished, previous, true);
       });
}

}  // namespace platform::ui
