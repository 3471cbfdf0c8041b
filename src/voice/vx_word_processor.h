#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/voice/vx_audio_command.h"

class VoiceManager;

// A number token as the builder reads it: a sign, digits and at most one point with digits;
// anything after that is not part of the number ("inf", "nan" and exponents never are).
struct VXNumberToken {
  double value = 0;          // 0 when the token does not begin with a number
  bool fitsInt32 = true;     // the integer part fits 32 bits
  std::int32_t integer = 0;  // the integer part, when it fits
  std::string integerDigits;
  std::string fraction;  // digits after the point
  bool hasFraction() const;
  static VXNumberToken parse(const std::string& token);
};

// Turns a sentence into audio commands; the language classes expand numbers.
class VXFVoiceFeedbackWordProcessorBaseStrategy : public platform::Object {
 public:
  VXFVoiceFeedbackWordProcessorBaseStrategy() = default;
  explicit VXFVoiceFeedbackWordProcessorBaseStrategy(std::shared_ptr<VoiceManager> manager)
      : voiceManager_(std::move(manager)) {}
  std::string className() const override { return "VXFVoiceFeedbackWordProcessorBaseStrategy"; }

  bool treatNumbersAsText() const { return treatNumbersAsText_; }
  void setTreatNumbersAsText(bool asText) { treatNumbersAsText_ = asText; }
  const std::shared_ptr<VoiceManager>& voiceManager() const { return voiceManager_; }
  void setVoiceManager(std::shared_ptr<VoiceManager> manager) {
    voiceManager_ = std::move(manager);
  }

  // Empty for a sentence without any token.
  AudioCommandList audioCommandsForString(const std::string& sentence);
  AudioCommandList processWord(const std::string& word,
                               const std::optional<std::string>& nextWord,
                               bool* skipNextWord);
  virtual AudioCommandList processNumber(const std::string& number,
                                         const std::optional<std::string>& nextWord,
                                         std::int32_t nextWordGender,
                                         bool* skipNextWord);

 protected:
  // "point" and each fraction digit, when the fraction is not 0.
  static void appendFraction(AudioCommandList& out, const VXNumberToken& number);
  static void appendWord(AudioCommandList& out, std::string word);
  static void appendNumber(AudioCommandList& out, std::int64_t number);
  static void appendAll(AudioCommandList& out, AudioCommandList more);
  // The thousands step: from 2000 on the words of n / 1000 (this language's own rules, with
  // the gender given) and "thousand"; from 1000 to 1999 the words given. n keeps the rest.
  // True when something was said.
  bool appendThousands(AudioCommandList& out,
                       std::int32_t& n,
                       const std::vector<std::string>& oneThousand,
                       const std::optional<std::string>& nextWord,
                       std::int32_t gender,
                       bool* skipNextWord);
  // The hundreds step: from 200 on the digit and "hundred"; from 100 to 199 the words given.
  static bool appendHundreds(AudioCommandList& out,
                             std::int32_t& n,
                             const std::vector<std::string>& oneHundred);
  // The words of a number of 32 bits or more, digit by digit.
  static AudioCommandList digitByDigit(const VXNumberToken& number);

 private:
  bool treatNumbersAsText_ = false;
  std::shared_ptr<VoiceManager> voiceManager_;
};

class VXFVoiceFeedbackWordProcessorEnglishStrategy
    : public VXFVoiceFeedbackWordProcessorBaseStrategy {
 public:
  std::string className() const override { return "VXFVoiceFeedbackWordProcessorEnglishStrategy"; }
  AudioCommandList processNumber(const std::string& number,
                                 const std::optional<std::string>& nextWord,
                                 std::int32_t nextWordGender,
                                 bool* skipNextWord) override;
};

class VXFVoiceFeedbackWordProcessorChineseStrategy
    : public VXFVoiceFeedbackWordProcessorEnglishStrategy {
 public:
  std::string className() const override { return "VXFVoiceFeedbackWordProcessorChineseStrategy"; }
};

