/*
 * Shows a tinted logo in an image subview that is created once, in the constructor, and placed
 * again on each layout pass, because its centred frame depends on the current bounds.
 */
#include "src/screens/settings/vx_logo_table_footer_view.h"

#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

VXLogoTableFooterView::VXLogoTableFooterView(const platform::graphics::Rect& frame) : View(frame) {
  initVXLogoTableFooterView();
}

void VXLogoTableFooterView::initVXLogoTableFooterView() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  kestravonLogoImageView = std::make_shared<platform::ui::ImageView>();
  kestravonLogoImageView->setImage(
      imageNamed("ic_kestravon_logo",
                 sheet->colorGreyLight().value_or(platform::graphics::Color::grayColor())));
  kestravonLogoImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  kestravonLogoImageView->setFrame(logoFrame());
  addSubview(kestravonLogoImageView);
}

platform::graphics::Rect VXLogoTableFooterView::logoFrame() const {
  // Half the logo's width is taken off the middle: bounds from 0 to 320 give x = 160 - 75 = 85.
  return platform::graphics::Rect(bounds().midX() - 75, 0, 150, 40);
}

void VXLogoTableFooterView::layoutSubviews() {
  View::layoutSubviews();
  kestravonLogoImageView->setFrame(logoFrame());
}
