/*
 * Translates the platform's drawing types into their cairo counterparts: matrices, paths, stroke
 * styles, blend modes, filters and bitmaps. The functions keep no state of their own; those taking
 * a cairo context change or read that context, so their effect lasts until it is set again or
 * restored.
 */
#include "platform/graphics/cairo_util.h"

namespace platform::graphics {

void setMatrix(cairo_t* cr, const AffineTransform& t) {
  // Cairo's fields run xx, yx, xy, yy, x0, y0, so x' = a * x + c * y + tx and y' = b * x + d * y +
  // ty. getMatrix reads them back in the same order; swapping b and c in one place would turn
  // rotations the other way.
  cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_set_matrix(cr, &m);
}

AffineTransform getMatrix(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// Adds to whatever path the context already holds, since no new path is begun here. Cairo
// transforms the points by the matrix in force during these calls, so the matrix must be set
// first.
void appendPathElements(cairo_t* cr, const Path& path) {
  Point current;
  for (const auto& el : path.elements()) {
    const Point* p = el.points;
    switch (el.type) {
      case Path::ElementType::MoveTo:
        cairo_move_to(cr, p[0].x, p[0].y);
        current = p[0];
        break;
      case Path::ElementType::LineTo:
        cairo_line_to(cr, p[0].x, p[0].y);
        current = p[0];
        break;
      // Cairo has only cubic curves, so the start point kept in current is needed to convert. From
      // (0,0) with control (3,3) and end (6,0), the cubic controls are (2,2) and (4,2).
      case Path::ElementType::QuadCurveTo: {
        // Degree elevation of the quadratic curve.
        Point c1{current.x + 2.0 / 3 * (p[0].x - current.x),
                 current.y + 2.0 / 3 * (p[0].y - current.y)};
        Point c2{p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y)};
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p[1].x, p[1].y);
        current = p[1];
        break;
      }
      case Path::ElementType::CurveTo:
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        current = p[2];
        break;
      case Path::ElementType::Close:
        cairo_close_path(cr);
        double x, y;
        // Closing moves the current point back to the start of the subpath, and a quadratic curve
        // that follows must start from there.
        cairo_get_current_point(cr, &x, &y);
        current = {x, y};
        break;
    }
  }
}

void applyStrokeStyle(cairo_t* cr, const StrokeStyle& s) {
  // Cairo applies the matrix in force when stroking to the width, not the one set now.
  cairo_set_line_width(cr, s.width);
  cairo_set_line_cap(cr, s.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                         : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, s.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, s.miterLimit);
  // Cairo puts the context into a lasting error state when all dashes are 0, so {0, 0} is drawn as
  // a solid line, as is an empty list. The other branch clears a pattern left by an earlier
  // stroke.
  bool anyDash = false;
  for (double d : s.dashes)
    anyDash = anyDash || d > 0;
  if (anyDash)
    cairo_set_dash(cr, s.dashes.data(), static_cast<int>(s.dashes.size()), s.dashPhase);
  else
    cairo_set_dash(cr, nullptr, 0, 0);
}

cairo_operator_t toCairo(BlendMode m) {
  switch (m) {
    case BlendMode::Normal:
      return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
      return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
      return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
      return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
      return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
      return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge:
      return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn:
      return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight:
      return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
      return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
      return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
      return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
      return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
      return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
      return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
      return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear:
      return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy:
      return CAIRO_OPERATOR_SOURCE;
    // Cairo does not bound IN, OUT, DEST_IN and DEST_ATOP by the drawn shape: they also clear the
    // destination around it, up to the clip. Set a clip where the surroundings must survive.
    case BlendMode::SourceIn:
      return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut:
      return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop:
      return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver:
      return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn:
      return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut:
      return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop:
      return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::Xor:
      return CAIRO_OPERATOR_XOR;
    // Adds the premultiplied channels and stops at full: 200 + 100 gives 255.
    case BlendMode::PlusLighter:
      return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}

cairo_filter_t toCairo(InterpolationQuality q) {
  switch (q) {
    case InterpolationQuality::None:
      return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
      return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::Default:
    case InterpolationQuality::Medium:
      return CAIRO_FILTER_GOOD;
    case InterpolationQuality::High:
      return CAIRO_FILTER_BEST;
  }
  // Reached only by a value outside the enumerators, which then gets the same filter as Default
  // and Medium.
  return CAIRO_FILTER_GOOD;
}

// Wraps the bitmap's own pixels without copying: the buffer must stay alive and in place while the
// surface is used, and the caller destroys the surface. The layouts agree, as both use
// premultiplied ARGB in native byte order, and a width of 10 gives a stride of 40 bytes.
cairo_surface_t* surfaceForBitmap(const Bitmap& b) {
  // Cairo only reads through this surface.
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(b.data())), CAIRO_FORMAT_ARGB32,
      b.width(), b.height(), static_cast<int>(b.bytesPerRow()));
}

}  // namespace platform::graphics
