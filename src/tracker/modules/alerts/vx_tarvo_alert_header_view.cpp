/*
 * Lays out a picture that fills the view and a wrapping title over it, using constraints rather
 * than fixed frames. A header has to come from make(), which stores the style and then builds the
 * subviews; the setters rely on those subviews. Both the first build and later style changes go
 * through applyStyle, which rewrites the constants of two kept constraints instead of replacing
 * them.
 */
#include "src/tracker/modules/alerts/vx_tarvo_alert_header_view.h"

#include <algorithm>

#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;

namespace {

constexpr double kCentredTitleMargin = 12;
constexpr double kLeftTitleLeftMargin = 20;
constexpr double kLeftTitleRightMargin = 85;

// Each name in brackets in the format must be a key of views. A format that gives no constraints
// adds nothing and raises no error, so a mistake shows only as a misplaced view.
void addVisualFormat(platform::ui::View& view,
                     const std::string& format,
                     const std::map<std::string, std::shared_ptr<platform::ui::View>>& views) {
  if (auto constraints = LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views))
    platform::ui::addConstraints(view, *constraints);
}

}  // namespace

VXTarvoAlertHeaderView::VXTarvoAlertHeaderView(const platform::graphics::Rect& frame)
    : View(frame) {}

std::shared_ptr<VXTarvoAlertHeaderView> VXTarvoAlertHeaderView::make(
    const platform::graphics::Rect& frame,
    unsigned style) {
  auto view = std::make_shared<VXTarvoAlertHeaderView>(frame);
  // Set before initializeUI, whose last step reads it to place the title.
  view->style_ = style;
  view->initializeUI();
  return view;
}

void VXTarvoAlertHeaderView::initializeUI() {
  backgroundImageView = std::make_shared<platform::ui::ImageView>(bounds());
  backgroundImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  backgroundImageView->setClipsToBounds(true);
  // With the mask translated, the view would get constraints from its frame that compete with the
  // ones added below.
  backgroundImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(backgroundImageView);
  const std::map<std::string, std::shared_ptr<platform::ui::View>> image{
      {"_backgroundImageView", backgroundImageView}};
  addVisualFormat(*this, "H:|-(0)-[_backgroundImageView]-(0)-|", image);
  addVisualFormat(*this, "V:|-(0)-[_backgroundImageView]-(0)-|", image);

  titleLabel = std::make_shared<platform::ui::Label>(bounds());
  titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(titleLabel);
  // The header is the first item here and the title is the first in the leading constraint, so a
  // positive constant moves the title inward on both sides.
  titleLabelRightConstraint =
      vxPin(this, LayoutAttribute::Trailing, titleLabel.get(), LayoutAttribute::Trailing, 0);
  titleLabelLeftConstraint =
      vxPin(titleLabel.get(), LayoutAttribute::Leading, this, LayoutAttribute::Leading, 0);
  platform::ui::addConstraints(*this, {titleLabelRightConstraint, titleLabelLeftConstraint});
  // The title starts 235 below the top and stays at least 12 above the bottom; a header 291 high
  // leaves it 291 - 235 - 12 = 44.
  addVisualFormat(*this, "V:|-(235)-[_titleLabel]-(>=12)-|", {{"_titleLabel", titleLabel}});

  setStyleSheetFont(*titleLabel, VXStyleSheet::globalStyleSheet()->alertViewImageSublineFont());
  // Zero lifts the line limit, so the title can wrap; the font may also shrink, down to 60 percent
  // of its size.
  titleLabel->setNumberOfLines(0);
  titleLabel->setAdjustsFontSizeToFitWidth(true);
  titleLabel->setMinimumScaleFactor(0.6);
  applyStyle();
}

// Needs the label and both constraints to exist. For a width of 288, style 0 leaves the title 288
// - 12 - 12 = 264, and another style 288 - 20 - 85 = 183. A view narrower than its margins gives
// 0, not a negative width.
void VXTarvoAlertHeaderView::applyStyle() {
  const bool centred = style_ == 0;
  const double left = centred ? kCentredTitleMargin : kLeftTitleLeftMargin;
  const double right = centred ? kCentredTitleMargin : kLeftTitleRightMargin;
  titleLabelLeftConstraint->setConstant(left);
  titleLabelRightConstraint->setConstant(right);
  // The title wraps within its margins (the header keeps its size).
  titleLabel->setPreferredMaxLayoutWidth(std::max(0.0, bounds().size.width - left - right));
  titleLabel->setTextAlignment(centred ? platform::graphics::TextAlignment::Center
                                       : platform::graphics::TextAlignment::Left);
}

void VXTarvoAlertHeaderView::setBackgroundImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  backgroundImage_ = std::move(image);
  // Reads the member because the parameter has just been moved from.
  backgroundImageView->setImage(backgroundImage_);
  layoutIfNeeded();
}

void VXTarvoAlertHeaderView::setTitle(const std::string& title) {
  title_ = title;
  titleLabel->setText(title_);
}

void VXTarvoAlertHeaderView::setStyle(unsigned style) {
  style_ = style;
  applyStyle();
  layoutIfNeeded();
}
