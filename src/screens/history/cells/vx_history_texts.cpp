/*
 * Looks up user-visible strings and fills their placeholders without calling printf. The formatter
 * walks the string once and parses each placeholder by hand: an optional position, then padding, a
 * length modifier and the type letter. Arguments arrive as finished text, so the type letter only
 * ends the placeholder and converts nothing.
 */
#include "src/screens/history/cells/vx_history_texts.h"

#include <cctype>

#include "src/framework/localization/vx_localization.h"

std::string historyLocalized(const std::string& key, const std::string& comment) {
  auto localization = VXLocalization::sharedLocalization();
  // Without a localization object the key itself is returned, so callers still get readable text.
  return localization ? localization->localizedStringWithKey(key, comment) : key;
}

std::string historyFormat(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t position = 0;
    size_t digits = j;
    while (digits < format.size() && std::isdigit(static_cast<unsigned char>(format[digits])))
      ++digits;
    if (digits > j && digits < format.size() && format[digits] == '$') {
      position = std::stoul(format.substr(j, digits - j));
      j = digits + 1;
    }
    // Width and zero padding apply to numbers only: the argument is already text.
    size_t width = 0;
    bool zero = false;
    if (j < format.size() && format[j] == '0') {
      zero = true;
      ++j;
    }
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
      width = width * 10 + static_cast<size_t>(format[j++] - '0');
    if (j < format.size() && (format[j] == 't' || format[j] == 'l' || format[j] == 'z'))
      ++j;
    if (j < format.size() && format[j] == 'l')
      ++j;
    if (j >= format.size() ||
        (format[j] != '@' && format[j] != 'd' && format[j] != 'i' && format[j] != 'u')) {
      // Only the '%' is copied and the loop goes on with the next character, so "%x" comes out
      // unchanged.
      out += format[i];
      continue;
    }
    // Numbered forms leave next alone: "%2$@" gives position 2 and takes args[1]. A missing
    // argument becomes empty text.
    const size_t index = position > 0 ? position - 1 : next++;
    std::string arg = index < args.size() ? args[index] : std::string();
    // "%02d" with "5" gives "05"; text longer than the width is never cut.
    if (arg.size() < width)
      arg.insert(0, width - arg.size(), zero ? '0' : ' ');
    out += arg;
    i = j;
  }
  return out;
}
