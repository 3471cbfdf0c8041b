/*
 * Common ground of the number-based formatters: it holds the style, unit system and unit flag, and
 * offers helpers that set the fraction digits and append the unit word. The locale is applied
 * here, before a derived constructor's body sets its number style.
 */
#include "src/framework/formatters/vx_formatter_protocol.h"

VXNumberFormatterBase::VXNumberFormatterBase(std::int32_t style,
                                             bool isMetric,
                                             const std::optional<platform::Locale>& locale,
                                             bool usingUnit)
    : style_(style), metric_(isMetric), unit_(usingUnit) {
  if (locale)
    setLocale(*locale);
}

void VXNumberFormatterBase::setExactFractionDigits(int digits) {
  setMaximumFractionDigits(digits);
  setMinimumFractionDigits(digits);
}

void VXNumberFormatterBase::useWholeNumbers(bool grouping) {
  setNumberStyle(Style::Decimal);
  setMaximumFractionDigits(0);
  setUsesGroupingSeparator(grouping);
}

void VXNumberFormatterBase::setFractionDigitsByStyle(std::int32_t style) {
  switch (style) {
    case 2:
      setExactFractionDigits(2);
      break;
    case 1:
      setExactFractionDigits(1);
      break;
    // Only the maximum is set, so this case asks for no particular minimum.
    case 0:
      setMaximumFractionDigits(0);
      break;
    default:
      break;
  }
}

std::string VXNumberFormatterBase::withUnit(std::string text, const platform::Value& value) const {
  if (unit_) {
    // Without a unit word the text goes back with no trailing space.
    if (auto word = unit(value)) {
      text += ' ';
      text += *word;
    }
  }
  return text;
}
