/*
 * Gives the route screens texts, units, styles and images through shared modules, each with a
 * fallback, so that callers need no null checks except for a picture that may not exist.
 */
#include "src/routes/screens/vx_routes_screen_helpers.h"

#include "src/framework/localization/vx_localization.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

std::string vxRoutesLocalized(const std::string& key, const std::string& comment) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, comment) : key;
}

bool vxRoutesIsMetric() {
  auto settings = VXSettings::settings();
  return settings ? settings->get(settings::isMetric) : true;
}

std::shared_ptr<VXStyleSheet> vxRoutesSheet() {
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    return sheet;
  // This fallback is a new object on each call, so a change made to it is not seen by the next
  // caller.
  return std::make_shared<VXStyleSheet>();
}

std::shared_ptr<platform::graphics::Image> vxRoutesImage(const std::string& name,
                                                         const platform::graphics::Color& tint) {
  if (auto tinted = imageNamed(name, tint))
    return tinted;
  return platform::graphics::Image::imageNamed(name);
}
