#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view_controller.h"

// What list screens show in place of an empty list: an image, a title, a
// description and an optional action button. The setters write through to the
// views, so set them once the view is loaded.
class VXEmptyTableViewController : public platform::ui::ViewController {
 public:
  // Always the placeholder's own interface, whatever names are given.
  VXEmptyTableViewController();
  std::string className() const override { return "VXEmptyTableViewController"; }

  const std::optional<std::string>& titleText() const { return titleText_; }
  void setTitleText(std::optional<std::string> text);
  const std::optional<std::string>& descriptionText() const { return descriptionText_; }
  void setDescriptionText(std::optional<std::string> text);
  const std::optional<std::string>& actionButtonTitle() const { return actionButtonTitle_; }
  void setActionButtonTitle(std::optional<std::string> title);
  std::shared_ptr<const platform::graphics::Image> placeholderImage() const { return image_; }
  void setPlaceholderImage(std::shared_ptr<const platform::graphics::Image> image);

  void loadView() override;
  void viewDidLoad() override;
  void styleUI();
  // Shows the button, moves the image up to make room and adds the action for
  // touch-up-inside under the token.
  void addTargetToActionButton(const void* target, std::function<void()> action);
  // Removes the target's action; the button hides when the target has none left.
  void removeTargetFromActionButton(const void* target);

  std::shared_ptr<platform::ui::Button> actionButton() const { return actionButton_.lock(); }
  std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<platform::ui::Label> descriptionLabel() const { return descriptionLabel_.lock(); }
  std::shared_ptr<platform::ui::ImageView> noElementImageView() const {
    return noElementImageView_.lock();
  }
  platform::ui::LayoutConstraintPtr noElementImageViewCenterConstraint() const {
    return centerConstraint_.lock();
  }

  // Outlets, set by the interface.
  std::weak_ptr<platform::ui::Button> actionButton_;
  std::weak_ptr<platform::ui::Label> titleLabel_;
  std::weak_ptr<platform::ui::Label> descriptionLabel_;
  std::weak_ptr<platform::ui::ImageView> noElementImageView_;
  std::weak_ptr<platform::ui::LayoutConstraint> centerConstraint_;

 private:
  std::optional<std::string> titleText_, descriptionText_, actionButtonTitle_;
  std::shared_ptr<const platform::graphics::Image> image_;
  std::map<const void*, int> actionTokens_;
};

// The fixed screen of web-content screens whose page cannot be loaded.
class VXNetworkUnavailableViewController : public platform::ui::ViewController {
 public:
  VXNetworkUnavailableViewController();
  std::string className() const override { return "VXNetworkUnavailableViewController"; }
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void localizeUI();
  void styleUI();
  std::shared_ptr<platform::ui::Label> headlineLabel() const { return headlineLabel_.lock(); }
  std::shared_ptr<platform::ui::Label> sublineLabel() const { return sublineLabel_.lock(); }

  std::weak_ptr<platform::ui::Label> headlineLabel_;
  std::weak_ptr<platform::ui::Label> sublineLabel_;
};
