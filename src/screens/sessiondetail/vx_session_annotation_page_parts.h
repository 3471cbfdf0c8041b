#pragma once

// Internal to the annotation pages' files: the strip
// and note sizes, the pages' layout and the small helpers they share.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"

inline constexpr double kAnnotationStripHeight = 180;

// Both pages' layout, registered as their nibs.
platform::ui::NibContents buildAnnotationPage(const std::shared_ptr<platform::Object>& owner);

inline void annotationPageLog(const std::string& message) {
  std::fprintf(stderr, "pictures page: %s\n", message.c_str());
}

inline double annotationScreenWidth() {
  return platform::ui::Screen::mainScreen().bounds().size.width;
}

inline std::shared_ptr<VXSessionDetailData> annotationRowOf(const platform::Value& item) {
  return item.asObjectOf<VXSessionDetailData>();
}

inline platform::graphics::Color annotationColor(const std::optional<platform::graphics::Color>& c,
                                                 const platform::graphics::Color& fallback) {
  return c.value_or(fallback);
}
