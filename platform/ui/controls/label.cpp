/*
 * Measures and draws text that is plain or attributed, optionally shrinking its font to fit.
 * laidOutText() merges the label's settings with the attributed runs, measure() sizes the result,
 * and both fitting and drawing build on these two. Setters that can alter the size go through
 * changed(), while those for colour, state and alignment only ask for a redraw. Size queries for
 * layout use the full font, and the fitted font comes in only for the label's current bounds.
 */
#include "platform/ui/controls/label.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/image_context.h"

namespace platform::ui {
namespace {

constexpr double kUnbounded = 1e9;

}  // namespace

Label::Label() : Label(Rect()) {}

Label::Label(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setContentMode(ContentMode::Redraw);
}

std::string Label::text() const {
  return attributed_ ? attributed_->string() : text_;
}

void Label::setText(std::string text) {
  // Equal text still goes through when attributed text is set, because its attributes have to be
  // dropped.
  if (!attributed_ && text == text_)
    return;
  attributed_.reset();
  text_ = std::move(text);
  changed();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  if (attributed_ == text)
    return;
  attributed_ = std::move(text);
  // Keeps a plain copy, so clearing the attributed text later leaves the same characters in the
  // label's own style.
  if (attributed_)
    text_ = attributed_->string();
  changed();
}

void Label::setFont(const Font& f) {
  if (font_ == f)
    return;
  font_ = f;
  changed();
}

void Label::setTextColor(const Color& c) {
  if (textColor_ == c)
    return;
  textColor_ = c;
  setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> c) {
  if (highlightedTextColor_ == c)
    return;
  highlightedTextColor_ = c;
  setNeedsDisplay();
}

void Label::setHighlighted(bool h) {
  if (highlighted_ == h)
    return;
  highlighted_ = h;
  setNeedsDisplay();
}

void Label::setEnabled(bool e) {
  if (enabled_ == e)
    return;
  enabled_ = e;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment a) {
  if (alignment_ == a)
    return;
  alignment_ = a;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int n) {
  if (lines_ == std::max(0, n))
    return;
  lines_ = std::max(0, n);
  changed();
}

void Label::setLineBreakMode(LineBreakMode m) {
  if (lineBreak_ == m)
    return;
  lineBreak_ = m;
  changed();
}

void Label::setAdjustsFontSizeToFitWidth(bool a) {
  if (adjusts_ == a)
    return;
  adjusts_ = a;
  changed();
}

void Label::setMinimumScaleFactor(double s) {
  if (minimumScale_ == std::clamp(s, 0.0, 1.0))
    return;
  minimumScale_ = std::clamp(s, 0.0, 1.0);
  changed();
}

void Label::setPreferredMaxLayoutWidth(double w) {
  if (preferredMaxWidth_ == std::max(0.0, w))
    return;
  preferredMaxWidth_ = std::max(0.0, w);
  changed();
}

void Label::changed() {
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

AttributedString Label::laidOutText(const Font& font) const {
  graphics::TextAttributes base;
  base.font = font;
  Color color = textColor_;
  if (highlighted_ && highlightedTextColor_)
    color = *highlightedTextColor_;
  if (!enabled_)
    color = color.withAlphaComponent(color.alpha() * 0.44);
  base.foregroundColor = color;
  graphics::ParagraphStyle para;
  para.alignment = alignment_;
  para.lineBreakMode = lineBreak_;
  base.paragraphStyle = para;
  // The label's own font, colour and paragraph style cover the whole string first; the runs are
  // then added over that base.
  AttributedString out(text(), base);
  if (attributed_) {
    for (const auto& run : attributed_->runs()) {
      graphics::TextAttributes a = run.attributes;
      // Run fonts shrink in the same ratio as the label's: if a 20 point label is fitted at 10, a
      // 30 point run becomes 15.
      if (a.font && font.pointSize() != font_.pointSize())
        a.font = a.font->fontWithSize(a.font->pointSize() * font.pointSize() / font_.pointSize());
      out.addAttributes(run.location, run.length, a);
    }
  }
  return out;
}

Size Label::measure(double width, int lines, const Font& font) const {
  if (text().empty())
    return Size{0, 0};
  AttributedString s = laidOutText(font);
  if (lines == 1) {
    Rect r = graphics::boundingRectWithSize(s, Size{kUnbounded, kUnbounded}, 0);
    return Size{std::ceil(std::min(r.width(), width)), std::ceil(r.height())};
  }
  // Measure wrapped lines without truncation; the line count limits the height.
  AttributedString wrapped(s.string());
  graphics::TextAttributes wrap;
  graphics::ParagraphStyle para;
  para.alignment = alignment_;
  para.lineBreakMode =
      lineBreak_ == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
  for (const auto& run : s.runs())
    wrapped.addAttributes(run.location, run.length, run.attributes);
  // Added after the runs, so that a paragraph style carried by one of them does not bring a
  // truncating mode back into the measurement.
  wrap.paragraphStyle = para;
  wrapped.addAttributes(0, wrapped.length(), wrap);
  Rect r = graphics::boundingRectWithSize(wrapped, Size{width, kUnbounded},
                                          graphics::kStringDrawingUsesLineFragmentOrigin);
  double h = r.height();
  // Five wrapped lines of height 20 measure 100, and a limit of two caps that at 40. The cap
  // counts in the given font's line height, even where runs use larger fonts.
  if (lines > 1)
    h = std::min(h, lines * font.lineHeight());
  return Size{std::ceil(r.width()), std::ceil(h)};
}

Font Label::fittedFont() const {
  if (!adjusts_ || text().empty())
    return font_;
  if (lines_ != 1) {
    // Wrapped text shrinks until its lines fit the bounds' height (and the line count).
    const Rect b = bounds();
    if (b.width() <= 0 || b.height() <= 0)
      return font_;
    auto fits = [&](const Font& f) {
      // Measured with no line limit on purpose: passing lines_ would cap the height, and the line
      // count test below could never fail.
      double h = measure(b.width(), 0, f).height;
      return h <= b.height() + 0.5 && (lines_ <= 0 || h <= lines_ * f.lineHeight() + 0.5);
    };
    if (fits(font_))
      return font_;
    // A minimum scale of 0 makes the floor the full size, so nothing shrinks until a scale is set.
    double minSize = font_.pointSize() * (minimumScale_ > 0 ? minimumScale_ : 1.0);
    // Starts at least half a point below the full size, which has just failed to fit: 17 gives
    // 16.5, unless the minimum is higher.
    double size = std::max(minSize, std::floor(font_.pointSize() * 2) / 2 - 0.5);
    while (size > minSize && !fits(font_.fontWithSize(size)))
      size = std::max(minSize, size - 0.5);
    return font_.fontWithSize(size);
  }
  double width = bounds().width();
  double full = measure(kUnbounded, 1, font_).width;
  if (full <= width || full <= 0)
    return font_;
  double minSize = font_.pointSize() * (minimumScale_ > 0 ? minimumScale_ : 1.0);
  // Proportional first, then down in half points until it fits or reaches the minimum.
  double size = std::max(minSize, std::floor(font_.pointSize() * width / full * 2) / 2);
  while (size > minSize && measure(kUnbounded, 1, font_.fontWithSize(size)).width > width)
    size = std::max(minSize, size - 0.5);
  return font_.fontWithSize(size);
}

Rect Label::textRectForBounds(const Rect& bounds, int lines) const {
  // fittedFont() works from the label's current bounds, so its answer holds only when the caller
  // asks about those; other rectangles are measured with the unshrunk font.
  Font f = bounds == this->bounds() ? fittedFont() : font_;
  Size s = measure(bounds.width(), lines, f);
  s.height = std::min(s.height, bounds.height());
  return Rect(bounds.minX(), bounds.minY(), s.width, s.height);
}

Size Label::sizeThatFits(Size size) const {
  // One line takes its full width; more lines wrap at the given width.
  double width = size.width > 0 && lines_ != 1 ? size.width : kUnbounded;
  return measure(width, lines_, font_);
}

Size Label::intrinsicContentSize() const {
  double width = kUnbounded;
  if (lines_ != 1 && preferredMaxWidth_ > 0)
    width = preferredMaxWidth_;
  // Measures with font_ rather than the fitted font: the size asked for must not depend on the
  // bounds that layout derives from it.
  return measure(width, lines_, font_);
}

void Label::drawTextInRect(const Rect& rect) {
  auto ctx = graphics::currentContext();
  if (!ctx || text().empty())
    return;
  Font f = fittedFont();
  Size s = measure(rect.width(), lines_, f);
  // Text taller than the rectangle is held to its height, which makes r start at the top edge.
  // Text 40 high in a rectangle of 100 starts 30 down.
  double h = std::min(s.height, rect.height());
  // Vertically centred; horizontally the paragraph alignment places each line.
  Rect r(rect.minX(), rect.midY() - h / 2, rect.width(), h);
  // The drawing keeps to whole lines within r; glyphs reaching above or below the
  // line box (accents on capitals) are clipped only by the view.
  graphics::drawInRect(*ctx, laidOutText(f), r);
}

void Label::drawRect(const Rect&) {
  drawTextInRect(bounds());
}

}  // namespace platform::ui
