/*
 * Builds a fixed-size header in one factory call: a picture, a blur band that takes that picture's
 * view as its source, and two labels inside the band. The image view is made first because the
 * band needs it, and the title before the subtitle because its frame gives the subtitle's top
 * edge. Each setter stores its value and passes it on if the control exists.
 */
#include "src/screens/sessiondetail/vx_session_detail_alert_header_view.h"

#include "src/framework/helpers/tools.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"

using platform::graphics::Rect;

std::shared_ptr<VXSessionDetailAlertHeaderView> VXSessionDetailAlertHeaderView::initWithHeaderImage(
    std::shared_ptr<const platform::graphics::Image> image,
    const std::string& title,
    const std::string& subtitle) {
  constexpr double kWidth = 288;
  // The height also places the blur band: at 350 it covers 155 to 235, at 300 it covers 130 to
  // 210.
  const double height = Tools::isIphone5() ? 350 : 300;
  std::shared_ptr<VXSessionDetailAlertHeaderView> header(
      new VXSessionDetailAlertHeaderView(Rect(0, 0, kWidth, height)));

  header->imageView = std::make_shared<platform::ui::ImageView>(Rect(0, 0, kWidth, height));
  // Aspect fill can make the picture larger than its frame, so the overflow is cut off here.
  header->imageView->setClipsToBounds(true);
  header->imageView->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  header->addSubview(header->imageView);
  header->setImage(std::move(image));

  header->blurView = std::make_shared<VXDynamicBlurView>(Rect(0, height / 2 - 20, kWidth, 80));
  header->blurView->setDynamic(false);
  header->blurView->setBlurRadius(7);
  header->blurView->setBlurTintColor(platform::graphics::Color::clearColor());
  header->blurView->setBlurredView(header->imageView);
  header->addSubview(header->blurView);

  auto sheet = VXStyleSheet::globalStyleSheet();
  // This frame spans 20 to 308, past the band's edge. Centring it at x 144 below moves it to 0 to
  // 288 and keeps its y range of 10 to 40.
  header->titleLabel = std::make_shared<platform::ui::Label>(Rect(20, 10, kWidth, 30));
  header->titleLabel->setTextAlignment(platform::ui::TextAlignment::Center);
  // Without a style sheet both labels keep their default font and colour.
  if (sheet) {
    setStyleSheetFont(*header->titleLabel, sheet->alertViewImageHeadlineFont());
    if (auto tint = sheet->tintColor())
      header->titleLabel->setTextColor(*tint);
  }
  header->setTitle(title);
  header->titleLabel->setCenter({kWidth / 2, header->titleLabel->center().y});
  header->blurView->addSubview(header->titleLabel);

  // Starts at the title's lower edge, 40, and ends at 65, inside the 80-point band.
  header->subtitleLabel = std::make_shared<platform::ui::Label>(
      Rect(20, header->titleLabel->frame().maxY(), kWidth, 25));
  header->subtitleLabel->setTextAlignment(platform::ui::TextAlignment::Center);
  if (sheet) {
    setStyleSheetFont(*header->subtitleLabel, sheet->alertViewImageSublineFont());
  }
  header->setSubtitle(subtitle);
  header->subtitleLabel->setCenter({kWidth / 2, header->subtitleLabel->center().y});
  header->blurView->addSubview(header->subtitleLabel);
  return header;
}

void VXSessionDetailAlertHeaderView::setImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  image_ = std::move(image);
  if (imageView)
    imageView->setImage(image_);
}

void VXSessionDetailAlertHeaderView::setTitle(const std::string& title) {
  title_ = title;
  if (titleLabel)
    titleLabel->setText(title_);
}

void VXSessionDetailAlertHeaderView::setSubtitle(const std::string& subtitle) {
  subtitle_ = subtitle;
  if (subtitleLabel)
    subtitleLabel->setText(subtitle_);
}
