#include "platform/imagepicker/photo_library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"

namespace platform::imagepicker {

namespace {

namespace fs = std::filesystem;

constexpr size_t kFirstHeaderBytes = 16 * 1024;
constexpr size_t kHeaderBytes = 256 * 1024;
constexpr std::uintmax_t kMaximumFileSize = 256ull << 20;

std::string setting(const char* key) {
  return UserDefaults::standardUserDefaults()->stringForKey(key).value_or("");
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         p[3];
}

Result<Data> readFile(const std::string& path, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return Error(kErrorDomain, kErrorNotAnImage, "The picture cannot be read.");
  // Read straight into a buffer of the file's size: growing one as bytes come in
  // copies a large picture many times over.
  struct stat st {};
  size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 65536;
  Data out(std::min(limit, expected));
  size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (out.size() >= limit)
        break;
      out.resize(std::min(limit, std::max<size_t>(out.size() * 2, 65536)));
    }
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += size_t(n);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

}  // namespace

std::string libraryFolder() {
  if (auto s = setting(kLibraryFolderSettingKey); !s.empty())
    return s;
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg)
    return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/Pictures";
}

std::optional<std::string> cameraFolder() {
  auto s = setting(kCameraFolderSettingKey);
  if (s.empty())
    return std::nullopt;
  return s;
}

std::optional<std::pair<int, int>> imageSizeFromHeader(const Data& h) {
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (h.size() >= 24 && std::equal(std::begin(kPng), std::end(kPng), h.begin()) &&
      std::equal(h.begin() + 12, h.begin() + 16, "IHDR")) {
    std::uint32_t w = be32(&h[16]), hgt = be32(&h[20]);
    if (w == 0 || hgt == 0 || w > 1'000'000 || hgt > 1'000'000)
      return std::nullopt;
    return std::make_pair(int(w), int(hgt));
  }
  if (h.size() < 4 || h[0] != 0xff || h[1] != 0xd8)
    return std::nullopt;
  // Walk the JPEG segments to the frame header.
  size_t i = 2;
  while (i + 4 <= h.size()) {
    if (h[i] != 0xff)
      return std::nullopt;
    std::uint8_t marker = h[i + 1];
    if (marker == 0xff) {
      ++i;
      continue;
    }
    if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      i += 2;
      continue;
    }
    size_t length = (size_t(h[i + 2]) << 8) | h[i + 3];
    if (length < 2)
      return std::nullopt;
    bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (i + 9 > h.size())
        return std::nullopt;
      int height = (h[i + 5] << 8) | h[i + 6];
      int width = (h[i + 7] << 8) | h[i + 8];
      if (width == 0 || height == 0)
        return std::nullopt;
      return std::make_pair(width, height);
    }
    i += 2 + length;
  }
  return std::nullopt;
}

Result<std::vector<LibraryItem>> listLibrary(const std::string& folder) {
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(root, ec))
    return Error(kErrorDomain, kErrorNoFolder, "The picture folder is not there.");
  std::vector<LibraryItem> out;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path path = it->path();
    if (it->is_symlink(ec)) {
      // A link may point at a picture elsewhere in the folder, never outside it.
      fs::path target = fs::canonical(path, ec);
      if (ec || target.parent_path() != root)
        continue;
    }
    if (!it->is_regular_file(ec) || it->file_size(ec) > kMaximumFileSize || ec)
      continue;
    // Most headers fit the first block; large metadata blocks need a longer look.
    auto head = readFile(path.string(), kFirstHeaderBytes);
    if (!head)
      continue;
    auto size = imageSizeFromHeader(*head);
    if (!size && head->size() == kFirstHeaderBytes) {
      head = readFile(path.string(), kHeaderBytes);
      if (!head)
        continue;
      size = imageSizeFromHeader(*head);
    }
    if (!size || std::uint64_t(size->first) * std::uint64_t(size->second) > kMaximumPixels)
      continue;
    struct stat st {};
    ::stat(path.c_str(), &st);
    out.push_back({path.string(), size->first, size->second,
                   std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000});
  }
  std::sort(out.begin(), out.end(), [](const LibraryItem& a, const LibraryItem& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
  });
  return out;
}

