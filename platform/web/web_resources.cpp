/*
 * Decides which addresses a page may load, fetches them, and decodes and caches the images among
 * them. fetchResource asks mayLoadResource first, then reads a file at once or starts a
 * connection, and reports through the main queue either way. Images are measured from their header
 * bytes before any decoding, and decoded ones can be kept in a process-wide cache keyed by
 * address. Page text in a Latin character set is turned into UTF-8 separately.
 */
#include "platform/web/web_resources.h"

#include <filesystem>

#include "platform/foundation/cache.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url_connection.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"

namespace platform::web {

namespace {

// Decoded page images kept for pages shown again: their pixels' bytes.
constexpr std::size_t kImageCacheBytes = 48u << 20;

// The cache is allocated once and not deleted, so code still running while the process exits can't
// meet a destroyed cache.
Cache<std::string, std::shared_ptr<const graphics::Image>>& imageCache() {
  static auto* cache = [] {
    auto* c = new Cache<std::string, std::shared_ptr<const graphics::Image>>();
    c->setTotalCostLimit(kImageCacheBytes);
    return c;
  }();
  return *cache;
}

// A PNG opens with an 8-byte signature, then the header chunk's length and type at 8 to 15, the
// width at 16 and the height at 20. Hence the minimum of 24 bytes.
std::optional<std::pair<int, int>> pngSize(const Data& d) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (d.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), d.begin()))
    return std::nullopt;
  // The top byte is widened before its shift, so a value with the high bit set stays positive and
  // is caught by the upper bound below rather than turning negative.
  auto be32 = [&](size_t at) {
    return (static_cast<long long>(d[at]) << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3];
  };
  const long long w = be32(16), h = be32(20);
  if (w <= 0 || h <= 0 || w > (1 << 30) || h > (1 << 30))
    return std::nullopt;
  return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

// Walks the marker segments from one to the next until a start-of-frame segment, which holds the
// size. Data that breaks the chain or ends before that gives nullopt.
std::optional<std::pair<int, int>> jpegSize(const Data& d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8)
    return std::nullopt;
  size_t i = 2;
  while (i + 4 <= d.size()) {
    if (d[i] != 0xFF)
      return std::nullopt;
    const std::uint8_t marker = d[i + 1];
    // Extra 0xFF bytes may pad the space before a marker; step over one at a time.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone with no length field, so only their two bytes are skipped.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    // The length counts its own two bytes, so anything below 2 is malformed.
    const size_t length = (static_cast<size_t>(d[i + 2]) << 8) | d[i + 3];
    if (length < 2)
      return std::nullopt;
    // C4, C8 and CC lie in the same range but are not frame headers.
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (i + 9 > d.size())
        return std::nullopt;
      // After the marker, the length and one precision byte come the height and then the width,
      // the reverse of PNG.
      const int h = (d[i + 5] << 8) | d[i + 6];
      const int w = (d[i + 7] << 8) | d[i + 8];
      if (w <= 0 || h <= 0)
        return std::nullopt;
      return std::make_pair(w, h);
    }
    i += 2 + length;
  }
  return std::nullopt;
}

// Compares whole path components, so a root named "app" does not admit a sibling named "app2", as
// a plain text prefix would.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& root) {
  auto f = file.begin(), r = root.begin();
  for (; r != root.end(); ++r, ++f) {
    if (r->empty())
      continue;  // a trailing separator
    if (f == file.end() || *f != *r)
      return false;
  }
  return true;
}

}  // namespace

bool mayLoadResource(const URL& url, const std::string& localRoot) {
  const std::string& scheme = url.scheme();
  if (scheme == "http" || scheme == "https")
    return !url.host().empty();
  if (scheme != "file" || localRoot.empty())
    return false;
  std::error_code error;
  // Both paths are made canonical, which resolves symbolic links and ".." before they are
  // compared.
  const auto root = std::filesystem::weakly_canonical(localRoot, error);
  if (error)
    return false;
  const auto file = std::filesystem::weakly_canonical(url.path(), error);
  return !error && isInside(file, root);
}

