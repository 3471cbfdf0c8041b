/*
 * Speaks one sentence as a chain of audio players. main() makes the players, then posts to the
 * main thread, where playAudioCommand() starts one and returns; the finish callback calls it again
 * for the next. Since the operation is asynchronous, returning from main() does not end it: each
 * way out has to reach notifyFinished(), or the queue would go on waiting. Cancellation is checked
 * between steps.
 */
#include "src/voice/vx_say_operation.h"

#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/voice/vx_voice.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/voice/vx_voice_notifications.h"

VoiceFeedbackSayOperation::VoiceFeedbackSayOperation(AudioCommandList commands)
    : audioCommandsToSay_(std::move(commands)) {}

void VoiceFeedbackSayOperation::main() {
  if (isCancelled()) {
    notifyFinished();
    return;
  }
  prepareAudioPlayers();
  // The captured shared pointer keeps the operation alive until the posted block has run.
  auto self = sharedAs<VoiceFeedbackSayOperation>();
  platform::RunLoop::main().post([self] {
    self->begun_ = true;
    self->speakAudioCommands();
  });
}

std::shared_ptr<platform::AudioPlayer> VoiceFeedbackSayOperation::makePlayer(
    const std::string& path) {
  auto made = platform::AudioPlayer::initWithContentsOfURL(platform::URL::fileURL(path));
  // A file that cannot be opened yields no player, and playAudioCommand() later passes over that
  // command.
  if (!made.ok())
    return nullptr;
  (*made)->setDelegate(sharedAs<VoiceFeedbackSayOperation>());
  return *made;
}

void VoiceFeedbackSayOperation::prepareAudioPlayers() {
  auto module = vfbModule();
  auto manager = module ? module->voiceManager() : nullptr;
  auto voice = manager ? manager->currentVoice() : nullptr;
  for (const auto& command : audioCommandsToSay_) {
    // No finish is reported here: main() still posts speakAudioCommands(), which sees the
    // cancellation and does it.
    if (isCancelled())
      return;
    std::optional<std::string> path;
    if (command->type() == AudioCommand::kWord) {
      const std::string word = command->audioText().value_or("");
      if (voice)
        path = voice->soundFilePathForText(word);
      // With an error code, the file check answers false on a failure instead of throwing.
      std::error_code error;
      if (!path || !std::filesystem::is_regular_file(*path, error)) {
        // The sentence goes on without the word; the log says which one the voice lacks.
        platform::logWarning("Voice " + (voice ? voice->systemName() : std::string("(none)")) +
                             " has no recording of \"" + word + "\"; the word is left out");
        notifications::postNotificationName(kNotifyVoiceFeedbackFileNotFoundForText,
                                            sharedAs<platform::Object>(), platform::Value(word));
        continue;
      }
    } else if (command->type() == AudioCommand::kFile) {
      path = command->audioText();
    } else if (command->type() == AudioCommand::kPause) {
      path = platform::Bundle::mainBundle()->pathForResource("pause", "mp3", "vfb");
    }
    if (path)
      command->setAudioPlayer(makePlayer(*path));
  }
}

void VoiceFeedbackSayOperation::speakAudioCommands() {
  if (isCancelled()) {
    notifyFinished();
    return;
  }
  // playAudioCommand() steps forward before it plays, so -1 makes it begin with command 0.
  curAudioCommandIdx_ = -1;
  prepareNextPlayableAudioCommand();
  playAudioCommand();
}

void VoiceFeedbackSayOperation::prepareNextPlayableAudioCommand() {
  // Readies the first two words or files ahead of time and steps over pauses. For word, pause,
  // word, word these are commands 0 and 2. A command without a player still counts towards the
  // two.
  int passed = 0;
  for (auto i = static_cast<std::size_t>(curAudioCommandIdx_ + 1);
       i < audioCommandsToSay_.size() && passed < 2; ++i) {
    if (isCancelled()) {
      notifyFinished();
      return;
    }
    const auto& command = audioCommandsToSay_[i];
    if (command->type() != AudioCommand::kWord && command->type() != AudioCommand::kFile)
      continue;
    ++passed;
    if (command->audioPlayer())
      command->audioPlayer()->prepareToPlay();
  }
}

void VoiceFeedbackSayOperation::playAudioCommand() {
  // A loop rather than recursion: a long run of missing words must not deepen the stack.
  for (;;) {
    ++curAudioCommandIdx_;
    if (isCancelled() ||
        curAudioCommandIdx_ >= static_cast<std::int64_t>(audioCommandsToSay_.size())) {
      notifyFinished();
      return;
    }
    const auto& command = audioCommandsToSay_[static_cast<std::size_t>(curAudioCommandIdx_)];
    const auto& player = command->audioPlayer();
    if (!player)
      continue;
    // Pauses were left out of the early preparation, so they are readied just before playing.
    if (command->type() == AudioCommand::kPause)
      player->prepareToPlay();
    else if (command->type() != AudioCommand::kWord && command->type() != AudioCommand::kFile)
      continue;
    player->setVolume(1.0f);
    // If playback does not start, no finish callback can be relied on to continue the chain, so
    // the loop itself moves to the next command.
    if (player->play()) {
      playing_ = true;
      return;  // the finish callback plays the next one
    }
  }
}

void VoiceFeedbackSayOperation::audioPlayerDidFinishPlaying(platform::AudioPlayer&, bool) {
  // The success flag is ignored: a recording that ends badly does not hold up the rest of the
  // sentence.
  playAudioCommand();
}

void VoiceFeedbackSayOperation::audioPlayerBeginInterruption(platform::AudioPlayer&) {
  if (playing_) {
    playing_ = false;
    interruptedOnPlayback_ = true;
  }
}

void VoiceFeedbackSayOperation::audioPlayerEndInterruption(platform::AudioPlayer& player,
                                                           std::uint32_t) {
  if (!interruptedOnPlayback_)
    return;
  player.setVolume(1.0f);
  if (auto module = vfbModule())
    module->cancelSayOperations();
  cancel();
  // After cancel() this plays nothing more: playAudioCommand() sees the cancellation and finishes
  // the operation. Called before cancel(), it would start the next word.
  audioPlayerDidFinishPlaying(player, false);
  interruptedOnPlayback_ = false;
}

void VoiceFeedbackSayOperation::notifyFinished() {
  // Several paths can end the same sentence. A cancellation noticed during preparation, for one,
  // is met again in playAudioCommand(); the flag lets finish() run only once.
  if (notified_)
    return;
  notified_ = true;
  finish();
}