namespace {

Result<graphics::Bitmap> decodeItem(const LibraryItem& item, int minimumSide) {
  if (std::uint64_t(item.width) * std::uint64_t(item.height) > kMaximumPixels)
    return Error(kErrorDomain, kErrorNotAnImage, "The picture is too large.");
  auto data = readFile(item.path, kMaximumFileSize);
  if (!data)
    return data.error();
  auto size = imageSizeFromHeader(*data);
  if (!size || std::uint64_t(size->first) * std::uint64_t(size->second) > kMaximumPixels)
    return Error(kErrorDomain, kErrorNotAnImage, "The file is not a usable picture.");
  auto decoded = graphics::decodeImage(*data, minimumSide);
  if (!decoded)
    return Error(kErrorDomain, kErrorNotAnImage, "The picture is damaged.");
  return std::move(decoded->bitmap);
}

}  // namespace

Result<graphics::Bitmap> loadLibraryImage(const LibraryItem& item) {
  return decodeItem(item, 0);
}

Result<graphics::Bitmap> loadLibraryThumbnail(const LibraryItem& item, int side) {
  auto picture = decodeItem(item, side);
  if (!picture)
    return picture.error();
  return thumbnail(*picture, side);
}

graphics::Bitmap thumbnail(const graphics::Bitmap& image, int side) {
  graphics::Bitmap out(side, side);
  if (image.empty() || side <= 0)
    return out;
  int square = std::min(image.width(), image.height());
  int x0 = (image.width() - square) / 2, y0 = (image.height() - square) / 2;
  // Box average over each source block: cheap and free of aliasing.
  for (int y = 0; y < side; ++y) {
    int sy0 = y0 + y * square / side, sy1 = std::max(sy0 + 1, y0 + (y + 1) * square / side);
    for (int x = 0; x < side; ++x) {
      int sx0 = x0 + x * square / side, sx1 = std::max(sx0 + 1, x0 + (x + 1) * square / side);
      std::uint64_t sum[4] = {0, 0, 0, 0};
      int count = 0;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx, ++count) {
          std::uint32_t p = image.pixel(sx, sy);
          for (int c = 0; c < 4; ++c)
            sum[c] += (p >> (8 * c)) & 0xff;
        }
      std::uint32_t v = 0;
      for (int c = 0; c < 4; ++c)
        v |= std::uint32_t(sum[c] / count) << (8 * c);
      out.setPixel(x, y, v);
    }
  }
  return out;
}

Result<std::string> saveImageToLibraryWithLocation(const graphics::Bitmap& image,
                                                   const std::optional<graphics::GpsMetadata>& gps,
                                                   const std::string& folder) {
  auto jpeg =
      gps ? graphics::encodeJpegWithGps(image, 0.9, *gps) : graphics::encodeJpeg(image, 0.9);
  if (!jpeg)
    return jpeg.error();
  std::error_code ec;
  fs::create_directories(folder, ec);
  long long stamp = static_cast<long long>(Clock::current().now());
  for (int n = 0; n < 10000; ++n) {
    std::string path =
        (fs::path(folder) / ("IMG_" + std::to_string(stamp) + "_" + std::to_string(n) + ".jpg"))
            .string();
    // O_EXCL: an existing picture is never replaced.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return Error(kErrorDomain, kErrorStorage, "The picture cannot be saved.");
    }
    bool ok = ::write(fd, jpeg->data(), jpeg->size()) == static_cast<ssize_t>(jpeg->size());
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
      ::unlink(path.c_str());
      return Error(kErrorDomain, kErrorStorage, "The picture cannot be saved.");
    }
    return path;
  }
  return Error(kErrorDomain, kErrorStorage, "The picture cannot be saved.");
}

}  // namespace platform::imagepicker
