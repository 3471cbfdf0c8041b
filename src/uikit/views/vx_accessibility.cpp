/*
 * Looks the key up in the shared localization, or answers the key itself when there is none.
 */
#include "src/uikit/views/vx_accessibility.h"

#include "src/framework/localization/vx_localization.h"

std::string VXAccessibilityText(const std::string& key) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, "accessibility label") : key;
}
