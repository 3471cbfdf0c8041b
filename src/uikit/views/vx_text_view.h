/*
 * Declares a text field whose hint is painted by the view itself, not by a child view. The hint
 * needs a text and a colour; font, icon and paddings only shape it. Setters that decide whether it
 * shows work out a cached flag again, while those for the font, a ready-made icon and the paddings
 * just store a value for the next drawing.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/text_view.h"

// A multi-line text field that shows a placeholder text (and icon) while it is
// empty and the text and its colour are set.
class VXTextView : public platform::ui::TextView {
 public:
  explicit VXTextView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXTextView"; }

  void setText(std::string text);
  const std::optional<std::string>& placeholderText() const { return placeholderText_; }
  void setPlaceholderText(std::optional<std::string> text);
  void setPlaceholder(std::optional<std::string> text) { setPlaceholderText(std::move(text)); }
  std::optional<platform::graphics::Color> placeholderTextColor() const {
    return placeholderColor_;
  }
  void setPlaceholderTextColor(std::optional<platform::graphics::Color> c);
  std::optional<platform::graphics::Font> placeholderTextFont() const { return placeholderFont_; }
  // Without a font of its own the hint uses the field's.
  void setPlaceholderTextFont(std::optional<platform::graphics::Font> f) { placeholderFont_ = f; }
  void setPlaceholderText(std::optional<std::string> text,
                          std::optional<platform::graphics::Color> color,
                          std::optional<platform::graphics::Font> font);
  std::shared_ptr<const platform::graphics::Image> placeholderImage() const { return image_; }
  // Keeps the image as it is, with no tint or resizing, so it is drawn at its own size; nullptr
  // removes the icon.
  void setPlaceholderImage(std::shared_ptr<const platform::graphics::Image> image) {
    image_ = std::move(image);
  }
  // The image tinted with the colour at the size (17 x 17 by default).
  void setPlaceholderImage(const platform::graphics::Image& image,
                           const platform::graphics::Color& color,
                           platform::graphics::Size size = {17, 17});
  double leftAlignPadding() const { return leftAlignPadding_; }
  // Shifts the icon and the text together.
  void setLeftAlignPadding(double p) { leftAlignPadding_ = p; }
  double paddingBetweenPlaceholderImageAndText() const { return imagePadding_; }
  // Counts only while there is an icon.
  void setPaddingBetweenPlaceholderImageAndText(double p) { imagePadding_ = p; }
  bool shouldDrawPlaceholder() const { return shouldDrawPlaceholder_; }
  // Where the placeholder text is drawn, right of its icon.
  platform::graphics::Rect placeholderTextRect() const;

  void drawRect(const platform::graphics::Rect& rect) override;

 private:
  // Has to run after each change to the field's text, the hint text or its colour, because
  // drawRect does not check them again.
  void updateShouldDrawPlaceholder();

  std::optional<std::string> placeholderText_;
  std::optional<platform::graphics::Color> placeholderColor_;
  std::optional<platform::graphics::Font> placeholderFont_;
  std::shared_ptr<const platform::graphics::Image> image_;
  double leftAlignPadding_ = 0;
  double imagePadding_ = 0;
  bool shouldDrawPlaceholder_ = false;
  // Declared last and so destroyed first: the callback uses the fields above and must be gone
  // before they are.
  platform::ObserverToken textChanges_;
};
