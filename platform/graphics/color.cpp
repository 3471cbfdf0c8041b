/*
 * Builds colours in one of three stored forms and converts them when they are read. getHue and
 * rgbaComponents both read through getRed, which widens a grey to three equal channels and refuses
 * a pattern. The rgba and white makers store components as given, so values outside 0..1 last
 * until rgbaComponents clamps them for drawing.
 */
#include "platform/graphics/color.h"

#include <algorithm>
#include <cmath>

namespace platform::graphics {

namespace {
double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}
}  // namespace

Color Color::rgba(double r, double g, double b, double a) {
  Color c;
  c.space_ = Space::Rgb;
  c.c0_ = r;
  c.c1_ = g;
  c.c2_ = b;
  c.a_ = a;
  return c;
}

Color Color::white(double w, double a) {
  Color c;
  c.space_ = Space::White;
  c.c0_ = w;
  c.a_ = a;
  return c;
}

Color Color::hsba(double h, double s, double v, double a) {
  h = clamp01(h) * 6;
  s = clamp01(s);
  v = clamp01(v);
  // Hue 1 is the same angle as hue 0. Without the wrap, 6 would reach the default case with f = 0
  // and turn full red into magenta.
  if (h >= 6)
    h = 0;
  // i is the sixth of the colour wheel and f the place within it. Hue 0.25 with s = v = 1 gives h
  // = 1.5, i = 1, f = 0.5, q = 0.5, so (0.5, 1, 0).
  int i = static_cast<int>(h);
  double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return rgba(v, t, p, a);
    case 1:
      return rgba(q, v, p, a);
    case 2:
      return rgba(p, v, t, a);
    case 3:
      return rgba(p, q, v, a);
    case 4:
      return rgba(t, p, v, a);
    default:
      return rgba(v, p, q, a);
  }
}

Color Color::fromRgbHex(std::uint32_t rgb, double alpha) {
  return rgba(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0,
              alpha);
}

Color Color::patternImage(std::shared_ptr<const Image> image) {
  Color c;
  c.space_ = Space::Pattern;
  c.a_ = 1;
  c.pattern_ = std::move(image);
  return c;
}

bool Color::getRed(double* r, double* g, double* b, double* a) const {
  if (space_ == Space::Pattern)
    return false;
  bool grey = space_ == Space::White;
  if (r)
    *r = c0_;
  if (g)
    *g = grey ? c0_ : c1_;
  if (b)
    *b = grey ? c0_ : c2_;
  if (a)
    *a = a_;
  return true;
}

bool Color::getWhite(double* w, double* a) const {
  if (space_ != Space::White)
    return false;
  if (w)
    *w = c0_;
  if (a)
    *a = a_;
  return true;
}

bool Color::getHue(double* h, double* s, double* v, double* a) const {
  double r, g, b;
  if (!getRed(&r, &g, &b, nullptr))
    return false;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  double hue = 0;
  if (d > 0) {
    // The + 6 keeps the angle positive when blue exceeds green: magenta gives -1 + 6 = 5, a hue of
    // 5/6.
    if (mx == r)
      hue = std::fmod((g - b) / d + 6, 6);
    else if (mx == g)
      hue = (b - r) / d + 2;
    else
      hue = (r - g) / d + 4;
    hue /= 6;
  }
  if (h)
    *h = hue;
  if (s)
    *s = mx > 0 ? d / mx : 0;
  if (v)
    *v = mx;
  if (a)
    *a = a_;
  return true;
}

int Color::numberOfComponents() const {
  switch (space_) {
    case Space::Rgb:
      return 4;
    case Space::White:
      return 2;
    case Space::Pattern:
      return 0;
  }
  return 0;
}

double Color::component(int i) const {
  int n = numberOfComponents();
  if (i < 0 || i >= n)
    return 0;
  // Tested before the colour channels, so index 1 of a grey is its alpha and not c1_.
  if (i == n - 1)
    return a_;
  return i == 0 ? c0_ : i == 1 ? c1_ : c2_;
}

Color Color::withAlphaComponent(double alpha) const {
  Color c = *this;
  c.a_ = alpha;
  return c;
}

Color::Rgba Color::rgbaComponents() const {
  double r = 0, g = 0, b = 0, a = 0;
  if (!getRed(&r, &g, &b, &a))
    return {0, 0, 0, 0};
  return {clamp01(r), clamp01(g), clamp01(b), clamp01(a)};
}

std::uint32_t Color::premultipliedArgb() const {
  Rgba c = rgbaComponents();
  // Multiplies before rounding; as v is at most 1, no channel can exceed the rounded alpha.
  auto q = [&](double v) { return static_cast<std::uint32_t>(std::lround(v * c.a * 255)); };
  return (static_cast<std::uint32_t>(std::lround(c.a * 255)) << 24) | (q(c.r) << 16) |
         (q(c.g) << 8) | q(c.b);
}

bool Color::operator==(const Color& o) const {
  if (space_ != o.space_)
    return false;
  // Patterns are equal when they share one image object; pixels are not compared.
  if (space_ == Space::Pattern)
    return pattern_ == o.pattern_;
  return c0_ == o.c0_ && c1_ == o.c1_ && c2_ == o.c2_ && a_ == o.a_;
}

}  // namespace platform::graphics
