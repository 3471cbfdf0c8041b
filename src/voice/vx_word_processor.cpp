/*
 * Turns a sentence into an ordered list of audio commands and expands its numbers by the rules of
 * the current voice language. The processor at the end holds one strategy and passes sentences to
 * it. The shared base splits the text and looks one word ahead, because the following word can set
 * a number's gender or be merged into it; plain words become text commands, numbers go to the
 * language's processNumber. The language versions take thousands, then hundreds, off the integer
 * part, then say the rest below 100 and the fraction. A flag remembers whether something was said,
 * so that 1000 is not followed by "0".
 */
#include "src/voice/vx_word_processor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "src/voice/vx_voice.h"

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool contains(const std::vector<std::int32_t>& list, std::int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// False without a word, so a number at the end of a sentence matches no unit.
bool isOneOf(const std::optional<std::string>& word, const char* a, const char* b) {
  return word && (*word == a || *word == b);
}

}  // namespace

// False for an empty or all-zero fraction: "5" and "5.00" are spoken alike, while "5.05" keeps its
// fraction.
bool VXNumberToken::hasFraction() const {
  return std::any_of(fraction.begin(), fraction.end(), [](char c) { return c != '0'; });
}

// Reads from the left and stops at the first character that does not fit. "-12.50" gives
// integerDigits "12", fraction "50", integer -12 and value -12.5. The digit strings keep their
// zeros because they may be read aloud one by one.
VXNumberToken VXNumberToken::parse(const std::string& token) {
  VXNumberToken out;
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-'))
    negative = token[i++] == '-';
  while (i < token.size() && isDigit(token[i]))
    out.integerDigits += token[i++];
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && isDigit(token[i]))
      out.fraction += token[i++];
  }
  // Without a digit, as in "pace", "-" or ".", the defaults stay, and value 0 is what tells the
  // caller that this may be a plain word.
  if (out.integerDigits.empty() && out.fraction.empty())
    return out;
  // Leading zeros say nothing about the size.
  std::string significant = out.integerDigits;
  // For digits that are all zeros the search returns npos; min() turns that into the full length,
  // so the string becomes empty and the magnitude stays 0.
  significant.erase(0, std::min(significant.find_first_not_of('0'), significant.size()));
  double magnitude = 0;
  for (char c : significant)
    magnitude = magnitude * 10 + (c - '0');
  double fraction = 0;
  double scale = 0.1;
  for (char c : out.fraction) {
    fraction += (c - '0') * scale;
    scale /= 10;
  }
  out.value = (negative ? -1 : 1) * (magnitude + fraction);
  // The largest 32-bit value, 2147483647, has 10 digits, so a longer number is refused by length
  // alone. With at most 10 digits the double is exact, which makes the comparison and the cast
  // below exact too: 2147483647 fits, 2147483648 does not.
  out.fitsInt32 = significant.size() <= 10 &&
                  magnitude <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (out.fitsInt32)
    out.integer = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return out;
}

// Sentences.