class VXFVoiceFeedbackWordProcessorGermanStrategy
    : public VXFVoiceFeedbackWordProcessorBaseStrategy {
 public:
  std::string className() const override { return "VXFVoiceFeedbackWordProcessorGermanStrategy"; }
  AudioCommandList processNumber(const std::string& number,
                                 const std::optional<std::string>& nextWord,
                                 std::int32_t nextWordGender,
                                 bool* skipNextWord) override;
};

class VXFVoiceFeedbackWordProcessorItalianStrategy
    : public VXFVoiceFeedbackWordProcessorBaseStrategy {
 public:
  std::string className() const override { return "VXFVoiceFeedbackWordProcessorItalianStrategy"; }
  AudioCommandList processNumber(const std::string& number,
                                 const std::optional<std::string>& nextWord,
                                 std::int32_t nextWordGender,
                                 bool* skipNextWord) override;
};

class VXFVoiceFeedbackWordProcessorFrenchStrategy
    : public VXFVoiceFeedbackWordProcessorBaseStrategy {
 public:
  std::string className() const override { return "VXFVoiceFeedbackWordProcessorFrenchStrategy"; }
  AudioCommandList processNumber(const std::string& number,
                                 const std::optional<std::string>& nextWord,
                                 std::int32_t nextWordGender,
                                 bool* skipNextWord) override;
  // The gendered form exists for 21, 31, 41, 51, 61 and 81.
  static AudioCommandPtr processNumberFrenchGenderHelper(std::int32_t number,
                                                         std::int32_t nextWordGender);
};

class VXFVoiceFeedbackWordProcessorSpanishStrategy
    : public VXFVoiceFeedbackWordProcessorBaseStrategy {
 public:
  std::string className() const override { return "VXFVoiceFeedbackWordProcessorSpanishStrategy"; }
  AudioCommandList processNumber(const std::string& number,
                                 const std::optional<std::string>& nextWord,
                                 std::int32_t nextWordGender,
                                 bool* skipNextWord) override;
};

class VXFVoiceFeedbackWordProcessorPortugueseStrategy
    : public VXFVoiceFeedbackWordProcessorSpanishStrategy {
 public:
  std::string className() const override {
    return "VXFVoiceFeedbackWordProcessorPortugueseStrategy";
  }
};

class VXFVoiceFeedbackWordProcessorJapaneseStrategy
    : public VXFVoiceFeedbackWordProcessorBaseStrategy {
 public:
  std::string className() const override { return "VXFVoiceFeedbackWordProcessorJapaneseStrategy"; }
  AudioCommandList processNumber(const std::string& number,
                                 const std::optional<std::string>& nextWord,
                                 std::int32_t nextWordGender,
                                 bool* skipNextWord) override;
  static const std::vector<std::int32_t>& minutesUseSuffix();
  static const std::vector<std::int32_t>& hoursUseSuffix();
  static const std::vector<std::int32_t>& kilometersUseSuffix();
};

// Holds the strategy of the current voice language.
class VXFVoiceFeedbackWordProcessor : public platform::Object {
 public:
  static constexpr std::int32_t kNoLanguage = -1337;

  explicit VXFVoiceFeedbackWordProcessor(std::shared_ptr<VoiceManager> manager,
                                         std::int32_t languageType = 0);
  std::string className() const override { return "VXFVoiceFeedbackWordProcessor"; }

  // A new language makes a new strategy that keeps the old one's treatNumbersAsText.
  void setVoiceLanguage(std::int32_t languageType);
  AudioCommandList audioCommandsForString(const std::string& sentence);

  std::int32_t currentVoiceLanguageType() const { return currentVoiceLanguageType_; }
  const std::shared_ptr<VXFVoiceFeedbackWordProcessorBaseStrategy>& currentProcessorStrategy()
      const {
    return currentProcessorStrategy_;
  }
  const std::shared_ptr<VoiceManager>& currentVoiceManager() const { return currentVoiceManager_; }

 private:
  std::int32_t currentVoiceLanguageType_ = kNoLanguage;
  std::shared_ptr<VXFVoiceFeedbackWordProcessorBaseStrategy> currentProcessorStrategy_;
  std::shared_ptr<VoiceManager> currentVoiceManager_;
};
