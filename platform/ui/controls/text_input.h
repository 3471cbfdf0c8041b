#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "platform/ui/view.h"

namespace platform::ui {

// A range of the text in bytes of its UTF-8 form.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  bool operator==(const TextRange&) const = default;
};

enum class KeyboardType {
  Default,
  AsciiCapable,
  NumbersAndPunctuation,
  Url,
  NumberPad,
  PhonePad,
  NamePhonePad,
  EmailAddress,
  DecimalPad,
  Twitter,
  WebSearch
};
enum class ReturnKeyType {
  Default,
  Go,
  Google,
  Join,
  Next,
  Route,
  Search,
  Send,
  Yahoo,
  Done,
  EmergencyCall
};
enum class AutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class AutocorrectionType { Default, No, Yes };

// The keyboard settings a text input carries.
struct TextInputTraits {
  KeyboardType keyboardType = KeyboardType::Default;
  ReturnKeyType returnKeyType = ReturnKeyType::Default;
  AutocapitalizationType autocapitalizationType = AutocapitalizationType::Sentences;
  AutocorrectionType autocorrectionType = AutocorrectionType::Default;
  bool secureTextEntry = false;
  bool enablesReturnKeyAutomatically = false;
};

// Byte length of the last UTF-8 character of `text` ending at `end` (0 at the start).
size_t lastCharacterLength(const std::string& text, size_t end);
// `text` with `range` (clamped) replaced by `replacement`.
std::string replacingRange(const std::string& text,
                           TextRange range,
                           const std::string& replacement);
// Number of characters (code points) of UTF-8 text.
size_t characterCount(const std::string& text);

// The text, its look, keyboard settings, selection and editing steps that a text
// field and a text view share. The owner view is passed in; its delegate calls come
// through the hooks, and the did-begin, did-change and did-end notifications are
// posted here under the owner's names.
class EditableText {
 public:
  struct NotificationNames {
    const char* didBegin;
    const char* didChange;
    const char* didEnd;
  };

  const std::string& text() const { return text_; }
  // Programmatic changes skip the delegate and send no events.
  void setText(std::string text);
  graphics::Font font() const { return font_; }
  void setFont(const graphics::Font& f);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& c);
  graphics::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(graphics::TextAlignment a);

  TextInputTraits& traits() { return traits_; }
  KeyboardType keyboardType() const { return traits_.keyboardType; }
  void setKeyboardType(KeyboardType t) { traits_.keyboardType = t; }
  ReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
  void setReturnKeyType(ReturnKeyType t) { traits_.returnKeyType = t; }
  bool isSecureTextEntry() const { return traits_.secureTextEntry; }
  void setSecureTextEntry(bool s);
  void setAutocapitalizationType(AutocapitalizationType t) { traits_.autocapitalizationType = t; }
  void setAutocorrectionType(AutocorrectionType t) { traits_.autocorrectionType = t; }

  // Where the caret is (the end after typing) and what is selected.
  TextRange selectedRange() const { return selection_; }
  void setSelectedRange(TextRange r);
  bool isEditing() const { return editing_; }

 protected:
  EditableText(View& owner, graphics::Font font, NotificationNames names);
  virtual ~EditableText() = default;

  virtual bool textShouldBeginEditing() = 0;
  // Runs once editing is on, before the did-begin notification.
  virtual void textDidBeginEditing() = 0;
  virtual bool textShouldEndEditing() = 0;
  virtual void textDidEndEditing() = 0;
  virtual bool textShouldChange(TextRange range, const std::string& replacement) = 0;
  // Runs after every typed change, before the did-change notification.
  virtual void textDidChange() = 0;
  virtual void selectionDidChange() {}

  // First-responder steps around the base class's own call (`take` or `give`):
  // ask, take or give, switch editing, tell, notify.
  bool beginEditing(const std::function<bool()>& take);
  bool endEditing(const std::function<bool()>& give);
  // A typed change: false when the delegate vetoes it.
  bool replaceText(TextRange range, const std::string& replacement);
  // The backspace key: the selection, else the character before the caret.
  void deleteBackwardText();
  // The select-all key while editing: the whole text selected (typing then replaces it).
  bool selectWholeText();
  // The colour a selection is marked with, behind its text.
  static Color selectionColor();
  // Redraw, resize, tell and notify after the text changed by the user.
  void textChanged();

  std::string text_;
  TextRange selection_;
  bool editing_ = false;

 private:
  View& owner_;
  graphics::Font font_;
  Color textColor_ = Color::blackColor();
  graphics::TextAlignment alignment_ = graphics::TextAlignment::Natural;
  TextInputTraits traits_;
  NotificationNames names_;
};

}  // namespace platform::ui
