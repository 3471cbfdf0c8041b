/*
 * Implements a single-line field on top of EditableText, which holds the text, the selection and
 * the editing state and calls back through the textShould and textDid hooks. Those hooks pass
 * questions and news to the delegate, held weakly and treated as agreeing when absent, and then
 * send control events. Side views are attached or detached during layout according to the editing
 * state, and the text rectangle gives up the room they take. Drawing, measuring and selection go
 * through displayedText, so secure entry never puts the real characters on screen. Selection
 * offsets are bytes into the stored text, not into the displayed one.
 */
#include "platform/ui/controls/text_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/image_context.h"

namespace platform::ui {
namespace {

// One character but three bytes in UTF-8, which selectionRect relies on when it converts offsets.
constexpr const char* kBullet = "\xE2\x80\xA2";

}  // namespace

TextField::TextField() : TextField(Rect()) {}

// Control is the first base, so it is constructed before EditableText receives the reference to
// this field.
TextField::TextField(const Rect& frame)
    : Control(frame),
      EditableText(
          *this,
          graphics::Font::systemFontOfSize(17),
          {kUITextFieldTextDidBeginEditingNotification, kUITextFieldTextDidChangeNotification,
           kUITextFieldTextDidEndEditingNotification}) {}

Color TextField::placeholderColor() {
  // 5.3:1 on white, 4.7:1 on a 0.94 grey.
  return Color::white(0.42);
}

void TextField::setPlaceholder(std::string p) {
  // A matching plain string is not enough to return early, since an attributed placeholder with
  // the same characters would still be drawn in its place.
  if (placeholder_ == p && !attributedPlaceholder_)
    return;
  placeholder_ = std::move(p);
  attributedPlaceholder_.reset();
  setNeedsDisplay();
}

void TextField::setAttributedPlaceholder(std::optional<graphics::AttributedString> p) {
  if (attributedPlaceholder_ == p)
    return;
  attributedPlaceholder_ = std::move(p);
  // Mirrors the characters into the plain placeholder, which sizeThatFits measures and
  // placeholder() returns. Clearing the attributed one therefore leaves no placeholder text.
  placeholder_ = attributedPlaceholder_ ? attributedPlaceholder_->string() : std::string();
  setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s) {
  if (borderStyle_ == s)
    return;
  borderStyle_ = s;
  setNeedsDisplay();
}

void TextField::setBackground(std::shared_ptr<const Image> i) {
  if (background_ == i)
    return;
  background_ = std::move(i);
  setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> v) {
  if (leftView_ == v)
    return;
  // The old view has to go now: layoutSubviews only knows the current one and would leave the old
  // one on screen.
  if (leftView_)
    leftView_->removeFromSuperview();
  leftView_ = std::move(v);
  setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode m) {
  if (leftMode_ == m)
    return;
  leftMode_ = m;
  setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> v) {
  if (rightView_ == v)
    return;
  if (rightView_)
    rightView_->removeFromSuperview();
  rightView_ = std::move(v);
  setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode m) {
  if (rightMode_ == m)
    return;
  rightMode_ = m;
  setNeedsLayout();
}

bool TextField::showsView(TextFieldViewMode mode) const {
  switch (mode) {
    case TextFieldViewMode::Always:
      return true;
    case TextFieldViewMode::WhileEditing:
      return editing_;
    case TextFieldViewMode::UnlessEditing:
      return !editing_;
    default:
      return false;
  }
}

// Gives one bullet per character rather than per byte, so accented letters don't lengthen the
// masked text.
std::string TextField::displayedText() const {
  if (!isSecureTextEntry())
    return text_;
  std::string out;
  for (size_t i = 0, n = characterCount(text_); i < n; ++i)
    out += kBullet;
  return out;
}

bool TextField::textShouldChange(TextRange range, const std::string& replacement) {
  auto d = delegate();
  return !d || d->textFieldShouldChangeCharactersInRange(*this, range, replacement);
}

void TextField::textDidChange() {
  sendActionsForControlEvents(kControlEventEditingChanged);
}

void TextField::clearText() {
  // The delegate is asked even when the text is already empty; only a real change goes on to
  // textChanged.
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this))
    return;
  if (text_.empty())
    return;
  text_.clear();
  // Reset before textChanged, so nothing that reacts to the change sees offsets into the removed
  // text.
  selection_ = {};
  textChanged();
}

