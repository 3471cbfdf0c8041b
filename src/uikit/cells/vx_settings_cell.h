#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/cache.h"
#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

// The screen's cache of drawn circle icons; the screen owns it, rows hold it weakly.
using VXCircleIconCache = platform::Cache<std::string, std::shared_ptr<platform::graphics::Image>>;

// What one settings-style row shows. The screen keeps these in its row arrays
// and hands each to a label cell (VXLabelCell::updateWithModel).
class VXSettingsCell : public platform::Object {
 public:
  explicit VXSettingsCell(unsigned long type = 0) : type(type) {}
  std::string className() const override { return "VXSettingsCell"; }
  static std::shared_ptr<VXSettingsCell> initWithType(unsigned long type) {
    return std::make_shared<VXSettingsCell>(type);
  }

  // The kind of row, read by the screen alone to choose the cell class.
  unsigned long type = 0;
  int identifier = 0;
  std::optional<std::string> title;
  std::optional<std::string> valueText;
  std::optional<std::string> sublineText;
  // Wins over imageName.
  std::shared_ptr<const platform::graphics::Image> image;
  // A catalogue icon, shown tinted.
  std::optional<std::string> imageName;
  std::shared_ptr<const platform::graphics::Image> buttonImage;
  bool showDisclosureIcon = false;
  // Takes the place of the disclosure arrow.
  std::shared_ptr<platform::ui::View> customAccessoryView;
  bool switchOn = false;
  bool switchEnabled = false;
  float sliderValue = 0;
  std::vector<std::string> segments;
  long selectedSegmentIndex = 0;
  bool drawCircleAroundIcon = false;
  // The circle's colour and a named icon's tint; none: the sheet's tableCircleBgColor.
  std::optional<platform::graphics::Color> circleColor;
  std::weak_ptr<VXCircleIconCache> imageCache;
};
