/*
 * Small inline lookups: a missing colour becomes a fallback and a value that cannot be formatted
 * becomes empty text, so callers can use both directly, whereas the style sheet may come back
 * null.
 */
#pragma once

// Internal to the graph page's files (vx_session_detail_graph*.cpp, vx_graph*.cpp): the texts,
// colours and formats they share.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "src/framework/formatters/vx_formatter_protocol.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

class VXDatabaseSession;
class VXSplitCalculator;
class VXSplitCalculatorModel;

inline std::string graphText(const char* key) {
  return sessionDetailLocalized(key, key);
}

// Null when the global sheet is of another type, so test the result before using it.
inline std::shared_ptr<VXKestravonStyleSheet> graphSheet() {
  return std::dynamic_pointer_cast<VXKestravonStyleSheet>(VXStyleSheet::globalStyleSheet());
}

// Only an absent colour is replaced; a transparent one counts as present and is kept.
inline platform::graphics::Color graphColor(
    std::optional<platform::graphics::Color> color,
    platform::graphics::Color fallback = platform::graphics::Color::grayColor()) {
  return color.value_or(fallback);
}

inline std::string graphFormatted(VXNumberFormatterBase& formatter, const platform::Value& value) {
  return formatter.stringForObjectValue(value).value_or("");
}