bool TextField::becomeFirstResponder() {
  // Control's own step is passed as a callback, leaving beginEditing to fit it between the
  // should-begin and did-begin hooks. resignFirstResponder does the same with endEditing.
  return beginEditing([this] { return Control::becomeFirstResponder(); });
}

bool TextField::textShouldBeginEditing() {
  auto d = delegate();
  return !d || d->textFieldShouldBeginEditing(*this);
}

void TextField::textDidBeginEditing() {
  if (clearsOnBeginEditing())
    text_.clear();
  // Puts an empty selection at the end. It must follow the clearing above, because the offset is
  // taken from the text's size.
  selection_ = {text_.size(), 0};
  // Side views with a while-editing or unless-editing mode appear or vanish now, which also
  // changes the text rectangle.
  setNeedsLayout();
  setNeedsDisplay();
  if (auto d = delegate())
    d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(kControlEventEditingDidBegin);
}

bool TextField::resignFirstResponder() {
  return endEditing([this] { return Control::resignFirstResponder(); });
}

bool TextField::textShouldEndEditing() {
  auto d = delegate();
  return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::textDidEndEditing() {
  setNeedsLayout();
  setNeedsDisplay();
  if (auto d = delegate())
    d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(kControlEventEditingDidEnd);
}

void TextField::insertText(const std::string& text) {
  if (!editing_)
    return;
  // Only a lone line break counts as the return key, and it is never inserted; longer text that
  // contains one goes to replaceText.
  if (text == "\n" || text == "\r") {
    // Keeps the field alive through the delegate and action calls below, which may drop the last
    // outside reference to it.
    auto self = sharedView();
    auto d = delegate();
    bool ok = !d || d->textFieldShouldReturn(*this);
    // The return key ends editing when someone listens for it and the delegate agrees.
    if (ok && (allControlEvents() & kControlEventEditingDidEndOnExit)) {
      sendActionsForControlEvents(kControlEventEditingDidEndOnExit);
      resignFirstResponder();
    }
    return;
  }
  replaceText(selection_, text);
}

void TextField::deleteBackward() {
  deleteBackwardText();
}

void TextField::touchesEnded(const TouchSet& touches, const Event* event) {
  // The position is tested before Control handles the touch, so an action that moves the field
  // can't change the answer. Only the first touch is considered.
  bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
  Control::touchesEnded(touches, event);
  if (inside && isEnabled())
    becomeFirstResponder();
}

// A visible side view replaces the 7-point padding on its side instead of adding to it: a bordered
// field 200 wide with a 30-point left view leaves 200 - 30 - 7 = 163 for text. The width stops at
// 0 when the views take everything.
Rect TextField::textRectForBounds(const Rect& bounds) const {
  Rect r = bounds;
  double left = borderStyle_ == TextBorderStyle::None ? 0 : 7;
  double right = left;
  if (leftView_ && showsView(leftMode_))
    left = leftViewRectForBounds(bounds).maxX() - bounds.minX();
  if (rightView_ && showsView(rightMode_))
    right = bounds.maxX() - rightViewRectForBounds(bounds).minX();
  return Rect(r.minX() + left, r.minY(), std::max(0.0, r.width() - left - right), r.height());
}

// Uses the view's own size, centred vertically, so a view must be sized before it is handed over.
Rect TextField::leftViewRectForBounds(const Rect& bounds) const {
  Size s = leftView_ ? leftView_->bounds().size : Size{};
  return Rect(bounds.minX(), bounds.midY() - s.height / 2, s.width, s.height);
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const {
  Size s = rightView_ ? rightView_->bounds().size : Size{};
  return Rect(bounds.maxX() - s.width, bounds.midY() - s.height / 2, s.width, s.height);
}

Size TextField::sizeThatFits(Size) const {
  Size s = graphics::sizeWithFont(text_.empty() ? placeholder_ : displayedText(), font());
  double pad = borderStyle_ == TextBorderStyle::None ? 0 : 14;
  double h = std::max(s.height, font().lineHeight());
  // A rounded field is at least 30 high: a line height of 16 gives 29 and is raised to 30, while
  // 20 gives 33.
  if (borderStyle_ == TextBorderStyle::RoundedRect)
    h = std::max(h + 13, 30.0);
  return Size{std::ceil(s.width + pad), std::ceil(h)};
}

Size TextField::intrinsicContentSize() const {
  return sizeThatFits({});
}

void TextField::layoutSubviews() {
  Control::layoutSubviews();
  auto place = [&](const std::shared_ptr<View>& v, TextFieldViewMode mode, Rect r) {
    if (!v)
      return;
    if (!showsView(mode)) {
      v->removeFromSuperview();
      return;
    }
    v->setFrame(r);
    // Skips a view that is already attached, so repeated layouts only move it.
    if (v->superview() != this)
      addSubview(v);
  };
  place(leftView_, leftMode_, leftViewRectForBounds(bounds()));
  place(rightView_, rightMode_, rightViewRectForBounds(bounds()));
}

void TextField::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  // A background image takes the place of the border and its white fill.
  if (background_) {
    background_->drawInRect(*ctx, b);
  } else if (borderStyle_ == TextBorderStyle::RoundedRect) {
    auto path = graphics::Path::withRoundedRect(b.insetBy(0.5, 0.5), 5);
    ctx->setFillColor(Color::whiteColor());
    ctx->fill(path);
    ctx->setStrokeColor(Color::white(0.8));
    ctx->setLineWidth(1);
    ctx->stroke(path);
  } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
    ctx->setStrokeColor(Color::blackColor());
    ctx->setLineWidth(1);
    ctx->strokeRect(b.insetBy(0.5, 0.5));
  }
  Rect tr = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
  graphics::ParagraphStyle para;
  para.alignment = textAlignment();
  para.lineBreakMode = graphics::LineBreakMode::Clip;
  graphics::AttributedString s;
  // The placeholder shows whenever the text is empty, during editing too.
  if (text_.empty()) {
    if (attributedPlaceholder_) {
      s = *attributedPlaceholder_;
    } else {
      graphics::TextAttributes a;
      a.font = font();
      a.foregroundColor = placeholderColor();
      s = graphics::AttributedString(placeholder_, a);
    }
  } else {
    graphics::TextAttributes a;
    a.font = font();
    a.foregroundColor = displayedTextColor();
    s = graphics::AttributedString(displayedText(), a);
  }
  graphics::TextAttributes p;
  p.paragraphStyle = para;
  // Added over the whole string after it is built, so alignment and clipping also reach an
  // attributed placeholder.
  s.addAttributes(0, s.length(), p);
  double h = font().lineHeight();
  ctx->saveGState();
  ctx->clipToRect(tr);
  // Painted before the text so the characters stay on top, and inside the clip so a long selection
  // can't spill over the side views.
  if (editing_ && selection_.length > 0 && !text_.empty()) {
    const Rect marked = selectionRect(tr);
    ctx->setFillColor(selectionColor());
    ctx->fillRect(Rect(marked.minX(), tr.midY() - h / 2, marked.width(), h));
  }
  graphics::drawInRect(*ctx, s, Rect(tr.minX(), tr.midY() - h / 2, tr.width(), h + 4));
  ctx->restoreGState();
}

