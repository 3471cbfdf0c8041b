/*
 * Plays the selected story's audio along with the session and decides when the story is finished.
 * Session notifications select a story, start or pause it and clean up at the reset, while a
 * one-second timer records the position and looks for the end. Every start goes through play(),
 * which refuses while spoken feedback holds the audio, a power song is on, the audio is damaged or
 * no session runs. pause() needs the selection still in place, so the reset pauses first and
 * clears the selection afterwards. Reaching the end counts as a finish only when the audio is
 * undamaged and about as long as the catalogue says.
 */
#include <algorithm>
#include <cmath>

#include "platform/foundation/log.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_session_module.h"
#include "src/stories/vx_story_running_module.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

namespace {

// Used for seeks when the player's current time carries no positive timescale of its own.
constexpr std::int32_t kPlaybackTimescale = 600;

void postModuleNotification(const char* name,
                            const std::shared_ptr<VXStoryRunningModule>& module,
                            platform::Value userObject = {}) {
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(), name, module,
                                      std::move(userObject));
}

}  // namespace

// Selection.

void VXStoryRunningModule::selectStoryRun(const std::shared_ptr<VXStoryRun>& story) {
  // Set before a player exists, because playerStatusChanged() reads the selection and may run
  // before this method returns. A null story ends here with the old player dropped and nothing
  // selected.
  selectedStoryRun_ = story;
  audioDamaged_ = false;
  if (audioPlayer_) {
    audioPlayer_->pause();
    // Detached before the player is released, so a late status of the old player cannot act on the
    // new selection.
    audioPlayer_->setStatusObserver(nullptr);
  }
  audioPlayer_.reset();
  if (!story)
    return;
  auto item = story->selectedLanguageItem();
  if (!item)
    return;
  const std::string path = item->localAudioFilePath();
  if (!item->isDownloaded()) {
    // No audio to play: the story stays silent, and the list offers the download again.
    if (item->downloadedFlag())
      platform::logWarning("Story audio file is missing; the story plays silently");
    item->setIsDownloaded(false);
  }
  // Without a factory, or when it returns null, the story stays selected but silent: play() still
  // runs the timer, and each tick returns early.
  audioPlayer_ = playerFactory_ ? playerFactory_(path) : nullptr;
  if (!audioPlayer_)
    return;
  // Both captures are weak. The player holds this observer, so a strong reference to the player
  // would keep it alive through itself.
  std::weak_ptr<VXStoryRunningModule> weak = sharedAs<VXStoryRunningModule>();
  std::weak_ptr<VXStoryAudioPlayer> player = audioPlayer_;
  audioPlayer_->setStatusObserver([weak, player](platform::PlayerStatus status) {
    auto self = weak.lock();
    // A status from a player that has since been replaced is dropped here.
    if (self && self->audioPlayer_ == player.lock())
      self->playerStatusChanged(status);
  });
  // The player may have left kUnknown before the observer was attached; that status is handled
  // here so the saved position is still applied.
  if (audioPlayer_->status() != platform::PlayerStatus::kUnknown)
    playerStatusChanged(audioPlayer_->status());
}

// Readiness leads to playback indirectly: it seeks to the saved position, and the completed seek
// calls play(). If the session is not running yet, play() does nothing and startStoryRunning()
// starts the audio later.
void VXStoryRunningModule::playerStatusChanged(platform::PlayerStatus status) {
  if (status == platform::PlayerStatus::kReadyToPlay) {
    if (auto item = selectedStoryRun_ ? selectedStoryRun_->selectedLanguageItem() : nullptr)
      seekAudioPlayerToDuration(item->lastDuration);
  } else if (status == platform::PlayerStatus::kFailed) {
    auto item = selectedStoryRun_ ? selectedStoryRun_->selectedLanguageItem() : nullptr;
    if (!item)
      return;
    // A downloaded file that cannot be decoded (at once, or where it breaks off) is damaged;
    // a missing file only leaves the story silent.
    if (item->isDownloaded()) {
      storyRunAudioIsDamaged("cannot be decoded");
      return;
    }
    platform::logWarning("Story audio cannot be played; it is marked as not downloaded");
    item->setIsDownloaded(false);
  }
}

// For a 300 s story the tolerance is max(5, 3) = 5 s, so 295 s passes and 294 s is too short. For
// a 3600 s story it is max(5, 36) = 36 s, so 3564 s passes.
bool VXStoryRunningModule::isShorterThanTheStory(double audioSeconds) const {
  const double expected = selectedStoryRun_ ? selectedStoryRun_->duration : 0;
  if (!(expected > 0))
    return false;  // no length to compare with
  // The catalogue rounds; a file cut short or damaged misses far more.
  const double tolerance = std::max(kStoryLengthToleranceSeconds, expected * 0.01);
  return audioSeconds < expected - tolerance;
}

