/*
 * Holds the state of the app's audio session and decides what that state does to other audio.
 * Changes of category, options or activity, and players starting or stopping, lead to
 * applyOthers(), which asks otherAudioEffect() for the result and acts only when it differs from
 * the last one. Interruptions and route changes go out as notifications; volume and effect changes
 * go to listeners held weakly. Answers to record-permission requests run on threads of their own,
 * which the session joins before it goes.
 */
#include "platform/audio/audio_session.h"

#include <algorithm>
#include <thread>

#include "platform/audio/pcm_data.h"

#include "platform/audio/audio_mixer.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"

namespace platform {

namespace {

constexpr float kDuckedGain = 0.3f;

template <typename F>
void forEachLive(std::vector<std::weak_ptr<F>>& listeners, const auto& call) {
  // The list holds weak pointers, so a subscription ends when its owner drops the holder; the dead
  // entries are swept out here.
  std::erase_if(listeners, [](const auto& weak) { return weak.expired(); });
  const auto snapshot = listeners;  // listeners may remove themselves
  for (const auto& weak : snapshot) {
    // Locking keeps the listener alive during its call and skips one that an earlier listener
    // released in this same round.
    if (auto listener = weak.lock())
      call(*listener);
  }
}

}  // namespace

OtherAudioEffect otherAudioEffect(const std::string& category, std::uint32_t options, bool active,
                                  bool appPlaying) {
  if (!active || !appPlaying)
    return OtherAudioEffect::kKeep;
  // Ducking is tested before mixing, so options 0x1 | 0x2 give kDuck. With neither bit set the
  // other audio is paused; the category plays no part in the choice.
  if (options & kAudioSessionCategoryOptionDuckOthers)
    return OtherAudioEffect::kDuck;
  if (options & kAudioSessionCategoryOptionMixWithOthers)
    return OtherAudioEffect::kKeep;
  return OtherAudioEffect::kPause;
}

ObserverToken observeAudioInterruptions(std::function<void(bool, std::uint32_t)> handler) {
  return NotificationCenter::defaultCenter().addObserver(
      kAVAudioSessionInterruptionNotification, nullptr,
      [handler = std::move(handler)](const Notification& note) {
        const auto type = note.userInfo[kAVAudioSessionInterruptionTypeKey].integerValue();
        const auto options = static_cast<std::uint32_t>(
            note.userInfo[kAVAudioSessionInterruptionOptionKey].integerValue());
        // A type other than began reaches the handler as false, that is, as an end.
        handler(type == kAudioSessionInterruptionTypeBegan, options);
      });
}

AudioSession::AudioSession() = default;

AudioSession::~AudioSession() {
  joinRecordPermissionAnswers();
}

void AudioSession::joinRecordPermissionAnswers() {
  // The threads are swapped out under the lock but joined without it, so a response that itself
  // needs answersMutex_ can finish instead of deadlocking with the join.
  std::vector<std::thread> answers;
  {
    std::lock_guard lock(answersMutex_);
    answers.swap(recordPermissionAnswers_);
  }
  for (auto& answer : answers)
    answer.join();
}

std::shared_ptr<AudioSession> AudioSession::sharedInstance() {
  static const std::shared_ptr<AudioSession> session(new AudioSession());
  return session;
}

Status AudioSession::setCategory(const std::string& category, std::uint32_t options) {
  // Checked before a field is touched, so a refused category leaves the session as it was.
  if (category != kAVAudioSessionCategoryPlayback && category != kAVAudioSessionCategoryPlayAndRecord)
    return Error(kAudioErrorDomain, static_cast<std::int64_t>(AudioError::kBadArgument), "Unknown audio session category " + category);
  // Only a new category rebuilds the inputs and posts a route change; new options alone just go
  // through applyOthers().
  const bool changed = category != category_;
  category_ = category;
  options_ = options;
  if (changed) {
    // Recording takes the headset's microphone when one is plugged in, else the built-in one.
    const bool headset = std::find(outputs_.begin(), outputs_.end(), "HeadsetInOut") != outputs_.end();
    inputs_ = category_ == kAVAudioSessionCategoryPlayAndRecord
                  ? std::vector<std::string>{headset ? "HeadsetInOut" : "MicrophoneBuiltIn"}
                  : std::vector<std::string>{};
    // Posted after category_ and inputs_ are set, so observers that read the route from the
    // session see the new one.
    NotificationCenter::defaultCenter().post(
        kAVAudioSessionRouteChangeNotification, sharedInstance(),
        Value::dictionary({{kAVAudioSessionRouteChangeReasonKey,
                            static_cast<std::int64_t>(AudioRouteChangeReason::kCategoryChange)}}));
  }
  applyOthers();
  return {};
}

Status AudioSession::setActive(bool active, std::uint32_t options) {
  // Deactivating turns the effect into kKeep, so audio that was ducked or paused is released
  // through applyOthers().
  active_ = active;
  applyOthers();
  return {};
}

double AudioSession::sampleRate() const {
  // A preferred rate of 0, the default, means no preference, and the mixer's rate is reported.
  return preferredSampleRate_ > 0 ? preferredSampleRate_ : AudioMixer::kSampleRate;
}

std::int64_t AudioSession::inputNumberOfChannels() const {
  return category_ == kAVAudioSessionCategoryPlayAndRecord ? 1 : 0;
}

void AudioSession::requestRecordPermission(std::function<void(bool)> response) {
  // The first request settles an undetermined permission from grantOnRequest_; later ones repeat
  // the stored decision.
  if (recordPermission_ == RecordPermission::kUndetermined)
    recordPermission_ = grantOnRequest_ ? RecordPermission::kGranted : RecordPermission::kDenied;
  const bool granted = recordPermission_ == RecordPermission::kGranted;
  std::lock_guard lock(answersMutex_);
  // The thread gets its own copy of granted, so it does not read session fields from outside the
  // main thread. It is kept in the list because it must be joined later.
  recordPermissionAnswers_.emplace_back(
      [response = std::move(response), granted] { response(granted); });
}

void AudioSession::setRecordPermissionForTesting(RecordPermission permission, bool answerOnRequest) {
  recordPermission_ = permission;
  grantOnRequest_ = answerOnRequest;
}

void AudioSession::postInterruption(std::int64_t type, std::uint32_t options) {
  // Only an ended interruption carries the option key; for a began one the options argument is not
  // sent.
  Value info = Value::dictionary({{kAVAudioSessionInterruptionTypeKey, type}});
  if (type == kAudioSessionInterruptionTypeEnded)
    info = Value::dictionary({{kAVAudioSessionInterruptionTypeKey, type},
                              {kAVAudioSessionInterruptionOptionKey,
                               static_cast<std::int64_t>(options)}});
  NotificationCenter::defaultCenter().post(kAVAudioSessionInterruptionNotification,
                                           sharedInstance(), info);
}

void AudioSession::deviceBeganInterruption() {
  // A second report during the same interruption is ignored, so begin and end calls stay paired.
  if (interrupted_)
    return;
  interrupted_ = true;
  // Set before the delegate and the observers run, so they see an inactive session. applyOthers()
  // comes last, when the players have reacted to the notification.
  active_ = false;
  if (auto delegate = delegate_.lock())
    delegate->beginInterruption();
  postInterruption(kAudioSessionInterruptionTypeBegan, 0);
  applyOthers();
}

void AudioSession::deviceEndedInterruption(bool shouldResume) {
  if (!interrupted_)
    return;
  // active_ stays false: the session affects other audio again only after a new setActive(true).
  interrupted_ = false;
  const std::uint32_t flags = shouldResume ? kAudioSessionInterruptionOptionShouldResume : 0;
  // Players first: a delegate that resumes playback must find them willing to play.
  postInterruption(kAudioSessionInterruptionTypeEnded, flags);
  if (auto delegate = delegate_.lock())
    delegate->endInterruptionWithFlags(flags);
}

void AudioSession::deviceChangedRoute(std::vector<std::string> outputs,
                                      std::vector<std::string> inputs,
                                      AudioRouteChangeReason reason) {
  outputs_ = std::move(outputs);
  inputs_ = std::move(inputs);
  NotificationCenter::defaultCenter().post(
      kAVAudioSessionRouteChangeNotification, sharedInstance(),
      Value::dictionary({{kAVAudioSessionRouteChangeReasonKey, static_cast<std::int64_t>(reason)}}));
}

void AudioSession::deviceChangedOutputVolume(float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  // An unchanged volume tells nobody. At volume 1, a report of 1.4 is clamped to 1 and stops here.
  if (volume == outputVolume_)
    return;
  outputVolume_ = volume;
  forEachLive(volumeListeners_, [&](VolumeListener& listener) { listener(volume); });
}

void AudioSession::setOutputVolume(float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  // With a control in place outputVolume_ is left alone; it changes when the report arrives
  // through deviceChangedOutputVolume(). Without one, the mixer's gain and the listeners are
  // updated directly.
  if (auto control = volumeControl_.lock()) {
    (*control)(volume);  // the server reports the change back
    return;
  }
  AudioMixer::shared().setMasterGain(volume);
  deviceChangedOutputVolume(volume);
}

void AudioSession::setOutputVolumeControl(std::weak_ptr<VolumeControl> control) {
  volumeControl_ = std::move(control);
  // Resetting the mixer keeps the volume from being applied twice: 0.5 in the mixer and 0.5 in the
  // server would sound as 0.25.
  if (!volumeControl_.expired())
    AudioMixer::shared().setMasterGain(1.0f);  // the server applies the volume
}

void AudioSession::deviceChangedOtherAudioPlaying(bool playing) {
  otherAudioPlaying_ = playing;
}

std::shared_ptr<void> AudioSession::addOutputVolumeListener(VolumeListener listener) {
  // The caller must keep the returned holder: it is the only owner of the listener, and dropping
  // it unsubscribes.
  auto holder = std::make_shared<VolumeListener>(std::move(listener));
  volumeListeners_.push_back(holder);
  return holder;
}

std::shared_ptr<void> AudioSession::addOtherAudioListener(OthersListener listener) {
  auto holder = std::make_shared<OthersListener>(std::move(listener));
  othersListeners_.push_back(holder);
  return holder;
}

float AudioSession::othersGain() const {
  switch (lastEffect_) {
    case OtherAudioEffect::kKeep:
      return 1.0f;
    case OtherAudioEffect::kDuck:
      return kDuckedGain;
    case OtherAudioEffect::kPause:
      return 0.0f;
  }
  // Reached only with a value outside the enum.
  return 1.0f;
}

void AudioSession::appPlayingChanged() {
  applyOthers();
}

void AudioSession::applyOthers() {
  const OtherAudioEffect effect =
      otherAudioEffect(category_, options_, active_, AudioMixer::shared().anyAppPlaying());
  if (effect == lastEffect_)
    return;
  // Stored before the listeners run, so one that reads othersGain() or causes another
  // applyOthers() meets the new effect.
  lastEffect_ = effect;
  // For kPause the mixer's gain is 1 although othersGain() says 0: pausing is left to the
  // listeners, which receive the effect itself.
  AudioMixer::shared().setOthersGain(effect == OtherAudioEffect::kDuck ? kDuckedGain : 1.0f);
  forEachLive(othersListeners_, [&](OthersListener& listener) { listener(effect); });
}

void AudioSession::resetForTesting() {
  // Comes first, so that no answer to an earlier request is still running while the fields are
  // reset.
  joinRecordPermissionAnswers();
  category_ = kAVAudioSessionCategoryPlayback;
  options_ = 0;
  active_ = false;
  interrupted_ = false;
  outputs_ = {"Speaker"};
  inputs_.clear();
  outputVolume_ = 1;
  otherAudioPlaying_ = false;
  recordPermission_ = RecordPermission::kUndetermined;
  grantOnRequest_ = true;
  delegate_.reset();
  volumeControl_.reset();
  // Set directly and not through applyOthers(), so listeners are not called and the mixer's gains
  // have to be put back by hand below.
  lastEffect_ = OtherAudioEffect::kKeep;
  AudioMixer::shared().setMasterGain(1.0f);
  AudioMixer::shared().setOthersGain(1.0f);
}

}  // namespace platform
