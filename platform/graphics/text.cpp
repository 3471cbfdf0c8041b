#include "platform/graphics/text.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/cairo_util.h"
#include "platform/graphics/pango_util.h"

namespace platform::graphics {

namespace {

void merge(TextAttributes& into, const TextAttributes& from) {
  if (from.font)
    into.font = from.font;
  if (from.foregroundColor)
    into.foregroundColor = from.foregroundColor;
  if (from.paragraphStyle)
    into.paragraphStyle = from.paragraphStyle;
  if (from.kern)
    into.kern = from.kern;
}

guint16 channel(double v) {
  return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

void insertRange(PangoAttrList* list, PangoAttribute* attr, size_t start, size_t end) {
  attr->start_index = static_cast<guint>(start);
  attr->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attr);
}

void addRunAttributes(PangoAttrList* list, const TextAttributes& a, size_t start, size_t end) {
  if (a.font) {
    PangoFontDescription* desc = describe(*a.font);
    insertRange(list, pango_attr_font_desc_new(desc), start, end);
    pango_font_description_free(desc);
  }
  if (a.foregroundColor) {
    Color::Rgba c = a.foregroundColor->rgbaComponents();
    insertRange(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), start,
                end);
    insertRange(list, pango_attr_foreground_alpha_new(std::max<guint16>(channel(c.a), 1)), start,
                end);
  }
  if (a.kern) {
    insertRange(list, pango_attr_letter_spacing_new(static_cast<int>(*a.kern * PANGO_SCALE)), start,
                end);
  }
}

enum class Lines { Single, Wrapped };

// A layout of the text; width/height < 0 mean unlimited. Caller holds the lock and
// unrefs the layout.
PangoLayout* makeLayout(PangoContext* ctx,
                        const AttributedString& text,
                        double width,
                        double height,
                        Lines lines) {
  PangoLayout* layout = pango_layout_new(ctx);
  pango_layout_set_text(layout, text.string().c_str(), static_cast<int>(text.length()));
  PangoAttrList* list = pango_attr_list_new();
  TextAttributes base;
  base.font = Font::systemFontOfSize(12);
  base.foregroundColor = Color::blackColor();
  addRunAttributes(list, base, 0, PANGO_ATTR_INDEX_TO_TEXT_END);
  for (const auto& run : text.runs())
    addRunAttributes(list, run.attributes, run.location, run.location + run.length);
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);

  TextAttributes first = text.attributesAt(0);
  ParagraphStyle style = first.paragraphStyle.value_or(ParagraphStyle{});
  switch (style.alignment) {
    case TextAlignment::Center:
      pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::Right:
      pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
      break;
    case TextAlignment::Justified:
      pango_layout_set_justify(layout, TRUE);
      break;
    default:
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      break;
  }
  if (style.lineSpacing > 0)
    pango_layout_set_spacing(layout, static_cast<int>(style.lineSpacing * PANGO_SCALE));
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  switch (style.lineBreakMode) {
    case LineBreakMode::TruncateHead:
      ellipsize = PANGO_ELLIPSIZE_START;
      break;
    case LineBreakMode::TruncateMiddle:
      ellipsize = PANGO_ELLIPSIZE_MIDDLE;
      break;
    case LineBreakMode::TruncateTail:
      ellipsize = PANGO_ELLIPSIZE_END;
      break;
    default:
      break;
  }
  if (width >= 0) {
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, style.lineBreakMode == LineBreakMode::CharWrap
                                      ? PANGO_WRAP_CHAR
                                      : PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout, ellipsize);
    if (lines == Lines::Single)
      pango_layout_set_height(layout, -1);  // one line per paragraph
    else if (ellipsize != PANGO_ELLIPSIZE_NONE && height >= 0)
      pango_layout_set_height(layout, static_cast<int>(height * PANGO_SCALE));
    if (lines == Lines::Single && ellipsize == PANGO_ELLIPSIZE_NONE)
      pango_layout_set_width(layout, -1);  // clipped by the caller instead
  }
  return layout;
}

