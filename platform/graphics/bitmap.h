#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::graphics {

// Pixels of a bitmap: 32-bit ARGB, alpha premultiplied, one uint32 per pixel in
// native byte order, rows top to bottom without padding.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, std::uint32_t fill = 0);
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  ~Bitmap();

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  size_t bytesPerRow() const { return static_cast<size_t>(width_) * 4; }

  std::uint32_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
  void setPixel(int x, int y, std::uint32_t argb) { pixels_[index(x, y)] = argb; }
  std::uint32_t* data() { return pixels_; }
  const std::uint32_t* data() const { return pixels_; }
  std::uint32_t* row(int y) { return pixels_ + index(0, y); }
  const std::uint32_t* row(int y) const { return pixels_ + index(0, y); }

  // True when every pixel is fully opaque.
  bool isOpaque() const;
  bool operator==(const Bitmap& other) const;

 private:
  size_t index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

  size_t count() const { return static_cast<size_t>(width_) * height_; }

  int width_ = 0;
  int height_ = 0;
  std::uint32_t* pixels_ = nullptr;
  size_t capacity_ = 0;  // pixels the buffer holds, at least count()
};

// Large pixel buffers of bitmaps that went are kept for the next bitmaps of their size while
// frames follow each other; hosts give them back to the system when nothing moves.
void releaseKeptPixelBuffers();

// Helpers for tests and pixel code.
constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr std::uint32_t alphaOf(std::uint32_t p) {
  return p >> 24;
}
constexpr std::uint32_t redOf(std::uint32_t p) {
  return (p >> 16) & 0xff;
}
constexpr std::uint32_t greenOf(std::uint32_t p) {
  return (p >> 8) & 0xff;
}
constexpr std::uint32_t blueOf(std::uint32_t p) {
  return p & 0xff;
}

}  // namespace platform::graphics
