#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace platform {
class URLConnection;
}
namespace platform::graphics {
class Image;
}

namespace platform::web {

// Bounds of what a page may make the app fetch and decode.
inline constexpr std::size_t kMaximumImageBytes = 8u << 20;
inline constexpr std::size_t kMaximumStyleSheetBytes = 512u << 10;
inline constexpr long long kMaximumImagePixels = 4096LL * 4096;
inline constexpr std::size_t kMaximumImagesPerPage = 64;
inline constexpr std::size_t kMaximumStyleSheetsPerPage = 16;

// Whether a page may fetch the address: web addresses always; files only inside `localRoot`
// (the app's bundle, for a page the app loaded from there), never with ".." leading out.
bool mayLoadResource(const URL& url, const std::string& localRoot);

// The pixel size a PNG or JPEG announces in its header; nullopt for anything else.
std::optional<std::pair<int, int>> announcedPixelSize(const Data& data);
// A PNG or JPEG of at most kMaximumImagePixels, one pixel a point; nullptr otherwise.
std::shared_ptr<const graphics::Image> decodeWebImage(const Data& data);

// Decoded images of web pages by address, shared by every page (a page shown again draws
// at once). Bounded by the bytes of their pixels. Thread-safe.
namespace web_image_cache {
std::shared_ptr<const graphics::Image> imageForAddress(const std::string& address);
void storeImage(const std::string& address, std::shared_ptr<const graphics::Image> image);
void removeAllImages();
}  // namespace web_image_cache

// Fetches a page's resource through the URL loading system (the shared cookies), or from a
// file the page may read; at most `maximumBytes` are taken, a larger answer fails. `done`
// hears on the main queue once, with the body or nullptr. The connection is returned for
// cancelling (nullptr for a file, read at once).
std::shared_ptr<URLConnection> fetchResource(const URL& url,
                                             std::size_t maximumBytes,
                                             const std::string& localRoot,
                                             std::function<void(std::shared_ptr<const Data>)> done);

// Text of a page in another character set as UTF-8: ISO 8859-1 and Windows-1252 are
// converted; anything else is taken as UTF-8.
std::string pageTextAsUTF8(std::string body, const std::string& charset);

}  // namespace platform::web
