/*
 * Puts one integer into a localized format string with a small scanner and looks such strings up
 * in the shared localization. Plain text is copied through; a recognized integer conversion is
 * rebuilt from its parsed flags and width, so snprintf only sees the fixed formats written here.
 */
#include "src/framework/units/vx_text_format.h"

#include <cctype>
#include <cstdio>

#include "src/framework/localization/vx_localization.h"

std::string vxFormatInt(std::string_view format, std::int64_t value) {
  std::string out;
  out.reserve(format.size() + 8);
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    // %[n$][flags][width][length]conversion
    size_t j = i + 1;
    size_t digitsStart = j;
    // Digits are an argument position only when a $ follows. Otherwise j goes back and they are
    // read again as flags and width: in "%02d" the 0 becomes the flag and the 2 the width.
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
      ++j;
    if (j < format.size() && format[j] == '$' && j > digitsStart)
      ++j;
    else
      j = digitsStart;
    bool zeroPad = false;
    bool leftAlign = false;
    while (j < format.size() &&
           (format[j] == '0' || format[j] == '-' || format[j] == '+' || format[j] == ' ')) {
      zeroPad |= format[j] == '0';
      leftAlign |= format[j] == '-';
      ++j;
    }
    int width = 0;
    // The test before each digit caps width at 639 (63, then a 9), so the multiplication can't
    // overflow.
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && width < 64) {
      width = width * 10 + (format[j] - '0');
      ++j;
    }
    while (j < format.size() &&
           (format[j] == 'l' || format[j] == 'h' || format[j] == 'q' || format[j] == 'z'))
      ++j;
    if (j < format.size() && (format[j] == 'd' || format[j] == 'i' || format[j] == 'u')) {
      char buf[96];
      // Left alignment is tested first because it overrides zero padding, as in printf.
      if (leftAlign)
        std::snprintf(buf, sizeof buf, "%-*lld", width, static_cast<long long>(value));
      else if (zeroPad)
        std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
      else
        std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(value));
      out += buf;
      i = j + 1;
      continue;
    }
    // Not an integer conversion: keep the text as it is.
    out.push_back(c);
    // Only the % is consumed; the characters after it are then copied as plain text.
    ++i;
  }
  return out;
}

std::string vxLocalized(const std::string& key, const std::string& comment) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(key, comment);
}

std::string vxLocalized(const std::string& key) {
  return vxLocalized(key, key);
}
