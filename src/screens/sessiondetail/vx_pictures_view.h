#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "src/screens/sessiondetail/vx_fullscreen_pictures_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"

// The strip posts kNotifySessionDetailPicturesScrolled (its page in view changed by
// scrolling) and kNotifySessionDetailViewedPicture (a tap opened the viewer), without object.
class VXPicturesView;

// The strip's source. A count of nullopt: the delegate does not answer it; a
// null picture: not there yet.
class VXPicturesViewDelegate {
 public:
  virtual ~VXPicturesViewDelegate() = default;
  virtual std::optional<std::int32_t> picturesViewNumberOfItemsInView(VXPicturesView&) {
    return std::nullopt;
  }
  virtual VXPictureImage picturesViewImageForItemAtIndex(VXPicturesView&, std::int32_t) {
    return nullptr;
  }
};

// One page of the strip: the picture fitted whole, a spinner while it loads.
class VXPicturesViewCell : public platform::ui::View {
 public:
  explicit VXPicturesViewCell(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXPicturesViewCell"; }

  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
    return activityIndicator_;
  }
  void showActivityIndicator(bool show) { showActivityIndicator(show, 0); }
  void showActivityIndicator(bool show, float centerYAdjustment);
  // The tap that opens the viewer; made once, enabled while the page has a picture.
  std::shared_ptr<platform::ui::TapGestureRecognizer> tapRecognizer;

 private:
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<platform::ui::LayoutConstraint> activityIndicatorCenterYConstraint_;
  std::shared_ptr<platform::ui::LayoutConstraint> activityIndicatorCenterXConstraint_;
};

// A horizontally paged row of a session's photos over a screen-sized scroll view
// centred on the strip, with a loading image, a placeholder for no photos and an
// add button. A tap opens the full-screen viewer, which the strip then follows.
class VXPicturesView : public platform::ui::View,
                       public platform::ui::ScrollViewDelegate,
                       public VXFullscreenPicturesViewControllerDelegate {
 public:
  static constexpr double kPageGap = 15;
  static constexpr double kAddButtonMargin = 6;

  static std::shared_ptr<VXPicturesView> make(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXPicturesView"; }

  std::weak_ptr<VXPicturesViewDelegate> delegate;
  VXPictureImage loadingImage;
  float loadingIndicatorCenterYAdjustment = 0;
  std::weak_ptr<platform::ui::View> placeHolderView;
  std::string doneButtonTitle = "Done";
  VXPictureImage closeIcon;
  std::weak_ptr<platform::ui::ViewController> parentViewController;

  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::vector<VXPictureImage>& datasource() const { return datasource_; }
  const std::vector<std::shared_ptr<VXPicturesViewCell>>& imageCells() const { return imageCells_; }
  std::int64_t currentIndex() const { return currentIndex_; }
  std::int64_t fullScreenIndex() const { return fullScreenIndex_; }
  const std::shared_ptr<platform::ui::Button>& addButton() const { return addButton_; }
  const std::shared_ptr<VXFullscreenPicturesViewController>& fullscreenPictureViewer() const {
    return fullscreenPictureViewer_;
  }

  void reloadData();
  void addTargetToAddButton(platform::ui::Control::Action action, VXPictureImage buttonImage);
  void setAddButtonSize(platform::graphics::Size size);
  void removeAllImages();
  void presentFullscreenPictureViewer();
  void layoutSubviews() override;

  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  std::optional<std::int64_t> fullscreenPicturesViewControllerNumberOfItemsInView(
      VXFullscreenPicturesViewController&) override;
  VXPictureImage fullscreenPicturesViewControllerImageForItemAtIndex(
      VXFullscreenPicturesViewController&,
      std::int32_t index) override;
  void fullscreenPicturesViewControllerDidScrollToIndex(VXFullscreenPicturesViewController&,
                                                        std::int64_t index) override;
  void fullscreenPicturesViewControllerDidDisappear(VXFullscreenPicturesViewController&) override;

 private:
  explicit VXPicturesView(const platform::graphics::Rect& frame);
  void initializeUI();
  void initAddButton();
  void initScrollView();
  std::int64_t photoIndex() const;
  void layoutScrollViewSubviews();

  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  std::vector<VXPictureImage> datasource_;
  std::vector<std::shared_ptr<VXPicturesViewCell>> imageCells_;
  std::int64_t currentIndex_ = 0;
  std::int64_t fullScreenIndex_ = 0;
  std::shared_ptr<platform::ui::Button> addButton_;
  std::shared_ptr<platform::ui::LayoutConstraint> addButtonHeightConstraint_;
  std::shared_ptr<platform::ui::LayoutConstraint> addButtonWidthConstraint_;
  std::shared_ptr<VXFullscreenPicturesViewController> fullscreenPictureViewer_;
};
