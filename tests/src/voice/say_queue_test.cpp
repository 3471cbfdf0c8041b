/*
 * Speaks short sentences through the voice-feedback module on a virtual clock and checks what
 * sounded, when, and what was announced. A posted sentence is prepared on the say queue's own
 * thread and started from the main run loop, so playback goes on only while a test moves the clock
 * with advance() or speakAll(). Results come from the shared mixer's timeline, which is cleared
 * only in set-up, so heard() keeps growing through a test.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/log.h"
#include "src/voice/vx_say_operation.h"
#include "tests/src/voice/voice_fixture.h"

namespace kv::test {
namespace {

using Names = std::vector<std::string>;

class SayQueueTest : public VoiceTest {
 protected:
  // The base set-up has to run first: it clears the settings and the voice folder, and would wipe
  // the pack and voice choice that makeVoiceModule() puts there.
  void SetUp() override {
    VoiceTest::SetUp();
    makeVoiceModule();
  }
  void post(const std::string& sentence) {
    notifications::postNotificationName(kNotifyVoiceFeedbackTextWithObject,
                                        platform::Value(sentence));
  }
  void postWithPriority(const std::string& sentence, int priority) {
    platform::NotificationCenter::defaultCenter().post(
        kNotifyVoiceFeedbackTextWithObjectAndPriority, nullptr,
        platform::Value::dictionary(
            {{"vfbText", platform::Value(sentence)}, {"priority", platform::Value(priority)}}));
  }
  // Each sound starts once the one before it stopped, within the test's 10-ms clock step:
  // one thing at a time, no gaps.
  void expectBackToBack() {
    const auto entries = timeline();
    for (std::size_t i = 1; i < entries.size(); ++i) {
      // timeline() gives -1 as the stop of a sound still running, so every entry but the last must
      // have ended.
      EXPECT_NE(std::get<2>(entries[i - 1]), -1);
      EXPECT_GE(std::get<1>(entries[i]), std::get<2>(entries[i - 1])) << std::get<0>(entries[i]);
      // After a stop at 400 ms, a start from 400 to 410 passes: speakAll() moves in 10-ms steps,
      // so the next sound may begin one step late.
      EXPECT_LE(std::get<1>(entries[i]), std::get<2>(entries[i - 1]) + 10)
          << std::get<0>(entries[i]);
    }
  }
};

TEST_F(SayQueueTest, SentencesPlayOneAfterTheOtherWithoutOverlap) {
  NotificationLog music({kNotifyDisableMusic, kNotifyEnableMusic});
  post("distance 5 kilometers");
  post("duration 2 hundred");
  EXPECT_TRUE(vfb->isPlaying());
  EXPECT_EQ(audio->activeCount(), 2);
  speakAll();
  EXPECT_EQ(heard(),
            (Names{"distance", "5", "kilometers", "pause", "duration", "2", "hundred", "pause"}));
  expectBackToBack();
  // The first word starts at once.
  EXPECT_EQ(std::get<1>(timeline().front()), 0);
  EXPECT_FALSE(vfb->isPlaying());
  EXPECT_EQ(audio->activeCount(), 0);
  EXPECT_FALSE(platform::AudioSession::sharedInstance()->isActive());
  // One disable and one enable per sentence. Both disables come first because the second sentence
  // is queued before the first has finished.
  EXPECT_EQ(music.take(), (Names{kNotifyDisableMusic, kNotifyDisableMusic, kNotifyEnableMusic,
                                 kNotifyEnableMusic}));
}

TEST_F(SayQueueTest, AMissingWordIsReportedOnceAndSkipped) {
  NotificationLog missing({kNotifyVoiceFeedbackFileNotFoundForText});
  // The say queue prepares on its own thread.
  std::mutex logMutex;
  std::vector<std::string> logged;
  // The sink writes to locals by reference, from whichever thread logs, so the list is locked and
  // the sink is taken out again before they go out of scope.
  platform::setLogSink([&](platform::LogLevel, const std::string& line) {
    std::lock_guard lock(logMutex);
    logged.push_back(line);
  });
  post("distance notRecorded kilometers");
  post("1 ../../etc 2");
  speakAll();
  platform::setLogSink(nullptr);
  {
    std::lock_guard lock(logMutex);
    EXPECT_EQ(logged, (Names{"Voice en2 has no recording of \"notRecorded\"; the word is left out",
                             "Voice en2 has no recording of \"../../etc\"; the word is left out"}));
  }
  EXPECT_EQ(heard(), (Names{"distance", "kilometers", "pause", "1", "2", "pause"}));
  expectBackToBack();
  EXPECT_EQ(missing.take(), (Names{"kNotifyVoiceFeedbackFileNotFoundForText:notRecorded",
                                   "kNotifyVoiceFeedbackFileNotFoundForText:../../etc"}));
}

TEST_F(SayQueueTest, OnlyAPauseAndNothingAtAll) {
  vfb->sayCommands({AudioCommand::audioCommandAsPause()});
  speakAll();
  EXPECT_EQ(heard(), (Names{"pause"}));
  // These hold no token, so they must not queue an operation or take a session activation.
  for (const char* nothing : {"", "   ", "#", "# "})
    post(nothing);
  EXPECT_FALSE(vfb->isPlaying());
  EXPECT_EQ(vfb->numberOfOperationsInQueue(), 0u);
  EXPECT_EQ(audio->activeCount(), 0);
}

TEST_F(SayQueueTest, AnInterruptionDropsTheSentenceAndTheQueue) {
  post("distance 5 kilometers");
  post("duration 1");
  // "distance" lasts 400 ms, so the interruption at 200 ms falls inside the word.
  advance(0.2);
  auto session = platform::AudioSession::sharedInstance();
  session->deviceBeganInterruption();
  advance(2.0);
  EXPECT_TRUE(vfb->isPlaying());  // waits for the interruption's end
  session->deviceEndedInterruption(true);
  advance(0.1);
  speakAll();
  EXPECT_FALSE(vfb->isPlaying());
  // The timeline lists a sound from its start, so the cut-off word still counts; the rest of its
  // sentence and the second one never begin.
  EXPECT_EQ(heard(), (Names{"distance"}));
  EXPECT_EQ(audio->activeCount(), 0);
  // The next sentence plays normally.
  post("1");
  speakAll();
  EXPECT_EQ(heard(), (Names{"distance", "1", "pause"}));
}

TEST_F(SayQueueTest, ACancelledSentenceStillReleasesTheSession) {
  post("distance");
  post("duration");
  vfb->cancelSayOperations();
  speakAll();
  EXPECT_FALSE(vfb->isPlaying());
  EXPECT_EQ(audio->activeCount(), 0);
  // Played in full, the two sentences would give four entries, two words and two pauses. How far
  // the first gets before the cancel is left open, so only an upper bound is checked.
  EXPECT_LE(heard().size(), 2u);
}

TEST_F(SayQueueTest, SwitchedOffTheCoachIgnoresTextsButNotCheering) {
  VXSettings::settings()->set(settings::vfbEnabled, false);
  post("distance");
  postWithPriority("duration", 1);
  EXPECT_FALSE(vfb->isPlaying());
  const auto cheer = (documents() / "vfb" / "en2" / "heartrate.mp3").string();
  notifications::postNotificationName(kNotifyVoiceFeedbackCustomCheering, platform::Value(cheer));
  speakAll();
  EXPECT_EQ(heard(), (Names{"heartrate"}));
}

TEST_F(SayQueueTest, LockParksNormalSentencesUntilUnlock) {
  notifications::postNotificationName(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts);
  post("distance");
  postWithPriority("duration", 0);
  postWithPriority("1", 1);
  // Both ways of posting share one parked list, in order of arrival; priority 1 passes it by.
  EXPECT_EQ(vfb->vfbQueueDuringLock(), (std::vector<std::string>{"distance", "duration"}));
  speakAll();
  EXPECT_EQ(heard(), (Names{"1", "pause"}));
  notifications::postNotificationName(kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts);
  EXPECT_FALSE(vfb->vfbQueueDuringLock());
  EXPECT_EQ(vfb->currentVFBPriority(), 0);
  speakAll();
  EXPECT_EQ(heard(), (Names{"1", "pause", "distance", "pause", "duration", "pause"}));
}

TEST_F(SayQueueTest, ParkedSentencesAreDroppedWhenTheCoachWasSwitchedOff) {
  notifications::postNotificationName(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts);
  post("distance");
  VXSettings::settings()->set(settings::vfbEnabled, false);
  // The setting is read again at unlock: the sentence was accepted while the coach was on, yet is
  // dropped now.
  notifications::postNotificationName(kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts);
  EXPECT_FALSE(vfb->isPlaying());
  EXPECT_FALSE(vfb->vfbQueueDuringLock());
}

TEST_F(SayQueueTest, SentencesFromOtherThreadsAreHandledOnTheMainThread) {
  std::thread poster([this] { post("2 distance"); });
  poster.join();
  EXPECT_FALSE(vfb->isPlaying());  // not yet on the main thread
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(vfb->isPlaying());
  EXPECT_EQ(audio->activeCount(), 1);
  speakAll();
  EXPECT_EQ(heard(), (Names{"2", "distance", "pause"}));
}

TEST_F(SayQueueTest, TheLanguageIsTheOneOfTheVoiceWhenSpoken) {
  // Only the setting changes here; say() has to pick up the new voice and its language by itself,
  // or "1" would not become "ein".
  VXSettings::settings()->set(settings::vfbVoiceId, 1);  // German, built in
  vfb->say("1 kilometer");
  EXPECT_EQ(vfb->processor()->currentVoiceLanguageType(), 1);
  speakAll();
  EXPECT_EQ(heard(), (Names{"ein", "kilometer", "pause"}));
}

}  // namespace
}  // namespace kv::test