std::optional<std::pair<int, int>> announcedPixelSize(const Data& data) {
  if (auto png = pngSize(data))
    return png;
  return jpegSize(data);
}

std::shared_ptr<const graphics::Image> decodeWebImage(const Data& data) {
  // The announced size is checked first, so a small file that declares huge dimensions is turned
  // away before memory is spent on its pixels. The limit is on the product: 5000 by 3000 is
  // 15,000,000 and passes under 16,777,216.
  auto size = announcedPixelSize(data);
  if (!size || static_cast<long long>(size->first) * size->second > kMaximumImagePixels)
    return nullptr;
  auto decoded = graphics::Image::decode(data, 1.0);
  if (!decoded)
    return nullptr;
  auto image = *decoded;
  // The header may have lied; the pixels decide.
  if (!image ||
      static_cast<long long>(image->pixelWidth()) * image->pixelHeight() > kMaximumImagePixels)
    return nullptr;
  return image;
}

namespace web_image_cache {

std::shared_ptr<const graphics::Image> imageForAddress(const std::string& address) {
  return imageCache().objectForKey(address).value_or(nullptr);
}

void storeImage(const std::string& address, std::shared_ptr<const graphics::Image> image) {
  if (!image)
    return;
  // Counted at four bytes a pixel: a 1000 by 500 image costs 2,000,000 bytes.
  const size_t bytes = static_cast<size_t>(image->pixelWidth()) * image->pixelHeight() * 4;
  imageCache().setObject(address, std::move(image), bytes);
}

void removeAllImages() {
  imageCache().removeAllObjects();
}

}  // namespace web_image_cache

std::shared_ptr<URLConnection> fetchResource(
    const URL& url,
    std::size_t maximumBytes,
    const std::string& localRoot,
    std::function<void(std::shared_ptr<const Data>)> done) {
  if (!mayLoadResource(url, localRoot)) {
    // Refusals and file reads are also answered through the queue, so done does not run before
    // this function has returned.
    DispatchQueue::main()->async([done] { done(nullptr); });
    return nullptr;
  }
  if (url.isFileURL()) {
    auto contents = FileManager::defaultManager().contentsAtPath(url.path());
    std::shared_ptr<const Data> body;
    if (contents && contents->size() <= maximumBytes)
      body = std::make_shared<const Data>(std::move(*contents));
    DispatchQueue::main()->async([done, body] { done(body); });
    return nullptr;
  }
  URLRequest request(url);
  request.maximumResponseLength = maximumBytes;
  auto body = std::make_shared<Data>();
  // Shared between the handlers: a status of 400 or more makes onFinish report nullptr, even
  // though the body arrived whole.
  auto ok = std::make_shared<bool>(true);
  URLConnection::Handlers handlers;
  handlers.onResponse = [ok](URLConnection&, const HTTPURLResponse& response) {
    *ok = response.statusCode < 400;
  };
  handlers.onData = [body](URLConnection&, const Data& data) {
    body->insert(body->end(), data.begin(), data.end());
  };
  handlers.onFinish = [body, ok, done](URLConnection&) { done(*ok ? body : nullptr); };
  handlers.onFailure = [done](URLConnection&, const Error&) { done(nullptr); };
  return URLConnection::create(std::move(request), std::move(handlers), DispatchQueue::main());
}

std::string pageTextAsUTF8(std::string body, const std::string& charset) {
  const std::string set = text::asciiLowercased(charset);
  if (set != "iso-8859-1" && set != "latin1" && set != "iso8859-1" && set != "windows-1252" &&
      set != "cp1252")
    return body;
  std::string out;
  // Each byte from 0x80 up becomes two, so an eighth is added as a guess that suits mostly ASCII
  // text.
  out.reserve(body.size() + body.size() / 8);
  for (char ch : body) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes 0xC3
      // 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace platform::web