AudioCommandList VXFVoiceFeedbackWordProcessorBaseStrategy::audioCommandsForString(
    const std::string& sentence) {
  // A leading "#" is a marker, not speech: it is removed and suppresses the closing pause.
  std::string text = sentence;
  bool withPause = true;
  if (!text.empty() && text.front() == '#') {
    text.erase(0, 1);
    withPause = false;
  }
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // A last piece without a space after it ends at text.size(); start then becomes size + 1 and the
  // loop stops. Repeated spaces give empty pieces, which are dropped, so processWord can rely on a
  // word having a first character.
  while (start <= text.size()) {
    auto end = text.find(' ', start);
    if (end == std::string::npos)
      end = text.size();
    std::string piece = text.substr(start, end - start);
    // Other white space (tabs, line ends) only separates at the ends of the sentence.
    const auto first = piece.find_first_not_of(" \t\r\n");
    const auto last = piece.find_last_not_of(" \t\r\n");
    piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
    if (!piece.empty())
      pieces.push_back(std::move(piece));
    start = end + 1;
  }
  AudioCommandList out;
  // Returns before the pause is added, so a blank sentence or a lone "#" gives an empty list.
  if (pieces.empty())
    return out;
  // The word waiting to be spoken; it is held back until its successor is known. For "6 kilometers
  // away" in Japanese, "6" is processed with "kilometers" as next word, both become one command,
  // and "away" is the next to wait.
  std::optional<std::string> pending;
  bool skip = false;
  for (const auto& piece : pieces) {
    skip = false;
    if (pending) {
      // When skip comes back true, the current piece was already spoken as part of the pending
      // word and must not become pending itself, or the unit would be heard twice.
      appendAll(out, processWord(*pending, piece, &skip));
      if (skip)
        pending.reset();
      else
        pending = piece;
    } else {
      pending = piece;
    }
  }
  // The last word has no successor, so it gets a null skip pointer; number code has to check the
  // pointer before writing to it.
  if (!skip && pending)
    appendAll(out, processWord(*pending, std::nullopt, nullptr));
  if (withPause)
    out.push_back(AudioCommand::audioCommandAsPause());
  return out;
}

// Chooses between text and number. A nonzero number goes to the language's rules, or is read digit
// by digit when its integer part exceeds 32 bits. The word must not be empty.
AudioCommandList VXFVoiceFeedbackWordProcessorBaseStrategy::processWord(
    const std::string& word,
    const std::optional<std::string>& nextWord,
    bool* skipNextWord) {
  const auto number = VXNumberToken::parse(word);
  if (!treatNumbersAsText_ && number.value != 0) {
    if (!number.fitsInt32)
      return digitByDigit(number);
    // Gender 0 is the fallback when there is no voice manager or no gender table.
    std::int32_t gender = 0;
    if (voiceManager_)
      if (auto table = voiceManager_->currentLanguageWordGender())
        gender = table->genderForWord(nextWord);
    return processNumber(word, nextWord, gender, skipNextWord);
  }
  // Value 0 means either a plain word or a zero, and the first character decides: "pace" is passed
  // on as text, "0" and "0.00" are both spoken as "0".
  if (treatNumbersAsText_ || word.front() != '0')
    return {AudioCommand::audioCommandWithAudioText(word)};
  return processNumber("0", nextWord, 0, skipNextWord);
}

// The base has no number rules and says nothing for a number; a language class must override this
// for numbers to be heard.
AudioCommandList VXFVoiceFeedbackWordProcessorBaseStrategy::processNumber(
    const std::string&,
    const std::optional<std::string>&,
    std::int32_t,
    bool*) {
  return {};
}

void VXFVoiceFeedbackWordProcessorBaseStrategy::appendFraction(AudioCommandList& out,
                                                               const VXNumberToken& number) {
  if (!number.hasFraction())
    return;
  // Digits are read singly, trailing zeros included: 2.50 ends in "point", "5", "0".
  appendWord(out, "point");
  for (char c : number.fraction)
    appendWord(out, std::string(1, c));
}

void VXFVoiceFeedbackWordProcessorBaseStrategy::appendWord(AudioCommandList& out,
                                                           std::string word) {
  out.push_back(AudioCommand::audioCommandWithAudioText(std::move(word)));
}

void VXFVoiceFeedbackWordProcessorBaseStrategy::appendNumber(AudioCommandList& out,
                                                             std::int64_t number) {
  out.push_back(AudioCommand::audioCommandWithOneDigetNumber(number));
}

