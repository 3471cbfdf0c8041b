#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace platform::graphics {

class Image;

// A colour as the app's style code makes and reads it: RGB(A), a grey (white level)
// or a pattern of an image. Components are 0..1, not premultiplied.
class Color {
 public:
  enum class Space { Rgb, White, Pattern };

  Color() = default;  // opaque black
  static Color rgba(double r, double g, double b, double a = 1.0);
  static Color white(double white, double alpha = 1.0);
  static Color hsba(double hue, double saturation, double brightness, double alpha = 1.0);
  // "0xRRGGBB" style integer, alpha separate.
  static Color fromRgbHex(std::uint32_t rgb, double alpha = 1.0);
  static Color patternImage(std::shared_ptr<const Image> image);

  static Color blackColor() { return white(0); }
  static Color whiteColor() { return white(1); }
  static Color clearColor() { return white(0, 0); }
  static Color grayColor() { return white(0.5); }
  static Color darkGrayColor() { return white(1.0 / 3); }
  static Color lightGrayColor() { return white(2.0 / 3); }
  static Color redColor() { return rgba(1, 0, 0); }
  static Color greenColor() { return rgba(0, 1, 0); }
  static Color blueColor() { return rgba(0, 0, 1); }
  static Color yellowColor() { return rgba(1, 1, 0); }
  static Color orangeColor() { return rgba(1, 0.5, 0); }

  Space space() const { return space_; }
  // Component reads succeed only where the colour can be read in that form
  // (a pattern in none, a grey also as RGB, an RGB colour not as grey).
  bool getRed(double* r, double* g, double* b, double* a) const;
  bool getWhite(double* w, double* a) const;
  bool getHue(double* h, double* s, double* v, double* a) const;
  double alpha() const { return a_; }
  // Number of components as stored: 2 for grey, 4 for RGB, 0 for a pattern.
  int numberOfComponents() const;
  double component(int i) const;  // in the stored form, alpha last

  Color withAlphaComponent(double alpha) const;
  const std::shared_ptr<const Image>& pattern() const { return pattern_; }

  // RGB with alpha, 0..1, for drawing; a pattern reads as clear.
  struct Rgba {
    double r, g, b, a;
  };
  Rgba rgbaComponents() const;
  // Premultiplied ARGB8888 pixel value of the colour (rounded).
  std::uint32_t premultipliedArgb() const;

  bool operator==(const Color& o) const;

 private:
  Space space_ = Space::White;
  double c0_ = 0, c1_ = 0, c2_ = 0;  // r, g, b or white
  double a_ = 1;
  std::shared_ptr<const Image> pattern_;
};

}  // namespace platform::graphics
