/*
 * Helpers the pickers call for label texts, rounding, row indices and a two-column layout; none of
 * them keeps state between calls.
 */
#include "src/uikit/pickers/vx_picker_support.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/foundation/locale.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

// Without a shared localization the key itself becomes the text.
std::string VXPickerLocalized(const std::string& key, const std::string& comment) {
  if (auto l = VXLocalization::sharedLocalization())
    return l->localizedStringWithKey(key, comment);
  return key;
}

std::string VXPickerDecimalSeparator() {
  return platform::Locale::current().decimalSeparator();
}

std::string VXPickerTwoDigits(long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02ld", value);
  return buffer;
}

long VXPickerNearest(double value) {
  return VXPickerInteger(std::round(value));
}

int VXPickerRow(long row) {
  return static_cast<int>(std::clamp<long>(row, 0, INT32_MAX));
}

// The right width, midX + 30, fills the rest when the bounds start at x = 0: 320 points give
// widths of 130 and 190.
VXPickerSideBySide VXPickerSideBySideFrames(const platform::graphics::Rect& bounds) {
  return {platform::graphics::Rect(0, 0, bounds.midX() - 30, bounds.height()),
          platform::graphics::Rect(bounds.midX() - 30, 0, bounds.midX() + 30, bounds.height())};
}
