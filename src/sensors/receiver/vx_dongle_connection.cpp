/*
 * Connects the microphone recorder to the strap decoder and reports beats, pairing results and
 * route changes to a delegate. The recorder's sink calls processData() with each buffer, which
 * decodes under decodeMutex_ and delivers the resulting events after releasing it. Other threads
 * do not touch the decoder's fields directly: they queue commands, which run under the same mutex,
 * and they read atomic mirrors of its state. Starting finishes on the main queue, where the audio
 * session is activated before the recorder and the route and interruption observers follow.
 */
#include "src/sensors/receiver/vx_dongle_connection.h"

#include <algorithm>
#include <string>

#include "platform/audio/audio_session.h"
#include "platform/foundation/dispatch_queue.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/sensors/receiver/aq_recorder.h"
#include "src/sensors/receiver/vx_dongle_decoder.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_voice_notifications.h"

namespace {

bool hasPort(const std::vector<std::string>& ports, const char* port) {
  return std::find(ports.begin(), ports.end(), port) != ports.end();
}

}  // namespace

// Names the route by its most telling port. Separate Headphone and MicrophoneWired ports together
// count as HeadsetInOut; a Speaker output with a MicrophoneWired input gives MicrophoneWired. Only
// without such ports does the first output, or else the first input, decide.
std::string currentAudioRouteName() {
  auto session = platform::AudioSession::sharedInstance();
  const auto outputs = session->currentRouteOutputs();
  const auto inputs = session->currentRouteInputs();
  if (hasPort(outputs, "HeadsetInOut") || hasPort(inputs, "HeadsetInOut") ||
      (hasPort(outputs, "Headphone") && hasPort(inputs, "MicrophoneWired")))
    return "HeadsetInOut";
  if (hasPort(outputs, "Headphone"))
    return "Headphone";
  if (hasPort(inputs, "MicrophoneWired"))
    return "MicrophoneWired";
  if (!outputs.empty())
    return outputs.front();
  return inputs.empty() ? std::string() : inputs.front();
}

bool dongleConnected() {
  const std::string route = currentAudioRouteName();
  return route == "MicrophoneWired" || route == "HeadsetInOut" || route == "Headphone";
}

std::shared_ptr<VXDongleConnection> VXDongleConnection::sharedVXDongleConnection() {
  static const std::shared_ptr<VXDongleConnection> instance =
      std::make_shared<VXDongleConnection>();
  return instance;
}

// Defined here because the header only declares Decoder, and make_unique needs the complete type.
VXDongleConnection::VXDongleConnection() : decoder_(std::make_unique<Decoder>()) {}

VXDongleConnection::~VXDongleConnection() {
  unregisterNotifications();
  std::lock_guard lock(recorderMutex_);
  recorder_.reset();
}

std::shared_ptr<VXDongleConnectionDelegate> VXDongleConnection::delegate() const {
  std::lock_guard lock(delegateMutex_);
  // Returns an owning pointer, so the delegate stays alive during a call, and callers invoke it
  // without holding delegateMutex_.
  return delegate_.lock();
}

void VXDongleConnection::setDelegate(const std::shared_ptr<VXDongleConnectionDelegate>& delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = delegate;
}

void VXDongleConnection::queueCommand(Command command) {
  {
    std::lock_guard lock(commandMutex_);
    commands_.push_back(std::move(command));
    // Set in the same critical section as the push, just as it is cleared together with the swap,
    // so the flag cannot miss a command.
    commandsPending_ = true;
  }
  drainCommandsIfIdle();
}

void VXDongleConnection::drainCommandsIfIdle() {
  // Whoever holds the decode lock applies the queue; after letting go it looks again, so a
  // command queued while the lock was held is never left waiting for the next buffer.
  while (commandsPending_.load()) {
    std::unique_lock lock(decodeMutex_, std::try_to_lock);
    // Another thread holds the lock. If that is processData(), it drains the queue itself after
    // decoding, so the caller need not wait for a buffer.
    if (!lock.owns_lock())
      return;
    applyCommandsLocked();
  }
}

void VXDongleConnection::applyCommandsLocked() {
  std::vector<Command> commands;
  {
    std::lock_guard lock(commandMutex_);
    // Taking the whole list lets other threads go on queuing while these commands run, in the
    // order they were queued.
    commands.swap(commands_);
    commandsPending_ = false;
  }
  for (auto& command : commands)
    command(*decoder_);
  strapIdMirror_ = decoder_->strapId;
  heartRateMirror_ = decoder_->heartRate;
}

double VXDongleConnection::seconds() const {
  std::lock_guard lock(decodeMutex_);
  return decoder_->seconds;
}

void VXDongleConnection::processData(const std::int16_t* samples,
                                     std::uint32_t count,
                                     std::uint64_t startMillis) {
  std::vector<Event> events;
  {
    std::lock_guard lock(decodeMutex_);
    // Commands queued before this buffer take effect before its samples are decoded.
    applyCommandsLocked();
    Decoder& d = *decoder_;
    // Zero marks a fresh start: the first buffer only supplies its time, and its samples are not
    // decoded.
    if (d.previousSampledTime == 0) {
      d.previousSampledTime = startMillis;
    } else {
      if (!samples)
        count = 0;
      if (d.isPairingActive)
        d.processPairing(samples, count, startMillis, events);
      else
        d.processHeartrate(samples, count, startMillis, events);
    }
    if (!d.isPairingActive)
      isPairingActive_ = false;
    strapIdMirror_ = d.strapId;
    heartRateMirror_ = d.heartRate;
  }
  drainCommandsIfIdle();
  // Runs with decodeMutex_ released, so a delegate may call pair() or connectToId() from its
  // callback.
  deliver(events);
  ++buffersProcessed_;
}

