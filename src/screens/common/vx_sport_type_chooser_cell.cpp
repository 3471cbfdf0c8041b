#include "src/screens/common/vx_sport_type_chooser_cell.h"

#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using namespace platform::ui;

std::shared_ptr<const platform::graphics::Image> activitySportTypeImage(std::int64_t sportType,
                                                                        const Color& color) {
  auto name = VXSportTypesHelper::imageNameForSportType(sportType);
  if (!name)
    return nullptr;
  std::string base = *name;
  if (auto dot = base.rfind(".png"); dot != std::string::npos)
    base.erase(dot);
  return imageNamed(base, color);
}

VXSportTypeChooserCell::VXSportTypeChooserCell(TableViewCellStyle style,
                                               const std::string& identifier)
    : TableViewCell(style, identifier) {
  auto& content = *contentView();
  auto image = std::make_shared<ImageView>();
  auto title = std::make_shared<Label>();
  auto check = std::make_shared<ImageView>();
  for (auto view : {std::static_pointer_cast<View>(image), std::static_pointer_cast<View>(title),
                    std::static_pointer_cast<View>(check)}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    content.addSubview(view);
  }
  image->setContentMode(ContentMode::ScaleAspectFit);
  check->setContentMode(ContentMode::ScaleAspectFit);
  using A = LayoutAttribute;
  LayoutConstraint::activateConstraints({
      vxPin(image.get(), A::Leading, &content, A::Leading, 12),
      vxPin(image.get(), A::CenterY, &content, A::CenterY),
      vxFixed(image.get(), A::Width, 26),
      vxFixed(image.get(), A::Height, 26),
      vxPin(title.get(), A::Leading, &content, A::Leading, 50),
      vxPin(title.get(), A::CenterY, &content, A::CenterY),
      vxPin(title.get(), A::Trailing, check.get(), A::Leading, -8),
      vxPin(check.get(), A::Trailing, &content, A::Trailing, -16),
      vxPin(check.get(), A::CenterY, &content, A::CenterY),
      vxFixed(check.get(), A::Width, 20),
      vxFixed(check.get(), A::Height, 20),
  });
  sportTypeImageView = image;
  titleLabel = title;
  checkBoxImageView = check;
}

void VXSportTypeChooserCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  if (auto check = checkBoxImageView.lock())
    check->setImage(
        selected ? imageNamed("ic_checkmark", activityColor(activitySheet()->colorGreenLight()))
                 : nullptr);
  if (auto title = titleLabel.lock())
    title->setTextColor(selected ? selectedTextColor_ : normalTextColor_);
}

void VXSportTypeChooserCell::setNormalTextColor(Color c) {
  normalTextColor_ = c;
  if (!isSelected())
    if (auto title = titleLabel.lock())
      title->setTextColor(c);
}

void VXSportTypeChooserCell::setSelectedTextColor(Color c) {
  selectedTextColor_ = c;
  if (isSelected())
    if (auto title = titleLabel.lock())
      title->setTextColor(c);
}
