/*
 * Shows and edits multi-line text by joining a View to the editing steps of EditableText.
 * Responder calls, typed text and backspace go into EditableText, which calls back through the
 * private hooks; these pass each question or event to the delegate, and a missing delegate counts
 * as consent. Measuring and drawing share attributes() and the same side margins, so lines break
 * at the same width in both.
 */
#include "platform/ui/controls/text_view.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/image_context.h"

namespace platform::ui {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame)
    : View(frame),
      EditableText(
          *this,
          graphics::Font::systemFontOfSize(12),
          {kUITextViewTextDidBeginEditingNotification, kUITextViewTextDidChangeNotification,
           kUITextViewTextDidEndEditingNotification}) {
  setBackgroundColor(Color::whiteColor());
}

void TextView::setScrollEnabled(bool s) {
  if (scrollEnabled_ == s)
    return;
  scrollEnabled_ = s;
  // The intrinsic height exists only while scrolling is off, so the switch changes the layout.
  invalidateIntrinsicContentSize();
}

void TextView::setTextContainerInset(EdgeInsets i) {
  if (inset_ == i)
    return;
  inset_ = i;
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void TextView::selectionDidChange() {
  if (auto d = delegate())
    d->textViewDidChangeSelection(*this);
}

graphics::TextAttributes TextView::attributes() const {
  graphics::TextAttributes a;
  a.font = font();
  a.foregroundColor = textColor();
  graphics::ParagraphStyle p;
  p.alignment = textAlignment();
  a.paragraphStyle = p;
  return a;
}

Size TextView::sizeThatFits(Size size) const {
  // The text container keeps five points of padding on each side of the lines.
  double width = size.width > 0 ? size.width : bounds().width();
  // A width of 320 with no side insets leaves 310 for the lines. The floor of 1 keeps the width
  // positive when the insets take up all the room.
  double lineWidth = std::max(1.0, width - inset_.left - inset_.right - 10);
  // Empty text is measured as one letter, so the view keeps the height of one line.
  std::string measured = text_.empty() ? std::string("X") : text_;
  if (!measured.empty() && measured.back() == '\n')
    measured += "X";  // a trailing line break starts a line of its own
  // The height limit is far beyond real text, so the result is the full height; it is rounded up
  // below so the last line is not cut.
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
  // The five points on each side match the 10 taken off in sizeThatFits; changing one alone would
  // make the measured height wrong.
  Rect r = inset_.inset(bounds()).insetBy(5, 0);
  // A partial selection gets no mark here. The block is filled before the text is drawn, so the
  // letters stay on top.
  if (editing_ && selection_.length > 0 && selection_.length == text_.size()) {
    // The whole text selected (select-all): marked as the block it fills.
    const Rect all = graphics::boundingRectWithSize(
        text_, Size{r.width(), 1e6}, graphics::kStringDrawingUsesLineFragmentOrigin, attributes());
    ctx->setFillColor(selectionColor());
    ctx->fillRect(Rect(r.minX(), r.minY(), all.width(), all.height()));
  }
  graphics::drawInRect(*ctx, text_, Rect(r.minX(), r.minY(), r.width(), 1e6), attributes());
}

bool TextView::becomeFirstResponder() {
  // The base class is named explicitly: an unqualified call would come back to this override and
  // recurse.
  return beginEditing([this] { return View::becomeFirstResponder(); });
}

bool TextView::textShouldBeginEditing() {
  // The local shared pointer keeps the delegate alive for the length of the call, even if the
  // callback drops its last other owner.
  auto d = delegate();
  return !d || d->textViewShouldBeginEditing(*this);
}

void TextView::textDidBeginEditing() {
  if (auto d = delegate())
    d->textViewDidBeginEditing(*this);
}

bool TextView::resignFirstResponder() {
  return endEditing([this] { return View::resignFirstResponder(); });
}

bool TextView::textShouldEndEditing() {
  auto d = delegate();
  return !d || d->textViewShouldEndEditing(*this);
}

void TextView::textDidEndEditing() {
  if (auto d = delegate())
    d->textViewDidEndEditing(*this);
}

bool TextView::textShouldChange(TextRange range, const std::string& replacement) {
  auto d = delegate();
  return !d || d->textViewShouldChangeTextInRange(*this, range, replacement);
}

void TextView::textDidChange() {
  if (auto d = delegate())
    d->textViewDidChange(*this);
}

void TextView::insertText(const std::string& text) {
  if (!editing_)
    return;
  // A lone carriage return, as the Return key may send, is stored as a line feed, the break
  // sizeThatFits looks for. The delegate sees the converted text, and a selection is replaced by
  // it.
  replaceText(selection_, text == "\r" ? std::string("\n") : text);
}

void TextView::deleteBackward() {
  deleteBackwardText();
}

void TextView::touchesEnded(const TouchSet& touches, const Event* event) {
  // Only a touch that ends inside an editable view starts editing; the others go on to the base
  // class.
  if (editable_ && !touches.empty() && bounds().contains(touches.front()->locationInView(this))) {
    becomeFirstResponder();
    return;
  }
  View::touchesEnded(touches, event);
}

}  // namespace platform::ui
