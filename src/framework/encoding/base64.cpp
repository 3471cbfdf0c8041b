#include "src/framework/encoding/base64.h"

#include <algorithm>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64EncodingWithLineLength(const platform::Data& data, std::uint32_t lineLength) {
  std::string out;
  const size_t groups = (data.size() + 2) / 3;
  out.reserve(groups * 4 + (lineLength ? groups * 4 / lineLength + 1 : 0));
  size_t lineCount = 0;
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t have = std::min<size_t>(3, data.size() - i);
    const std::uint32_t b0 = data[i];
    const std::uint32_t b1 = have > 1 ? data[i + 1] : 0;
    const std::uint32_t b2 = have > 2 ? data[i + 2] : 0;
    const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(triple >> 18) & 0x3f];
    out += kAlphabet[(triple >> 12) & 0x3f];
    out += have > 1 ? kAlphabet[(triple >> 6) & 0x3f] : '=';
    out += have > 2 ? kAlphabet[triple & 0x3f] : '=';
    lineCount += 4;
    if (lineLength > 0 && lineCount >= lineLength) {
      out += '\n';
      lineCount = 0;
    }
  }
  return out;
}
