/*
 * Answers the calls litehtml makes while it parses, measures and paints one page, and turns its
 * paint calls into drawing on a graphics context. Nothing is fetched here: image and style sheet
 * addresses are resolved against the page's base and noted, and decoded images come in through
 * setImage to be found again by absolute address for measuring and painting. Fonts are kept in a
 * growing list whose position plus one is the handle litehtml carries between creating, measuring
 * and drawing. Paint calls get their context from the handle passed to them, but clip calls get
 * none and need the running drawing to be set beforehand.
 */
#include "platform/web/detail/page_container.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/text.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text.h"
#include "platform/web/detail/page_elements.h"

namespace platform::web::detail {

using graphics::Color;
using graphics::Context;
using graphics::Font;
using graphics::Point;
using graphics::Rect;

namespace {

// A background image small enough to need more copies than this is drawn no further.
constexpr int kMaximumBackgroundTiles = 4096;

Rect rectOf(const litehtml::position& p) {
  return Rect(p.x, p.y, p.width, p.height);
}

// The handle litehtml hands through its paint calls is a DrawTarget pointer cast to an integer. A
// zero handle gives null, on which the paint methods return without drawing.
Context* contextOf(litehtml::uint_ptr hdc) {
  auto* target = reinterpret_cast<DrawTarget*>(hdc);
  return target ? target->ctx : nullptr;
}

// Trims twice, because blanks may stand outside the quotes as well as inside them. The length test
// keeps a lone quote character from counting as both ends of a pair.
std::string unquoted(std::string name) {
  litehtml::trim(name);
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
      name.back() == name.front())
    name = name.substr(1, name.size() - 2);
  litehtml::trim(name);
  return name;
}

// Helvetica Neue's face names by weight, the form the font service maps onto the app's
// typeface.
std::string systemFaceName(int weight, bool italic) {
  // The limits lie halfway between the CSS hundreds, so 400 is the plain face, 500 is Medium, and
  // 600 and up are all Bold.
  const char* face = weight <= 150   ? "UltraLight"
                     : weight <= 250 ? "Thin"
                     : weight <= 350 ? "Light"
                     : weight <= 450 ? ""
                     : weight <= 550 ? "Medium"
                                     : "Bold";
  // The plain face has no style part at all: 400 upright gives "HelveticaNeue", 400 italic
  // "HelveticaNeue-Italic" and 700 italic "HelveticaNeue-BoldItalic".
  std::string style = std::string(face) + (italic ? "Italic" : "");
  return style.empty() ? "HelveticaNeue" : "HelveticaNeue-" + style;
}

// Unlike systemFaceName, this names the normal weight ("Regular") and splits off "Heavy" above
// 750, so 700 is Bold and 800 is Heavy.
std::string weightSuffix(int weight) {
  return weight <= 150   ? "UltraLight"
         : weight <= 250 ? "Thin"
         : weight <= 350 ? "Light"
         : weight <= 450 ? "Regular"
         : weight <= 550 ? "Medium"
         : weight <= 750 ? "Bold"
                         : "Heavy";
}

// The first family of a CSS font-family list that the machine serves, at the weight and slant;
// generic families and anything unknown are the app's typeface.
Font fontForFamilies(const std::string& families, double size, int weight, bool italic) {
  litehtml::string_vector names;
  litehtml::split_string(families, names, ",");
  for (auto& raw : names) {
    std::string name = unquoted(raw);
    std::string key = text::asciiLowercased(name);
    // A generic family ends the search instead of being skipped: in "Foo, sans-serif, Bar" the
    // name Bar is never tried. The lower-cased key serves these comparisons only; the font lookup
    // below keeps the name as the page wrote it.
    if (key.empty() || key == "sans-serif" || key == "serif" || key == "system-ui" ||
        key == "-apple-system" || key == "cursive" || key == "fantasy" ||
        key == "blinkmacsystemfont")
      break;
    // If none of the three faces is served at this weight and slant, monospaced text also ends up
    // in the app's typeface, and families listed after it are not tried.
    if (key == "monospace") {
      for (const char* mono : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"})
        if (auto f = Font::fontWithName(
                std::string(mono) + "-" + weightSuffix(weight) + (italic ? "Italic" : ""), size))
          return *f;
      break;
    }
    if (auto f =
            Font::fontWithName(name + "-" + weightSuffix(weight) + (italic ? "Italic" : ""), size))
      return *f;
  }
  return *Font::fontWithName(systemFaceName(weight, italic), size);
}

// Appends one closed outline, running from the top edge to the right, bottom and left. Corners are
// circular, with the larger of the two CSS radii, and limited to half the shorter side so that
// neighbouring corners cannot overlap: a radius of 30 on a 100 by 40 box becomes 20. A corner
// without a radius needs no arc, since the line before it already ends in the corner.
void addRoundedRect(graphics::Path& path, const Rect& r, const litehtml::border_radiuses& radii) {
  auto clampRadius = [&](double v) {
    return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2);
  };
  const double tl = clampRadius(std::max(radii.top_left_x, radii.top_left_y));
  const double tr = clampRadius(std::max(radii.top_right_x, radii.top_right_y));
  const double br = clampRadius(std::max(radii.bottom_right_x, radii.bottom_right_y));
  const double bl = clampRadius(std::max(radii.bottom_left_x, radii.bottom_left_y));
  path.moveTo({r.minX() + tl, r.minY()});
  path.lineTo({r.maxX() - tr, r.minY()});
  if (tr > 0)
    path.addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), r.minY() + tr}, tr);
  path.lineTo({r.maxX(), r.maxY() - br});
  if (br > 0)
    path.addArcToPoint({r.maxX(), r.maxY()}, {r.maxX() - br, r.maxY()}, br);
  path.lineTo({r.minX() + bl, r.maxY()});
  if (bl > 0)
    path.addArcToPoint({r.minX(), r.maxY()}, {r.minX(), r.maxY() - bl}, bl);
  path.lineTo({r.minX(), r.minY() + tl});
  if (tl > 0)
    path.addArcToPoint({r.minX(), r.minY()}, {r.minX() + tl, r.minY()}, tl);
  path.closeSubpath();
}