void VXFVoiceFeedbackWordProcessorBaseStrategy::appendAll(AudioCommandList& out,
                                                          AudioCommandList more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Lowers n to its last three digits, so appendHundreds must come after it. The count of thousands
// goes back through the virtual processNumber as a whole number, without the fraction: in English
// 12345 gives 12, "thousand" and leaves 345. From 1000 to 1999 the caller's words are used, since
// languages differ on whether the "1" is spoken.
bool VXFVoiceFeedbackWordProcessorBaseStrategy::appendThousands(
    AudioCommandList& out,
    std::int32_t& n,
    const std::vector<std::string>& oneThousand,
    const std::optional<std::string>& nextWord,
    std::int32_t gender,
    bool* skipNextWord) {
  if (n < 1000)
    return false;
  if (n >= 2000) {
    appendAll(out, processNumber(std::to_string(n / 1000), nextWord, gender, skipNextWord));
    appendWord(out, "thousand");
  } else {
    for (const auto& word : oneThousand)
      appendWord(out, word);
  }
  n %= 1000;
  return true;
}

// Expects n below 1000, as appendThousands leaves it, so that n / 100 is a single digit: 345 gives
// 3, "hundred" and leaves 45. The result tells the caller that a remainder of 0 needs no word.
bool VXFVoiceFeedbackWordProcessorBaseStrategy::appendHundreds(
    AudioCommandList& out,
    std::int32_t& n,
    const std::vector<std::string>& oneHundred) {
  if (n < 100)
    return false;
  if (n >= 200) {
    appendNumber(out, n / 100);
    appendWord(out, "hundred");
  } else {
    for (const auto& word : oneHundred)
      appendWord(out, word);
  }
  n %= 100;
  return true;
}

// Reads the digits as they were written, leading zeros included, because integer is not set for a
// number of this size.
AudioCommandList VXFVoiceFeedbackWordProcessorBaseStrategy::digitByDigit(
    const VXNumberToken& number) {
  AudioCommandList out;
  for (char c : number.integerDigits)
    appendWord(out, std::string(1, c));
  appendFraction(out, number);
  return out;
}

// English (and Chinese).

AudioCommandList VXFVoiceFeedbackWordProcessorEnglishStrategy::processNumber(
    const std::string& token,
    const std::optional<std::string>& nextWord,
    std::int32_t gender,
    bool* skip) {
  // Example: 1234.5 becomes "1", "thousand", 2, "hundred", 34, "point", "5".
  const auto number = VXNumberToken::parse(token);
  std::int32_t n = number.integer;
  AudioCommandList out;
  bool said = appendThousands(out, n, {"1", "thousand"}, nextWord, gender, skip);
  // The call stands before "|| said" on purpose: the other way round, short-circuiting would skip
  // the hundreds whenever thousands were spoken, and n would stay above 99.
  said = appendHundreds(out, n, {"1", "hundred"}) || said;
  if (n > 0)
    appendNumber(out, n);
  else if (!said)
    appendWord(out, "0");
  appendFraction(out, number);
  return out;
}

// German.

AudioCommandList VXFVoiceFeedbackWordProcessorGermanStrategy::processNumber(
    const std::string& token,
    const std::optional<std::string>& nextWord,
    std::int32_t gender,
    bool* skip) {
  // Differs from English in the form of one: "ein" before "thousand" and "hundred", and a gendered
  // word when the whole integer part is 1.
  const auto number = VXNumberToken::parse(token);
  std::int32_t n = number.integer;
  AudioCommandList out;
  bool said = appendThousands(out, n, {"ein", "thousand"}, nextWord, 0, skip);
  said = appendHundreds(out, n, {"ein", "hundred"}) || said;
  if (n == 0) {
    // A remainder of 0 is spoken only when nothing came before it: 0.5 starts with "0", 200 does
    // not end with it.
    if (!said)
      appendWord(out, "0");
  } else if (n == 1 && !said) {
    // Only a standalone 1 follows the next word's gender: 0 gives "ein", 1 gives "eine", other
    // values "1". In 101 the last 1 goes through appendNumber instead.
    appendWord(out, gender == 0 ? "ein" : gender == 1 ? "eine" : "1");
  } else {
    appendNumber(out, n);
  }
  appendFraction(out, number);
  return out;
}

// Italian.

AudioCommandList VXFVoiceFeedbackWordProcessorItalianStrategy::processNumber(
    const std::string& token,
    const std::optional<std::string>& nextWord,
    std::int32_t,
    bool* skip) {
  // 1000 is the single word "mille" and 100 just "hundred", without a leading one: 1100 gives
  // "mille", "hundred". Gender plays no part.
  const auto number = VXNumberToken::parse(token);
  std::int32_t n = number.integer;
  AudioCommandList out;
  bool said = appendThousands(out, n, {"mille"}, nextWord, 0, skip);
  said = appendHundreds(out, n, {"hundred"}) || said;
  if (n > 0)
    appendNumber(out, n);
  else if (!said)
    appendWord(out, "0");
  appendFraction(out, number);
  return out;
}

// French.

AudioCommandPtr VXFVoiceFeedbackWordProcessorFrenchStrategy::processNumberFrenchGenderHelper(
    std::int32_t number,
    std::int32_t gender) {
  static const std::vector<std::int32_t> gendered{21, 31, 41, 51, 61, 81};
  // Numbers outside the list, 71 and 91 among them, use the form without gender.
  if (contains(gendered, number))
    return AudioCommand::audioCommandWithOneDigetNumber(number, gender);
  return AudioCommand::audioCommandWithOneDigetNumber(number);
}

AudioCommandList VXFVoiceFeedbackWordProcessorFrenchStrategy::processNumber(
    const std::string& token,
    const std::optional<std::string>& nextWord,
    std::int32_t gender,
    bool* skip) {
  // Neither 1000 nor 100 gets a leading one. The remainder, and the count of thousands, can take
  // the gender of the next word.
  const auto number = VXNumberToken::parse(token);
  std::int32_t n = number.integer;
  AudioCommandList out;
  bool said = appendThousands(out, n, {"thousand"}, nextWord, gender, skip);
  said = appendHundreds(out, n, {"hundred"}) || said;
  if (n == 0) {
    if (!said)
      appendWord(out, "0");
  } else if (n == 1) {
    // A final 1 after thousands or hundreds is joined with "et": 101 with gender 0 gives
    // "hundred", "et", "ein", while 1 alone gives just "ein".
    if (said)
      appendWord(out, "et");
    appendWord(out, gender == 0 ? "ein" : gender == 1 ? "eine" : "1");
  } else {
    out.push_back(processNumberFrenchGenderHelper(n, gender));
  }
  appendFraction(out, number);
  return out;
}

// Spanish (and Portuguese).

AudioCommandList VXFVoiceFeedbackWordProcessorSpanishStrategy::processNumber(
    const std::string& token,
    const std::optional<std::string>& nextWord,
    std::int32_t gender,
    bool* skip) {
  // The hundreds are handled here rather than by appendHundreds, because several of them have
  // words of their own.
  const auto number = VXNumberToken::parse(token);
  std::int32_t n = number.integer;
  AudioCommandList out;
  bool said = appendThousands(out, n, {"thousand"}, nextWord, gender, skip);
  if (n >= 100) {
    // n is below 1000 after the thousands step, so h lies between 1 and 9.
    const auto h = static_cast<std::int32_t>(std::floor(static_cast<float>(n) / 100.0f));
    if (h == 1) {
      // Exactly 100 is "cien"; with a remainder it is "ciento", so 142 gives "ciento", 42. This
      // looks at what is left after the thousands, so 1100 gives "thousand", "cien".
      appendWord(out, n == 100 ? "cien" : "ciento");
    } else if (h == 5) {
      // 500 and 900 are single words; other hundreds from 200 on are built from two, as 742 gives
      // 7, "hundred", 42.
      appendWord(out, "500");
    } else if (h == 9) {
      appendWord(out, "900");
    } else {
      appendNumber(out, h);
      appendWord(out, "hundred");
    }
    said = true;
    n %= 100;
  }
  if (n == 0) {
    if (!said)
      appendWord(out, "0");
  } else if (n == 1 && !said) {
    appendWord(out, gender == 0 ? "ein" : gender == 1 ? "eine" : "1");
  } else {
    appendNumber(out, n);
  }
  appendFraction(out, number);
  return out;
}

// Japanese.

const std::vector<std::int32_t>& VXFVoiceFeedbackWordProcessorJapaneseStrategy::minutesUseSuffix() {
  // Numbers that merge with the minute word into one command. Larger minute values are not listed;
  // processNumber splits them into tens and an ending.
  static const std::vector<std::int32_t> list{1, 3, 6, 10};
  return list;
}

const std::vector<std::int32_t>& VXFVoiceFeedbackWordProcessorJapaneseStrategy::hoursUseSuffix() {
  static const std::vector<std::int32_t> list{4, 9};
  return list;
}

const std::vector<std::int32_t>&
VXFVoiceFeedbackWordProcessorJapaneseStrategy::kilometersUseSuffix() {
  static const std::vector<std::int32_t> list{6, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  return list;
}

AudioCommandList VXFVoiceFeedbackWordProcessorJapaneseStrategy::processNumber(
    const std::string& token,
    const std::optional<std::string>& nextWord,
    std::int32_t gender,
    bool* skip) {
  // Certain numbers and units are spoken as one merged command, such as "6_km", instead of number
  // and unit separately. The branches that do so call consume() so that the sentence loop drops
  // the unit word.
  const auto number = VXNumberToken::parse(token);
  const bool fraction = number.hasFraction();
  const bool minutes = isOneOf(nextWord, "minute", "minutes");
  const bool hours = isOneOf(nextWord, "hour", "hours");
  const bool kilometers = isOneOf(nextWord, "kilometer", "kilometers");
  auto counter = [](std::int32_t x, const char* suffix) {
    return AudioCommand::audioCommandWithAudioText(std::to_string(x) + suffix);
  };
  // skip is null for the last word of a sentence, hence the check.
  auto consume = [&] {
    if (skip && nextWord)
      *skip = true;
  };

  std::int32_t n = number.integer;
  AudioCommandList out;
  bool said = false;
  // 3000 and 8000 have words of their own and are tested before the general rule. Example: 3650
  // gives "3000", "600", 50.
  if (n >= 3000 && n < 4000) {
    appendWord(out, "3000");
  } else if (n >= 8000 && n < 9000) {
    appendWord(out, "8000");
  } else if (n >= 2000) {
    appendAll(out, processNumber(std::to_string(n / 1000), nextWord, gender, skip));
    appendWord(out, "thousand");
  } else if (n >= 1000) {
    appendWord(out, "thousand");
  }
  // The branches above leave n unchanged, so this test still sees the full number; only now are
  // the thousands cut off. The hundreds below follow the same pattern.
  if (n >= 1000) {
    said = true;
    n %= 1000;
  }
  if (n >= 300 && n < 400) {
    appendWord(out, "300");
  } else if (n >= 600 && n < 700) {
    appendWord(out, "600");
  } else if (n >= 800 && n < 900) {
    appendWord(out, "800");
  } else if (n >= 100 && n < 200) {
    appendWord(out, "hundred");
  } else if (n >= 200) {
    appendNumber(out, n / 100);
    appendWord(out, "hundred");
  }
  if (n >= 100) {
    said = true;
    n %= 100;
  }

  const std::int32_t r = n;
  if (r == 0) {
    if (!said)
      appendWord(out, "0");
  } else if (hours && r == 24) {
    // 24 hours is 20 followed by the merged "4_hrs"; 4 and 9 hours merge directly in the next
    // branch, and other hour values stay separate from their unit.
    appendNumber(out, 20);
    out.push_back(counter(4, "_hrs"));
    consume();
  } else if (hours && contains(hoursUseSuffix(), r)) {
    out.push_back(counter(r, "_hrs"));
    consume();
  } else if (minutes && r >= 20 && r % 10 == 0) {
    // Full tens from 20 on are a digit and a merged ten: 30 minutes gives 3, "10_min". Ten itself
    // is taken from the list further down.
    appendNumber(out, r / 10);
    out.push_back(counter(10, "_min"));
    consume();
  } else if (minutes && r >= 11 && (r % 10 == 1 || r % 10 == 3 || r % 10 == 6)) {
    // Endings 1, 3 and 6 merge with the unit: 23 minutes gives 20, "3_min". Other endings, as in
    // 25, fall through to the plain number and leave the unit to be spoken next.
    appendNumber(out, r - r % 10);
    out.push_back(counter(r % 10, "_min"));
    consume();
  } else if (minutes && contains(minutesUseSuffix(), r)) {
    out.push_back(counter(r, "_min"));
    // For kilometers a fraction rules the merge out here, because the unit has to follow the last
    // decimal.
    consume();
  } else if (kilometers && !fraction && contains(kilometersUseSuffix(), r)) {
    out.push_back(counter(r, "_km"));
    consume();
  } else {
    appendNumber(out, r);
  }

  if (fraction) {
    appendWord(out, "point");
    // All digits but the last are read singly. The last stands directly before the unit and may
    // merge with it: 1.6 kilometers gives 1, "point", "6_km".
    for (std::size_t i = 0; i + 1 < number.fraction.size(); ++i)
      appendWord(out, std::string(1, number.fraction[i]));
    // hasFraction() guarantees at least one digit, so back() is valid.
    const std::int32_t d = number.fraction.back() - '0';
    if (minutes && (d == 1 || d == 3 || d == 6)) {
      out.push_back(counter(d, "_min"));
      consume();
    } else if (hours && (d == 4 || d == 9)) {
      out.push_back(counter(d, "_hrs"));
      consume();
    } else if (kilometers && d == 6) {
      out.push_back(counter(d, "_km"));
      consume();
    } else {
      appendNumber(out, d);
    }
  }
  return out;
}

// Processor.

VXFVoiceFeedbackWordProcessor::VXFVoiceFeedbackWordProcessor(std::shared_ptr<VoiceManager> manager,
                                                             std::int32_t languageType)
    : currentVoiceManager_(std::move(manager)) {
  // Runs after the manager is stored, since the new strategy receives it. The language type still
  // holds kNoLanguage, so the default language 0 is seen as a change and the first strategy is
  // built.
  setVoiceLanguage(languageType);
}

void VXFVoiceFeedbackWordProcessor::setVoiceLanguage(std::int32_t languageType) {
  // The same language keeps the existing strategy object and its settings.
  if (languageType == currentVoiceLanguageType_)
    return;
  currentVoiceLanguageType_ = languageType;
  std::shared_ptr<VXFVoiceFeedbackWordProcessorBaseStrategy> strategy;
  switch (languageType) {
    case VXVoiceLanguageGerman:
      strategy = std::make_shared<VXFVoiceFeedbackWordProcessorGermanStrategy>();
      break;
    case VXVoiceLanguageSpanish:
      strategy = std::make_shared<VXFVoiceFeedbackWordProcessorSpanishStrategy>();
      break;
    case VXVoiceLanguageItalian:
      strategy = std::make_shared<VXFVoiceFeedbackWordProcessorItalianStrategy>();
      break;
    case VXVoiceLanguageFrench:
      strategy = std::make_shared<VXFVoiceFeedbackWordProcessorFrenchStrategy>();
      break;
    case VXVoiceLanguageJapanese:
      strategy = std::make_shared<VXFVoiceFeedbackWordProcessorJapaneseStrategy>();
      break;
    case VXVoiceLanguagePortuguese:
      strategy = std::make_shared<VXFVoiceFeedbackWordProcessorPortugueseStrategy>();
      break;
    case VXVoiceLanguageChinese:
      strategy = std::make_shared<VXFVoiceFeedbackWordProcessorChineseStrategy>();
      break;
    default:
      // Language types without a case of their own get the English rules.
      strategy = std::make_shared<VXFVoiceFeedbackWordProcessorEnglishStrategy>();
      break;
  }
  strategy->setVoiceManager(currentVoiceManager_);
  // Read from the old strategy before it is replaced below; on the first call there is none and
  // the flag starts as false.
  strategy->setTreatNumbersAsText(currentProcessorStrategy_ &&
                                  currentProcessorStrategy_->treatNumbersAsText());
  currentProcessorStrategy_ = std::move(strategy);
}

AudioCommandList VXFVoiceFeedbackWordProcessor::audioCommandsForString(
    const std::string& sentence) {
  return currentProcessorStrategy_->audioCommandsForString(sentence);
}