Rect TextField::selectionRect(const Rect& textRect) const {
  // The selected characters as drawn: bullets stand for them in secure entry.
  const std::string shown = displayedText();
  // Turns a byte offset in the stored text into one in the drawn text. For a secure "aé" (three
  // bytes), offset 1 is one character and maps to 3, and offset 3 is two characters and maps to 6.
  auto shownOffset = [&](size_t byte) {
    byte = std::min(byte, text_.size());
    return isSecureTextEntry() ? characterCount(text_.substr(0, byte)) * std::strlen(kBullet)
                               : byte;
  };
  auto widthOf = [&](size_t bytes) {
    return graphics::sizeWithFont(shown.substr(0, std::min(bytes, shown.size())), font()).width;
  };
  const double whole = widthOf(shown.size());
  // Finds where the drawn line starts: text 40 wide, centred in a rectangle from 0 to 100, starts
  // at 50 - 20 = 30. Other alignments count as left.
  double x = textRect.minX();
  if (textAlignment() == graphics::TextAlignment::Center)
    x = textRect.midX() - whole / 2;
  else if (textAlignment() == graphics::TextAlignment::Right)
    x = textRect.maxX() - whole;
  // Both edges are measured as widths of text from the start of the line, so they share one
  // origin.
  const double from = widthOf(shownOffset(selection_.location));
  const double to = widthOf(shownOffset(selection_.location + selection_.length));
  return Rect(x + from, textRect.minY(), std::max(0.0, to - from), textRect.height());
}

}  // namespace platform::ui