// One positive component is enough, in step with addRoundedRect, which takes the larger of each
// corner's two radii.
bool hasRadius(const litehtml::border_radiuses& r) {
  return r.top_left_x > 0 || r.top_left_y > 0 || r.top_right_x > 0 || r.top_right_y > 0 ||
         r.bottom_right_x > 0 || r.bottom_right_y > 0 || r.bottom_left_x > 0 || r.bottom_left_y > 0;
}

// Also decides whether a side takes up room in draw_borders, where a side that fails this test
// counts as zero wide.
bool visibleBorder(const litehtml::border& b) {
  return b.width > 0 && b.style != litehtml::border_style_none &&
         b.style != litehtml::border_style_hidden && b.color.alpha > 0;
}

// Tells whether one path in one colour can stand for two sides, so every field that affects the
// painting has to be compared.
bool sameBorder(const litehtml::border& a, const litehtml::border& b) {
  return a.width == b.width && a.style == b.style && a.color.red == b.color.red &&
         a.color.green == b.color.green && a.color.blue == b.color.blue &&
         a.color.alpha == b.color.alpha;
}

// Inset and outset sides are drawn lighter or darker, as browsers draw them.
Color sideColor(const litehtml::border& b, bool topOrLeft) {
  Color c = toColor(b.color);
  // Groove is shaded like inset and ridge like outset, as a single band and not as two halves. The
  // sides not darkened keep the border's own colour.
  const bool darker = (b.style == litehtml::border_style_inset && topOrLeft) ||
                      (b.style == litehtml::border_style_outset && !topOrLeft) ||
                      (b.style == litehtml::border_style_groove && topOrLeft) ||
                      (b.style == litehtml::border_style_ridge && !topOrLeft);
  if (!darker)
    return c;
  auto rgba = c.rgbaComponents();
  // Alpha is left alone; only the colour drops to 60 percent, so a channel of 200 becomes 120.
  return Color::rgba(rgba.r * 0.6, rgba.g * 0.6, rgba.b * 0.6, rgba.a);
}

