#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/audio_player.h"
#include "platform/foundation/operation_queue.h"
#include "src/voice/vx_audio_command.h"

class VXVoiceFeedbackModule;

// Plays one sentence on the say queue: each command through its own player, one after the
// other, so the next sentence starts only when this one ended. Players are made (files
// decoded) on the queue's thread; playing and the players' callbacks belong to the main
// thread. A missing word is reported and skipped; an interruption drops the sentence and
// every queued one.
class VoiceFeedbackSayOperation : public platform::Operation, public platform::AudioPlayerDelegate {
 public:
  explicit VoiceFeedbackSayOperation(AudioCommandList commands);
  std::string className() const override { return "VoiceFeedbackSayOperation"; }
  bool isAsynchronous() const override { return true; }

  const AudioCommandList& audioCommandsToSay() const { return audioCommandsToSay_; }
  std::int64_t curAudioCommandIdx() const { return curAudioCommandIdx_; }
  bool interruptedOnPlayback() const { return interruptedOnPlayback_; }
  bool playing() const { return playing_; }
  // The sentence is being played on the main thread (players started or about to be).
  bool hasBegunOnMainThread() const { return begun_; }

  std::shared_ptr<VXVoiceFeedbackModule> vfbModule() const { return vfbModule_.lock(); }
  void setVfbModule(const std::shared_ptr<VXVoiceFeedbackModule>& module) { vfbModule_ = module; }

  // Audio player delegate (main thread).
  void audioPlayerDidFinishPlaying(platform::AudioPlayer& player, bool successfully) override;
  void audioPlayerBeginInterruption(platform::AudioPlayer& player) override;
  void audioPlayerEndInterruption(platform::AudioPlayer& player, std::uint32_t options) override;

 protected:
  void main() override;

 private:
  void prepareAudioPlayers();
  void speakAudioCommands();
  void prepareNextPlayableAudioCommand();
  void playAudioCommand();
  void notifyFinished();
  std::shared_ptr<platform::AudioPlayer> makePlayer(const std::string& path);

  AudioCommandList audioCommandsToSay_;
  std::int64_t curAudioCommandIdx_ = -1;
  bool interruptedOnPlayback_ = false;
  bool playing_ = false;
  bool begun_ = false;
  bool notified_ = false;
  std::weak_ptr<VXVoiceFeedbackModule> vfbModule_;
};
