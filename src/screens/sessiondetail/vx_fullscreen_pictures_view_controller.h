/*
 * Declares a full-screen picture viewer, its zoomable pages, the tap-reporting views inside them
 * and the delegate interfaces that connect the layers. Taps travel upward from a tap view to its
 * page and on to the viewer, while pictures come down from the viewer's delegate through
 * reloadData. Owners hold the objects below them with shared pointers and the links back up are
 * weak, which avoids ownership cycles.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view_controller.h"

using VXPictureImage = std::shared_ptr<const platform::graphics::Image>;

// Declared ahead because the delegate interfaces take these types by reference before they are
// defined.
class VXFullscreenPicturesViewController;
class VXFullscreenPicturesPageView;
class VXTapDetectingView;
class VXTapDetectingImageView;

// The viewer's source and listener. A count of nullopt: the delegate does not
// answer it.
class VXFullscreenPicturesViewControllerDelegate {
 public:
  virtual ~VXFullscreenPicturesViewControllerDelegate() = default;
  // reloadData asks this first and leaves the pages as they are on nullopt. A negative count is
  // treated as zero.
  virtual std::optional<std::int64_t> fullscreenPicturesViewControllerNumberOfItemsInView(
      VXFullscreenPicturesViewController&) {
    return std::nullopt;
  }
  // Asked for each index on every reloadData. Null puts a spinner on that page until a later
  // reloadData supplies the picture. The page keeps a weak reference, so the picture must be kept
  // alive elsewhere.
  virtual VXPictureImage fullscreenPicturesViewControllerImageForItemAtIndex(
      VXFullscreenPicturesViewController&,
      std::int32_t) {
    return nullptr;
  }
  // Sent during scrolling, as soon as another page covers the middle of the view, not when the
  // scrolling ends.
  virtual void fullscreenPicturesViewControllerDidScrollToIndex(VXFullscreenPicturesViewController&,
                                                                std::int64_t) {}
  // Sent once the dismissal started by a drag has completed; doneButtonPressed doesn't send it.
  virtual void fullscreenPicturesViewControllerDidDisappear(VXFullscreenPicturesViewController&) {}
};

// A page's way back to its viewer, which answers a single tap by showing or hiding the close
// button.
class VXFullscreenPicturesPageViewDelegate {
 public:
  virtual ~VXFullscreenPicturesPageViewDelegate() = default;
  virtual void fullscreenPicturePageViewGotSingleTouched(VXFullscreenPicturesPageView&) {}
};

// The empty bodies let a listener override just the taps it wants; the page takes single and
// double taps and leaves triple taps alone.
class VXTapDetectingViewDelegate {
 public:
  virtual ~VXTapDetectingViewDelegate() = default;
  virtual void viewSingleTapDetected(VXTapDetectingView&, const platform::ui::Touch&) {}
  virtual void viewDoubleTapDetected(VXTapDetectingView&, const platform::ui::Touch&) {}
  virtual void viewTripleTapDetected(VXTapDetectingView&, const platform::ui::Touch&) {}
};

// Kept apart from the plain view's interface, so a page can listen to both its picture and its
// background and knows which was tapped.
class VXTapDetectingImageViewDelegate {
 public:
  virtual ~VXTapDetectingImageViewDelegate() = default;
  virtual void imageViewSingleTapDetected(VXTapDetectingImageView&, const platform::ui::Touch&) {}
  virtual void imageViewDoubleTapDetected(VXTapDetectingImageView&, const platform::ui::Touch&) {}
  virtual void imageViewTripleTapDetected(VXTapDetectingImageView&, const platform::ui::Touch&) {}
};

// A view that tells its delegate of single, double and triple taps by the touch's
// tap count, and passes the touches on.
class VXTapDetectingView : public platform::ui::View {
 public:
  VXTapDetectingView();
  explicit VXTapDetectingView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXTapDetectingView"; }
  std::weak_ptr<VXTapDetectingViewDelegate> tapDelegate;
  bool handlesTouches() const override { return true; }
  void touchesEnded(const platform::ui::TouchSet& touches,
                    const platform::ui::Event* event) override;
  void handleSingleTap(const platform::ui::Touch& touch);
  void handleDoubleTap(const platform::ui::Touch& touch);
  void handleTripleTap(const platform::ui::Touch& touch);
};

// Handles taps as VXTapDetectingView does, but on an image view. The two classes repeat the same
// methods, so a change in tap handling has to be made in both.
class VXTapDetectingImageView : public platform::ui::ImageView {
 public:
  explicit VXTapDetectingImageView(const platform::graphics::Rect& frame = {});
  explicit VXTapDetectingImageView(VXPictureImage image);
  std::string className() const override { return "VXTapDetectingImageView"; }
  std::weak_ptr<VXTapDetectingImageViewDelegate> tapDelegate;
  bool handlesTouches() const override { return true; }
  void touchesEnded(const platform::ui::TouchSet& touches,
                    const platform::ui::Event* event) override;
  void handleSingleTap(const platform::ui::Touch& touch);
  void handleDoubleTap(const platform::ui::Touch& touch);
  void handleTripleTap(const platform::ui::Touch& touch);
};

// One page of the viewer: a zooming scroll view over the picture. A single tap
// is told to the tap delegate 0.3 s later unless a double tap follows; a double
// tap zooms in around the point, or back out at the maximum.
class VXFullscreenPicturesPageView : public platform::ui::ScrollView,
                                     public platform::ui::ScrollViewDelegate,
                                     public VXTapDetectingViewDelegate,
                                     public VXTapDetectingImageViewDelegate {
 public:
  // In seconds. A shorter delay would let the first tap of a slow double tap toggle the close
  // button; a longer one makes the button respond later.
  static constexpr double kSingleTapDelay = 0.3;

  // Pages are made here because the constructor is private and the setup needs a page already
  // owned by a shared pointer.
  static std::shared_ptr<VXFullscreenPicturesPageView> make(const platform::graphics::Rect& frame);
  ~VXFullscreenPicturesPageView() override;
  std::string className() const override { return "VXFullscreenPicturesPageView"; }

  // Null before a picture is set and again once the picture has been released elsewhere.
  VXPictureImage picture() const { return picture_.lock(); }
  void setPicture(VXPictureImage picture);
  // Weak because the viewer owns its pages.
  std::weak_ptr<VXFullscreenPicturesPageViewDelegate> tapDelegate;
  const std::shared_ptr<VXTapDetectingView>& backgroundTapView() const {
    return backgroundTapView_;
  }
  const std::shared_ptr<VXTapDetectingImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
    return activityIndicator_;
  }

  void showActivityIndicator(bool show);
  void displayPicture();
  void resetZoom();
  // The work is put off to a later turn of the main queue, so the scales are not yet updated when
  // this returns.
  void setMaxMinZoomScalesForCurrentBounds();
  void layoutSubviews() override;
  // This overload starts the delay; the one without a point runs when the delay has passed and
  // tells the delegate.
  void handleSingleTap(platform::graphics::Point point);
  void handleDoubleTap(platform::graphics::Point point);
  void handleSingleTap();

  std::shared_ptr<platform::ui::View> viewForZoomingInScrollView(
      platform::ui::ScrollView&) override;
  void scrollViewDidZoom(platform::ui::ScrollView&) override;
  void viewSingleTapDetected(VXTapDetectingView& view, const platform::ui::Touch& touch) override;
  void viewDoubleTapDetected(VXTapDetectingView& view, const platform::ui::Touch& touch) override;
  void imageViewSingleTapDetected(VXTapDetectingImageView& view,
                                  const platform::ui::Touch& touch) override;
  void imageViewDoubleTapDetected(VXTapDetectingImageView& view,
                                  const platform::ui::Touch& touch) override;

 private:
  explicit VXFullscreenPicturesPageView(const platform::graphics::Rect& frame);
  void initializeUI();
  void applyZoomScales();
  // Shows the smallest halving with a pixel per device pixel, else the picture.
  void updateDisplayedImage();
  // Weak, so the page alone doesn't keep a large picture in memory. Once it expires, zooming no
  // longer swaps images.
  std::weak_ptr<const platform::graphics::Image> picture_;
  // The picture halved again and again down to its size at the fitting scale: each zoom
  // frame draws the smallest one with a pixel per device pixel, not a whole camera
  // photo.
  std::vector<std::shared_ptr<const platform::graphics::Image>> halvings_;
  std::shared_ptr<VXTapDetectingView> backgroundTapView_;
  std::shared_ptr<VXTapDetectingImageView> imageView_;
  // Null until a spinner is first asked for.
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
};

// The session's pictures full screen on black, one per page: paging, zooming,
// a close button toggled by single taps, and a one-finger drag up or down that
// throws the picture off and closes the viewer.
class VXFullscreenPicturesViewController : public platform::ui::ViewController,
                                           public platform::ui::ScrollViewDelegate,
                                           public platform::ui::GestureRecognizerDelegate,
                                           public VXFullscreenPicturesPageViewDelegate {
 public:
  static constexpr double kPageGap = 10;
  // Seconds between the end of paging and the zoom reset of the page that was left, so the change
  // happens after the scrolling has settled.
  static constexpr double kZoomResetDelay = 0.4;
  // How far the page's centre must be from its resting place, up or down, when the finger lifts
  // for the viewer to close.
  static constexpr double kCloseDistance = 40;
  // Seconds the throw takes. It also scales the release speed in the spring-back time, so changing
  // it affects both.
  static constexpr double kThrowDuration = 0.35;

  VXFullscreenPicturesViewController() = default;
  explicit VXFullscreenPicturesViewController(std::int64_t initialIndex)
      : initialIndex(initialIndex) {}
  std::string className() const override { return "VXFullscreenPicturesViewController"; }

  std::weak_ptr<VXFullscreenPicturesViewControllerDelegate> delegate;
  // Read once while the view loads, so it has to be set and alive by then.
  std::weak_ptr<const platform::graphics::Image> closeIcon;
  // Also read once at load; later changes have no effect, and scrollToPictureIndex moves the
  // viewer from then on.
  std::int64_t initialIndex = 0;

  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<platform::ui::Button>& doneButton() const { return doneButton_; }
  std::int64_t currentIndex() const { return currentIndex_; }
  std::int64_t indexBeforeScroll() const { return indexBeforeScroll_; }
  const std::vector<std::shared_ptr<VXFullscreenPicturesPageView>>& datasource() const {
    return datasource_;
  }
  const std::shared_ptr<platform::ui::PanGestureRecognizer>& panRecognizer() const {
    return panRecognizer_;
  }

  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override { return true; }
  void reloadData();
  void scrollToPictureIndex(std::int64_t index, bool animated);
  void doneButtonPressed();
  void panGestureRecognized(platform::ui::GestureRecognizer& recognizer);

  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
  void fullscreenPicturePageViewGotSingleTouched(VXFullscreenPicturesPageView&) override;
  // The drag to close starts only on a mostly vertical drag, alongside the paging.
  bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
  // Without this the scroll view's own pan and the closing drag would shut each other out.
  bool gestureRecognizerShouldRecognizeSimultaneously(
      platform::ui::GestureRecognizer& recognizer,
      platform::ui::GestureRecognizer& other) override;

 private:
  void initializeUI();
  void initializeScrollView();
  void initializeDoneButton();
  std::int64_t photoIndex() const;
  void layoutScrollViewSubviews();
  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  std::shared_ptr<platform::ui::Button> doneButton_;
  // Starts equal to indexBeforeScroll_, which means no page has been left and no zoom needs a
  // reset.
  std::int64_t currentIndex_ = 0;
  std::int64_t indexBeforeScroll_ = 0;
  // A page's position here is its picture's index. reloadData adds pages at the end and keeps the
  // existing ones.
  std::vector<std::shared_ptr<VXFullscreenPicturesPageView>> datasource_;
  std::shared_ptr<platform::ui::PanGestureRecognizer> panRecognizer_;
  // The page's centre when the drag began; later steps and the spring-back take their x from it.
  platform::graphics::Point panStartCenter_;
};
