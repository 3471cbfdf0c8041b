/*
 * Turns bytes into Base64 text and back, with both directions sharing one alphabet string.
 * Encoding computes the exact output length first and then writes through a raw pointer, so the
 * size formula and the loops must stay in step. Decoding builds its reverse table from the same
 * string on first use, gathers six bits per character, and judges padding after the whole text is
 * read.
 */
#include "src/framework/encoding/base64.h"

#include <algorithm>
#include <array>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64EncodingWithLineLength(const platform::Data& data, std::uint32_t lineLength) {
  const size_t groups = (data.size() + 2) / 3;
  // A line holds lineLength rounded up to whole groups.
  const size_t groupsPerLine = lineLength ? (lineLength + 3) / 4 : 0;
  // A last line that is exactly full gets a feed too: 6 bytes with lineLength 4 give 2 groups, 2
  // feeds and 10 characters.
  const size_t lineFeeds = groupsPerLine ? groups / groupsPerLine : 0;
  std::string out(groups * 4 + lineFeeds, '\0');
  char* o = out.data();
  const std::uint8_t* in = data.data();
  const size_t whole = data.size() / 3;
  size_t inLine = 0;
  for (size_t g = 0; g < whole; ++g, in += 3) {
    const std::uint32_t triple = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    o[0] = kAlphabet[(triple >> 18) & 0x3f];
    o[1] = kAlphabet[(triple >> 12) & 0x3f];
    o[2] = kAlphabet[(triple >> 6) & 0x3f];
    o[3] = kAlphabet[triple & 0x3f];
    o += 4;
    if (groupsPerLine && ++inLine == groupsPerLine) {
      *o++ = '\n';
      inLine = 0;
    }
  }
  // One or two bytes left over still make a four-character group, which counts towards the line
  // like a whole one.
  if (const size_t rest = data.size() - whole * 3; rest > 0) {
    const std::uint32_t b0 = in[0];
    const std::uint32_t b1 = rest > 1 ? in[1] : 0;
    const std::uint32_t triple = (b0 << 16) | (b1 << 8);
    o[0] = kAlphabet[(triple >> 18) & 0x3f];
    o[1] = kAlphabet[(triple >> 12) & 0x3f];
    o[2] = rest > 1 ? kAlphabet[(triple >> 6) & 0x3f] : '=';
    o[3] = '=';
    o += 4;
    if (groupsPerLine && ++inLine == groupsPerLine)
      *o++ = '\n';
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
  // Two leftover characters want two "=", three want one. A single one carries just 6 bits, too
  // few for a byte, so it fails even when padding is optional.
  const int wantedPadding = inGroup == 0 ? 0 : 4 - inGroup;
  if (inGroup == 1 || (padding != 0 && padding != wantedPadding) ||
      (options.requirePadding && padding != wantedPadding))
    return std::nullopt;
  // Two characters hold 12 bits, so the low 4 are dropped unchecked; three hold 18 and lose 2.
  if (inGroup == 2) {
    out.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (inGroup == 3) {
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}