void VXStoryRunningModule::storyRunAudioIsDamaged(const std::string& why) {
  auto story = selectedStoryRun_;
  auto item = story ? story->selectedLanguageItem() : nullptr;
  if (!item || audioDamaged_)
    return;
  // Set first: it turns further reports into no-ops and makes play() refuse until selectStoryRun()
  // clears it.
  audioDamaged_ = true;
  damagedStoryRun_ = story;
  pause();
  platform::logWarning("Story audio of " + story->storyRunKey + " " + why +
                       ": it is not finished and is offered for a new download");
  // Marked for a new download: the list offers it again, and nothing plays the bad file.
  item->setIsDownloaded(false);
  removeStoryAudioFile(item->localAudioFilePath());
  // Saved after the download mark has changed, so the stored state matches the removed file.
  saveStoryRunStates();
  postModuleNotification(kNotifyStoryRunAudioFileDamaged, sharedAs<VXStoryRunningModule>(),
                         platform::Value(story));
}

// Play and pause.

bool VXStoryRunningModule::isPowerSongPlaying() const {
  auto music = musicPlayerModule.lock();
  return music && music->isUsingPowerSongPlayer();
}

// The single gate for starting audio. Callers such as a finished seek, the end of an interruption
// or a session resume need no checks of their own, and a new reason to stay silent belongs here.
void VXStoryRunningModule::play() {
  if (!selectedStoryRun_ || audioDamaged_ || isPowerSongPlaying())
    return;
  if (vfbQueueCounter_ > 0)
    return;
  // Only zero or a negative count gets this far. An enableMusic() without a matching
  // disableMusic() leaves -1, which is brought back to 0.
  vfbQueueCounter_ = 0;
  if (!sessionIsRunning())
    return;
  // The flag pairs setActive() with setInActive(): repeated calls to play() activate the audio
  // session once, and pause() releases it once.
  if (!audioSessionModuleActive_) {
    if (auto session = VXAudioSessionModule::sharedModule())
      session->setActive();
    audioSessionModuleActive_ = true;
  }
  if (audioPlayer_)
    audioPlayer_->play();
  startUpdateDurationTimer(true);
}

// Does nothing without a selection, so the timer and the audio session must be released before
// selectedStoryRun_ is cleared. Calling it repeatedly is fine, as the flag keeps the audio session
// from being released twice.
void VXStoryRunningModule::pause() {
  if (!selectedStoryRun_)
    return;
  if (audioPlayer_)
    audioPlayer_->pause();
  startUpdateDurationTimer(false);
  if (audioSessionModuleActive_) {
    if (auto session = VXAudioSessionModule::sharedModule())
      session->setInActive();
    audioSessionModuleActive_ = false;
  }
}

void VXStoryRunningModule::startUpdateDurationTimer(bool start) {
  // The running timer is ended first in both cases, so repeated calls to play() never leave two
  // timers ticking.
  if (updateAudioPlayerDurationTimer_)
    updateAudioPlayerDurationTimer_->invalidate();
  updateAudioPlayerDurationTimer_.reset();
  if (!start)
    return;
  std::weak_ptr<VXStoryRunningModule> weak = sharedAs<VXStoryRunningModule>();
  updateAudioPlayerDurationTimer_ =
      platform::RunLoop::main().scheduleTimer(1.0, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->updateAudioPlayerDuration();
      });
}

