/*
 * Checks a tile URL template once, then fills it in for single tiles. Parsing walks the text,
 * validates the placeholders and builds a sample URL with a 0 for each, so that the URL parser can
 * judge scheme and host. Only a template that passes is returned, and the default constructor is
 * private, so urlStringForPath can walk the same text without error checks.
 */
#include "platform/maps/tile_template.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/foundation/url.h"

namespace platform::maps {
namespace {

constexpr size_t kMaxTemplateLength = 2048;

Error templateError(const std::string& why) {
  return Error(map_error::kDomain, map_error::kUnknown, "The tile URL template " + why);
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. For '/', 0x2F, the
// high half gives 2 and the low half F, hence "%2F".
std::string percentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string formatScale(double scale) {
  // Zero, negative, NaN and infinite scales count as 1. The %g below drops trailing zeros: 2.0
  // gives "2" and 1.5 gives "1.5".
  if (!(scale > 0) || !std::isfinite(scale))
    scale = 1;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", scale);
  return buffer;
}

}  // namespace

Result<TileURLTemplate> TileURLTemplate::parse(std::string_view text) {
  if (text.empty())
    return templateError("is empty");
  if (text.size() > kMaxTemplateLength)
    return templateError("is too long");
  bool hasX = false, hasY = false, hasZ = false;
  std::string sample;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The cast keeps UTF-8 bytes above 0x7F from comparing as negative and being refused as
    // control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return templateError("contains a space or a control character");
    if (c == '}')
      return templateError("has a '}' without '{'");
    if (c != '{') {
      sample += c;
      continue;
    }
    size_t end = text.find('}', i);
    if (end == std::string_view::npos)
      return templateError("has a '{' without '}'");
    std::string_view name = text.substr(i + 1, end - i - 1);
    if (name == "x")
      hasX = true;
    else if (name == "y")
      hasY = true;
    else if (name == "z")
      hasZ = true;
    else if (name != "scale" && name != "apikey")
      return templateError("has an unknown placeholder {" + std::string(name) + "}");
    sample += "0";
    i = end;
  }
  if (!hasX || !hasY || !hasZ)
    return templateError("needs the placeholders {x}, {y} and {z}");
  auto url = URL::parse(sample);
  if (!url)
    return templateError("is not a URL");
  if (url->scheme() != "https" && url->scheme() != "http" && url->scheme() != "file")
    return templateError("must be an https, http or file URL");
  if (url->scheme() != "file" && url->host().empty())
    return templateError("has no host");
  TileURLTemplate result;
  result.text_ = std::string(text);
  result.scheme_ = url->scheme();
  return result;
}

std::string TileURLTemplate::urlStringForPath(const TileOverlayPath& path,
                                              std::string_view apiKey) const {
  std::string out;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] != '{') {
      out += text_[i];
      continue;
    }
    size_t end = text_.find('}', i);
    // After x, y, z and scale, apikey is the only name that parse lets through, so the last branch
    // needs no test. A placeholder added to parse alone would be filled with the key.
    std::string_view name = std::string_view(text_).substr(i + 1, end - i - 1);
    if (name == "x")
      out += std::to_string(path.x);
    else if (name == "y")
      out += std::to_string(path.y);
    else if (name == "z")
      out += std::to_string(path.z);
    else if (name == "scale")
      out += formatScale(path.contentScaleFactor);
    else
      out += percentEncode(apiKey);
    i = end;
  }
  return out;
}

}  // namespace platform::maps
