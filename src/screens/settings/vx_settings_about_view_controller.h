#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// About: greeting with name and version, the credits, the support link and the product's
// description with a button to its web site.
class VXSettingsAboutViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kSceneName = "VXSettingsAboutViewController";
  std::string className() const override { return "VXSettingsAboutViewController"; }

  std::weak_ptr<platform::ui::View> upperBackgroundView;
  std::weak_ptr<platform::ui::View> lowerBackgroundView;
  std::weak_ptr<platform::ui::ImageView> kestravonLogoImageView;
  std::weak_ptr<platform::ui::Label> titleTextLabel;
  std::weak_ptr<platform::ui::Label> conceptLabel;
  std::weak_ptr<platform::ui::Label> supportTextLabel;
  std::weak_ptr<platform::ui::Label> supportUrlLabel;
  std::weak_ptr<platform::ui::Label> descriptionTextLabel;
  std::weak_ptr<platform::ui::Button> supportButton;
  std::weak_ptr<platform::ui::Button> kestravonComButton;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void supportUrlTapped();
  void kestravonComButtonTapped();
  // The web-site link with its four campaign parameters.
  static std::string kestravonComURLString();

 private:
  void initializeUI();
  void styleUI();
  void localizeUI();
};
