// Arbitrary bytes as a spoken sentence in every voice language: building never crashes,
// every word is a non-empty token without spaces, and a number never becomes more words than
// its digits allow (so "inf", exponents and huge numbers stay small).
#include <string>

#include "src/voice/vx_word_processor.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_voice_sentence_builder(const std::uint8_t* data, std::size_t size) {
  const std::string sentence(reinterpret_cast<const char*>(data), data ? size : 0);
  for (std::int32_t language = 0; language <= 8; ++language) {
    VXFVoiceFeedbackWordProcessor processor(nullptr, language);
    const auto commands = processor.audioCommandsForString(sentence);
    std::size_t pauses = 0;
    for (const auto& command : commands) {
      if (command->type() == AudioCommand::kPause) {
        ++pauses;
        continue;
      }
      const auto& text = command->audioText();
      kv::fuzz::check(text && !text->empty(), "a word without a token");
      kv::fuzz::check(text->find(' ') == std::string::npos, "a token with a space");
    }
    kv::fuzz::check(pauses <= 1, "more than one pause");
    // Each byte gives at most a handful of words (thousands, hundreds, the remainder, a
    // point and the fraction's digits).
    kv::fuzz::check(commands.size() <= 8 * size + 1, "too many words");
  }
  return 0;
}
