/*
 * Turns a printf-style format into a map from argument position to kind, and compares two such
 * maps to tell whether one format can replace the other. A single pass reads each conversion in
 * the order position, flags, width, precision, length, type. Conversions without a position draw
 * the next number from a shared counter. Flags and literal widths are skipped, since they consume
 * no argument.
 */
#include "src/framework/localization/vx_format_placeholders.h"

#include <cctype>
#include <cstring>

namespace {

bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads digits at i; -1 when there are none.
int readNumber(std::string_view s, size_t& i) {
  if (i >= s.size() || !isDigit(s[i]))
    return -1;
  long n = 0;
  while (i < s.size() && isDigit(s[i])) {
    n = n * 10 + (s[i] - '0');
    // The cap keeps a long run of digits from overflowing n, while i still moves past all of them:
    // "99999999" reads as 10000.
    if (n > 10000)
      n = 10000;
    ++i;
  }
  return static_cast<int>(n);
}

// The first use of a position fixes its kind. "%1$@ %1$@" is one object argument, while "%1$@
// %1$d" fails.
bool assign(std::map<int, std::string>& args, int position, const std::string& kind) {
  auto [it, inserted] = args.emplace(position, kind);
  return inserted || it->second == kind;
}

}  // namespace

std::optional<std::map<int, std::string>> formatPlaceholders(std::string_view format) {
  std::map<int, std::string> args;
  int next = 1;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%')
      continue;
    ++i;
    if (i >= format.size())
      return std::nullopt;
    if (format[i] == '%')
      continue;

    // Optional "n$" position.
    int position = -1;
    size_t save = i;
    int n = readNumber(format, i);
    if (n > 0 && i < format.size() && format[i] == '$') {
      position = n;
      ++i;
    } else {
      // Digits without "$" were a width, so go back and let the width step read them: the 5 in
      // "%5d".
      i = save;
    }
    while (i < format.size() && std::strchr("-+ #0'", format[i]))
      ++i;
    // Width and precision, either of which may take an int argument ("*").
    for (int part = 0; part < 2; ++part) {
      if (part == 1) {
        if (i >= format.size() || format[i] != '.')
          break;
        ++i;
      }
      if (i < format.size() && format[i] == '*') {
        ++i;
        int starPosition = -1;
        size_t starSave = i;
        int m = readNumber(format, i);
        if (m > 0 && i < format.size() && format[i] == '$') {
          starPosition = m;
          ++i;
        } else {
          i = starSave;
        }
        // A star takes its argument before the value it formats, so "%.*f" gives 1 = int and 2 =
        // double.
        if (!assign(args, starPosition > 0 ? starPosition : next++, "int"))
          return std::nullopt;
      } else {
        readNumber(format, i);
      }
    }

    bool isLong = false;
    while (i < format.size() && std::strchr("hlqLzjt", format[i])) {
      // "h" leaves the kind at int, as shorter integers are promoted when passed as variable
      // arguments. The flag matters only for integer conversions; "%lf" stays a double.
      if (std::strchr("lqzjt", format[i]))
        isLong = true;
      ++i;
    }
    if (i >= format.size())
      return std::nullopt;

    std::string kind;
    char c = format[i];
    if (c == '@')
      kind = "object";
    else if (std::strchr("diouxXD", c))
      kind = isLong ? "long" : "int";
    else if (std::strchr("fFeEgGaA", c))
      kind = "double";
    else if (c == 's')
      kind = "cstring";
    else if (c == 'S')
      kind = "unichars";
    else if (c == 'p')
      kind = "pointer";
    else if (c == 'c')
      kind = "char";
    else if (c == 'C')
      kind = "unichar";
    else
      return std::nullopt;

    if (!assign(args, position > 0 ? position : next++, kind))
      return std::nullopt;
  }
  return args;
}

bool formatPlaceholdersMatch(std::string_view format, std::string_view reference) {
  auto a = formatPlaceholders(format);
  auto b = formatPlaceholders(reference);
  // Two malformed texts cannot be formats the app uses; they are plain text.
  if (!a || !b)
    return !a && !b;
  // Order in the text does not matter: "%2$@ %1$d" matches "%d %@", as both give 1 = int and 2 =
  // object. A dropped argument makes the maps differ.
  return *a == *b;
}
