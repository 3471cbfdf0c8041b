/*
 * Builds a blurred text band and an icon over a background picture, and keeps them placed as texts
 * and size change. The constructor creates the subviews once from the given frame; the setters
 * store a value and push it into its subview. setMessage is the one setter that changes geometry:
 * it resizes the message label, moves the product label and grows the band, while layoutSubviews
 * only recentres the icon and the band.
 */
#include "src/screens/training/vx_training_plan_alert_header_view.h"

#include "platform/graphics/text.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using platform::graphics::TextAlignment;
using platform::ui::ContentMode;
using platform::ui::ImageView;
using platform::ui::Label;

namespace {

constexpr double kIconSide = 75;
constexpr double kBlurHeight = 95;
// Height the message and product labels start with. setMessage measures growth against this value,
// so the constructor and setMessage have to share it.
constexpr double kLineHeight = 21;

}  // namespace

VXTrainingPlanAlertHeaderView::VXTrainingPlanAlertHeaderView(const Rect& frame) : View(frame) {
  const Rect bounds = this->bounds();
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double padding = sheet ? sheet->minimumPadding().value_or(12) : 12;

  backgroundImageView_ = std::make_shared<ImageView>(bounds);
  backgroundImageView_->setContentMode(ContentMode::ScaleAspectFit);
  addSubview(backgroundImageView_);

  imageView_ = std::make_shared<ImageView>(Rect(0, 0, kIconSide, kIconSide));
  imageView_->setContentMode(ContentMode::ScaleAspectFit);
  addSubview(imageView_);

  blurView_ = std::make_shared<VXDynamicBlurView>(Rect(0, 0, bounds.width(), kBlurHeight));
  // The blur is static, so setBackgroundImage and setMessage must ask for a redraw themselves
  // after changing the picture or the band's size.
  blurView_->setDynamic(false);
  blurView_->setBlurRadius(7);
  blurView_->setBlurTintColor(platform::graphics::Color::clearColor());
  blurView_->setBlurredView(backgroundImageView_);
  addSubview(blurView_);

  titleLabel_ = std::make_shared<Label>(Rect(0, 5, bounds.width(), 40));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setClipsToBounds(false);
  if (sheet)
    setStyleSheetFont(*titleLabel_, sheet->alertViewImageHeadlineFont());
  titleLabel_->setCenter({blurView_->frame().width() / 2, titleLabel_->center().y});
  blurView_->addSubview(titleLabel_);

  messageLabel_ = std::make_shared<Label>(
      Rect(padding, titleLabel_->frame().height(), bounds.width() - 2 * padding, kLineHeight));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  if (sheet)
    setStyleSheetFont(*messageLabel_, sheet->alertViewImageSublineFont());
  messageLabel_->setCenter({titleLabel_->center().x, messageLabel_->center().y});
  blurView_->addSubview(messageLabel_);

  // Two points below the message label: 40 + 21 + 2 = 63. The label ends at 84, inside the band's
  // starting height of 95.
  productLabel_ = std::make_shared<Label>(
      Rect(padding, messageLabel_->frame().minY() + messageLabel_->frame().height() + 2,
           bounds.width() - 2 * padding, kLineHeight));
  productLabel_->setTextAlignment(TextAlignment::Center);
  productLabel_->setAdjustsFontSizeToFitWidth(true);
  productLabel_->setMinimumScaleFactor(0.5);
  if (sheet)
    setStyleSheetFont(*productLabel_, sheet->alertViewImageSublineFont());
  blurView_->addSubview(productLabel_);
}

void VXTrainingPlanAlertHeaderView::setBackgroundImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  backgroundImage_ = std::move(image);
  backgroundImageView_->setImage(backgroundImage_);
  blurView_->setNeedsDisplay();
}

void VXTrainingPlanAlertHeaderView::setImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  image_ = std::move(image);
  imageView_->setImage(image_);
}

void VXTrainingPlanAlertHeaderView::setTrainingPlanName(std::optional<std::string> name) {
  trainingPlanName_ = std::move(name);
  productLabel_->setText(trainingPlanName_.value_or(""));
}

void VXTrainingPlanAlertHeaderView::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  titleLabel_->setText(title_.value_or(""));
}

void VXTrainingPlanAlertHeaderView::setMessage(std::optional<std::string> message) {
  message_ = std::move(message);
  const std::string text = message_.value_or("");
  messageLabel_->setText(text);
  Rect frame = messageLabel_->frame();
  platform::graphics::TextAttributes attributes;
  // The measurement must use the label's own font, or the computed height would not match the text
  // it draws. The width is fixed and the height practically unlimited, so the text wraps as it
  // does in the label.
  attributes.font = messageLabel_->font();
  // Measured as the phone does, in single precision.
  const double height =
      static_cast<float>(platform::graphics::boundingRectWithSize(
                             text, Size{frame.width(), 1e9},
                             platform::graphics::kStringDrawingUsesLineFragmentOrigin, attributes)
                             .height());
  frame.size.height = height;
  messageLabel_->setFrame(frame);
  // From the constructed layout, a text measured at 63 points gives a growth of 42: the product
  // label moves from 63 to 105 and the band grows from 95 to 137, which keeps the space below the
  // product label.
  const double growth = height - kLineHeight;
  Rect product = productLabel_->frame();
  product.origin.y += growth;
  productLabel_->setFrame(product);
  Rect blur = blurView_->frame();
  blur.size.height += growth;
  blurView_->setFrame(blur);
  blurView_->setNeedsDisplay();
}

void VXTrainingPlanAlertHeaderView::layoutSubviews() {
  View::layoutSubviews();
  const Rect bounds = this->bounds();
  // Only centres are set, so the height that setMessage gave the band survives a layout pass. In a
  // view 300 points high the icon is centred at 70 and the band at 185.
  imageView_->setCenter({bounds.width() * 0.5, bounds.height() * 0.5 - 80});
  blurView_->setCenter({bounds.width() * 0.5, bounds.height() * 0.5 + 35});
}
