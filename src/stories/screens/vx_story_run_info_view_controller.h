#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/scroll_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// One page of the story intro tour.
class VXStoryRunInfoItem : public platform::Object {
 public:
  std::string className() const override { return "VXStoryRunInfoItem"; }
  std::shared_ptr<const platform::graphics::Image> backgroundImage;
  std::string titleString;
  std::string titleAboveLogoString;
  std::string descriptionString;
};

class VXStoryRunInfoViewController;

class VXStoryRunInfoViewControllerDelegate {
 public:
  virtual ~VXStoryRunInfoViewControllerDelegate() = default;
  virtual void storyRunInfoViewControllerDidCloseAndWantToOpenStoryRunning(
      VXStoryRunInfoViewController&) {}
};

// The five-page introduction to story running: a paging scroll view of texts over two
// full-screen pictures that cross-fade as the user swipes; each page the tour rests on is
// reported to the usage analytics.
class VXStoryRunInfoViewController : public VXKestravonBaseViewController,
                                     public platform::ui::ScrollViewDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "VXStoryRunInfoViewController";
  static constexpr int kFirstImageViewTag = 1;
  static constexpr int kSecondImageViewTag = 2;
  static constexpr double kLogoTop = 120;

  std::string className() const override { return "VXStoryRunInfoViewController"; }
  // The analytics screen name of a page; nullopt for an index without a page.
  static std::optional<std::string> screenNameOfPage(std::int64_t index);

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void doneButtonPressed();
  void closeButtonPressed();
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
  void trackScreenWithLocalytics();

  std::shared_ptr<platform::ui::ScrollView> scrollView;
  std::shared_ptr<platform::ui::Button> doneButton, closeButton;
  std::shared_ptr<platform::ui::PageControl> pageControl;
  std::shared_ptr<platform::ui::ImageView> storyRunLogoImageView, firstImageView, secondImageView;
  std::shared_ptr<platform::ui::LayoutConstraint> storyRunLogoTopConstraint;
  std::weak_ptr<VXStoryRunInfoViewControllerDelegate> delegate;
  std::vector<std::shared_ptr<VXStoryRunInfoItem>> infoItems;
  bool shownAsWhatsNew = false;
  std::int64_t currentIndex = -1;
  std::int64_t visibleImageViewTag = 0;
  std::uint64_t previousScrollViewOffsetX = 0;
  // The text labels of the pages, in page order (title, then description).
  const std::vector<std::shared_ptr<platform::ui::Label>>& pageLabels() const { return labels_; }

 private:
  void initializeItems();
  void intializeScrollView();
  void styleUI();
  void localizeUI();
  std::shared_ptr<platform::ui::ImageView> imageViewWithTag(std::int64_t tag) const;

  std::vector<std::shared_ptr<platform::ui::Label>> labels_;
};
