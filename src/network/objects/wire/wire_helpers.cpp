#include "src/network/objects/wire/wire_helpers.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/foundation/locale.h"
#include "src/framework/encoding/base64.h"

namespace network {

std::string serverTimestampString(platform::Date date) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", date.secondsSince1970 * 1000.0);
  return buf;
}

platform::Date serverTimestampValue(std::int64_t millis) {
  return platform::Date(static_cast<double>(millis) * 0.001);
}

platform::Date serverTimestampValue(const platform::Value& value) {
  return serverTimestampValue(value.integerValue());
}

platform::Date serverTimestampValue(std::string_view text) {
  return serverTimestampValue(platform::parseLeadingInteger(text));
}

const platform::Value* objectForKey(const platform::Value& dictionary, std::string_view key) {
  if (!dictionary.isDictionary())
    return nullptr;
  const auto& dict = dictionary.asDictionary();
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

const platform::Value* objectForKeyIgnoringNSNull(const platform::Value& dictionary,
                                                  std::string_view key) {
  const platform::Value* value = objectForKey(dictionary, key);
  return value && !value->isNull() ? value : nullptr;
}

std::string kestravonLocale(const std::vector<std::string>& preferredLanguages,
                            std::string_view countryCode) {
  std::string language = preferredLanguages.empty() ? std::string() : preferredLanguages.front();
  return language + "-" + std::string(countryCode);
}

std::string kestravonLocale() {
  return kestravonLocale(platform::Locale::preferredLanguages(),
                         platform::Locale::current().countryCode());
}

}  // namespace network

std::string VXNetworkHelper::base64StringForData(const platform::Data& data) {
  std::string text = base64EncodingWithLineLength(data, 76);
  // The encoder ends a full last line with a line feed; the wire form does not.
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

std::optional<platform::Data> VXNetworkHelper::dataForBase64String(std::string_view text) {
  static const std::array<std::int8_t, 256> kDecode = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
      table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
  }();

  platform::Data out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int inGroup = 0;
  int padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    std::int8_t bits = kDecode[static_cast<unsigned char>(c)];
    if (bits < 0)
      continue;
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
  switch (inGroup) {
    case 0:
      if (padding != 0)
        return std::nullopt;
      break;
    case 2:
      if (padding != 0 && padding != 2)
        return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(group >> 4));
      break;
    case 3:
      if (padding != 0 && padding != 1)
        return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(group >> 10));
      out.push_back(static_cast<std::uint8_t>(group >> 2));
      break;
    default:
      return std::nullopt;  // a single character cannot hold a byte
  }
  return out;
}
