#include "src/framework/encoding/base64.h"

#include <algorithm>
#include <array>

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

std::optional<platform::Data> base64Decode(std::string_view text, Base64DecodeOptions options) {
  static const std::array<std::int8_t, 256> kDecode = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
      table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
  }();

  platform::Data out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int inGroup = 0;
  int padding = 0;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t')
      continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    std::int8_t bits = kDecode[static_cast<unsigned char>(c)];
    if (bits < 0) {
      if (options.ignoreUnknownCharacters)
        continue;
      return std::nullopt;
    }
    if (padding > 0)
      return std::nullopt;  // data after padding
    group = (group << 6) | static_cast<std::uint32_t>(bits);
    if (++inGroup == 4) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      inGroup = 0;
    }
  }
  const int wantedPadding = inGroup == 0 ? 0 : 4 - inGroup;
  if (inGroup == 1 || (padding != 0 && padding != wantedPadding) ||
      (options.requirePadding && padding != wantedPadding))
    return std::nullopt;
  if (inGroup == 2) {
    out.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (inGroup == 3) {
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}
