#pragma once

#include <optional>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "platform/ui/view.h"

namespace platform::ui {

using graphics::AttributedString;
using graphics::Font;
using graphics::LineBreakMode;
using graphics::TextAlignment;

// Read-only text: one or more lines, centred vertically in the bounds, truncated by
// the line break mode, optionally shrunk down to a minimum scale to fit one line.
class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);

  // Plain text; setting it drops attributed text.
  std::string text() const;
  void setText(std::string text);
  // Attributed text wins over font, colour and alignment while it is set.
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(std::optional<AttributedString> text);

  Font font() const { return font_; }
  void setFont(const Font& f);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& c);
  std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> c);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a);
  // 0: as many lines as the text needs.
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int n);
  LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(LineBreakMode m);
  bool adjustsFontSizeToFitWidth() const { return adjusts_; }
  void setAdjustsFontSizeToFitWidth(bool a);
  double minimumScaleFactor() const { return minimumScale_; }
  void setMinimumScaleFactor(double s);
  // Width at which multi-line text wraps for the intrinsic size (0: unlimited).
  double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
  void setPreferredMaxLayoutWidth(double w);

  // The font the text is drawn with after shrinking to the bounds' width.
  Font fittedFont() const;
  // Where the text goes in `bounds`, limited to `lines` lines (0: unlimited).
  virtual Rect textRectForBounds(const Rect& bounds, int lines) const;
  virtual void drawTextInRect(const Rect& rect);

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void drawRect(const Rect& rect) override;

 private:
  // The text to lay out, with the label's attributes merged under its own.
  AttributedString laidOutText(const Font& font) const;
  Size measure(double width, int lines, const Font& font) const;
  void changed();

  std::string text_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::blackColor();
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Natural;
  int lines_ = 1;
  LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
  bool adjusts_ = false;
  double minimumScale_ = 0;
  double preferredMaxWidth_ = 0;
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace platform::ui
