/*
 * Measures contrast through relative luminance and picks or shifts colours until text reads.
 * Shading and dimming both search by halving between a share that fails and one that passes, and
 * keep the upper end. Alpha plays no part in the measurement, so see-through text is blended with
 * its ground first.
 */
#include "src/uikit/stylesheet/vx_readable_color.h"

#include <algorithm>
#include <cmath>

using platform::graphics::Color;

namespace {

// Undoes the sRGB curve for each channel, then weighs them; the weights sum to 1, so black gives 0
// and white 1.
double relativeLuminance(const Color& c) {
  auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const auto rgba = c.rgbaComponents();
  return 0.2126 * channel(rgba.r) + 0.7152 * channel(rgba.g) + 0.0722 * channel(rgba.b);
}

// Text on the light palette colours (yellow, the light greens and blues): near-black, softer
// than print.
const Color& nearBlack() {
  static const Color dark = Color::white(0.1);
  return dark;
}

}  // namespace

double VXStyleContrastRatio(const Color& a, const Color& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The lighter colour goes on top, so argument order does not matter: white and black give 1.05 /
  // 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color VXStyleTextColorOn(const Color& surface, double ratio) {
  const Color white = Color::whiteColor();
  const double onWhite = VXStyleContrastRatio(white, surface);
  return onWhite >= ratio || onWhite >= VXStyleContrastRatio(nearBlack(), surface) ? white
                                                                                   : nearBlack();
}

Color VXStyleReadableShade(const Color& color, const Color& other, double ratio) {
  if (VXStyleContrastRatio(color, other) >= ratio)
    return color;
  const auto c = color.rgbaComponents();
  // Around 0.18 black and white contrast about equally: 1.05 / 0.23 and 0.23 / 0.05 are both near
  // 4.6.
  const bool darkOther = relativeLuminance(other) < 0.18;
  // Each channel moves the same share of the way to black (or white): the hue stays.
  auto shade = [&](double t) {
    return darkOther
               ? Color::rgba(c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a)
               : Color::rgba(c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a);
  };
  // When no share reaches the ratio, high stays at 1, which is full black or white.
  double low = 0, high = 1;
  for (int i = 0; i < 24; ++i) {
    const double mid = (low + high) / 2;
    (VXStyleContrastRatio(shade(mid), other) >= ratio ? high : low) = mid;
  }
  return shade(high);
}

Color VXStyleDimmedTextColor(const Color& text, const Color& ground, double ratio) {
  const auto t = text.rgbaComponents(), g = ground.rgbaComponents();
  auto over = [&](double a) {
    return Color::rgba(t.r * a + g.r * (1 - a), t.g * a + g.g * (1 - a), t.b * a + g.b * (1 - a));
  };
  if (VXStyleContrastRatio(over(1), ground) < ratio)
    return text.withAlphaComponent(1);
  double low = 0, high = 1;
  for (int i = 0; i < 24; ++i) {
    const double mid = (low + high) / 2;
    (VXStyleContrastRatio(over(mid), ground) >= ratio ? high : low) = mid;
  }
  // A little above the edge: glyph edges blend with the ground.
  return text.withAlphaComponent(std::min(1.0, high + 0.05));
}

Color VXStyleColorGreenDark() {
  return Color::rgba(67 / 255.0, 125 / 255.0, 30 / 255.0);
}
