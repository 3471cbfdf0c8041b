/*
 * Turns button presses into calls on the shared music module and runs two repeating one-second
 * timers, one to seek and one to report progress. A press arms the seek timer through holdToSeek;
 * its first tick sets seeking_, which next and previous read to tell a hold from a tap before
 * stopSeeking clears it. The timer callbacks hold weak references, so the object has to be owned
 * by a shared_ptr, as the one from make is.
 */
#include "src/voice/screens/vx_music_playback_controls.h"

#include "src/voice/vx_music_player_module.h"

std::shared_ptr<VXMusicPlaybackControls> VXMusicPlaybackControls::make(
    std::function<void()> progressMoved) {
  auto controls = std::make_shared<VXMusicPlaybackControls>();
  controls->progressMoved_ = std::move(progressMoved);
  return controls;
}

VXMusicPlaybackControls::~VXMusicPlaybackControls() {
  if (playTimer_)
    playTimer_->invalidate();
  if (seekTimer_)
    seekTimer_->invalidate();
}

void VXMusicPlaybackControls::playPause() {
  if (auto music = VXMusicPlayerModule::sharedModule())
    music->togglePlaybackState();
}

void VXMusicPlaybackControls::next() {
  if (!seeking_)
    if (auto music = VXMusicPlayerModule::sharedModule())
      music->skipToNext();
  stopSeeking();
}

void VXMusicPlaybackControls::previous() {
  if (!seeking_) {
    if (auto music = VXMusicPlayerModule::sharedModule()) {
      auto song = music->nowPlayingItem();
      // The duration is divided down to seconds because the module reports progress as a fraction.
      // A value of 200000 gives 200 s and a limit of 2 / 200 = 0.01, so progress 0.02 restarts the
      // song and 0.005 skips back. A duration of 0 skips back without dividing.
      const double duration = song ? static_cast<double>(song->playbackDuration()) / 1000.0 : 0;
      if (duration > 0 && music->currentPlaybackProgress() > 2.0 / duration)
        music->setPlaybackProgress(0);
      else
        music->skipToPrevious();
    }
  }
  stopSeeking();
}

void VXMusicPlaybackControls::holdToSeek(bool forward) {
  if (seeking_)
    return;
  stopSeeking();
  std::weak_ptr<VXMusicPlaybackControls> weak = shared_from_this();
  seekTimer_ =
      platform::RunLoop::main().scheduleTimer(1.0, true, [weak, forward](platform::Timer&) {
        if (auto self = weak.lock())
          self->seek(forward);
      });
}

void VXMusicPlaybackControls::stopSeeking() {
  if (seekTimer_)
    seekTimer_->invalidate();
  seekTimer_.reset();
  seeking_ = false;
}

void VXMusicPlaybackControls::seek(bool forward) {
  seeking_ = true;
  if (auto music = VXMusicPlayerModule::sharedModule())
    forward ? music->seekForward() : music->seekBackward();
  if (progressMoved_)
    progressMoved_();
}

void VXMusicPlaybackControls::followProgress() {
  stopSeeking();
  stopFollowingProgress();
  auto music = VXMusicPlayerModule::sharedModule();
  if (!music || !music->isPlaying())
    return;
  std::weak_ptr<VXMusicPlaybackControls> weak = shared_from_this();
  playTimer_ = platform::RunLoop::main().scheduleTimer(1.0, true, [weak](platform::Timer&) {
    if (auto self = weak.lock(); self && self->progressMoved_)
      self->progressMoved_();
  });
}

void VXMusicPlaybackControls::stopFollowingProgress() {
  if (playTimer_)
    playTimer_->invalidate();
  playTimer_.reset();
}
