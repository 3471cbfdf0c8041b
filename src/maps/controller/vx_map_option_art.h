#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {
class Image;
}
class VXStyleSheetCommon;

// The pictures and titles of the map options: the zoom-state icons, the colored-trace icons with
// their bar, the names of map types and colored traces, and the style sheet's colours they use.
class VXMapOptionArt {
 public:
  static platform::graphics::Color sheetColor(
      std::optional<platform::graphics::Color> (VXStyleSheetCommon::*value)() const,
      platform::graphics::Color fallback);
  static platform::graphics::Color grey();
  static platform::graphics::Color blue();
  static platform::graphics::Color white();
  static platform::graphics::Color black();
  static std::shared_ptr<platform::graphics::Image> tinted(const std::string& name,
                                                           const platform::graphics::Color& c);

  static std::shared_ptr<platform::graphics::Image> imageForMapZoomState(int state);
  static std::shared_ptr<platform::graphics::Image> imageForColoredTraceType(
      int type,
      platform::graphics::Color color);
  // A 100 x 100 pixel picture: the colored-trace bar centred at barCenter, with the icon drawn
  // over or under it.
  static std::shared_ptr<platform::graphics::Image> imageWithColoredTraceBarOverImage(
      const std::shared_ptr<const platform::graphics::Image>& image,
      platform::graphics::Point barCenter,
      bool imageOnTop,
      std::optional<platform::graphics::Rect> imageRect);
  static std::optional<std::string> localizedTitleForColoredTraceType(int type);
  static std::string localizedTitleForMapType(int type);
};
