/*
 * Declares the multi-line text view, its delegate and the names of its notifications. TextView is
 * both a View and an EditableText: the public overrides take calls from the view system, and the
 * private ones are the hooks through which EditableText asks and tells the delegate. Text,
 * selection and the editing flag live in EditableText, while this class adds the insets, the
 * scrolling and editable switches and the delegate link.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "platform/ui/controls/text_input.h"
#include "platform/ui/view.h"

namespace platform::ui {

// Declared ahead because the delegate's methods take a TextView&, while TextView itself holds a
// pointer to the delegate.
class TextView;

// The constructor hands these three names to EditableText, which posts them with the view as the
// sender, after the matching delegate call.
inline constexpr const char* kUITextViewTextDidBeginEditingNotification =
    "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* kUITextViewTextDidChangeNotification =
    "UITextViewTextDidChangeNotification";
inline constexpr const char* kUITextViewTextDidEndEditingNotification =
    "UITextViewTextDidEndEditingNotification";

// Optional methods; the defaults behave as not implemented.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  // The should-methods default to true, so a delegate that overrides only some methods blocks
  // nothing.
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool textViewShouldEndEditing(TextView&) { return true; }
  virtual void textViewDidEndEditing(TextView&) {}
  // Asked before the text changes, so the view still holds the old text. The range counts UTF-8
  // bytes, not characters; returning false drops the change and its notification.
  virtual bool textViewShouldChangeTextInRange(TextView&, TextRange, const std::string& text) {
    return true;
  }
  virtual void textViewDidChange(TextView&) {}
  virtual void textViewDidChangeSelection(TextView&) {}
};

// Several lines of text, editable or not. Return types a line break (through the
// should-change veto like any typing).
class TextView : public View, public EditableText {
 public:
  TextView();
  explicit TextView(const Rect& frame);

  bool isEditable() const { return editable_; }
  // Read when focus is requested and when a touch ends. It does not end a running session, since
  // insertText looks only at the editing flag.
  void setEditable(bool e) { editable_ = e; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool s) { selectable_ = s; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool s);
  EdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(EdgeInsets i);

  // Held weakly, so the view does not keep its delegate alive; delegate() gives nullptr once it is
  // gone.
  void setDelegate(std::weak_ptr<TextViewDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

  // Height the whole text needs at the width (insets included).
  Size sizeThatFits(Size size) const override;
  // With scrolling off the text view sizes itself to its text.
  Size intrinsicContentSize() const override;
  void drawRect(const Rect& rect) override;

  // beginEditing checks this before it asks the delegate, so a view that is not editable refuses
  // focus without any callback.
  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isTextInput() const override { return true; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  // False when not editing or when there is no text to select.
  bool selectAll() override { return selectWholeText(); }
  bool handlesTouches() const override { return true; }
  void touchesEnded(const TouchSet& touches, const Event* event) override;

 private:
  bool textShouldBeginEditing() override;
  void textDidBeginEditing() override;
  bool textShouldEndEditing() override;
  void textDidEndEditing() override;
  bool textShouldChange(TextRange range, const std::string& replacement) override;
  void textDidChange() override;
  void selectionDidChange() override;
  graphics::TextAttributes attributes() const;

  bool editable_ = true;
  bool selectable_ = true;
  bool scrollEnabled_ = true;
  EdgeInsets inset_{8, 0, 8, 0};
  std::weak_ptr<TextViewDelegate> delegate_;
};

using TextViewPtr = std::shared_ptr<TextView>;

}  // namespace platform::ui
