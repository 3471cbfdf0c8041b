#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"

// The sport type's icon tinted with the colour; nullptr without one.
std::shared_ptr<const platform::graphics::Image> activitySportTypeImage(
    std::int64_t sportType,
    const platform::graphics::Color& color);

// A row of a list: the type's icon, its name and a check mark on the current type.
class VXSportTypeChooserCell : public platform::ui::TableViewCell {
 public:
  VXSportTypeChooserCell(platform::ui::TableViewCellStyle style, const std::string& identifier);
  std::string className() const override { return "VXSportTypeChooserCell"; }

  std::weak_ptr<platform::ui::ImageView> sportTypeImageView;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::ImageView> checkBoxImageView;

  void setSelected(bool selected, bool animated) override;
  void setNormalTextColor(platform::graphics::Color c);
  void setSelectedTextColor(platform::graphics::Color c);

 private:
  platform::graphics::Color normalTextColor_ = platform::graphics::Color::blackColor();
  platform::graphics::Color selectedTextColor_ = platform::graphics::Color::blackColor();
};
