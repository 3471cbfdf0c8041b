/*
 * Declares the pager, the view of a single page and the two delegate interfaces that link them to
 * each other and to the presenter. The presenter creates the pager with its items, sets the
 * delegate and shows it; a page reports its button to the pager, which forwards the item's action
 * to that delegate. Ownership runs downwards from pager to pages to controls, and the delegate
 * links back up are weak.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/nib_registry.h"
#include "src/rules/features/vx_feature_detail_item.h"
#include "src/uikit/controllers/vx_view_controller.h"

// Needed because the delegate interface below refers to the controller before its definition.
class VXFeatureDetailViewController;

class VXFeatureDetailViewControllerDelegate {
 public:
  virtual ~VXFeatureDetailViewControllerDelegate() = default;
  // The close control (no action) or a page's button (its action): the delegate
  // runs the action, if any, and dismisses the pager.
  virtual void featureDetailViewControllerFinishedWithActionBlock(
      VXFeatureDetailViewController& controller,
      const std::function<void()>& action) = 0;
  // Optional, hence the empty body. It is called with 0 while the view loads if there are at least
  // two pages, and later whenever a swipe comes to rest on a different page.
  virtual void featureDetailViewControllerDidScrollToToItemAtIndex(
      VXFeatureDetailViewController& controller,
      int index) {}
};

// Lets a page report a tap without knowing the controller class, which implements this interface.
class VXFeatureDetailItemDelegate {
 public:
  virtual ~VXFeatureDetailItemDelegate() = default;
  virtual void actionButtonTouchedForFeatureDetailItem(
      const std::shared_ptr<VXFeatureDetailItem>& item) = 0;
};

// The view of one page.
class VXFeatureItemView : public platform::ui::View {
 public:
  // Use this instead of constructing the view directly; it stores the item and then builds the
  // contents, in that order.
  static std::shared_ptr<VXFeatureItemView> initWithFeatureDetailItem(
      const std::shared_ptr<VXFeatureDetailItem>& item);
  void actionButtonTouched();

  // Weak because the pager holds its pages in pageViews_; a strong pointer would keep both alive.
  std::weak_ptr<VXFeatureDetailItemDelegate> delegate;
  std::shared_ptr<VXFeatureDetailItem> detailItem;
  // This and the views below are null until buildNib has run with this object as owner.
  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::Label> descriptionLabel;
  std::shared_ptr<platform::ui::ImageView> featureImageView;
  std::shared_ptr<platform::ui::Button> featureActionButton;
  std::shared_ptr<platform::ui::View> iconContainerView;

  static constexpr const char* kNibName = "VXFeatureItemView";

 private:
  // Static because the nib registry stores it as a plain function; the page to be filled arrives
  // as the owner.
  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);
  void initializeUI();
};

// The "What's new?" pager: horizontally paged feature pages whose blurred
// backgrounds cross-fade and whose colours blend while the user swipes.
class VXFeatureDetailViewController : public VXViewController,
                                      public platform::ui::ScrollViewDelegate,
                                      public VXFeatureDetailItemDelegate {
 public:
  // The only way to obtain a pager, so that it is always held by a shared_ptr, as its delegate
  // links and button closure require. An empty list is accepted and gives a pager without pages.
  static std::shared_ptr<VXFeatureDetailViewController> create(
      std::vector<std::shared_ptr<VXFeatureDetailItem>> items,
      std::string headline);

  static constexpr const char* kNibName = "VXFeatureDetailViewController";

  // Set it before the view loads, or the report of the first page is lost.
  std::weak_ptr<VXFeatureDetailViewControllerDelegate> delegate;

  void touchDoneButton();
  void actionButtonTouchedForFeatureDetailItem(
      const std::shared_ptr<VXFeatureDetailItem>& item) override;
  // first x f + second x (1 - f), per component; none when either is none; the
  // first colour when either cannot give its components.
  static std::optional<platform::graphics::Color> colorByMixingColor(
      const std::optional<platform::graphics::Color>& first,
      const std::optional<platform::graphics::Color>& second,
      double factor);
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Handles the continuous part of a swipe: colours, cross-fade and current dot. What should
  // happen once per swipe belongs in scrollViewDidEndDecelerating.
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

  // The pager's own list; once the view has loaded, the items carry blurred backgrounds.
  const std::vector<std::shared_ptr<VXFeatureDetailItem>>& featureItems() const {
    return featureItems_;
  }
  // Changes in mid-swipe, as soon as the neighbouring page is the nearer one.
  int currentIndex() const { return currentIndex_; }
  std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_; }
  std::shared_ptr<platform::ui::Label> headlineLabel() const { return headlineLabel_; }
  std::shared_ptr<platform::ui::PageControl> pageControl() const { return pageControl_; }
  std::shared_ptr<platform::ui::ImageView> closeImageView() const { return closeImageView_; }
  std::shared_ptr<platform::ui::ImageView> secondImageView() const { return secondImageView_; }
  std::shared_ptr<platform::ui::ImageView> firstImageView() const { return firstImageView_; }
  // Returns a copy of the list, but the pages in it are the live views.
  std::vector<std::shared_ptr<VXFeatureItemView>> pageViews() const { return pageViews_; }

 private:
  VXFeatureDetailViewController() = default;
  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);
  void initializeUI();
  void initializeScrollView();
  platform::graphics::Color textColorOf(const VXFeatureDetailItem& item) const;
  platform::graphics::Color backgroundColorOf(const VXFeatureDetailItem& item) const;
  void setCloseIconColor(const platform::graphics::Color& color);
  void setDotColor(const std::optional<platform::graphics::Color>& color);

  std::vector<std::shared_ptr<VXFeatureDetailItem>> featureItems_;
  std::string headline_;
  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  std::shared_ptr<platform::ui::PageControl> pageControl_;
  // The lower of the two backgrounds; it stays opaque while secondImageView_ fades in above it.
  std::shared_ptr<platform::ui::ImageView> firstImageView_;
  std::shared_ptr<platform::ui::ImageView> secondImageView_;
  std::shared_ptr<platform::ui::Label> headlineLabel_;
  std::shared_ptr<platform::ui::ImageView> closeImageView_;
  std::shared_ptr<platform::ui::Button> closeButton_;
  std::vector<std::shared_ptr<VXFeatureItemView>> pageViews_;
  std::shared_ptr<platform::graphics::Image> firstImage_;
  std::shared_ptr<platform::graphics::Image> secondImage_;
  // The nearest page during a swipe, kept within the list by clamping; it is 0 for an empty list,
  // so check the size before indexing.
  int currentIndex_ = 0;
  // The page last reported to the delegate; it catches up with currentIndex_ when a swipe comes to
  // rest.
  int previousIndex_ = 0;
  // The resting offset in whole points, never negative; scrollViewDidScroll compares with it to
  // find the direction.
  unsigned long previousScrollViewOffsetX_ = 0;
};