// Dashes three widths long, or round dots a width apart, for the line stroked next.
void setBorderDash(Context& ctx, const litehtml::border& b) {
  if (b.style == litehtml::border_style_dotted) {
    // A dash of almost no length gets its shape from the round caps, which make it a dot as wide
    // as the line. Centres lie two widths apart, so a 4 point border has 4 point dots with 4 point
    // gaps. Cap and dash stay set in the context, so callers must save its state first and restore
    // it afterwards.
    ctx.setLineCap(graphics::LineCap::Round);
    ctx.setLineDash(0, {0.01, 2.0 * b.width});
  } else {
    ctx.setLineDash(0, {3.0 * b.width, 3.0 * b.width});
  }
}

// One side as the trapezoid between the outer and inner edges, or a dashed or dotted line
// along its middle.
void drawSide(Context& ctx,
              const litehtml::border& b,
              const std::vector<Point>& quad,
              Point from,
              Point to,
              bool topOrLeft) {
  if (!visibleBorder(b))
    return;
  // The line runs between the middles of the side's two ends, so its full width falls inside the
  // border. It takes the plain colour, without the shading of sideColor.
  if (b.style == litehtml::border_style_dashed || b.style == litehtml::border_style_dotted) {
    ctx.saveGState();
    ctx.setStrokeColor(toColor(b.color));
    ctx.setLineWidth(b.width);
    setBorderDash(ctx, b);
    ctx.beginPath();
    ctx.moveToPoint(from);
    ctx.addLineToPoint(to);
    ctx.strokePath();
    ctx.restoreGState();
    return;
  }
  // The remaining visible styles are all filled solid. The slanted ends of the quad run from outer
  // to inner corner, so sides of different colours meet along a diagonal.
  ctx.saveGState();
  ctx.setFillColor(sideColor(b, topOrLeft));
  ctx.beginPath();
  ctx.addLines(quad);
  ctx.closePath();
  ctx.fillPath();
  ctx.restoreGState();
}

}  // namespace