void VXDongleConnection::deliver(std::vector<Event>& events) {
  if (events.empty())
    return;
  auto target = delegate();
  if (!target)
    return;
  for (auto& event : events) {
    if (event.kind == Event::kHeartBeat)
      target->heartBeat(event.beats);
    else
      target->pairingFinished(event.strapIds);
  }
}

void VXDongleConnection::startListening() {
  // Set first, because the block posted to the main queue below starts nothing if it finds this
  // false.
  wantsListening_ = true;
  {
    std::lock_guard lock(recorderMutex_);
    if (!recorder_) {
      // The connection owns the recorder and the recorder owns this sink, so a strong pointer
      // would keep all of them alive forever.
      std::weak_ptr<VXDongleConnection> weak =
          std::static_pointer_cast<VXDongleConnection>(shared_from_this());
      recorder_ = std::make_unique<AQRecorder>(
          [weak](const std::int16_t* samples, std::uint32_t count, std::uint64_t millis) {
            if (auto self = weak.lock())
              self->processData(samples, count, millis);
          });
    }
  }
  // The recorder is reused between runs, so decoding state tied to the old audio clock is cleared.
  // The selected strap and the threshold stay.
  queueCommand([](Decoder& d) {
    d.previousSampledTime = 0;
    d.seconds = 0;
    d.lastHRTime = 0;
    d.code.clear();
    d.heartRateArray.clear();
    d.restartClock();
  });
  std::weak_ptr<VXDongleConnection> weak =
      std::static_pointer_cast<VXDongleConnection>(shared_from_this());
  platform::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    // A stop that came before this turn of the main queue wins.
    if (!self || !self->wantsListening_)
      return;
    if (auto module = VXAudioSessionModule::sharedModule())
      module->setActive();
    self->startRecorder();
    std::weak_ptr<VXDongleConnection> inner = self;
    self->routeListener_ = std::make_shared<platform::ObserverToken>(
        platform::NotificationCenter::defaultCenter().addObserver(
            platform::kAVAudioSessionRouteChangeNotification, nullptr,
            [inner](const platform::Notification&) {
              if (auto strong = inner.lock())
                strong->setIsDongleConnected(dongleConnected());
            }));
    // The observer reports only later changes, so the route as it stands now is reported once
    // here.
    self->setIsDongleConnected(dongleConnected());
    self->registerNotifications();
  });
}

void VXDongleConnection::startRecorder() {
  std::lock_guard lock(recorderMutex_);
  // StartRecord() returns at once while recording, so a repeated call does no harm. The file name
  // goes unused there.
  if (recorder_)
    recorder_->StartRecord(kSampleRate, "rawWave00.wav");
}

void VXDongleConnection::stopListening() {
  wantsListening_ = false;
  // The observers go before the recorder stops, so that the end of an interruption does not start
  // it again and a route change does not report the receiver as connected.
  unregisterNotifications();
  routeListener_.reset();
  {
    std::lock_guard lock(recorderMutex_);
    if (recorder_)
      recorder_->StopRecord();
  }
  if (auto module = VXAudioSessionModule::sharedModule())
    module->setInActive();
  setIsDongleConnected(false);
  queueCommand([](Decoder& d) {
    d.code.clear();
    d.heartRateArray.clear();
  });
}

bool VXDongleConnection::isListening() const {
  std::lock_guard lock(recorderMutex_);
  return recorder_ && recorder_->IsRunning();
}

void VXDongleConnection::pair() {
  // Set at once, so isPairing() is already true before the command runs.
  isPairingActive_ = true;
  queueCommand([](Decoder& d) {
    d.isPairingActive = true;
    d.detectedIdArray.clear();
    d.seconds = 0;
    d.lastHRTime = 0;
    d.restartClock();
  });
}

void VXDongleConnection::connectToId(int strapId) {
  // The mirror changes immediately, while the decoder takes the new id with the command. Unlike
  // setStrapId(), this also drops the collected heart rates and restarts the clock.
  strapIdMirror_ = strapId;
  queueCommand([strapId](Decoder& d) {
    d.strapId = strapId;
    d.seconds = 0;
    d.lastHRTime = 0;
    d.heartRateArray.clear();
    d.restartClock();
  });
}

void VXDongleConnection::setStrapId(int strapId) {
  strapIdMirror_ = strapId;
  queueCommand([strapId](Decoder& d) { d.strapId = strapId; });
}

void VXDongleConnection::setIsDongleConnected(bool connected) {
  isDongleConnected_ = connected;
  // The delegate is told on every call, even when the state is unchanged, and on the calling
  // thread.
  if (auto target = delegate())
    target->dongleStatusChangedToConnected(connected);
}

void VXDongleConnection::registerNotifications() {
  // Each start comes through here, so old observers are dropped first; otherwise one interruption
  // would be handled several times.
  unregisterNotifications();
  std::weak_ptr<VXDongleConnection> weak =
      std::static_pointer_cast<VXDongleConnection>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(kNotifyAudioSessionBeginInterruption, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock())
                                              self->notifiedAudioSessionBeginInterruption();
                                          }));
  observers_.push_back(center.addObserver(kNotifyAudioSessionEndInterruption, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock())
                                              self->notifiedAudioSessionEndInterruption();
                                          }));
}

void VXDongleConnection::unregisterNotifications() {
  observers_.clear();
}

// Stops only the recorder. The observers and wantsListening_ stay as they are, so the end of the
// interruption can resume recording.
void VXDongleConnection::notifiedAudioSessionBeginInterruption() {
  std::lock_guard lock(recorderMutex_);
  if (recorder_)
    recorder_->StopRecord();
}

void VXDongleConnection::notifiedAudioSessionEndInterruption() {
  startRecorder();
}
