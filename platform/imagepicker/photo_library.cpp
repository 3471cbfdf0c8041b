#include "platform/imagepicker/photo_library.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/user_folders.h"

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

// Reads the rest of an open file into `buffer` from byte `got` on, up to `limit`
// bytes in all, and answers how many it holds. The buffer only grows: handed in
// again, it is neither allocated nor cleared anew.
size_t readInto(int fd, Data& buffer, size_t got, size_t limit, size_t expected) {
  if (buffer.size() < std::min(limit, expected))
    buffer.resize(std::min(limit, expected));
  while (got < limit) {
    if (got == buffer.size()) {
      // Full, yet maybe not at the end (the file grew): one byte more tells.
      std::uint8_t probe = 0;
      ssize_t n = ::read(fd, &probe, 1);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      buffer.resize(std::min(limit, std::max(buffer.size() * 2, size_t(65536))));
      buffer[got++] = probe;
      continue;
    }
    ssize_t n = ::read(fd, buffer.data() + got, std::min(buffer.size(), limit) - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += size_t(n);
  }
  return got;
}

// The whole file in `buffer` (its first bytes); how many bytes it has.
Result<size_t> readFile(const std::string& path, Data& buffer, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return Error(kErrorDomain, kErrorNotAnImage, "The picture cannot be read.");
  // Sized from the start: growing as bytes come in copies a large picture many times over.
  struct stat st {};
  size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 65536;
  size_t got = readInto(fd, buffer, 0, limit, std::min(limit, expected));
  ::close(fd);
  return got;
}

}  // namespace

std::string libraryFolder() {
  if (auto s = setting(kLibraryFolderSettingKey); !s.empty())
    return s;
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg)
    return xdg;
  // The desktop's own pictures folder, as its folder settings name it (the music folder too).
  return xdgUserFolder("PICTURES", "Pictures").string();
}

void setLibraryFolder(const std::string& folder) {
  UserDefaults::standardUserDefaults()->setObject(Value(folder), kLibraryFolderSettingKey);
}

std::vector<std::string> subfolders(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (name.empty() || name[0] == '.' || !it->is_directory(typeError) || typeError)
      continue;
    if (::access(it->path().c_str(), R_OK | X_OK) != 0)
      continue;
    out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> cameraFolder() {
  auto s = setting(kCameraFolderSettingKey);
  if (s.empty())
    return std::nullopt;
  return s;
}

std::optional<std::pair<int, int>> imageSizeFromHeader(std::span<const std::uint8_t> h) {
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
  int dirFd = ec ? -1 : ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
  if (!dir) {
    if (dirFd >= 0)
      ::close(dirFd);
    return Error(kErrorDomain, kErrorNoFolder, "The picture folder is not there.");
  }
  std::vector<LibraryItem> out;
  // One header buffer for the whole folder; files are opened by name in the
  // folder and looked at once (fstat), which keeps a large folder quick to list.
  Data head;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    if (entry->d_type != DT_REG) {
      struct stat link {};
      if (::fstatat(dirFd, entry->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      if (S_ISLNK(link.st_mode)) {
        // A link may point at a picture elsewhere in the folder, never outside it.
        fs::path target = fs::canonical(root / entry->d_name, ec);
        if (ec || target.parent_path() != root)
          continue;
      } else if (!S_ISREG(link.st_mode)) {
        continue;
      }
    }
    // Not blocking: a pipe behind a link is not a picture and must not stall the listing.
    int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
      continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        std::uintmax_t(st.st_size) > kMaximumFileSize) {
      ::close(fd);
      continue;
    }
    // Most headers fit the first block; large metadata blocks need a longer look.
    size_t got = readInto(fd, head, 0, kFirstHeaderBytes, kFirstHeaderBytes);
    auto size = imageSizeFromHeader(std::span(head.data(), got));
    if (!size && got == kFirstHeaderBytes) {
      got = readInto(fd, head, got, kHeaderBytes, kHeaderBytes);
      size = imageSizeFromHeader(std::span(head.data(), got));
    }
    ::close(fd);
    if (!size || std::uint64_t(size->first) * std::uint64_t(size->second) > kMaximumPixels)
      continue;
    out.push_back({(root / entry->d_name).string(), size->first, size->second,
                   std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000});
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(), [](const LibraryItem& a, const LibraryItem& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
  });
  return out;
}

namespace {

// Files larger than this are read into a buffer of their own, let go afterwards.
constexpr size_t kKeptReadBufferBytes = 16u << 20;

Result<graphics::Bitmap> decodeItem(const LibraryItem& item, int minimumSide) {
  if (std::uint64_t(item.width) * std::uint64_t(item.height) > kMaximumPixels)
    return Error(kErrorDomain, kErrorNotAnImage, "The picture is too large.");
  // Thumbnails come one after another on the same workers: each keeps its read
  // buffer, so a picture costs neither a fresh allocation nor clearing one.
  thread_local Data thumbnailBuffer;
  Data single;
  Data& buffer = minimumSide > 0 ? thumbnailBuffer : single;
  auto got = readFile(item.path, buffer, kMaximumFileSize);
  if (!got)
    return got.error();
  std::span<const std::uint8_t> bytes(buffer.data(), *got);
  Result<graphics::Bitmap> result =
      Error(kErrorDomain, kErrorNotAnImage, "The file is not a usable picture.");
  auto size = imageSizeFromHeader(bytes);
  if (size && std::uint64_t(size->first) * std::uint64_t(size->second) <= kMaximumPixels) {
    auto decoded = graphics::decodeImage(bytes, minimumSide);
    if (decoded)
      result = std::move(decoded->bitmap);
    else
      result = Error(kErrorDomain, kErrorNotAnImage, "The picture is damaged.");
  }
  if (buffer.size() > kKeptReadBufferBytes)
    Data().swap(buffer);
  return result;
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
  std::vector<int> columns(size_t(side) + 1);
  for (int x = 0; x <= side; ++x)
    columns[size_t(x)] = x0 + x * square / side;
  for (int y = 0; y < side; ++y) {
    int sy0 = y0 + y * square / side, sy1 = std::max(sy0 + 1, y0 + (y + 1) * square / side);
    std::uint32_t* dst = out.row(y);
    for (int x = 0; x < side; ++x) {
      int sx0 = columns[size_t(x)], sx1 = std::max(sx0 + 1, columns[size_t(x) + 1]);
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy) {
        const std::uint32_t* src = image.row(sy);
        for (int sx = sx0; sx < sx1; ++sx) {
          std::uint32_t p = src[sx];
          sum[0] += p & 0xff;
          sum[1] += (p >> 8) & 0xff;
          sum[2] += (p >> 16) & 0xff;
          sum[3] += p >> 24;
        }
      }
      auto count = std::uint64_t(sy1 - sy0) * std::uint64_t(sx1 - sx0);
      dst[x] = std::uint32_t(sum[0] / count | (sum[1] / count) << 8 | (sum[2] / count) << 16 |
                             (sum[3] / count) << 24);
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
