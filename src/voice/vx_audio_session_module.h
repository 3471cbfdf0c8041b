#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/audio_session.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/framework/settings/vx_settings.h"

// Owns the app's one audio session: counted activation, the category (playback only, or
// playback and recording while the heart-rate receiver listens), pausing or ducking the user's
// music while the coach speaks, and relaying interruptions. Main thread only: the say queue
// hands its releases to the main queue.
class VXAudioSessionModule : public VXFrameworkModule, public platform::AudioSessionDelegate {
  VX_MODULE(VXAudioSessionModule)

 public:
  VXAudioSessionModule();
  ~VXAudioSessionModule() override;
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }

  void initializeAfterDelegateHaveBeenSet() override;

  void setActive();
  void setInActive();
  void enableRecording(bool enabled);
  void setupAudioSession();
  void setAudioSessionOtherMixableAudioShouldDuck(bool duck);
  void setAudioSessionMixWithOthers(bool mix);

  // Audio session delegate.
  void beginInterruption() override;
  void endInterruptionWithFlags(std::uint32_t flags) override;

  void notifyDisableMusic();
  void notifyEnableMusic();
  void notifiedSettingsChanged();

  bool recordingEnabled() const { return recordingEnabled_; }
  std::int32_t activeCount() const { return activeCount_; }
  bool audioSessionInitialized() const { return audioSessionInitialized_; }
  std::int32_t disableCounter() const { return disableCounter_; }
  bool musicPlayerWasPaused() const { return musicPlayerWasPaused_; }
  std::int64_t musicPlayerShuffleModeBeforePausing() const {
    return musicPlayerShuffleModeBeforePausing_;
  }

 private:
  void setupAudioSessionPlaybackOnly();
  void setupAudioSessionPlaybackAndRecording();
  // Applies the category and the mixing, ducking and loudspeaker choices.
  void applyCategory();
  bool pausesMusic() const;

  bool recordingEnabled_ = false;
  std::int32_t activeCount_ = 0;
  bool audioSessionInitialized_ = false;
  std::int32_t disableCounter_ = 0;
  bool musicPlayerWasPaused_ = false;
  std::int64_t musicPlayerShuffleModeBeforePausing_ = 0;

  std::string category_ = platform::kAVAudioSessionCategoryPlayback;
  bool mixWithOthers_ = false;
  bool duckOthers_ = false;
  bool defaultToSpeaker_ = false;
  VXSettingsObserverToken pauseMusicToken_;
};
