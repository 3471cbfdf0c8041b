/*
 * Paints a hint and an optional icon over an empty text field. Whether the hint shows is kept in
 * one flag, which updateShouldDrawPlaceholder works out again after a text change, by setter or
 * notification, and after a new hint text or colour; drawRect only reads the flag.
 */
#include "src/uikit/views/vx_text_view.h"

#include "platform/graphics/image_context.h"
#include "platform/graphics/text.h"
#include "src/uikit/image/vx_image_extensions.h"

using platform::graphics::Rect;

VXTextView::VXTextView(const Rect& frame) : TextView(frame) {
  // The token ends the observation when the view goes.
  textChanges_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::ui::kUITextViewTextDidChangeNotification,
      static_cast<const platform::Object*>(static_cast<platform::ui::View*>(this)),
      [this](const platform::Notification&) { updateShouldDrawPlaceholder(); });
}

void VXTextView::setText(std::string text) {
  TextView::setText(std::move(text));
  updateShouldDrawPlaceholder();
}

void VXTextView::setPlaceholderText(std::optional<std::string> text) {
  if (text == placeholderText_)
    return;
  placeholderText_ = std::move(text);
  // Another hint while one is shown is drawn too.
  if (shouldDrawPlaceholder_)
    setNeedsDisplay();
  updateShouldDrawPlaceholder();
}

void VXTextView::setPlaceholderTextColor(std::optional<platform::graphics::Color> c) {
  placeholderColor_ = c;
  updateShouldDrawPlaceholder();
}

void VXTextView::setPlaceholderText(std::optional<std::string> text,
                                    std::optional<platform::graphics::Color> color,
                                    std::optional<platform::graphics::Font> font) {
  placeholderText_ = std::move(text);
  placeholderColor_ = color;
  placeholderFont_ = font;
  updateShouldDrawPlaceholder();
}

void VXTextView::setPlaceholderImage(const platform::graphics::Image& image,
                                     const platform::graphics::Color& color,
                                     platform::graphics::Size size) {
  auto tinted = colorWith(image, color);
  // A failed tint leaves no icon, and the hint is then drawn without one.
  image_ = tinted ? resizedImageWithSize(*tinted, size) : nullptr;
  updateShouldDrawPlaceholder();
}

void VXTextView::updateShouldDrawPlaceholder() {
  // An empty hint string still counts as set; only nullopt does not. A redraw is asked for here
  // just when the result flips.
  bool show = placeholderText_ && placeholderColor_ && text().empty();
  if (show == shouldDrawPlaceholder_)
    return;
  shouldDrawPlaceholder_ = show;
  setNeedsDisplay();
}

Rect VXTextView::placeholderTextRect() const {
  // With a 17-wide icon, image padding 4 and left padding 2, textLeft is 29 and x is 31; the icon
  // itself covers 10 to 27, which leaves the gap of 4. In a field 200 wide the text gets 200 - 31
  // - 8 = 161.
  double textLeft = image_ ? image_->size().width + imagePadding_ + 8 : 8;
  double x = textLeft + leftAlignPadding_;
  return Rect(x, 8, bounds().size.width - x - 8, frame().size.height - 16);
}

void VXTextView::drawRect(const Rect& rect) {
  TextView::drawRect(rect);
  if (!shouldDrawPlaceholder_)
    return;
  auto ctx = platform::graphics::currentContext();
  if (!ctx)
    return;
  const Rect area = placeholderTextRect();
  platform::graphics::TextAttributes attributes;
  attributes.font = placeholderFont_.value_or(font());
  attributes.foregroundColor = placeholderColor_;
  // The flag is true only while a hint text is set, so the dereference relies on every change of
  // placeholderText_ being followed by updateShouldDrawPlaceholder.
  platform::graphics::drawInRect(*ctx, *placeholderText_, area, attributes);
  if (image_)
    image_->drawInRect(*ctx,
                       Rect(leftAlignPadding_ + 8, 8, image_->size().width, image_->size().height));
}
