#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "platform/ui/control.h"
#include "platform/ui/controls/text_input.h"

namespace platform::ui {

class TextField;

inline constexpr const char* kUITextFieldTextDidBeginEditingNotification =
    "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kUITextFieldTextDidChangeNotification =
    "UITextFieldTextDidChangeNotification";
inline constexpr const char* kUITextFieldTextDidEndEditingNotification =
    "UITextFieldTextDidEndEditingNotification";

// Optional methods; the defaults behave as not implemented (allow everything).
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  virtual bool textFieldShouldChangeCharactersInRange(TextField&,
                                                      TextRange,
                                                      const std::string& replacement) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// One line of editable text. Typing goes through the delegate's should-change veto;
// return asks should-return and sends editing-did-end-on-exit; taking and leaving
// first responder asks should-begin/should-end and tells did-begin/did-end. The
// keyboard shows through the application while it is first responder.
class TextField : public Control, public EditableText {
 public:
  TextField();
  explicit TextField(const Rect& frame);

  // The grey of a plain placeholder: it names what to type, so it reads as body text
  // does on the light grounds fields sit on, lighter than typed text.
  static Color placeholderColor();
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p);
  const std::optional<graphics::AttributedString>& attributedPlaceholder() const {
    return attributedPlaceholder_;
  }
  void setAttributedPlaceholder(std::optional<graphics::AttributedString> p);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle s);
  std::shared_ptr<const Image> background() const { return background_; }
  void setBackground(std::shared_ptr<const Image> i);
  bool clearsOnBeginEditing() const { return clearsOnBegin_; }
  void setClearsOnBeginEditing(bool c) { clearsOnBegin_ = c; }
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode m) { clearButtonMode_ = m; }
  bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
  void setAdjustsFontSizeToFitWidth(bool a) { adjustsFont_ = a; }
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double s) { minimumFontSize_ = s; }

  std::shared_ptr<View> leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> v);
  TextFieldViewMode leftViewMode() const { return leftMode_; }
  void setLeftViewMode(TextFieldViewMode m);
  std::shared_ptr<View> rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> v);
  TextFieldViewMode rightViewMode() const { return rightMode_; }
  void setRightViewMode(TextFieldViewMode m);
  // Replaces the keyboard while editing (a picker), and a bar above it.
  std::shared_ptr<View> inputView() const { return inputView_; }
  void setInputView(std::shared_ptr<View> v) { inputView_ = std::move(v); }
  std::shared_ptr<View> inputAccessoryView() const { return accessoryView_; }
  void setInputAccessoryView(std::shared_ptr<View> v) { accessoryView_ = std::move(v); }

  void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

  // The clear button's tap: asks should-clear, then empties the text.
  void clearText();

  Rect borderRectForBounds(const Rect& bounds) const { return bounds; }
  virtual Rect textRectForBounds(const Rect& bounds) const;
  virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
  virtual Rect placeholderRectForBounds(const Rect& bounds) const {
    return textRectForBounds(bounds);
  }
  virtual Rect leftViewRectForBounds(const Rect& bounds) const;
  virtual Rect rightViewRectForBounds(const Rect& bounds) const;
  // The text as drawn (bullets for secure entry).
  std::string displayedText() const;
  // The colour that text is drawn in: the text colour, whether the field takes input now or
  // not. What the field holds is a value (often one the user entered), read as any text.
  Color displayedTextColor() const { return textColor(); }

  // Responder.
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isTextInput() const override { return true; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  bool selectAll() override { return selectWholeText(); }
  void touchesEnded(const TouchSet& touches, const Event* event) override;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;

 private:
  bool textShouldBeginEditing() override;
  void textDidBeginEditing() override;
  bool textShouldEndEditing() override;
  void textDidEndEditing() override;
  bool textShouldChange(TextRange range, const std::string& replacement) override;
  void textDidChange() override;
  bool showsView(TextFieldViewMode mode) const;
  // Where the selection stands within the text's rectangle.
  Rect selectionRect(const Rect& textRect) const;

  std::string placeholder_;
  std::optional<graphics::AttributedString> attributedPlaceholder_;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  std::shared_ptr<const Image> background_;
  bool clearsOnBegin_ = false;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool adjustsFont_ = false;
  double minimumFontSize_ = 0;
  std::shared_ptr<View> leftView_, rightView_;
  TextFieldViewMode leftMode_ = TextFieldViewMode::Never;
  TextFieldViewMode rightMode_ = TextFieldViewMode::Never;
  std::shared_ptr<View> inputView_, accessoryView_;
  std::weak_ptr<TextFieldDelegate> delegate_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace platform::ui
