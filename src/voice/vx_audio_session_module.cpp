/*
 * Shares one audio session between several users. setActive and setInActive count who needs it,
 * and the session is released when the last one leaves. The category and its options are kept in
 * fields that applyCategory sends as a whole, and setupAudioSession rebuilds them when the
 * pause-music setting or recording changes. A second counter, driven by two notifications, pauses
 * the music player on the first request and resumes it on the last. Interruptions are relayed as
 * notifications that the music player module listens to.
 */
#include "src/voice/vx_audio_session_module.h"

#include "platform/foundation/log.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

namespace {
std::shared_ptr<platform::AudioSession> audioSession() {
  return platform::AudioSession::sharedInstance();
}
}  // namespace

VXAudioSessionModule::VXAudioSessionModule() {
  pauseMusicToken_ = VXSettings::settings()->addObserverForSetting(
      settings::vfbPauseMusic, std::function<void()>([this] { notifiedSettingsChanged(); }));
  notifications::addObserver(this, kNotifyDisableMusic,
                             [this](const platform::Notification&) { notifyDisableMusic(); });
  notifications::addObserver(this, kNotifyEnableMusic,
                             [this](const platform::Notification&) { notifyEnableMusic(); });
}

// The notification handlers hold a plain this, so they must be removed before the object is gone.
VXAudioSessionModule::~VXAudioSessionModule() {
  notifications::removeObserver(this);
}

void VXAudioSessionModule::initializeAfterDelegateHaveBeenSet() {
  setupAudioSession();
  audioSession()->setDelegate(sharedAs<VXAudioSessionModule>());
}

void VXAudioSessionModule::notifiedSettingsChanged() {
  setupAudioSession();
}

bool VXAudioSessionModule::pausesMusic() const {
  return VXSettings::settings()->get(settings::vfbPauseMusic) || recordingEnabled_;
}

// May run repeatedly: the session is released, reconfigured and taken again if it has users. With
// two users, enableRecording(true) changes the category and activeCount_ stays 2.
void VXAudioSessionModule::setupAudioSession() {
  audioSessionInitialized_ = true;
  (void)audioSession()->setActive(false);
  if (recordingEnabled_)
    setupAudioSessionPlaybackAndRecording();
  else
    setupAudioSessionPlaybackOnly();
  if (activeCount_ >= 1)
    (void)audioSession()->setActive(true);
}

void VXAudioSessionModule::setupAudioSessionPlaybackOnly() {
  // A new category starts without the overrides of the old one.
  category_ = platform::kAVAudioSessionCategoryPlayback;
  mixWithOthers_ = duckOthers_ = defaultToSpeaker_ = false;
  applyCategory();
  // With the setting on, mixing is enough because notifyDisableMusic pauses the music itself;
  // otherwise the music plays on, only quieter.
  if (VXSettings::settings()->get(settings::vfbPauseMusic))
    setAudioSessionMixWithOthers(true);
  else
    setAudioSessionOtherMixableAudioShouldDuck(true);
}

void VXAudioSessionModule::setupAudioSessionPlaybackAndRecording() {
  if (category_ != platform::kAVAudioSessionCategoryPlayAndRecord) {
    category_ = platform::kAVAudioSessionCategoryPlayAndRecord;
    mixWithOthers_ = duckOthers_ = defaultToSpeaker_ = false;
    setAudioSessionOtherMixableAudioShouldDuck(false);
  }
  // On iOS this category plays through the earpiece by default. The flag is set before the next
  // call because that call sends it.
  defaultToSpeaker_ = true;
  setAudioSessionMixWithOthers(true);
}

void VXAudioSessionModule::setAudioSessionOtherMixableAudioShouldDuck(bool duck) {
  duckOthers_ = duck;
  applyCategory();
}

void VXAudioSessionModule::setAudioSessionMixWithOthers(bool mix) {
  mixWithOthers_ = mix;
  applyCategory();
}

// Sends the complete option set each time, so changing one flag does not lose the others. A
// failure is only logged, and the fields keep the wanted values.
void VXAudioSessionModule::applyCategory() {
  std::uint32_t options = 0;
  if (mixWithOthers_)
    options |= platform::kAudioSessionCategoryOptionMixWithOthers;
  if (duckOthers_)
    options |= platform::kAudioSessionCategoryOptionDuckOthers;
  if (defaultToSpeaker_)
    options |= platform::kAudioSessionCategoryOptionDefaultToSpeaker;
  if (auto status = audioSession()->setCategory(category_, options); !status.ok())
    platform::log(platform::LogLevel::Error,
                  "ERROR INITIALIZING AUDIO SESSION! " + status.error().localizedDescription());
}

void VXAudioSessionModule::enableRecording(bool enabled) {
  recordingEnabled_ = enabled;
  setupAudioSession();
}

void VXAudioSessionModule::setActive() {
  if (!audioSessionInitialized_)
    setupAudioSession();
  ++activeCount_;
  (void)audioSession()->setActive(true,
                                  platform::kAudioSessionSetActiveOptionNotifyOthersOnDeactivation);
}

// A count of 2 drops to 1 and the session stays active; 1 drops to 0 and releases it. A surplus
// call would give -1, so the count is put back to 0.
void VXAudioSessionModule::setInActive() {
  if (!audioSessionInitialized_)
    setupAudioSession();
  const auto old = activeCount_;
  activeCount_ = old - 1;
  if (old > 1)
    return;
  (void)audioSession()->setActive(false);
  activeCount_ = 0;
}

// Requests nest, and only the first one pauses the music. The counter rises even when nothing was
// playing, so each request still pairs with one notifyEnableMusic.
void VXAudioSessionModule::notifyDisableMusic() {
  if (!audioSessionInitialized_)
    setupAudioSession();
  if (disableCounter_ <= 0) {
    disableCounter_ = 0;
    if (pausesMusic()) {
      auto music = VXMusicPlayerModule::sharedModule();
      if (music && music->isPlaying()) {
        musicPlayerShuffleModeBeforePausing_ = music->shuffleMode();
        music->pause();
        musicPlayerWasPaused_ = true;
      } else {
        musicPlayerWasPaused_ = false;
      }
    }
  }
  ++disableCounter_;
}

void VXAudioSessionModule::notifyEnableMusic() {
  if (!audioSessionInitialized_)
    setupAudioSession();
  const auto old = disableCounter_;
  disableCounter_ = old - 1;
  if (old > 1)
    return;
  disableCounter_ = 0;
  // Only music that was paused here is resumed; music the user had already stopped stays silent.
  if (musicPlayerWasPaused_) {
    if (auto music = VXMusicPlayerModule::sharedModule()) {
      music->play();
      music->setShuffleMode(musicPlayerShuffleModeBeforePausing_);
    }
    musicPlayerWasPaused_ = false;
  }
}

void VXAudioSessionModule::beginInterruption() {
  auto self = sharedAs<platform::Object>();
  notifications::postNotificationName(kNotifyAudioSessionBeginInterruption, self,
                                      platform::Value(self));
}

void VXAudioSessionModule::endInterruptionWithFlags(std::uint32_t) {
  if (pausesMusic())
    setAudioSessionMixWithOthers(true);
  else
    setAudioSessionOtherMixableAudioShouldDuck(true);
  // The session is active again before the notification goes out, because the music player module
  // answers it by resuming a power song.
  if (activeCount_ > 0)
    (void)audioSession()->setActive(
        true, platform::kAudioSessionSetActiveOptionNotifyOthersOnDeactivation);
  auto self = sharedAs<platform::Object>();
  notifications::postNotificationName(kNotifyAudioSessionEndInterruption, self,
                                      platform::Value(self));
}
