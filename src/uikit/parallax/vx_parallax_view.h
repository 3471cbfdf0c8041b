#pragma once

#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view.h"

class VXParallaxView;

// Hears about a parallax view's background being enlarged and closed. Every
// method is optional; a will-method answering false stops the change.
class VXParallaxViewDelegate {
 public:
  virtual ~VXParallaxViewDelegate() = default;
  virtual bool parallaxViewWillEnlargeBackgroundView(VXParallaxView&) { return true; }
  virtual void parallaxViewDidEnlargeBackgroundView(VXParallaxView&) {}
  virtual bool parallaxViewWillCloseBackgroundView(VXParallaxView&) { return true; }
  virtual void parallaxViewDidCloseBackgroundView(VXParallaxView&) {}
};

// A background (map, picture) behind a foreground that fills the view. When
// the foreground is a scroll view, pulling it down stretches the background, and
// pulling past an amount and moving back can enlarge the background to the
// whole view. Main thread only.
class VXParallaxView : public platform::ui::View, public platform::ui::ScrollViewDelegate {
 public:
  explicit VXParallaxView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXParallaxView"; }

  static std::shared_ptr<VXParallaxView> initWithFrame(
      const platform::graphics::Rect& frame,
      std::shared_ptr<platform::ui::View> foregroundView,
      std::shared_ptr<platform::ui::View> backgroundView);

  // Animates the background to the whole view (0.3 s).
  void expandBackgroundView();
  // Animates an enlarged background back to rest (0.3 s).
  void closeExpandedBackgroundView();
  // true brings the background container to the front, false sends it back.
  void backgroundViewInFrontOfForegroundView(bool inFront);

  // The foreground scroll view moved.
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

  std::shared_ptr<platform::ui::View> backgroundView() const { return backgroundView_.lock(); }
  std::shared_ptr<platform::ui::View> foregroundView() const { return foregroundView_.lock(); }
  std::shared_ptr<platform::ui::View> backgroundContainerView() const { return container_; }
  std::shared_ptr<VXParallaxViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXParallaxViewDelegate> d) { delegate_ = std::move(d); }
  double defaultBackgroundViewHeight() const { return defaultHeight_; }
  virtual void setDefaultBackgroundViewHeight(double height) { defaultHeight_ = height; }
  double amountToScrollToFullScreenBackgroundView() const { return amountToFullScreen_; }
  void setAmountToScrollToFullScreenBackgroundView(double a) { amountToFullScreen_ = a; }
  bool pullToExpandBackgroundViewEnabled() const { return pullToExpand_; }
  void setPullToExpandBackgroundViewEnabled(bool e) { pullToExpand_ = e; }
  bool tapToExpandBackgroundViewEnabled() const { return tapToExpand_; }
  void setTapToExpandBackgroundViewEnabled(bool e);
  bool backgroundViewEnlarged() const { return enlarged_; }
  void setBackgroundViewEnlarged(bool e) { enlarged_ = e; }
  bool disableBackgroundViewZooming() const { return disableZooming_; }
  void setDisableBackgroundViewZooming(bool d) { disableZooming_ = d; }
  float previousScrollViewYOffset() const { return previous_; }
  void setPreviousScrollViewYOffset(float y) { previous_ = y; }
  platform::graphics::Rect initialBackgroundContainerFrame() const { return restContainer_; }
  platform::graphics::Rect initialBackgroundFrame() const { return restBackground_; }
  std::shared_ptr<platform::ui::TapGestureRecognizer> tapRecognizer() const { return tap_; }

 protected:
  // Keeps the two views; the scroll-view variant wraps the foreground here.
  virtual void initializationOfForegroundView(std::shared_ptr<platform::ui::View> foregroundView,
                                              std::shared_ptr<platform::ui::View> backgroundView);
  void setUp(std::shared_ptr<platform::ui::View> foregroundView,
             std::shared_ptr<platform::ui::View> backgroundView);
  void initializeUI();
  void tappedOnBackgroundView();
  // Follows the offset of a foreground scroll view.
  void observeForeground(platform::ui::ScrollView& scrollView);

  std::weak_ptr<platform::ui::View> backgroundView_;
  std::weak_ptr<platform::ui::View> foregroundView_;

 private:
  std::shared_ptr<platform::ui::View> container_;
  std::weak_ptr<VXParallaxViewDelegate> delegate_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tap_;
  double defaultHeight_ = 200;
  double amountToFullScreen_ = 110;
  bool pullToExpand_ = false;
  bool tapToExpand_ = false;
  bool enlarged_ = false;
  bool disableZooming_ = false;
  float previous_ = 0;
  platform::graphics::Rect restContainer_;
  platform::graphics::Rect restBackground_;
  platform::ui::ScrollViewObserverToken observation_;
};

// The parallax view with its own scroll view as the foreground: the caller's
// foreground sits in a container below room for the background.
class VXParallaxScrollView : public VXParallaxView {
 public:
  using VXParallaxView::VXParallaxView;
  std::string className() const override { return "VXParallaxScrollView"; }

  static std::shared_ptr<VXParallaxScrollView> initWithFrame(
      const platform::graphics::Rect& frame,
      std::shared_ptr<platform::ui::View> foregroundView,
      std::shared_ptr<platform::ui::View> backgroundView);

  void setDefaultBackgroundViewHeight(double height) override;

  std::shared_ptr<platform::ui::ScrollView> foregroundScrollView() const { return scrollView_; }
  std::shared_ptr<platform::ui::View> foregroundViewContainer() const { return fgContainer_; }
  std::shared_ptr<platform::ui::View> backgroundPlaceholderView() const { return placeholder_; }

 protected:
  void initializationOfForegroundView(std::shared_ptr<platform::ui::View> foregroundView,
                                      std::shared_ptr<platform::ui::View> backgroundView) override;

 private:
  void placeForeground();

  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  std::shared_ptr<platform::ui::View> fgContainer_;
  std::shared_ptr<platform::ui::View> placeholder_;
};
