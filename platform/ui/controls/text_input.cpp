#include "platform/ui/controls/text_input.h"

#include <algorithm>

namespace platform::ui {

size_t lastCharacterLength(const std::string& text, size_t end) {
  end = std::min(end, text.size());
  size_t start = end;
  while (start > 0) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
      break;
  }
  return end - start;
}

std::string replacingRange(const std::string& text,
                           TextRange range,
                           const std::string& replacement) {
  size_t loc = std::min(range.location, text.size());
  size_t len = std::min(range.length, text.size() - loc);
  std::string out = text;
  out.replace(loc, len, replacement);
  return out;
}

size_t characterCount(const std::string& text) {
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

}  // namespace platform::ui
