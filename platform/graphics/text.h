#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode {
  WordWrap,
  CharWrap,
  Clip,
  TruncateHead,
  TruncateTail,
  TruncateMiddle,
};

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  double lineSpacing = 0;  // extra points between lines
  bool operator==(const ParagraphStyle&) const = default;
};

struct TextAttributes {
  std::optional<Font> font;              // default: system font of 12 points
  std::optional<Color> foregroundColor;  // default: black
  std::optional<ParagraphStyle> paragraphStyle;
  std::optional<double> kern;  // extra points after each character
  bool operator==(const TextAttributes&) const = default;
};

// Text with attributes over byte ranges of its UTF-8 text; later ranges win where
// they overlap earlier ones.
class AttributedString {
 public:
  struct Run {
    size_t location;
    size_t length;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});

  const std::string& string() const { return text_; }
  size_t length() const { return text_.size(); }
  // Merges the set attributes into the range (clamped to the text).
  void addAttributes(size_t location, size_t length, const TextAttributes& attributes);
  void append(const AttributedString& other);
  const std::vector<Run>& runs() const { return runs_; }
  // Attributes at a byte offset, merged over every run that covers it.
  TextAttributes attributesAt(size_t index) const;
  bool operator==(const AttributedString&) const = default;

 private:
  std::string text_;
  std::vector<Run> runs_;
};

enum StringDrawingOptions : unsigned {
  kStringDrawingUsesLineFragmentOrigin = 1,  // lay out in lines within the size
  kStringDrawingTruncatesLastVisibleLine = 2,
};

// Size of the text on one line, unlimited width.
Size sizeWithAttributes(const std::string& text, const TextAttributes& attributes);
Size sizeWithFont(const std::string& text, const Font& font);
// The rectangle (origin 0,0) the text needs within the size (width limits lines;
// an unbounded height is a large number such as 1e9). Without
// kStringDrawingUsesLineFragmentOrigin the text stays on one line.
Rect boundingRectWithSize(const std::string& text,
                          Size size,
                          unsigned options,
                          const TextAttributes& attributes);
Rect boundingRectWithSize(const AttributedString& text, Size size, unsigned options);

// Draws in a context with y growing downwards: the first line's top at the point or
// the rectangle's top; lines wrap within the rectangle's width and stop at its
// height, truncation by the paragraph style's line break mode.
Size drawAtPoint(Context& ctx, const std::string& text, Point p, const TextAttributes& attributes);
void drawInRect(Context& ctx,
                const std::string& text,
                const Rect& r,
                const TextAttributes& attributes);
void drawAtPoint(Context& ctx, const AttributedString& text, Point p);
void drawInRect(Context& ctx, const AttributedString& text, const Rect& r);

}  // namespace platform::graphics
