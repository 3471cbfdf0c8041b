#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/operation_queue.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/voice/vx_audio_command.h"
#include "src/voice/vx_voice.h"
#include "src/voice/vx_word_processor.h"

class VXAudioSessionModule;

// Everything in the app speaks through this module: a sentence posted with
// kNotifyVoiceFeedbackTextWithObject becomes audio commands of the current voice and plays on
// the serial say queue, one sentence at a time, with the audio session held and the music
// paused or ducked around it. High-priority speakers can lock the queue; normal sentences
// are then parked and spoken at unlock. The handlers run on the main thread (notifications
// from other threads hop there); the say queue only plays.
class VXVoiceFeedbackModule : public VXFrameworkModule {
  VX_MODULE(VXVoiceFeedbackModule)

 public:
  VXVoiceFeedbackModule();
  ~VXVoiceFeedbackModule() override;
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }

  // nullopt: the built-in voice list.
  void initializeVoiceManagerWithAvailableVoices(
      std::optional<std::vector<VoicePtr>> voices = std::nullopt);
  void setVfbVoicesDownloadURLExtension(std::string extension) {
    vfbVoicesDownloadURLExtension_ = std::move(extension);
  }
  std::string vfbVoicesDownloadURLExtension() const {
    return vfbVoicesDownloadURLExtension_.value_or("");
  }
  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override;
  void shutdownModule() override;

  AudioCommandList say(const std::string& sentence);
  AudioCommandList sayCommands(AudioCommandList commands);
  void sayText(const std::string& sentence, std::int32_t priority);
  bool isPlaying() const;
  std::size_t numberOfOperationsInQueue() const;
  void cancelSayOperations();
  bool treatNumbersAsText() const;
  void setTreatNumbersAsText(bool asText);

  // Handlers (main thread).
  void notifySayText(const platform::Value& sentence);
  void notifySayTextWithPriority(const platform::Value& userInfo);
  void notifyLockVoiceFeedbackQueueForHighPriorityText();
  void notifyUnlockVoiceFeedbackQueueForHighPriorityText();
  void notifyPlayCustomCheering(const platform::Value& path);

  const std::shared_ptr<VoiceManager>& voiceManager() const { return voiceManager_; }
  const std::shared_ptr<VXFVoiceFeedbackWordProcessor>& processor() const { return processor_; }
  std::int32_t currentVFBPriority() const { return currentVFBPriority_; }
  const std::optional<std::vector<std::string>>& vfbQueueDuringLock() const {
    return vfbQueueDuringLock_;
  }
  const std::shared_ptr<platform::OperationQueue>& sayOperationQueue() const {
    return sayOperationQueue_;
  }
  // A queued sentence is on its way from the say queue's thread to the main thread: tests
  // run the main loop until this is false before they move the clock.
  bool hasSentenceInTransit() const;

 private:
  // Runs the handler on the main thread: at once there, else on the main queue.
  void onMain(std::function<void(VXVoiceFeedbackModule&)> work);
  void sentenceCompleted();

  std::shared_ptr<platform::OperationQueue> sayOperationQueue_;
  std::int32_t currentVFBPriority_ = 0;
  std::shared_ptr<VoiceManager> voiceManager_;
  std::shared_ptr<VXFVoiceFeedbackWordProcessor> processor_;
  std::optional<std::vector<std::string>> vfbQueueDuringLock_;
  std::optional<std::string> vfbVoicesDownloadURLExtension_;
  // Sentences queued whose completion has not yet reached the main thread.
  std::atomic<std::int32_t> outstanding_{0};
};
