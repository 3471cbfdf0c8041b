/*
 * Draws a path, a string or an axial gradient as a layer's own contents. Setters ignore an equal
 * value; otherwise they store the new one and mark the layer's area dirty, and drawInContext later
 * reads the stored fields. The shape layer's colours, line width and stroke ends change through
 * Layer's change(), which can start an action, and its drawing reads these and the path through
 * presented(), so running animations show. Text and gradient properties are only invalidated and
 * drawn from their model values. A partial stroke is cut by flattening the path and measuring
 * along its segments.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui/layer.h"

namespace platform::ui {
namespace {

using graphics::Path;

// Flattened subpaths: points, and whether the subpath closes.
struct Polyline {
  std::vector<Point> points;
};

// Turns each subpath into straight segments so that length can be measured by summing distances. A
// closed subpath ends with its start point repeated, so the closing edge counts too.
std::vector<Polyline> flatten(const Path& path) {
  std::vector<Polyline> out;
  Point cur, start;
  // A segment may come before the first MoveTo; it then starts a subpath at the default point, so
  // out.back() is always valid.
  auto ensure = [&] {
    if (out.empty())
      out.push_back({{cur}});
  };
  for (const auto& e : path.elements()) {
    switch (e.type) {
      case Path::ElementType::MoveTo:
        cur = start = e.points[0];
        out.push_back({{cur}});
        break;
      case Path::ElementType::LineTo:
        ensure();
        cur = e.points[0];
        out.back().points.push_back(cur);
        break;
      case Path::ElementType::QuadCurveTo:
      case Path::ElementType::CurveTo: {
        ensure();
        bool quad = e.type == Path::ElementType::QuadCurveTo;
        Point p0 = cur, c1 = e.points[0], c2 = quad ? e.points[0] : e.points[1];
        Point p3 = quad ? e.points[1] : e.points[2];
        if (quad) {  // elevate to cubic
          // Each cubic control point lies two thirds of the way from an end to the quadratic's
          // control point: with x values 0, 3, 6 they become 2 and 4, and the curve is the same.
          c1 = Point{p0.x + 2.0 / 3 * (c1.x - p0.x), p0.y + 2.0 / 3 * (c1.y - p0.y)};
          c2 = Point{p3.x + 2.0 / 3 * (e.points[0].x - p3.x),
                     p3.y + 2.0 / 3 * (e.points[0].y - p3.y)};
        }
        // Starts at 1 because p0 is already the last point; at i = 24, u is 0 and the curve ends
        // exactly on p3.
        for (int i = 1; i <= 24; ++i) {
          double t = i / 24.0, u = 1 - t;
          out.back().points.push_back(Point{
              u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
              u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y});
        }
        cur = p3;
        break;
      }
      case Path::ElementType::Close:
        ensure();
        out.back().points.push_back(start);
        // A segment after a close without a MoveTo continues from the subpath's start.
        cur = start;
        break;
    }
  }
  return out;
}

double dist(Point a, Point b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

// Fractions are of the summed length of all subpaths, not of each one. For (0,0), (30,0), (30,10)
// with start 0.5 and end 1, the total is 40, so the walk keeps 20 to 40: (20,0), (30,0), (30,10).
Path trimPath(const Path& path, double start, double end) {
  start = std::clamp(start, 0.0, 1.0);
  end = std::clamp(end, 0.0, 1.0);
  // The full range returns the path itself, keeping its real curves and its closed subpaths; a
  // trimmed result has only open runs of lines.
  if (start <= 0 && end >= 1)
    return path;
  Path out;
  if (end <= start)
    return out;
  auto lines = flatten(path);
  double total = 0;
  for (auto& l : lines)
    for (size_t i = 1; i < l.points.size(); ++i)
      total += dist(l.points[i - 1], l.points[i]);
  double from = start * total, to = end * total, walked = 0;
  for (auto& l : lines) {
    // Reset for each subpath so that no line joins two of them; `walked` carries on across them.
    bool open = false;
    for (size_t i = 1; i < l.points.size(); ++i) {
      Point a = l.points[i - 1], b = l.points[i];
      double len = dist(a, b), s0 = walked, s1 = walked + len;
      walked = s1;
      // Zero-length segments are skipped, which also keeps `at` from dividing by zero.
      if (s1 < from || s0 > to || len <= 0)
        continue;
      // The point at distance s from the path's beginning, held within this segment.
      auto at = [&](double s) {
        double t = std::clamp((s - s0) / len, 0.0, 1.0);
        return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      };
      if (!open) {
        out.moveTo(at(std::max(from, s0)));
        open = true;
      }
      out.lineTo(at(std::min(to, s1)));
    }
  }
  return out;
}

// --- ShapeLayer ---

std::shared_ptr<ShapeLayer> ShapeLayer::layer() {
  return std::make_shared<ShapeLayer>();
}

void ShapeLayer::setPath(std::optional<Path> p) {
  if (path_ == p)
    return;
  // Measured while path_ still holds the old shape: the area it leaves must be redrawn as well as
  // the new one. No action runs for a path set here.
  Rect before = subtreeBoundsInRoot();
  path_ = std::move(p);
  markDirty(before);
  invalidate();
}
void ShapeLayer::setFillColor(std::optional<Color> c) {
  change("fillColor", fillColor_, c);
}
void ShapeLayer::setStrokeColor(std::optional<Color> c) {
  change("strokeColor", strokeColor_, c);
}
// Like cap, join and dashes, the fill rule skips change(), so setting it starts no implicit
// animation.
void ShapeLayer::setFillRule(graphics::FillRule r) {
  if (fillRule_ == r)
    return;
  fillRule_ = r;
  invalidate();
}
void ShapeLayer::setLineWidth(double w) {
  change("lineWidth", lineWidth_, w);
}
void ShapeLayer::setLineCap(graphics::LineCap c) {
  if (lineCap_ == c)
    return;
  lineCap_ = c;
  invalidate();
}
void ShapeLayer::setLineJoin(graphics::LineJoin j) {
  if (lineJoin_ == j)
    return;
  lineJoin_ = j;
  invalidate();
}
void ShapeLayer::setLineDashPattern(std::vector<double> d) {
  if (dashes_ == d)
    return;
  dashes_ = std::move(d);
  invalidate();
}
void ShapeLayer::setStrokeStart(double s) {
  change("strokeStart", strokeStart_, s);
}
void ShapeLayer::setStrokeEnd(double e) {
  change("strokeEnd", strokeEnd_, e);
}

// An absent colour reads as clear and an absent path as an empty one, so these keys give a value
// of their usual type even when unset.
AnimValue ShapeLayer::valueForKey(const std::string& key) const {
  if (key == "fillColor")
    return fillColor_.value_or(Color::clearColor());
  if (key == "strokeColor")
    return strokeColor_.value_or(Color::clearColor());
  if (key == "lineWidth")
    return lineWidth_;
  if (key == "strokeStart")
    return strokeStart_;
  if (key == "strokeEnd")
    return strokeEnd_;
  if (key == "path")
    return path_.value_or(Path());
  return Layer::valueForKey(key);
}

void ShapeLayer::setValueForKey(const std::string& key, const AnimValue& v) {
  if (key == "fillColor")
    return setFillColor(valueOr<Color>(v, Color::clearColor()));
  if (key == "strokeColor")
    return setStrokeColor(valueOr<Color>(v, Color::clearColor()));
  if (key == "lineWidth")
    return setLineWidth(valueOr<double>(v, lineWidth_));
  if (key == "strokeStart")
    return setStrokeStart(valueOr<double>(v, strokeStart_));
  if (key == "strokeEnd")
    return setStrokeEnd(valueOr<double>(v, strokeEnd_));
  // Anything but a Path removes the path, unlike the numeric keys above, which fall back to their
  // current value.
  if (key == "path") {
    if (auto* p = std::get_if<Path>(&v))
      return setPath(*p);
    return setPath(std::nullopt);
  }
  Layer::setValueForKey(key, v);
}

Rect ShapeLayer::drawingBounds() const {
  if (!path_ || path_->isEmpty())
    return bounds();
  // A margin on every side for the stroke, which spills over the path's edge: a line width of 1
  // gives 3 points. The negative inset below grows the box.
  double w = lineWidth_ * 2 + 1;
  // A running "path" animation may draw outside the model path.
  Rect box = path_->boundingBox().unionWith(presented<Path>("path", *path_).boundingBox());
  return box.insetBy(-w, -w).unionWith(bounds());
}

// Fills first, so the stroke lies on top. The fill covers the whole path; strokeStart and
// strokeEnd trim only the stroke.
bool ShapeLayer::drawInContext(graphics::Context& ctx) {
  if (!path_ || path_->isEmpty())
    return false;
  // The path as an animation of "path" shows it now.
  const Path shown = presented<Path>("path", *path_);
  // Without a model fill colour there is no fill, even while a "fillColor" animation runs; the
  // stroke colour works the same way.
  auto fill =
      fillColor_ ? std::optional<Color>(presented<Color>("fillColor", *fillColor_)) : std::nullopt;
  if (fill && fill->alpha() > 0) {
    ctx.setFillColor(*fill);
    ctx.fill(shown, fillRule_);
  }
  double width = presented<double>("lineWidth", lineWidth_);
  if (strokeColor_ && width > 0) {
    double s = presented<double>("strokeStart", strokeStart_);
    double e = presented<double>("strokeEnd", strokeEnd_);
    Path stroked = trimPath(shown, s, e);
    // Empty when the stroke's end is not past its start.
    if (!stroked.isEmpty()) {
      // Saved so that line width, cap, join and dashes don't carry over to later drawing in this
      // context.
      ctx.saveGState();
      ctx.setStrokeColor(presented<Color>("strokeColor", *strokeColor_));
      ctx.setLineWidth(width);
      ctx.setLineCap(lineCap_);
      ctx.setLineJoin(lineJoin_);
      if (!dashes_.empty())
        ctx.setLineDash(0, dashes_);
      ctx.stroke(stroked);
      ctx.restoreGState();
    }
  }
  return true;
}

// --- TextLayer ---

std::shared_ptr<TextLayer> TextLayer::layer() {
  return std::make_shared<TextLayer>();
}

void TextLayer::setString(std::string s) {
  if (string_ == s)
    return;
  string_ = std::move(s);
  invalidate();
}
void TextLayer::setFont(const graphics::Font& f) {
  if (font_ == f)
    return;
  font_ = f;
  invalidate();
}
// Replaces the font with the same one at the new size, so a later setFont also replaces the size.
void TextLayer::setFontSize(double s) {
  if (font_.pointSize() == s)
    return;
  font_ = font_.fontWithSize(s);
  invalidate();
}
void TextLayer::setForegroundColor(const Color& c) {
  if (foregroundColor_ == c)
    return;
  foregroundColor_ = c;
  invalidate();
}
void TextLayer::setAlignmentMode(graphics::TextAlignment a) {
  if (alignment_ == a)
    return;
  alignment_ = a;
  invalidate();
}
void TextLayer::setWrapped(bool w) {
  if (wrapped_ == w)
    return;
  wrapped_ = w;
  invalidate();
}

bool TextLayer::drawInContext(graphics::Context& ctx) {
  if (string_.empty())
    return false;
  graphics::TextAttributes attrs;
  attrs.font = font_;
  attrs.foregroundColor = foregroundColor_;
  graphics::ParagraphStyle para;
  para.alignment = alignment_;
  // Unwrapped text is cut off at the edge rather than continued on another line.
  para.lineBreakMode = wrapped_ ? graphics::LineBreakMode::WordWrap : graphics::LineBreakMode::Clip;
  attrs.paragraphStyle = para;
  graphics::drawInRect(ctx, string_, bounds(), attrs);
  return true;
}

// --- GradientLayer ---

std::shared_ptr<GradientLayer> GradientLayer::layer() {
  return std::make_shared<GradientLayer>();
}

void GradientLayer::setColors(std::vector<Color> c) {
  if (colors_ == c)
    return;
  colors_ = std::move(c);
  invalidate();
}
void GradientLayer::setLocations(std::vector<double> l) {
  if (locations_ == l)
    return;
  locations_ = std::move(l);
  invalidate();
}
void GradientLayer::setStartPoint(Point p) {
  if (startPoint_ == p)
    return;
  startPoint_ = p;
  invalidate();
}
void GradientLayer::setEndPoint(Point p) {
  if (endPoint_ == p)
    return;
  endPoint_ = p;
  invalidate();
}

bool GradientLayer::drawInContext(graphics::Context& ctx) {
  if (colors_.empty())
    return false;
  Rect b = bounds();
  // A copy, so doubling a lone colour to give the gradient two ends leaves colors() as it was set.
  graphics::Gradient g{colors_, locations_};
  if (g.colors.size() == 1)
    g.colors.push_back(g.colors[0]);
  ctx.saveGState();
  // The gradient is extended past both end points, so the clip is what keeps it inside the bounds.
  ctx.clipToRect(b);
  // Unit points scale with the bounds: for a 200 by 100 layer at the origin, the default points
  // become (100,0) and (100,100).
  ctx.drawLinearGradient(
      g, Point{b.minX() + startPoint_.x * b.width(), b.minY() + startPoint_.y * b.height()},
      Point{b.minX() + endPoint_.x * b.width(), b.minY() + endPoint_.y * b.height()},
      graphics::kGradientDrawsBeforeStartLocation | graphics::kGradientDrawsAfterEndLocation);
  ctx.restoreGState();
  return true;
}

}  // namespace platform::ui
