/*
 * Edits UTF-8 text by byte offsets and runs the begin, change and end steps of an editing session
 * for an owner view. A typed change goes through replaceText: the textShouldChange hook may veto
 * it, then text and caret are updated, and textChanged asks for a redraw, calls the hook and posts
 * the notification. The setters for text and looks write the state directly and only ask the owner
 * to redraw or resize. The session and change steps first take a shared reference to the owner, so
 * it outlives the hooks they call.
 */
#include "platform/ui/controls/text_input.h"

#include <algorithm>

#include "platform/foundation/notification_center.h"

namespace platform::ui {

size_t lastCharacterLength(const std::string& text, size_t end) {
  end = std::min(end, text.size());
  size_t start = end;
  // Steps back over continuation bytes (10xxxxxx) to the byte that starts the character: for the
  // bytes 61 C3 A9 and end 3 it passes A9, stops at C3 and gives 2.
  while (start > 0) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
      break;
  }
  return end - start;
}

std::string replacingRange(const std::string& text,
                           TextRange range,
                           const std::string& replacement) {
  // The start is clamped first, so the subtraction below cannot wrap around; a start past the end
  // makes this an append.
  size_t loc = std::min(range.location, text.size());
  size_t len = std::min(range.length, text.size() - loc);
  std::string out = text;
  out.replace(loc, len, replacement);
  return out;
}

size_t characterCount(const std::string& text) {
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

EditableText::EditableText(View& owner, graphics::Font font, NotificationNames names)
    : owner_(owner), font_(std::move(font)), names_(names) {}

void EditableText::setText(std::string text) {
  // The caret counts too: setting the same text again still moves a caret that is not at the end.
  if (text_ == text && selection_ == TextRange{text_.size(), 0})
    return;
  text_ = std::move(text);
  selection_ = {text_.size(), 0};
  owner_.setNeedsDisplay();
  owner_.invalidateIntrinsicContentSize();
}

void EditableText::setFont(const graphics::Font& f) {
  if (font_ == f)
    return;
  font_ = f;
  owner_.setNeedsDisplay();
  owner_.invalidateIntrinsicContentSize();
}

void EditableText::setTextColor(const Color& c) {
  if (textColor_ == c)
    return;
  textColor_ = c;
  owner_.setNeedsDisplay();
}

void EditableText::setTextAlignment(graphics::TextAlignment a) {
  if (alignment_ == a)
    return;
  alignment_ = a;
  owner_.setNeedsDisplay();
}

void EditableText::setSecureTextEntry(bool s) {
  if (traits_.secureTextEntry == s)
    return;
  traits_.secureTextEntry = s;
  owner_.setNeedsDisplay();
}

void EditableText::setSelectedRange(TextRange r) {
  r.location = std::min(r.location, text_.size());
  r.length = std::min(r.length, text_.size() - r.location);
  if (r == selection_)
    return;
  selection_ = r;
  selectionDidChange();
}

bool EditableText::beginEditing(const std::function<bool()>& take) {
  if (owner_.isFirstResponder())
    return true;
  if (!owner_.canBecomeFirstResponder())
    return false;
  auto self = owner_.sharedView();  // the delegate may drop the last reference
  if (!textShouldBeginEditing() || !take())
    return false;
  // Switched on only after the responder change succeeded, so a refusal leaves the state as it
  // was.
  editing_ = true;
  textDidBeginEditing();
  NotificationCenter::defaultCenter().post(names_.didBegin, self);
  return true;
}

bool EditableText::endEditing(const std::function<bool()>& give) {
  if (!owner_.isFirstResponder())
    return true;
  auto self = owner_.sharedView();
  if (!textShouldEndEditing() || !give())
    return false;
  editing_ = false;
  textDidEndEditing();
  NotificationCenter::defaultCenter().post(names_.didEnd, self);
  return true;
}

bool EditableText::replaceText(TextRange range, const std::string& replacement) {
  auto self = owner_.sharedView();
  if (!textShouldChange(range, replacement))
    return false;
  text_ = replacingRange(text_, range, replacement);
  // The caret lands after the inserted bytes: replacing {1, 3} of "hello" with "ipp" gives "hippo"
  // and a caret at 4.
  selection_ = {std::min(text_.size(), std::min(range.location, text_.size()) + replacement.size()),
                0};
  textChanged();
  return true;
}

void EditableText::textChanged() {
  auto self = owner_.sharedView();
  owner_.setNeedsDisplay();
  owner_.invalidateIntrinsicContentSize();
  textDidChange();
  NotificationCenter::defaultCenter().post(names_.didChange, self);
}

bool EditableText::selectWholeText() {
  if (!editing_ || text_.empty())
    return false;
  setSelectedRange({0, text_.size()});
  // setSelectedRange reports the change but asks for no redraw, so the highlight needs this.
  owner_.setNeedsDisplay();
  return true;
}

Color EditableText::selectionColor() {
  return Color::rgba(0.0, 0.48, 1.0, 0.25);
}

void EditableText::deleteBackwardText() {
  if (!editing_)
    return;
  TextRange r = selection_;
  // With a bare caret the whole character before it goes, not one byte: caret 3 after a two-byte
  // character becomes the range {1, 2}. At the start there is nothing to delete and the delegate
  // is not asked.
  if (r.length == 0) {
    size_t n = lastCharacterLength(text_, r.location);
    if (n == 0)
      return;
    r = {r.location - n, n};
  }
  replaceText(r, "");
}

}  // namespace platform::ui
