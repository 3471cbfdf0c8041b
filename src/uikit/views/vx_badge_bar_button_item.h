#pragma once

#include <memory>

#include "platform/ui/bar_items.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"

// A bar button showing an image with a small badge picture at its lower right
// corner, sticking out of it by 5 points to the right and 10 downwards.
class VXBadgeBarButtonItem : public platform::ui::BarButtonItem {
 public:
  VXBadgeBarButtonItem() = default;
  // A plain item sized to the image (as tinted white by the global style sheet),
  // showing the untinted image and the badge; a tap runs the action.
  static std::shared_ptr<VXBadgeBarButtonItem> initWithImage(
      std::shared_ptr<const platform::graphics::Image> image,
      std::shared_ptr<const platform::graphics::Image> badgeImage,
      Action action);
  std::string className() const override { return "VXBadgeBarButtonItem"; }

  // Builds the custom view at 25 x 20 points.
  void awakeFromNib();
  // A custom view (0, 0, size) filled by a custom-type button that runs the
  // item's action on touch-up-inside.
  void setup(platform::graphics::Size size);

  const std::shared_ptr<platform::ui::Button>& badgedButton() const { return badgedButton_; }
  const std::shared_ptr<platform::ui::ImageView>& badgeImageView() const {
    return badgeImageView_;
  }

  // Replaces the badge view by a new one at the badge position, above the button.
  void setBadge(std::shared_ptr<const platform::graphics::Image> badge);
  void setBadgeHidden(bool hidden);
  // The item and its button together.
  void setEnabled(bool e);
  bool isEnabled() const { return enabled; }
  // The item's image and the button's image for the normal state.
  void setImage(std::shared_ptr<const platform::graphics::Image> image);

 private:
  std::shared_ptr<platform::ui::Button> badgedButton_;
  std::shared_ptr<platform::ui::ImageView> badgeImageView_;
};
