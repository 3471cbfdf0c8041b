#include "platform/ui/controls/text_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/image_context.h"

namespace platform::ui {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::whiteColor());
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  selection_ = {text_.size(), 0};
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void TextView::setFont(const graphics::Font& f) {
  font_ = f;
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void TextView::setTextColor(const Color& c) {
  textColor_ = c;
  setNeedsDisplay();
}

void TextView::setTextAlignment(graphics::TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}

void TextView::setScrollEnabled(bool s) {
  scrollEnabled_ = s;
  invalidateIntrinsicContentSize();
}

void TextView::setTextContainerInset(EdgeInsets i) {
  inset_ = i;
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void TextView::setSelectedRange(TextRange r) {
  r.location = std::min(r.location, text_.size());
  r.length = std::min(r.length, text_.size() - r.location);
  if (r == selection_)
    return;
  selection_ = r;
  if (auto d = delegate())
    d->textViewDidChangeSelection(*this);
}

graphics::TextAttributes TextView::attributes() const {
  graphics::TextAttributes a;
  a.font = font_;
  a.foregroundColor = textColor_;
  graphics::ParagraphStyle p;
  p.alignment = alignment_;
  a.paragraphStyle = p;
  return a;
}

Size TextView::sizeThatFits(Size size) const {
  // The text container keeps five points of padding on each side of the lines.
  double width = size.width > 0 ? size.width : bounds().width();
  double lineWidth = std::max(1.0, width - inset_.left - inset_.right - 10);
  std::string measured = text_.empty() ? std::string("X") : text_;
  if (!measured.empty() && measured.back() == '\n')
    measured += "X";  // a trailing line break starts a line of its own
  Rect r = graphics::boundingRectWithSize(
      measured, Size{lineWidth, 1e9}, graphics::kStringDrawingUsesLineFragmentOrigin, attributes());
  return Size{width, std::ceil(r.height() + inset_.top + inset_.bottom)};
}

Size TextView::intrinsicContentSize() const {
  if (scrollEnabled_)
    return Size{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
  return Size{kViewNoIntrinsicMetric, sizeThatFits(bounds().size).height};
}

void TextView::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx || text_.empty())
    return;
  Rect r = inset_.inset(bounds()).insetBy(5, 0);
  graphics::drawInRect(*ctx, text_, Rect(r.minX(), r.minY(), r.width(), 1e6), attributes());
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder())
    return true;
  if (!canBecomeFirstResponder())
    return false;
  auto self = sharedView();
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this))
    return false;
  if (!View::becomeFirstResponder())
    return false;
  editing_ = true;
  if (auto d = delegate())
    d->textViewDidBeginEditing(*this);
  NotificationCenter::defaultCenter().post(kUITextViewTextDidBeginEditingNotification, self);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder())
    return true;
  auto self = sharedView();
  if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this))
    return false;
  if (!View::resignFirstResponder())
    return false;
  editing_ = false;
  if (auto d = delegate())
    d->textViewDidEndEditing(*this);
  NotificationCenter::defaultCenter().post(kUITextViewTextDidEndEditingNotification, self);
  return true;
}

void TextView::replace(TextRange range, const std::string& replacement) {
  auto self = sharedView();
  if (auto d = delegate(); d && !d->textViewShouldChangeTextInRange(*this, range, replacement))
    return;
  text_ = replacingRange(text_, range, replacement);
  selection_ = {std::min(text_.size(), range.location + replacement.size()), 0};
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
  if (auto d = delegate())
    d->textViewDidChange(*this);
  NotificationCenter::defaultCenter().post(kUITextViewTextDidChangeNotification, self);
}

void TextView::insertText(const std::string& text) {
  if (!editing_)
    return;
  replace(selection_, text == "\r" ? std::string("\n") : text);
}

void TextView::deleteBackward() {
  if (!editing_)
    return;
  TextRange r = selection_;
  if (r.length == 0) {
    size_t n = lastCharacterLength(text_, r.location);
    if (n == 0)
      return;
    r = {r.location - n, n};
  }
  replace(r, "");
}

void TextView::touchesEnded(const TouchSet& touches, const Event* event) {
  if (editable_ && !touches.empty() && bounds().contains(touches.front()->locationInView(this))) {
    becomeFirstResponder();
    return;
  }
  View::touchesEnded(touches, event);
}

}  // namespace platform::ui