graphics::Color toColor(const litehtml::web_color& c) {
  return Color::rgba(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// base_ copies the member address_, because the parameter has been moved from by then; this needs
// address_ to be declared before base_ in the class. Until set_base_url is called, the page's own
// address is the base.
PageContainer::PageContainer(URL address,
                             PageEnvironment environment,
                             const std::map<std::string, std::string>& styleSheets)
    : address_(std::move(address)),
      base_(address_),
      environment_(std::move(environment)),
      sheets_(styleSheets) {}

std::optional<URL> PageContainer::resolve(const litehtml::tchar_t* src,
                                          const litehtml::tchar_t* base) const {
  // By the URL rules an empty reference means the base itself, which is never wanted as an image
  // or a style sheet, so it counts as no address.
  if (!src || !*src)
    return std::nullopt;
  // Two steps: the given base is resolved against the page's, then the source against that. With
  // base "css/main.css", "a.png" lands in the css directory. A base that cannot be resolved is
  // ignored in favour of the page's.
  URL from = base_;
  if (base && *base)
    if (auto b = resolveReference(base, base_))
      from = *b;
  return resolveReference(src, from);
}

// The address has to be the absolute string that load_image noted, since imageFor looks images up
// by exactly that text.
bool PageContainer::setImage(const std::string& address,
                             std::shared_ptr<const graphics::Image> image) {
  auto it = decoded_.find(address);
  // Images are compared by pointer, not by content. A failed image is stored as null: the first
  // report of it returns true because no entry existed, and a repeated one returns false.
  if (it != decoded_.end() && it->second == image)
    return false;
  decoded_[address] = std::move(image);
  return true;
}

// Null covers three cases alike: the address cannot be resolved, the image has not arrived, or it
// failed.
std::shared_ptr<const graphics::Image> PageContainer::imageFor(
    const litehtml::tchar_t* src,
    const litehtml::tchar_t* base) const {
  auto url = resolve(src, base);
  if (!url)
    return nullptr;
  auto it = decoded_.find(url->absoluteString());
  return it == decoded_.end() ? nullptr : it->second;
}

const Font* PageContainer::fontFor(litehtml::uint_ptr handle) const {
  // Handles count from 1, so that 0 can mean no font; handle 1 is fonts_[0].
  if (handle == 0 || handle > fonts_.size())
    return nullptr;
  return &fonts_[handle - 1]->font;
}

litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t* faceName,
                                              int size,
                                              int weight,
                                              litehtml::font_style italic,
                                              unsigned int decoration,
                                              litehtml::font_metrics* fm) {
  // Sizes from a page are bounded: a 100000 point font would lay out nothing useful.
  const double points = std::clamp(size, 1, 500);
  // Each entry is allocated on its own, so the font pointers given out by fontFor stay good when
  // the list grows and moves its elements.
  auto entry = std::make_unique<PageFont>();
  entry->font = fontForFamilies(faceName ? faceName : "", points, weight,
                                italic == litehtml::fontStyleItalic);
  entry->decoration = decoration;
  if (fm) {
    const Font& f = entry->font;
    // litehtml lays out in whole pixels. The descender is negative below the baseline, hence the
    // sign change, and the height is the sum of the rounded parts so that they agree: ascent 15.4,
    // descent 3.6 and leading 0.2 give 15 + 4 + 0 = 19.
    fm->ascent = static_cast<int>(std::lround(f.ascender()));
    fm->descent = static_cast<int>(std::lround(-f.descender()));
    fm->height = fm->ascent + fm->descent + static_cast<int>(std::lround(f.leading()));
    fm->x_height = std::max(1, static_cast<int>(std::lround(f.xHeight())));
  }
  fonts_.push_back(std::move(entry));
  // The size after adding is the new entry's position plus one, which is its handle.
  return fonts_.size();
}

void PageContainer::delete_font(litehtml::uint_ptr) {
  // Handles stay valid for the page's life: the cached widths are worth keeping.
}

int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  if (!text || !*text || hFont == 0 || hFont > fonts_.size())
    return 0;
  PageFont& f = *fonts_[hFont - 1];
  // Each text is measured once per font: try_emplace puts in a zero only when the text is new, and
  // that zero is replaced at once. The stored widths hold because an entry's font does not change
  // after create_font.
  auto [it, inserted] = f.widths.try_emplace(text, 0);
  if (inserted)
    it->second = static_cast<int>(std::lround(graphics::sizeWithFont(text, f.font).width));
  return it->second;
}

void PageContainer::draw_text(litehtml::uint_ptr hdc,
                              const litehtml::tchar_t* text,
                              litehtml::uint_ptr hFont,
                              litehtml::web_color color,
                              const litehtml::position& pos) {
  Context* ctx = contextOf(hdc);
  if (!ctx || !text || !*text || hFont == 0 || hFont > fonts_.size() || color.alpha == 0)
    return;
  const PageFont& f = *fonts_[hFont - 1];
  graphics::TextAttributes attributes;
  attributes.font = f.font;
  attributes.foregroundColor = toColor(color);
  graphics::drawAtPoint(*ctx, text, Point{static_cast<double>(pos.x), static_cast<double>(pos.y)},
                        attributes);
  if (f.decoration == 0)
    return;
  // The position is the top of the text, so the baseline lies one ascender below it.
  const double baseline = pos.y + f.font.ascender();
  // A fourteenth of the font size, but at least one point: 28 point text gets a line of 2,
  // anything up to 14 point a line of 1.
  const double thickness = std::max(1.0, f.font.pointSize() / 14);
  ctx->saveGState();
  ctx->setFillColor(toColor(color));
  // Decorations are bit flags, so one run of text can carry several lines.
  if (f.decoration & litehtml::font_decoration_underline)
    ctx->fillRect(Rect(pos.x, baseline + thickness, pos.width, thickness));
  if (f.decoration & litehtml::font_decoration_linethrough)
    ctx->fillRect(Rect(pos.x, baseline - f.font.xHeight() / 2, pos.width, thickness));
  if (f.decoration & litehtml::font_decoration_overline)
    ctx->fillRect(Rect(pos.x, pos.y, pos.width, thickness));
  ctx->restoreGState();
}