Rect logicalBounds(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return Rect(0, 0, static_cast<double>(logical.width) / PANGO_SCALE,
              static_cast<double>(logical.height) / PANGO_SCALE);
}

Size drawLayout(Context& ctx, const AttributedString& text, const Rect& r, Lines lines) {
  std::lock_guard lock(pangoMutex());
  Size drawn;
  bool clip = r.size.width >= 0 && r.size.height >= 0 && lines == Lines::Wrapped;
  drawWithOwnSource(ctx, [&](cairo_t* cr) {
    PangoContext* pc = pango_font_map_create_context(fontMap());
    pango_cairo_update_context(cr, pc);
    configureContext(pc);
    PangoLayout* layout = makeLayout(pc, text, r.size.width, r.size.height, lines);
    drawn = logicalBounds(layout).size;
    cairo_save(cr);
    if (clip) {
      cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
      cairo_clip(cr);
    }
    cairo_move_to(cr, r.origin.x, r.origin.y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    g_object_unref(pc);
  });
  return drawn;
}

}  // namespace

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)) {
  if (!text_.empty())
    runs_.push_back({0, text_.size(), std::move(attributes)});
}

void AttributedString::addAttributes(size_t location,
                                     size_t length,
                                     const TextAttributes& attributes) {
  if (location >= text_.size())
    return;
  length = std::min(length, text_.size() - location);
  if (length > 0)
    runs_.push_back({location, length, attributes});
}

void AttributedString::append(const AttributedString& other) {
  size_t offset = text_.size();
  text_ += other.text_;
  for (auto run : other.runs_) {
    run.location += offset;
    runs_.push_back(std::move(run));
  }
}

TextAttributes AttributedString::attributesAt(size_t index) const {
  TextAttributes a;
  for (const auto& run : runs_)
    if (index >= run.location && index < run.location + run.length)
      merge(a, run.attributes);
  return a;
}

Size sizeWithAttributes(const std::string& text, const TextAttributes& attributes) {
  return boundingRectWithSize(AttributedString(text, attributes), Size{-1, -1}, 0).size;
}

Size sizeWithFont(const std::string& text, const Font& font) {
  TextAttributes a;
  a.font = font;
  return sizeWithAttributes(text, a);
}

Rect boundingRectWithSize(const std::string& text,
                          Size size,
                          unsigned options,
                          const TextAttributes& attributes) {
  return boundingRectWithSize(AttributedString(text, attributes), size, options);
}

Rect boundingRectWithSize(const AttributedString& text, Size size, unsigned options) {
  std::lock_guard lock(pangoMutex());
  bool multiline = options & kStringDrawingUsesLineFragmentOrigin;
  double height = options & kStringDrawingTruncatesLastVisibleLine ? size.height : -1;
  PangoLayout* layout = makeLayout(measureContext(), text, multiline ? size.width : -1, height,
                                   multiline ? Lines::Wrapped : Lines::Single);
  Rect r = logicalBounds(layout);
  g_object_unref(layout);
  return r;
}

Size drawAtPoint(Context& ctx, const std::string& text, Point p, const TextAttributes& attributes) {
  return drawLayout(ctx, AttributedString(text, attributes), Rect(p, Size{-1, -1}), Lines::Single);
}

void drawInRect(Context& ctx,
                const std::string& text,
                const Rect& r,
                const TextAttributes& attributes) {
  drawLayout(ctx, AttributedString(text, attributes), r.standardized(), Lines::Wrapped);
}

void drawAtPoint(Context& ctx, const AttributedString& text, Point p) {
  drawLayout(ctx, text, Rect(p, Size{-1, -1}), Lines::Single);
}

void drawInRect(Context& ctx, const AttributedString& text, const Rect& r) {
  drawLayout(ctx, text, r.standardized(), Lines::Wrapped);
}

}  // namespace platform::graphics
