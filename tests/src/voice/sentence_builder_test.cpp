/*
 * Turns sentences into lists of audio commands and compares them as text, without playing
 * anything. build() picks a voice through the shared settings, makes a word processor for the
 * language and flattens its commands with line(); the tables pair each sentence with the expected
 * result. Voice and language are set separately because the number rules follow the processor's
 * language, while word genders come from the current voice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/voice/vx_voice.h"
#include "src/voice/vx_word_processor.h"
#include "tests/src/voice/voice_fixture.h"

namespace kv::test {
namespace {

// The commands as one line: words by their token, the pause as "~".
std::string line(const AudioCommandList& commands) {
  std::string out;
  for (const auto& c : commands) {
    // An empty list yields an empty string, which the tables use to mean that nothing is said.
    if (!out.empty())
      out += ",";
    out += c->type() == AudioCommand::kPause ? "~" : c->audioText().value_or("?");
  }
  return out;
}

class SentenceBuilderTest : public VoiceTest {
 protected:
  // The manager is made after the base set-up has cleared the settings and the stored voice list.
  // No voice module is made, as no sound is needed.
  void SetUp() override {
    VoiceTest::SetUp();
    manager = std::make_shared<VoiceManager>();
  }
  // The sentence in a language; the voice of that language is current, so the gender table
  // is the language's.
  std::string build(std::int32_t language, const std::string& sentence) {
    static const std::map<std::int32_t, std::int32_t> voiceOf{{0, 0},   {1, 1},   {2, 100},
                                                              {3, 200}, {4, 300}, {5, 350}};
    auto it = voiceOf.find(language);
    // Languages without an entry, such as 6 and 7, fall back to voice 0 and so use its gender
    // table.
    VXSettings::settings()->set(settings::vfbVoiceId, it == voiceOf.end() ? 0 : it->second);
    VXFVoiceFeedbackWordProcessor processor(manager, language);
    return line(processor.audioCommandsForString(sentence));
  }
  std::shared_ptr<VoiceManager> manager;
};

struct Case {
  std::int32_t language;
  const char* sentence;
  const char* expected;
};

TEST_F(SentenceBuilderTest, NumbersPerLanguage) {
  // A leading "#" drops the closing pause. A fraction of zero vanishes, so "5.0" is 5, but "5.30"
  // keeps its last zero. Gender follows the next word: French 21 becomes "21e" before "minutes"
  // and stays "21" before "miles". Japanese can fuse the unit with part of the number: 24 hours is
  // 20 and "4_hrs", and in 24.5 hours the fused part still stands before the point.
  const std::vector<Case> cases{
      // Sentences.
      {0, "#distance", "distance"},
      {0, "distance", "distance,~"},
      {0, "distance  5   kilometers", "distance,5,kilometers,~"},
      {0, "  distance  ", "distance,~"},
      // English.
      {0, "1000", "1,thousand,~"},
      {0, "2405", "2,thousand,4,hundred,5,~"},
      {0, "0", "0,~"},
      {0, "0.0", "0,~"},
      {0, "0.5", "0,point,5,~"},
      {0, "5.30", "5,point,3,0,~"},
      {0, "5.05", "5,point,0,5,~"},
      {0, "5.0", "5,~"},
      {0, "120000", "1,hundred,20,thousand,~"},
      // Chinese reads numbers as English.
      {7, "2405", "2,thousand,4,hundred,5,~"},
      // German.
      {1, "1 kilometer", "ein,kilometer,~"},
      {1, "1 minute", "eine,minute,~"},
      {1, "1", "1,~"},
      {1, "101", "ein,hundred,1,~"},
      {1, "1001", "ein,thousand,1,~"},
      {1, "2000", "2,thousand,~"},
      // French.
      {4, "21 minutes", "21e,minutes,~"},
      {4, "71 minutes", "71,minutes,~"},
      {4, "21 miles", "21,miles,~"},
      {4, "1001", "thousand,et,1,~"},
      {4, "1 minute", "eine,minute,~"},
      // Spanish and Portuguese.
      {2, "100", "cien,~"},
      {2, "101", "ciento,1,~"},
      {2, "1100", "thousand,cien,~"},
      {2, "550", "500,50,~"},
      {2, "950", "900,50,~"},
      {6, "1 minute", "eine,minute,~"},
      // Italian.
      {3, "1000", "mille,~"},
      {3, "2000", "2,thousand,~"},
      {3, "150", "hundred,50,~"},
      // Japanese.
      {5, "8500", "8000,5,hundred,~"},
      {5, "3300", "3000,300,~"},
      {5, "24 hours", "20,4_hrs,~"},
      {5, "4 hours", "4_hrs,~"},
      {5, "5 hours", "5,hours,~"},
      {5, "3 minutes", "3_min,~"},
      {5, "21 minutes", "20,1_min,~"},
      {5, "30 minutes", "3,10_min,~"},
      {5, "12 minutes", "12,minutes,~"},
      {5, "5 kilometers", "5,kilometers,~"},
      {5, "20 kilometers", "20_km,~"},
      {5, "10.6 kilometers", "10,point,6_km,~"},
      {5, "24.5 hours", "20,4_hrs,point,5,~"},
      {5, "2.3 minutes", "2,point,3_min,~"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(build(c.language, c.sentence), c.expected)
        << "language " << c.language << ": " << c.sentence;
}

TEST_F(SentenceBuilderTest, BadInputQueuesNothingOrIsReadSafely) {
  // 2147483647 is the largest signed 32-bit value and is still read as a number. Its thousands,
  // 2147483, are split again into 2147 thousand and 483, which is why "thousand" comes three
  // times. When the whole part is too large, only that part is spelled out; the fraction follows
  // as usual.
  const std::vector<Case> cases{
      // No token at all: nothing to say, not even the pause.
      {0, "", ""},
      {0, "   ", ""},
      {0, "#", ""},
      {0, "#   ", ""},
      // Only a sign, digits and one point make a number.
      {0, "inf", "inf,~"},
      {0, "nan", "nan,~"},
      {0, "1e5", "1,~"},
      {0, "5.3.2", "5,point,3,~"},
      {0, "-0", "-0,~"},
      // Too large for 32 bits: digit by digit.
      {0, "12345678901", "1,2,3,4,5,6,7,8,9,0,1,~"},
      {0, "99999999999999999999.5", "9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,point,5,~"},
      {0, "2147483647", "2,thousand,1,hundred,47,thousand,4,hundred,83,thousand,6,hundred,47,~"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(build(c.language, c.sentence), c.expected) << c.sentence;
}

TEST_F(SentenceBuilderTest, NumbersAsTextAndTheFlagSurvivesALanguageChange) {
  VXFVoiceFeedbackWordProcessor processor(manager, 0);
  processor.currentProcessorStrategy()->setTreatNumbersAsText(true);
  EXPECT_EQ(line(processor.audioCommandsForString("42 5.3")), "42,5.3,~");
  // A language change brings in another strategy, so the flag has to be carried over to it; the
  // unknown language 42 gets the English one.
  processor.setVoiceLanguage(1);
  EXPECT_EQ(processor.currentProcessorStrategy()->className(),
            "VXFVoiceFeedbackWordProcessorGermanStrategy");
  EXPECT_TRUE(processor.currentProcessorStrategy()->treatNumbersAsText());
  processor.setVoiceLanguage(42);
  EXPECT_EQ(processor.currentProcessorStrategy()->className(),
            "VXFVoiceFeedbackWordProcessorEnglishStrategy");
  EXPECT_TRUE(processor.currentProcessorStrategy()->treatNumbersAsText());
}

TEST_F(SentenceBuilderTest, CommandsCompareByTypeAndText) {
  auto word = AudioCommand::audioCommandWithAudioText("21");
  // Equality ignores how a command was made: the number 21 and the word "21" share one token. The
  // second argument 1 below gives the form "21e" used before French "minutes".
  EXPECT_TRUE(word->isEqual(*AudioCommand::audioCommandWithOneDigetNumber(21)));
  EXPECT_EQ(AudioCommand::audioCommandWithOneDigetNumber(21, 1)->audioText(), "21e");
  EXPECT_FALSE(word->isEqual(*AudioCommand::audioCommandAsPause()));
  EXPECT_TRUE(AudioCommand::audioCommandAsPause()->isEqual(*AudioCommand::audioCommandAsPause()));
  EXPECT_EQ(word->description(), "AudioCommand with type 1, text 21");
}

}  // namespace
}  // namespace kv::test
