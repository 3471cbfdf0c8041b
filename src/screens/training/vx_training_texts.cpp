/*
 * Turns text keys, formats and font choices into what the training screens display. The two format
 * functions substitute by hand and return a new string; they do not localize, so a caller passes a
 * format already looked up.
 */
#include "src/screens/training/vx_training_texts.h"

#include <cctype>
#include <vector>

#include "src/framework/localization/vx_localization.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

std::string VXTrainingLocalized(const std::string& key) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, key) : key;
}

// With the arguments "a" and "b", "%2$@ of %@" gives "b of a": a numbered placeholder does not
// advance the running index. A placeholder without an argument yields nothing, and an unknown one
// such as "%5d" is copied as it stands.
std::string VXTrainingFormat(const std::string& format, std::initializer_list<std::string> args) {
  const std::vector<std::string> values(args);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    // "%n$@" names its argument; "%@" takes the next one; "%%" is a percent sign.
    size_t j = i + 1;
    size_t position = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
      position = position * 10 + static_cast<size_t>(format[j++] - '0');
    if (position > 0 && j + 1 < format.size() && format[j] == '$' && format[j + 1] == '@') {
      if (position <= values.size())
        out += values[position - 1];
      // Stops on the "@"; the loop's own increment steps past it.
      i = j + 1;
    } else if (format[i + 1] == '@') {
      if (next < values.size())
        out += values[next++];
      i += 1;
    } else if (format[i + 1] == '%') {
      out += '%';
      i += 1;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Conversions are tried in list order, not by position: "%ld of %d" with 3 becomes "%ld of 3". A
// format with none comes back unchanged.
std::string VXTrainingFormatNumber(const std::string& format, std::int64_t number) {
  for (const char* conversion : {"%d", "%ld", "%zd", "%lld", "%i"})
    if (auto at = format.find(conversion); at != std::string::npos)
      return format.substr(0, at) + std::to_string(number) +
             format.substr(at + std::char_traits<char>::length(conversion));
  return format;
}

std::optional<VXStyleSheetFont> VXTrainingPlanFont(
    std::optional<VXStyleSheetFont> (VXKestravonStyleSheet::*font)() const) {
  auto sheet = std::dynamic_pointer_cast<VXKestravonStyleSheet>(VXStyleSheet::globalStyleSheet());
  return sheet ? ((*sheet).*font)() : VXStyleSheet::globalStyleSheet()->tableCellLabelFont();
}