// There are 96 pixels and 72 points to the inch: 12 pt becomes 16, and 10 pt becomes 13 after
// rounding.
int PageContainer::pt_to_px(int pt) const {
  return static_cast<int>(std::lround(pt * 96.0 / 72.0));
}

int PageContainer::get_default_font_size() const {
  return 16;
}

const litehtml::tchar_t* PageContainer::get_default_font_name() const {
  return defaultFontName_.c_str();
}

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  Context* ctx = contextOf(hdc);
  if (!ctx)
    return;
  Rect box = rectOf(marker.pos);
  if (!marker.image.empty()) {
    // The image is drawn at its own size from the corner of the marker box. While it is missing,
    // the marker type's own shape is drawn instead.
    if (auto image = imageFor(marker.image.c_str(), marker.baseurl)) {
      image->drawInRect(*ctx, Rect(box.origin, image->size()));
      return;
    }
  }
  ctx->saveGState();
  ctx->setFillColor(toColor(marker.color));
  ctx->setStrokeColor(toColor(marker.color));
  switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
      ctx->setLineWidth(1);
      // The inset of half the line width keeps the one point stroke inside the box.
      ctx->strokeEllipseInRect(box.insetBy(0.5, 0.5));
      break;
    case litehtml::list_style_type_square:
      ctx->fillRect(box);
      break;
    case litehtml::list_style_type_none:
      break;
    // Any type not named above that reaches this point becomes a filled disc.
    default:
      ctx->fillEllipseInRect(box);
      break;
  }
  ctx->restoreGState();
}

void PageContainer::load_image(const litehtml::tchar_t* src,
                               const litehtml::tchar_t* baseurl,
                               bool) {
  auto url = resolve(src, baseurl);
  if (!url)
    return;
  // The set rejects repeats and the list keeps the order of first appearance, so the two must be
  // added to together.
  if (imageSet_.insert(url->absoluteString()).second)
    images_.push_back(*url);
}

void PageContainer::get_image_size(const litehtml::tchar_t* src,
                                   const litehtml::tchar_t* baseurl,
                                   litehtml::size& sz) {
  // An image that is not there yet measures zero by zero, so its arrival can change the layout.
  sz.width = 0;
  sz.height = 0;
  if (auto image = imageFor(src, baseurl)) {
    const auto size = image->size();
    sz.width = static_cast<int>(std::lround(size.width));
    sz.height = static_cast<int>(std::lround(size.height));
  }
}

void PageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  Context* ctx = contextOf(hdc);
  if (!ctx)
    return;
  const Rect clip = rectOf(bg.clip_box);
  const bool rounded = hasRadius(bg.border_radius);
  ctx->saveGState();
  // The clip set here holds for colour and image alike. A root background without rounded corners
  // gets no clip, which lets its colour reach past its box.
  if (rounded) {
    graphics::Path path;
    addRoundedRect(path, clip, bg.border_radius);
    ctx->beginPath();
    ctx->addPath(path);
    ctx->clip();
  } else if (!bg.is_root) {
    ctx->clipToRect(clip);
  }
  if (bg.color.alpha > 0) {
    ctx->setFillColor(toColor(bg.color));
    // The root's colour fills whatever the context currently shows, so no bare strip remains
    // beside a page smaller than its view.
    ctx->fillRect(bg.is_root ? ctx->clipBoundingBox() : clip);
  }
  auto image = bg.image.empty() ? nullptr : imageFor(bg.image.c_str(), bg.baseurl.c_str());
  // Width and height are divisors below, so an empty size must not get through.
  if (image && bg.image_size.width > 0 && bg.image_size.height > 0) {
    const double w = bg.image_size.width, h = bg.image_size.height;
    // Tiling is confined to the visible part of the box, so copies out of sight neither cost time
    // nor use up the tile limit.
    const Rect area = ctx->clipBoundingBox().intersection(clip);
    double startX = bg.position_x, startY = bg.position_y;
    double endX = startX + w, endY = startY + h;
    const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_x;
    const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_y;
    if (repeatX) {
      // Moves the start by whole tiles to at most one tile before the visible edge, which keeps
      // the pattern in place. With the edge at 0 and tiles 20 wide, a start of 50 goes back three
      // tiles to -10, and a start of -50 goes forward two, also to -10.
      startX -= std::ceil((startX - area.minX()) / w) * w;
      endX = area.maxX();
    }
    if (repeatY) {
      startY -= std::ceil((startY - area.minY()) / h) * h;
      endY = area.maxY();
    }
    // Counted over all rows together: a 1 by 1 image over 320 by 480 points would take 153600
    // copies, and stops after twelve full rows and 256 copies of the next.
    int drawn = 0;
    for (double y = startY; y < endY && drawn < kMaximumBackgroundTiles; y += h)
      for (double x = startX; x < endX && drawn < kMaximumBackgroundTiles; x += w, ++drawn)
        image->drawInRect(*ctx, Rect(x, y, w, h));
  }
  ctx->restoreGState();
}

