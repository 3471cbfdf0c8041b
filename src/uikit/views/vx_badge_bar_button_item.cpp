/*
 * Builds a bar item whose custom view holds a button and, above it, a badge image view. setup()
 * makes the view and the button and forgets the old badge, so setBadge() has to come after it.
 * setEnabled() and setImage() store the state in the item as well as in the button, and setup()
 * reads it back when it builds a new button.
 */
#include "src/uikit/views/vx_badge_bar_button_item.h"

#include "platform/ui/control.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;

std::shared_ptr<VXBadgeBarButtonItem> VXBadgeBarButtonItem::initWithImage(
    std::shared_ptr<const Image> image,
    std::shared_ptr<const Image> badgeImage,
    Action action) {
  auto item = std::make_shared<VXBadgeBarButtonItem>();
  item->style = platform::ui::BarButtonItemStyle::Plain;
  item->action = std::move(action);
  item->image = image;
  Size size;
  if (image) {
    auto sheet = VXStyleSheet::globalStyleSheet();
    Color white = sheet ? sheet->colorWhite().value_or(Color::whiteColor()) : Color::whiteColor();
    // The tinted copy serves only to measure; the button shows the original. If tinting gives
    // nothing, the image's own size counts.
    auto tinted = colorWith(*image, white);
    size = tinted ? tinted->size() : image->size();
  }
  item->setup(size);
  item->setImage(std::move(image));
  item->setBadge(std::move(badgeImage));
  return item;
}

void VXBadgeBarButtonItem::awakeFromNib() {
  setup(Size{25, 20});
}

void VXBadgeBarButtonItem::setup(Size size) {
  customView = std::make_shared<platform::ui::View>(Rect(0, 0, size.width, size.height));
  badgedButton_ =
      std::make_shared<platform::ui::Button>(customView->bounds(), platform::ui::ButtonType::Custom);
  if (image)
    badgedButton_->setImage(image, platform::ui::kControlStateNormal);
  badgedButton_->setEnabled(enabled);
  // Weak, because the item owns the button and the button holds this closure; a strong pointer
  // would keep both alive for ever. The item must already be held by a shared_ptr, otherwise the
  // weak pointer is empty and taps do nothing.
  std::weak_ptr<platform::Object> weak = weak_from_this();
  badgedButton_->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          static_cast<VXBadgeBarButtonItem&>(*self).sendAction();
      },
      platform::ui::kControlEventTouchUpInside);
  customView->addSubview(badgedButton_);
  badgeImageView_.reset();
}

void VXBadgeBarButtonItem::setBadge(std::shared_ptr<const Image> badge) {
  if (!customView)
    return;
  // The new view takes over the hidden flag of the old one; a first badge starts visible.
  bool hidden = badgeImageView_ && badgeImageView_->isHidden();
  if (badgeImageView_)
    badgeImageView_->removeFromSuperview();
  Size s = customView->bounds().size;
  badgeImageView_ = std::make_shared<platform::ui::ImageView>(std::move(badge));
  // At 25 x 20 this gives (10, 10, 20, 20), which ends at 30 in both directions: 5 past the right
  // edge and 10 past the bottom.
  badgeImageView_->setFrame(Rect(s.width - 15, s.height - 10, 20, 20));
  badgeImageView_->setHidden(hidden);
  customView->addSubview(badgeImageView_);
}

void VXBadgeBarButtonItem::setBadgeHidden(bool hidden) {
  // Without a badge view the flag is not remembered for a later one.
  if (badgeImageView_)
    badgeImageView_->setHidden(hidden);
}

void VXBadgeBarButtonItem::setEnabled(bool e) {
  enabled = e;
  if (badgedButton_)
    badgedButton_->setEnabled(e);
}

void VXBadgeBarButtonItem::setImage(std::shared_ptr<const Image> i) {
  // Stored before the move below, which would leave nothing to copy.
  image = i;
  if (badgedButton_)
    badgedButton_->setImage(std::move(i), platform::ui::kControlStateNormal);
}
