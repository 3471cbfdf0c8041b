#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace platform::maps {

// Map errors, in the phone's map error domain and codes.
namespace map_error {
inline constexpr const char* kDomain = "MKErrorDomain";
enum Code : std::int64_t {
  kUnknown = 1,
  kServerFailure = 2,
  kLoadingThrottled = 3,
};
}  // namespace map_error

// A tile of a tile overlay: column, row, level and the screen scale it is for.
struct TileOverlayPath {
  long x = 0;
  long y = 0;
  int z = 0;
  double contentScaleFactor = 1;
};

// A tile URL template: "https://host/{z}/{x}/{y}.png", with {x}, {y} and {z}
// required and {scale} and {apikey} allowed. Only https, http and file
// templates are taken; anything else is refused when parsed.
class TileURLTemplate {
 public:
  static Result<TileURLTemplate> parse(std::string_view text);

  const std::string& text() const { return text_; }
  const std::string& scheme() const { return scheme_; }
  bool isFile() const { return scheme_ == "file"; }
  // The URL of a tile, with the key (percent-encoded) for {apikey}.
  std::string urlStringForPath(const TileOverlayPath& path, std::string_view apiKey = {}) const;

 private:
  TileURLTemplate() = default;
  std::string text_;
  std::string scheme_;
};

}  // namespace platform::maps