void PageContainer::draw_borders(litehtml::uint_ptr hdc,
                                 const litehtml::borders& borders,
                                 const litehtml::position& draw_pos,
                                 bool) {
  Context* ctx = contextOf(hdc);
  if (!ctx)
    return;
  const Rect outer = rectOf(draw_pos);
  const auto& l = borders.left;
  const auto& t = borders.top;
  const auto& r = borders.right;
  const auto& b = borders.bottom;
  // The inner edge of the frame, where invisible sides take no room. Borders wider than the box
  // leave an empty inside instead of a negative size: two 8 point sides in a width of 10 give 0.
  const Rect inner(outer.minX() + (visibleBorder(l) ? l.width : 0),
                   outer.minY() + (visibleBorder(t) ? t.width : 0),
                   std::max(0.0, outer.width() - (visibleBorder(l) ? l.width : 0) -
                                     (visibleBorder(r) ? r.width : 0)),
                   std::max(0.0, outer.height() - (visibleBorder(t) ? t.width : 0) -
                                     (visibleBorder(b) ? b.width : 0)));
  // Only four identical sides can be drawn as one rounded piece. Rounded boxes with differing
  // sides go on to the trapezoids below and get square corners.
  if (hasRadius(borders.radius) && sameBorder(l, t) && sameBorder(l, r) && sameBorder(l, b)) {
    if (!visibleBorder(l))
      return;
    if (l.style == litehtml::border_style_dashed || l.style == litehtml::border_style_dotted) {
      // Dashes or dots along the middle of the rounded frame, corners included.
      const double half = l.width / 2.0;
      // The middle of the stroke lies half a width inside the outer edge, so the radii shrink
      // along with it. The cast drops the fraction: a width of 3 insets the outline by 1.5 but the
      // radii by 1.
      litehtml::border_radiuses middleRadii = borders.radius;
      litehtml::margins halves;
      halves.left = halves.right = halves.top = halves.bottom = static_cast<int>(half);
      middleRadii -= halves;
      graphics::Path middle;
      addRoundedRect(middle, outer.insetBy(half, half), middleRadii);
      ctx->saveGState();
      ctx->setStrokeColor(toColor(l.color));
      ctx->setLineWidth(l.width);
      setBorderDash(*ctx, l);
      ctx->beginPath();
      ctx->addPath(middle);
      ctx->strokePath();
      ctx->restoreGState();
      return;
    }
    // A rounded frame of one colour: the ring between the outer and inner outlines.
    litehtml::border_radiuses innerRadii = borders.radius;
    litehtml::margins widths;
    widths.left = l.width;
    widths.right = r.width;
    widths.top = t.width;
    widths.bottom = b.width;
    // Taking the widths off the radii keeps the ring evenly thick around the corners: radius 10
    // with width 4 leaves 6 inside. Where the width exceeds the radius, addRoundedRect clamps the
    // result to a square inner corner.
    innerRadii -= widths;
    graphics::Path ring;
    addRoundedRect(ring, outer, borders.radius);
    addRoundedRect(ring, inner, innerRadii);
    ctx->saveGState();
    ctx->setFillColor(toColor(l.color));
    // Both outlines run the same way round, so the winding rule would fill the middle too;
    // even-odd leaves it open.
    ctx->fill(ring, graphics::FillRule::EvenOdd);
    ctx->restoreGState();
    return;
  }
  // Corners are numbered from the top left by way of the top right, outer ones o and inner ones i.
  // Neighbouring sides share the line between an outer corner and its inner one, so they meet
  // without a gap.
  const Point o0{outer.minX(), outer.minY()}, o1{outer.maxX(), outer.minY()},
      o2{outer.maxX(), outer.maxY()}, o3{outer.minX(), outer.maxY()};
  const Point i0{inner.minX(), inner.minY()}, i1{inner.maxX(), inner.minY()},
      i2{inner.maxX(), inner.maxY()}, i3{inner.minX(), inner.maxY()};
  auto mid = [](Point a, Point c) { return Point{(a.x + c.x) / 2, (a.y + c.y) / 2}; };
  drawSide(*ctx, t, {o0, o1, i1, i0}, mid(o0, i0), mid(o1, i1), true);
  drawSide(*ctx, r, {o1, o2, i2, i1}, mid(o1, i1), mid(o2, i2), false);
  drawSide(*ctx, b, {o2, o3, i3, i2}, mid(o2, i2), mid(o3, i3), false);
  drawSide(*ctx, l, {o3, o0, i0, i3}, mid(o3, i3), mid(o0, i0), true);
}

