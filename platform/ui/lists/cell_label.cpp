/*
 * Draws one string or one image for list cells. CellLabel's setters record state and ask for a
 * redraw, and those that can change its size also drop the cached intrinsic size. Measuring and
 * drawing both build their attributes in attributesFor, so the size a list reserves matches what
 * drawRect puts there. CellImageView draws nothing itself but hands its image to the layer.
 */
#include "platform/ui/lists/cell_label.h"

#include "platform/graphics/image_context.h"

#include <cmath>

namespace platform::ui {

namespace {

graphics::TextAttributes attributesFor(const graphics::Font& font,
                                       const Color& color,
                                       graphics::TextAlignment alignment,
                                       int lines) {
  graphics::TextAttributes a;
  a.font = font;
  a.foregroundColor = color;
  graphics::ParagraphStyle p;
  p.alignment = alignment;
  p.lineBreakMode =
      lines == 1 ? graphics::LineBreakMode::TruncateTail : graphics::LineBreakMode::WordWrap;
  a.paragraphStyle = p;
  return a;
}

}  // namespace

CellLabel::CellLabel() {
  setUserInteractionEnabled(false);
  // Text position and wrapping depend on the bounds, so a resize needs a fresh drawing.
  setContentMode(ContentMode::Redraw);
}

void CellLabel::setText(std::string text) {
  if (text_ == text)
    return;
  text_ = std::move(text);
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void CellLabel::setFont(const graphics::Font& font) {
  font_ = font;
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

// Colour does not affect measurement, so the intrinsic size stays valid.
void CellLabel::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void CellLabel::setTextAlignment(graphics::TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}

void CellLabel::setNumberOfLines(int n) {
  lines_ = n;
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

Size CellLabel::sizeThatFits(Size size) const {
  if (text_.empty())
    return Size{};
  auto attrs = attributesFor(font_, textColor_, alignment_, lines_);
  if (lines_ == 1) {
    Size s = graphics::sizeWithAttributes(text_, attrs);
    return Size{std::ceil(s.width), std::ceil(s.height)};
  }
  // A width of zero or less means unbounded, which is how intrinsicContentSize gets the unwrapped
  // size.
  double width = size.width > 0 ? size.width : 1e9;
  Rect r = graphics::boundingRectWithSize(text_, Size{width, 1e9},
                                          graphics::kStringDrawingUsesLineFragmentOrigin, attrs);
  double height = r.height();
  // Zero or negative lines_ sets no cap. With 3 lines of height 20, a measured height of 95
  // becomes 60.
  if (lines_ > 0)
    height = std::min(height, font_.lineHeight() * lines_);
  return Size{std::ceil(r.width()), std::ceil(height)};
}

Size CellLabel::intrinsicContentSize() const {
  return sizeThatFits(Size{});
}

void CellLabel::drawRect(const Rect&) {
  if (text_.empty())
    return;
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  auto attrs = attributesFor(font_, textColor_, alignment_, lines_);
  Rect b = bounds();
  // Vertically centred, as labels are.
  Size needed = sizeThatFits(b.size);
  // In a height of 44, text needing 20 starts 12 down; text taller than the bounds starts at the
  // top edge.
  double y = b.minY() + std::max(0.0, (b.height() - needed.height) / 2);
  graphics::drawInRect(*ctx, text_, Rect(b.minX(), y, b.width(), b.height() - (y - b.minY())),
                       attrs);
}

CellImageView::CellImageView() {
  setUserInteractionEnabled(false);
  setContentMode(ContentMode::ScaleAspectFit);
  layer()->setContentsGravity(kGravityResizeAspect);
}

void CellImageView::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  layer()->setContents(image_);
  invalidateIntrinsicContentSize();
}

Size CellImageView::sizeThatFits(Size) const {
  return image_ ? image_->size() : Size{};
}

}  // namespace platform::ui
