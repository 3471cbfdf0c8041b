#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// A page of the onboarding tour: a round picture, a title and a subtitle over the
// container's landscape.
class VXTourPageViewController : public VXKestravonBaseViewController,
                                 public VXParallaxPageViewControllerProtocol {
 public:
  static constexpr const char* kNibName = "VXTourPageViewController";
  VXTourPageViewController();
  std::string className() const override { return "VXTourPageViewController"; }

  // The content, set before the view loads.
  std::string titleString;
  std::string subtitleString;
  std::shared_ptr<const platform::graphics::Image> image;

  bool migrationIndicatorVisible() const { return migrationIndicatorVisible_; }
  void showMigrationIndicator();

  void viewDidLoad() override;
  void didAppear() override;
  void didScrollToXPosition(double x) override;
  void willReturnToPageDueToBlockedNextPage() override { showMigrationIndicator(); }

  // Outlets.
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::Label> subtitleLabel;
  std::weak_ptr<platform::ui::ImageView> imageView;

 private:
  bool migrationIndicatorVisible_ = false;
};