// Runs on each timer tick and after each completed seek. It stores the position in the language
// item, tells observers, and then checks for the end in a fixed order: damaged audio, audio that
// is too short, finish.
void VXStoryRunningModule::updateAudioPlayerDuration() {
  if (!audioPlayer_ || !selectedStoryRun_ || audioDamaged_)
    return;
  const double position = audioPlayer_->currentTime().seconds();
  const double length = audioPlayer_->duration().seconds();
  if (auto item = selectedStoryRun_->selectedLanguageItem())
    item->lastDuration = static_cast<float>(std::isnan(position) ? 0 : position);
  auto self = sharedAs<VXStoryRunningModule>();
  postModuleNotification(kNotifyStoryRunAudioDurationDidUpdate, self,
                         platform::Value(static_cast<float>(position)));
  // An unknown length or position is not an end. With a length of 300 s, a position of 299.5 s
  // leaves 0.5 s and returns, while 300 s leaves 0 and goes on to the checks below.
  if (std::isnan(length) || std::isnan(position) || length - position > 0)
    return;
  // Audio with frames lost or broken did not tell the whole story, however long it was.
  if (auto damage = audioPlayer_->damage()) {
    storyRunAudioIsDamaged("cannot be decoded whole (" + damage->localizedDescription() + ")");
    return;
  }
  // The end of the audio is the end of the story only when the audio is as long as the story:
  // a file cut short or garbled ends early.
  if (isShorterThanTheStory(length)) {
    storyRunAudioIsDamaged(
        "ends after " + std::to_string(static_cast<long long>(length)) + " s of " +
        std::to_string(static_cast<long long>(selectedStoryRun_->duration)) + " s");
    return;
  }
  // Comes before the finished check, so a replay at the end is stopped again even though no second
  // notification is sent.
  pause();
  // Once per finish, however often a play at the end finds it again.
  if (storyRunFinished_)
    return;
  storyRunFinished_ = true;
  postModuleNotification(kNotifyStoryRunDidFinish, self);
}

// Seeking.

void VXStoryRunningModule::seekAudioPlayerToDuration(double seconds) {
  if (!audioPlayer_)
    return;
  auto now = audioPlayer_->currentTime();
  const std::int32_t timescale = now.timescale > 0 ? now.timescale : kPlaybackTimescale;
  std::weak_ptr<VXStoryRunningModule> weak = sharedAs<VXStoryRunningModule>();
  // A negative target becomes 0. The position is updated before play(), so a seek to the very end
  // is judged first, and damaged audio is already blocked when play() runs. A completed seek also
  // starts a paused story if play() allows it.
  audioPlayer_->seekToTime(platform::MediaTime::makeWithSeconds(std::max(0.0, seconds), timescale),
                           [weak](bool finished) {
                             auto self = weak.lock();
                             if (!self || !finished)
                               return;
                             self->updateAudioPlayerDuration();
                             self->play();
                           });
}

// The target is kept within the audio: from 290 s of 300 s, adding 30 gives 300, and from 10 s,
// subtracting 30 gives 0. If the length is unknown only the lower bound applies; if the position
// is unknown nothing is sought.
void VXStoryRunningModule::seekAudioPlayerByAddingSeconds(double seconds) {
  if (!audioPlayer_)
    return;
  double target = audioPlayer_->currentTime().seconds() + seconds;
  if (std::isnan(target))
    return;
  const double length = audioPlayer_->duration().seconds();
  if (!std::isnan(length))
    target = std::min(target, length);
  seekAudioPlayerToDuration(std::max(0.0, target));
}

void VXStoryRunningModule::seekForward(double seconds) {
  if (selectedStoryRun_)
    seekAudioPlayerByAddingSeconds(seconds);
}

void VXStoryRunningModule::seekBackward(double seconds) {
  if (selectedStoryRun_)
    seekAudioPlayerByAddingSeconds(-seconds);
}

void VXStoryRunningModule::seekToAudioProgress(float progress) {
  if (!selectedStoryRun_)
    return;
  // Progress is a fraction of the catalogue's duration, not of the audio file's length: 0.5 of a
  // 600 s story seeks to 300 s.
  const double p = std::clamp(static_cast<double>(progress), 0.0, 1.0);
  seekAudioPlayerToDuration(p * selectedStoryRun_->duration);
}

// Spoken feedback and interruptions.

void VXStoryRunningModule::disableMusic() {
  // A count below zero is raised first; otherwise a hold added to -1 would give 0 and play() would
  // not see it.
  if (vfbQueueCounter_ <= 0)
    vfbQueueCounter_ = 0;
  ++vfbQueueCounter_;
  pause();
}

// Holds nest. After two calls to disableMusic() the count is 2; the first enableMusic() brings it
// to 1 and play() refuses, the second brings it to 0 and playback resumes.
void VXStoryRunningModule::enableMusic() {
  --vfbQueueCounter_;
  play();
}

void VXStoryRunningModule::audioSessionEndInterruption() {
  // The same rules as any other start: holds and the power song keep it paused.
  if (audioPlayer_)
    play();
}

// Session.

void VXStoryRunningModule::forcePauseMusicSetting(std::optional<bool> remembered) {
  auto settingsStore = VXSettings::settings();
  // Read before the setting is forced to true below; afterwards the user's own choice could no
  // longer be told from the forced one.
  oldVFBPauseMusicSetting_ = remembered.value_or(settingsStore->get(settings::vfbPauseMusic));
  savedUserPauseMusic_ = oldVFBPauseMusicSetting_;
  settingsStore->set(settings::vfbPauseMusic, true);
}

