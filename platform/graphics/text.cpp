#include "platform/graphics/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

Font defaultFont() {
  return Font::systemFontOfSize(12);
}

ParagraphStyle paragraphOf(const AttributedString& text) {
  return text.attributesAt(0).paragraphStyle.value_or(ParagraphStyle{});
}

// A layout of the text; a width < 0 means unlimited. Caller holds the lock and
// unrefs the layout.
PangoLayout* makeLayout(PangoContext* ctx, const AttributedString& text, double width, Lines lines) {
  PangoLayout* layout = pango_layout_new(ctx);
  pango_layout_set_text(layout, text.string().c_str(), static_cast<int>(text.length()));
  PangoAttrList* list = pango_attr_list_new();
  TextAttributes base;
  base.font = defaultFont();
  base.foregroundColor = Color::blackColor();
  addRunAttributes(list, base, 0, PANGO_ATTR_INDEX_TO_TEXT_END);
  for (const auto& run : text.runs())
    addRunAttributes(list, run.attributes, run.location, run.location + run.length);
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);

  ParagraphStyle style = paragraphOf(text);
  // Clipped lines do not wrap: they run on past the edge, and the drawing aligns them.
  if (style.lineBreakMode == LineBreakMode::Clip)
    return layout;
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
    if (lines == Lines::Single && ellipsize == PANGO_ELLIPSIZE_NONE)
      return layout;  // one line that runs on
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, style.lineBreakMode == LineBreakMode::CharWrap
                                      ? PANGO_WRAP_CHAR
                                      : PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout, ellipsize);
    // One line per paragraph, or as many as it takes (the caller limits them).
    pango_layout_set_height(layout, lines == Lines::Single ? -1 : G_MAXINT);
  }
  return layout;
}

// One laid-out line, in points from the layout's top left.
struct LineBox {
  PangoLayoutLine* line;  // owned by the layout
  double x, width;
  double top, bottom, baseline;
  double pangoBottom;  // where Pango's own metrics end the line
};

// The lines with the fonts' line metrics: a line is as tall as the largest ascender
// plus the largest descender and leading among its runs, the baseline sits an
// ascender below its top, and the paragraph's line spacing comes between lines.
std::vector<LineBox> lineBoxes(PangoLayout* layout, const AttributedString& text) {
  double spacing = std::max(0.0, paragraphOf(text).lineSpacing);
  auto fontAt = [&](size_t index) {
    if (!text.string().empty())
      index = std::min(index, text.length() - 1);
    return text.attributesAt(index).font.value_or(defaultFont());
  };
  std::vector<LineBox> boxes;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    double above = 0, below = 0;
    auto take = [&](const Font& f) {
      above = std::max(above, f.ascender());
      below = std::max(below, f.leading() - f.descender());
    };
    for (GSList* r = line->runs; r; r = r->next)
      take(fontAt(static_cast<size_t>(static_cast<PangoLayoutRun*>(r->data)->item->offset)));
    if (!line->runs)
      take(fontAt(static_cast<size_t>(line->start_index)));
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    double top = boxes.empty() ? 0 : boxes.back().bottom + spacing;
    boxes.push_back({line, static_cast<double>(logical.x) / PANGO_SCALE,
                     static_cast<double>(logical.width) / PANGO_SCALE, top, top + above + below,
                     top + above, static_cast<double>(logical.y + logical.height) / PANGO_SCALE});
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return boxes;
}

struct TextLayout {
  PangoLayout* layout = nullptr;
  std::vector<LineBox> lines;
  Size size;
  ~TextLayout() {
    if (layout)
      g_object_unref(layout);
  }
};

// Lays the text out; with a height >= 0 only the lines that fit whole are kept
// (always the first), the last of them truncated when the style asks for it.
void layOut(TextLayout& out,
            PangoContext* ctx,
            const AttributedString& text,
            Size size,
            Lines lines) {
  out.layout = makeLayout(ctx, text, size.width, lines);
  out.lines = lineBoxes(out.layout, text);
  if (lines == Lines::Wrapped && size.height >= 0) {
    constexpr double kSlack = 1e-3;
    size_t fit = 1;
    while (fit < out.lines.size() && out.lines[fit].bottom <= size.height + kSlack)
      ++fit;
    if (fit < out.lines.size()) {
      if (pango_layout_get_ellipsize(out.layout) != PANGO_ELLIPSIZE_NONE) {
        // One paragraph: Pango keeps that many lines and ends the last with the ellipsis.
        // Several: Pango ellipsizes to a height in its own line metrics, that of the kept
        // lines. (To a height it guesses the lines that fit from the first font: for one
        // paragraph it may end a line that is then not shown.)
        if (text.string().find_first_of("\n\r") == std::string::npos) {
          pango_layout_set_height(out.layout, -static_cast<int>(fit));
        } else {
          double pangoHeight = out.lines[fit - 1].pangoBottom;
          pango_layout_set_height(out.layout,
                                  static_cast<int>(std::ceil(pangoHeight * PANGO_SCALE)));
        }
        out.lines = lineBoxes(out.layout, text);
      }
      out.lines.resize(std::min(fit, out.lines.size()));
    }
  }
  double width = 0;
  for (const auto& b : out.lines)
    width = std::max(width, b.width);
  out.size = Size{width, out.lines.empty() ? 0 : out.lines.back().bottom};
}

double alignmentFactor(TextAlignment a) {
  return a == TextAlignment::Center ? 0.5 : a == TextAlignment::Right ? 1.0 : 0.0;
}

// Glyphs may reach past their line box (accents over capitals): nothing is clipped
// to it. Clipped lines stop at the rectangle's sides.
Size drawLayout(Context& ctx, const AttributedString& text, const Rect& r, Lines lines) {
  std::lock_guard lock(pangoMutex());
  Size drawn;
  ParagraphStyle style = paragraphOf(text);
  bool clipSides = style.lineBreakMode == LineBreakMode::Clip && r.size.width >= 0;
  drawWithOwnSource(ctx, [&](cairo_t* cr) {
    PangoContext* pc = pango_font_map_create_context(fontMap());
    pango_cairo_update_context(cr, pc);
    configureContext(pc);
    {
      TextLayout t;
      layOut(t, pc, text, lines == Lines::Wrapped ? r.size : Size{r.size.width, -1}, lines);
      drawn = t.size;
      cairo_save(cr);
      if (clipSides) {
        constexpr double kTall = 1e6;
        cairo_rectangle(cr, r.minX(), r.minY() - kTall, r.width(), r.height() + 2 * kTall);
        cairo_clip(cr);
      }
      for (const LineBox& b : t.lines) {
        double x = b.x;
        if (clipSides && b.width < r.width())
          x = (r.width() - b.width) * alignmentFactor(style.alignment);
        cairo_move_to(cr, r.origin.x + x, r.origin.y + b.baseline);
        pango_cairo_show_layout_line(cr, b.line);
      }
      cairo_restore(cr);
    }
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
  TextLayout t;
  layOut(t, measureContext(), text, Size{multiline ? size.width : -1, height},
         multiline ? Lines::Wrapped : Lines::Single);
  return Rect(Point{0, 0}, t.size);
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