void PageContainer::set_caption(const litehtml::tchar_t* caption) {
  // White space runs collapse, as browsers show titles.
  std::string collapsed;
  for (const char* p = caption ? caption : ""; *p; ++p) {
    const bool space = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f';
    // Dropping blanks at the start and after another blank leaves at most one at the end, which is
    // removed after the loop: "  A \n B " becomes "A B".
    if (space && (collapsed.empty() || collapsed.back() == ' '))
      continue;
    collapsed += space ? ' ' : *p;
  }
  if (!collapsed.empty() && collapsed.back() == ' ')
    collapsed.pop_back();
  title_ = std::move(collapsed);
}

void PageContainer::set_base_url(const litehtml::tchar_t* base_url) {
  if (!base_url)
    return;
  // Resolved against the page's own address and not the current base, so a second call does not
  // build on the first. An address that cannot be used leaves the base as it was. Image addresses
  // noted earlier are already absolute and do not follow the change.
  if (auto url = resolveReference(base_url, address_))
    base_ = *url;
}

void PageContainer::link(const std::shared_ptr<litehtml::document>&,
                         const litehtml::element::ptr&) {}

void PageContainer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {
  // Taps are hit-tested by the page's owner, which follows links itself.
}

void PageContainer::set_cursor(const litehtml::tchar_t*) {}

void PageContainer::transform_text(litehtml::tstring& words, litehtml::text_transform tt) {
  switch (tt) {
    case litehtml::text_transform_uppercase:
      words = text::uppercased(words);
      break;
    case litehtml::text_transform_lowercase:
      words = text::lowercased(words);
      break;
    case litehtml::text_transform_capitalize:
      if (!words.empty()) {
        // The first character, however many bytes it takes.
        size_t n = 1;
        // UTF-8 continuation bytes have the top bits 10. In "élan" the second byte is one of
        // these, so n becomes 2 and the letter is upper-cased whole. Only the string's first
        // character is raised, so words have to come one per call.
        while (n < words.size() && (static_cast<unsigned char>(words[n]) & 0xC0) == 0x80)
          ++n;
        words = text::uppercased(words.substr(0, n)) + words.substr(n);
      }
      break;
    default:
      break;
  }
}

