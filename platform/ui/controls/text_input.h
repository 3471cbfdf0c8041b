#pragma once

#include <cstddef>
#include <string>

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

}  // namespace platform::ui
