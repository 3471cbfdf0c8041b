#include "platform/graphics/bitmap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace platform::graphics {

namespace {

// Large pixel buffers are kept for the next bitmap of about their size. A fresh
// block comes from the system as untouched pages, and every 4 KiB of it costs a
// page fault when first drawn: for a screen-sized bitmap that was most of a frame.
// They are mapped from the system by themselves, so that one given back (and every
// kept one when the screen comes to rest) leaves the process at once, rather than
// staying in the heap behind smaller blocks.
class PixelPool {
 public:
  static constexpr size_t kSmallestKeptBytes = 256 * 1024;
  static constexpr size_t kMostKeptBytes = 64u << 20;
  static constexpr size_t kMostKeptBuffers = 24;

  static PixelPool& shared() {
    static auto* pool = new PixelPool();  // bitmaps may still go at exit
    return *pool;
  }

  // A buffer of at least `count` pixels and how many it holds.
  std::pair<std::uint32_t*, size_t> take(size_t count) {
    if (count == 0)
      return {nullptr, 0};
    if (count * 4 < kSmallestKeptBytes) {
      auto* p = static_cast<std::uint32_t*>(std::malloc(count * 4));
      if (!p)
        throw std::bad_alloc();
      return {p, count};
    }
    {
      std::lock_guard lock(mutex_);
      // The smallest that fits, wasting at most a quarter of it.
      auto best = kept_.end();
      for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->second >= count && it->second - count <= it->second / 4 &&
            (best == kept_.end() || it->second < best->second))
          best = it;
      if (best != kept_.end()) {
        auto buffer = *best;
        keptBytes_ -= buffer.second * 4;
        kept_.erase(best);
        return buffer;
      }
    }
    const size_t bytes = mappedBytes(count);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
      throw std::bad_alloc();
    return {static_cast<std::uint32_t*>(p), bytes / 4};
  }

  void give(std::uint32_t* p, size_t capacity) {
    if (!p)
      return;
    if (capacity * 4 < kSmallestKeptBytes) {
      std::free(p);
      return;
    }
    if (capacity * 4 > kMostKeptBytes / 2) {
      unmap(p, capacity);
      return;
    }
    std::vector<std::pair<std::uint32_t*, size_t>> dropped;
    {
      std::lock_guard lock(mutex_);
      kept_.emplace_back(p, capacity);
      keptBytes_ += capacity * 4;
      // The oldest go first.
      while (keptBytes_ > kMostKeptBytes || kept_.size() > kMostKeptBuffers) {
        dropped.push_back(kept_.front());
        keptBytes_ -= kept_.front().second * 4;
        kept_.erase(kept_.begin());
      }
    }
    for (auto [d, c] : dropped)
      unmap(d, c);
  }

  void releaseKept() {
    std::vector<std::pair<std::uint32_t*, size_t>> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(kept_);
      keptBytes_ = 0;
    }
    for (auto [d, c] : dropped)
      unmap(d, c);
  }

 private:
  static size_t mappedBytes(size_t count) {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (count * 4 + page - 1) / page * page;
  }
  static void unmap(std::uint32_t* p, size_t capacity) { munmap(p, capacity * 4); }

  std::mutex mutex_;
  std::vector<std::pair<std::uint32_t*, size_t>> kept_;
  size_t keptBytes_ = 0;
};

void fillPixels(std::uint32_t* p, size_t count, std::uint32_t value) {
  if (value == 0 || value == 0xffffffffu) {
    std::memset(p, int(value & 0xff), count * 4);
    return;
  }
  // One block by hand, then doubling copies: as quick as memset.
  size_t done = std::min<size_t>(count, 1024);
  std::fill_n(p, done, value);
  while (done < count) {
    size_t n = std::min(done, count - done);
    std::memcpy(p + done, p, n * 4);
    done += n;
  }
}

}  // namespace

Bitmap::Bitmap(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  std::tie(pixels_, capacity_) = PixelPool::shared().take(count());
  if (pixels_)
    fillPixels(pixels_, count(), fill);
}

Bitmap::Bitmap(const Bitmap& other) : width_(other.width_), height_(other.height_) {
  std::tie(pixels_, capacity_) = PixelPool::shared().take(count());
  if (pixels_)
    std::memcpy(pixels_, other.pixels_, count() * 4);
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this == &other)
    return *this;
  // Copied in place when the pixels fit, as a vector would: a cairo surface
  // over this bitmap's buffer stays valid.
  if (other.count() > capacity_) {
    *this = Bitmap(other);
    return *this;
  }
  width_ = other.width_;
  height_ = other.height_;
  if (count() > 0)
    std::memcpy(pixels_, other.pixels_, count() * 4);
  return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::exchange(other.pixels_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    PixelPool::shared().give(pixels_, capacity_);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::exchange(other.pixels_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

Bitmap::~Bitmap() {
  PixelPool::shared().give(pixels_, capacity_);
}

void releaseKeptPixelBuffers() {
  PixelPool::shared().releaseKept();
}

bool Bitmap::operator==(const Bitmap& other) const {
  return width_ == other.width_ && height_ == other.height_ &&
         (count() == 0 || std::memcmp(pixels_, other.pixels_, count() * 4) == 0);
}

bool Bitmap::isOpaque() const {
  return std::all_of(pixels_, pixels_ + count(), [](std::uint32_t p) { return alphaOf(p) == 255; });
}

}  // namespace platform::graphics
