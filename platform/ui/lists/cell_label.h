#pragma once

#include <memory>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "platform/ui/view.h"

namespace platform::ui {

// The text of list cells and section headers: one string in a font and colour,
// drawn through the text service, truncated at the tail.
class CellLabel : public View {
 public:
  CellLabel();

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const graphics::Font& font() const { return font_; }
  void setFont(const graphics::Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  graphics::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(graphics::TextAlignment a);
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int n);

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void drawRect(const Rect& rect) override;

 private:
  std::string text_;
  graphics::Font font_ = graphics::Font::systemFontOfSize(17);
  Color textColor_ = Color::blackColor();
  graphics::TextAlignment alignment_ = graphics::TextAlignment::Natural;
  int lines_ = 1;
};

// An image shown by list cells, scaled into the bounds by the content mode.
class CellImageView : public View {
 public:
  CellImageView();
  std::shared_ptr<const Image> image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);
  Size sizeThatFits(Size size) const override;

 private:
  std::shared_ptr<const Image> image_;
};

}  // namespace platform::ui