// A session without a story key leaves the current selection alone, while an invalid key clears
// it.
void VXStoryRunningModule::reselectStoryOfSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  auto info = session ? session->storyRunInfo() : nullptr;
  const std::string key = info ? info->storyRunKey() : std::string();
  if (key.empty())
    return;
  selectStoryRun(isValidStoryRunKey(key) ? storyRunForKey(key) : nullptr);
}

void VXStoryRunningModule::sessionWillStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStart(n);
  auto parameters = notifications::userObject(n).asObjectOf<VXSessionStartParameters>();
  auto story = parameters ? parameters->value(kStartKeySelectedStoryRun) : nullptr;
  // A session started without a story changes neither the selection nor the music setting.
  if (!story)
    return;
  selectStoryRun(story);
  // Puts the key on the session, where reselectStoryOfSession() finds it when an old session is
  // resumed.
  if (auto session = currentSession()) {
    if (auto info = session->storyRunInfo())
      info->setStoryRunKey(story->storyRunKey);
  }
  forcePauseMusicSetting(std::nullopt);
}

void VXStoryRunningModule::sessionDidStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStart(n);
  startStoryRunning();
}

// Shared by new and resumed old sessions. Selection must have happened in the preceding "will"
// handler, or this returns at once.
void VXStoryRunningModule::startStoryRunning() {
  if (!selectedStoryRun_)
    return;
  storyRunFinished_ = false;
  damagedStoryRun_.reset();
  // Registers the observers once until the reset; a second registration would make each
  // notification change the hold count twice.
  if (!observingMusic_) {
    observingMusic_ = true;
    notifications::addObserver(this, kNotifyEnableMusic,
                               [this](const platform::Notification&) { enableMusic(); });
    notifications::addObserver(this, kNotifyDisableMusic,
                               [this](const platform::Notification&) { disableMusic(); });
  }
  // Holds left over from before this start would otherwise keep the story silent.
  vfbQueueCounter_ = 0;
  play();
}

void VXStoryRunningModule::sessionWillPause(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillPause(n);
  if (!selectedStoryRun_)
    return;
  pause();
  saveStoryRunStates();
}

void VXStoryRunningModule::sessionDidResume(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResume(n);
  if (selectedStoryRun_)
    play();
}

void VXStoryRunningModule::sessionWillStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStop(n);
  if (selectedStoryRun_)
    pause();
}

void VXStoryRunningModule::sessionDidStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStop(n);
  // Kept for the finished alert, which shows after the reset cleared the selection.
  stoppedStoryRun_ = selectedStoryRun_;
  // Stops playback again in case something restarted it after sessionWillStop().
  if (selectedStoryRun_)
    pause();
}

void VXStoryRunningModule::sessionWillReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillReset(n);
  notifications::removeObserver(this, kNotifyEnableMusic);
  notifications::removeObserver(this, kNotifyDisableMusic);
  observingMusic_ = false;
  if (!selectedStoryRun_)
    return;
  // A finished story begins at 0 next time. With the end position kept, the next selection would
  // seek straight to the end and finish at once.
  if (storyRunFinished_) {
    if (auto item = selectedStoryRun_->selectedLanguageItem())
      item->lastDuration = 0;
  }
  // Remembered because the flag is cleared before the save, which comes last so that the position
  // of 0 is included.
  const bool finished = storyRunFinished_;
  storyRunFinished_ = false;
  pause();
  if (audioPlayer_)
    audioPlayer_->setStatusObserver(nullptr);
  audioPlayer_.reset();
  VXSettings::settings()->set(settings::vfbPauseMusic, oldVFBPauseMusicSetting_);
  savedUserPauseMusic_.reset();
  if (finished)
    saveStoryRunStates();
}

void VXStoryRunningModule::sessionDidReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidReset(n);
  selectStoryRun(nullptr);
}

// Selects the story and forces the setting before sessionDidResumeOld() starts playback. The
// remembered user value is passed on because the stored setting may still be the forced one.
void VXStoryRunningModule::sessionWillResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillResumeOld(n);
  auto session = currentSession();
  auto info = session ? session->storyRunInfo() : nullptr;
  if (!info || info->storyRunKey().empty())
    return;
  reselectStoryOfSession(session);
  forcePauseMusicSetting(savedUserPauseMusic_);
}

void VXStoryRunningModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  startStoryRunning();
}
