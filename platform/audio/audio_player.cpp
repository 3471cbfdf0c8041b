/*
 * Plays one decoded file as a source in the shared mixer, which keeps the position and the playing
 * state; the player adds the volume, the interruption flag and the delegate. play(), pause() and
 * the natural end tell the audio session, which then works out again what happens to other audio.
 * Interruptions arrive as session notifications: they stop the source and make play() refuse until
 * the end is reported.
 */
#include "platform/audio/audio_player.h"

#include <cmath>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/sound_trace.h"

namespace platform {

Result<std::shared_ptr<AudioPlayer>> AudioPlayer::initWithContentsOfURL(const URL& url) {
  if (!url.isFileURL())
    return Error(kAudioErrorDomain, static_cast<std::int64_t>(AudioError::kBadArgument),
                 "Not a file URL: " + url.absoluteString());
  auto data = decodeAudioFile(url.path());
  if (!data)
    return data.error();
  std::shared_ptr<AudioPlayer> player(new AudioPlayer(url, *data));
  std::weak_ptr<AudioPlayer> weak = player;
  // Registered here and not in the constructor, because the weak pointer exists only once a
  // shared_ptr owns the player. Being weak, it does not keep the player alive through its own
  // observer.
  player->interruption_ = observeAudioInterruptions([weak](bool began, std::uint32_t options) {
    auto self = weak.lock();
    if (!self)
      return;
    if (began) {
      // A player that was idle when the interruption began stays unmarked, so it gets neither
      // delegate call.
      if (!self->isPlaying())
        return;
      AudioMixer::shared().setPlaying(*self->source_, false);
      self->interrupted_ = true;
      if (auto delegate = self->delegate_.lock())
        delegate->audioPlayerBeginInterruption(*self);
    } else if (self->interrupted_) {
      // Cleared before the delegate is told, so that the delegate can call play() from the
      // callback. Nothing resumes by itself.
      self->interrupted_ = false;
      if (auto delegate = self->delegate_.lock())
        delegate->audioPlayerEndInterruption(*self, options);
    }
  });
  return player;
}

AudioPlayer::AudioPlayer(URL url, std::shared_ptr<const PcmData> data)
    : url_(std::move(url)),
      source_(std::make_shared<MixerSource>(std::filesystem::path(url_.path()).filename().string(),
                                            std::move(data))) {}

AudioPlayer::~AudioPlayer() {
  AudioMixer::shared().setPlaying(*source_, false);
}

bool AudioPlayer::prepareToPlay() {
  AudioMixer::shared().add(source_);
  return true;
}

bool AudioPlayer::play() {
  if (interrupted_)
    return false;
  auto& mixer = AudioMixer::shared();
  mixer.add(source_);
  // A source at its end is rewound, so play() after a finish starts over, while a paused one goes
  // on from its position.
  if (mixer.position(*source_) >= static_cast<double>(source_->data().frames()))
    mixer.setPosition(*source_, 0);
  std::weak_ptr<AudioPlayer> weak = sharedAs<AudioPlayer>();
  mixer.setFinishedHandler(*source_, [weak] {
    if (auto self = weak.lock())
      self->finished();
  });
  mixer.setGain(*source_, volume_);
  mixer.setPlaying(*source_, true);
  AudioSession::sharedInstance()->appPlayingChanged();
  return true;
}

void AudioPlayer::pause() {
  AudioMixer::shared().setPlaying(*source_, false);
  AudioSession::sharedInstance()->appPlayingChanged();
}

void AudioPlayer::stop() {
  pause();
}

bool AudioPlayer::isPlaying() const {
  return AudioMixer::shared().isPlaying(*source_);
}

void AudioPlayer::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  AudioMixer::shared().setGain(*source_, volume_);
}

std::int64_t AudioPlayer::duration() const {
  return source_->data().durationMillis();
}

std::int64_t AudioPlayer::currentTime() const {
  const double frames = AudioMixer::shared().position(*source_);
  // The 1e-6 keeps a quotient that lands just under a whole millisecond from being floored to the
  // one before.
  return static_cast<std::int64_t>(
      std::floor(frames * 1000.0 / source_->data().sampleRate + 1e-6));
}

void AudioPlayer::setCurrentTime(std::int64_t millis) {
  // At 44100 Hz, 1 ms becomes frame (44100 + 999) / 1000 = 45, which currentTime() floors from
  // 1.02 to 1; frame 44 would read back as 0.
  millis = std::clamp<std::int64_t>(millis, 0, duration());
  // Integer frame of the millisecond, so reading back gives the same value.
  const std::int64_t frame = (millis * source_->data().sampleRate + 999) / 1000;
  AudioMixer::shared().setPosition(*source_, static_cast<double>(frame));
}

// Reached through the handler that play() gives the mixer. The session is updated before the
// delegate runs, so a delegate that starts the next sound acts on current state.
void AudioPlayer::finished() {
  traceSoundPlayed(url_.path());
  AudioSession::sharedInstance()->appPlayingChanged();
  if (auto delegate = delegate_.lock())
    delegate->audioPlayerDidFinishPlaying(*this, true);
}

}  // namespace platform
