#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace platform {
class Timer;
}

namespace platform::ui {

class ScrollView;

// What a scroll view reports. Every method is optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // `targetContentOffset` may be changed to end the glide elsewhere.
  virtual void scrollViewWillEndDraggingWithVelocity(ScrollView&,
                                                     Point velocity,
                                                     Point* targetContentOffset) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView&, View* view) {}
  virtual void scrollViewDidEndZooming(ScrollView&, View* view, double scale) {}
  virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

struct ScrollViewObserverList;
struct ScrollViewObserverEntry;

// Keeps an observation of a scroll view. It ends when the token is reset or
// destroyed, or with the scroll view (the token then does nothing). Move-only;
// main thread only.
class ScrollViewObserverToken {
 public:
  ScrollViewObserverToken() = default;
  ScrollViewObserverToken(ScrollViewObserverToken&& other) noexcept;
  ScrollViewObserverToken& operator=(ScrollViewObserverToken&& other) noexcept;
  ScrollViewObserverToken(const ScrollViewObserverToken&) = delete;
  ScrollViewObserverToken& operator=(const ScrollViewObserverToken&) = delete;
  ~ScrollViewObserverToken();
  void reset();
  // False once reset or once the scroll view is gone.
  bool active() const;

 private:
  friend class ScrollView;
  ScrollViewObserverToken(std::weak_ptr<ScrollViewObserverList> list,
                          std::shared_ptr<ScrollViewObserverEntry> entry);
  std::weak_ptr<ScrollViewObserverList> list_;
  std::shared_ptr<ScrollViewObserverEntry> entry_;
};

// Glide speeds: the fraction of velocity kept per millisecond.
inline constexpr double kScrollViewDecelerationRateNormal = 0.998;
inline constexpr double kScrollViewDecelerationRateFast = 0.99;

// A view whose bounds origin (the content offset) moves over a larger content
// area: dragging through its pan recognizer, gliding after a flick on the run
// loop clock, paging, bouncing, zooming one content view, animated offsets.
class ScrollView : public View {
 public:
  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s);
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point p);
  // Animated: moves over 0.3 s with scroll reports on the way and an end of
  // scrolling animation report; not animated: at once.
  void setContentOffset(Point p, bool animated);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& i);
  EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(const EdgeInsets& i);

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool e);
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool p) { pagingEnabled_ = p; }
  bool bounces() const { return bounces_; }
  void setBounces(bool b) { bounces_ = b; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool s);
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool s);
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double r) { decelerationRate_ = r; }
  // Touches in the content reach it only after a short wait, so a drag can
  // scroll without the content seeing the touch at all.
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool d) { delaysContentTouches_ = d; }
  double delayForContentTouches() const override;

  // The indicators show while the content moves by a drag, a glide or an
  // animated scroll, and fade out shortly after it stops.
  void flashScrollIndicators();
  // The indicator layers, vertical and horizontal (to look at them).
  const std::shared_ptr<Layer>& verticalScrollIndicator() const { return indicators_[0]; }
  const std::shared_ptr<Layer>& horizontalScrollIndicator() const { return indicators_[1]; }

  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isZooming() const { return zooming_; }

  // Smallest and largest offsets the content allows (insets included).
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Scrolls the least distance that shows the rectangle (content coordinates).
  void scrollRectToVisible(const Rect& rect, bool animated);
  // A tap on the status bar: asks the delegate, scrolls animated to the top and
  // reports the arrival. False when nothing was scrolled.
  bool scrollToTop();
  // Stops a glide or animated scroll where it is (no end report).
  void stopScrolling();

  // Zooming of the delegate's view for zooming.
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minZoom_; }
  void setMinimumZoomScale(double s) { minZoom_ = s; }
  double maximumZoomScale() const { return maxZoom_; }
  void setMaximumZoomScale(double s) { maxZoom_ = s; }
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool b) { bouncesZoom_ = b; }
  // Zooms so the rectangle (in the zoom view's coordinates) fills the bounds.
  void zoomToRect(const Rect& rect, bool animated);

  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
  const std::shared_ptr<PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
  // Moves the offset within the content by the wheel's points (reported as a scroll);
  // false when scrolling is off or the content cannot move that way. A paging view glides to a
  // page once the wheel has been quiet for a moment, reported as the end of a glide.
  bool scrollWheel(Point location, double dx, double dy) override;

  // Observers of the offset and of dragging, next to the one delegate. They hear
  // after the delegate, in the order they were added. An observer may change the
  // offset (every observer hears that change at once, nested, before the outer
  // report goes on) and add or remove observers, itself included; a removed
  // observer is not called again. The glide after a drag is aimed once the
  // drag-end observers have run, within the insets they leave.
  using ContentOffsetObserver = std::function<void(ScrollView&, Point oldOffset, Point newOffset)>;
  using DragBeginObserver = std::function<void(ScrollView&)>;
  using DragEndObserver = std::function<void(ScrollView&, bool willDecelerate)>;
  [[nodiscard]] ScrollViewObserverToken addContentOffsetObserver(ContentOffsetObserver observer);
  // Either callback may be empty.
  [[nodiscard]] ScrollViewObserverToken addDraggingObserver(DragBeginObserver willBegin,
                                                            DragEndObserver didEnd);

 protected:
  // Runs after every change of the offset (subclasses lay out their tiles).
  virtual void contentOffsetDidChange() {}
  void notifyDidScroll();

 private:
  void setUp();
  ScrollViewObserverToken addObserverEntry(std::shared_ptr<ScrollViewObserverEntry> entry);
  void handlePan(GestureRecognizer& r);
  void handlePinch(GestureRecognizer& r);
  Point clampedOffset(Point p) const;
  Point rubberBandedOffset(Point p) const;
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  Point pagedTarget(Point from, Point velocity) const;
  void settleWheel();
  // A main-loop timer that calls `step` of this view while the view lives.
  std::shared_ptr<Timer> timerCalling(double interval, bool repeats, void (ScrollView::*step)());
  void glideTo(Point target, double duration, bool deceleration);
  void glideStep();
  void finishGlide();
  std::shared_ptr<View> zoomView();
  void updateIndicators();
  void showIndicators();
  void hideIndicatorsSoon();
  void applyZoom(double scale, Point anchorInZoomView, Point anchorOnScreen);

  std::weak_ptr<ScrollViewDelegate> delegate_;
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool scrollsToTop_ = true;
  bool delaysContentTouches_ = true;
  double decelerationRate_ = kScrollViewDecelerationRateNormal;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;
  double zoomScale_ = 1;
  double minZoom_ = 1;
  double maxZoom_ = 1;
  bool bouncesZoom_ = true;
  double pinchStartScale_ = 1;
  Point dragStartOffset_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;

  // A running glide: deceleration after a drag, or an animated offset.
  struct Glide {
    Point from;
    Point to;
    double start = 0;
    double duration = 0;
    bool deceleration = false;
    bool scrollToTop = false;
  };
  std::unique_ptr<Glide> glide_;
  std::shared_ptr<Timer> timer_;
  // A turn of the wheel on a paging view: where it began, and the wait for it to end.
  std::optional<Point> wheelFrom_;
  std::shared_ptr<Timer> wheelTimer_;
  bool pendingScrollToTopReport_ = false;
  std::shared_ptr<Layer> indicators_[2];
  bool indicatorsShown_ = false;
  std::shared_ptr<Timer> indicatorTimer_;
  std::shared_ptr<ScrollViewObserverList> observers_;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace platform::ui