void PageContainer::import_css(litehtml::tstring& text,
                               const litehtml::tstring& url,
                               litehtml::tstring& baseurl) {
  text.clear();
  auto resolved = resolve(url.c_str(), baseurl.c_str());
  if (!resolved)
    return;
  const std::string key = resolved->absoluteString();
  // Being in the map is what counts: a sheet stored with empty text is not reported as missing.
  // The base becomes the sheet's own address, so that relative addresses inside it are taken from
  // there and not from the page.
  if (auto it = sheets_.find(key); it != sheets_.end()) {
    text = it->second;
    baseurl = key;
    return;
  }
  // The import stays empty for this parse. The address is noted once, however often it is asked
  // for.
  if (std::find(missingSheets_.begin(), missingSheets_.end(), *resolved) == missingSheets_.end())
    missingSheets_.push_back(*resolved);
}

void PageContainer::set_clip(const litehtml::position& pos,
                             const litehtml::border_radiuses&,
                             bool valid_x,
                             bool valid_y) {
  // litehtml asks for clips while it draws; the handle is not passed, so the drawing that is
  // running keeps its target here.
  if (!drawing_ || !drawing_->ctx)
    return;
  // A direction without a limit gets a span far beyond a page's size. The two directions are
  // widened one after the other, so either or both can be open.
  constexpr double kUnbounded = 1e7;
  Rect r = rectOf(pos);
  if (!valid_x)
    r = Rect(-kUnbounded, r.minY(), 2 * kUnbounded, r.height());
  if (!valid_y)
    r = Rect(r.minX(), -kUnbounded, r.width(), 2 * kUnbounded);
  // A clip can only be undone by restoring a saved state, so one is saved for each clip and
  // counted. The rounded corners are not applied; the clip is a plain rectangle.
  drawing_->ctx->saveGState();
  drawing_->ctx->clipToRect(r);
  ++drawing_->clips;
}

void PageContainer::del_clip() {
  // The count keeps a surplus call from restoring a state that no clip saved. Restoring the
  // topmost state is right because the paint methods here restore whatever they save themselves.
  if (!drawing_ || !drawing_->ctx || drawing_->clips == 0)
    return;
  drawing_->ctx->restoreGState();
  --drawing_->clips;
}

void PageContainer::get_client_rect(litehtml::position& client) const {
  client.x = 0;
  client.y = 0;
  client.width = static_cast<int>(std::lround(environment_.viewportWidth));
  client.height = static_cast<int>(std::lround(environment_.viewportHeight));
}

std::shared_ptr<litehtml::element> PageContainer::create_element(
    const litehtml::tchar_t* tag_name,
    const litehtml::string_map&,
    const std::shared_ptr<litehtml::document>& doc) {
  if (!tag_name)
    return nullptr;
  // Tags with controls or cell handling of their own get special elements; null leaves litehtml to
  // make its standard element. The flag given to FormElement tells a select from an input.
  std::string_view tag(tag_name);
  if (tag == "input")
    return std::make_shared<FormElement>(doc, false);
  if (tag == "select")
    return std::make_shared<FormElement>(doc, true);
  if (tag == "textarea")
    return std::make_shared<TextAreaElement>(doc);
  if (tag == "td" || tag == "th")
    return std::make_shared<TableCellElement>(doc);
  return nullptr;
}

void PageContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  // Rounded in the same way as in get_client_rect, so media queries and layout see the same width.
  media.width = static_cast<int>(std::lround(environment_.viewportWidth));
  media.height = static_cast<int>(std::lround(environment_.viewportHeight));
  media.device_width = media.width;
  media.device_height = media.height;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  const std::string& tag = environment_.language;
  // "en-US" gives "en" and "US", and "zh-Hant-TW" gives "zh" and "Hant-TW". Without a separator
  // the whole tag is the language, since substr takes npos as everything, and the culture is
  // empty.
  const auto dash = tag.find_first_of("-_");
  language = text::asciiLowercased(tag.substr(0, dash));
  culture = dash == std::string::npos ? std::string() : tag.substr(dash + 1);
}

}  // namespace platform::web::detail
