#include "platform/audio/pulse_session_bridge.h"

#include <algorithm>
#include <cctype>

#include "platform/audio/audio_session.h"

namespace platform {

namespace {

bool mentions(std::string text, const char* word) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find(word) != std::string::npos;
}

bool isHeadset(const std::string& inputPort) {
  return mentions(inputPort, "headset");
}

bool isPrivateListening(const std::vector<std::string>& outputs) {
  return std::any_of(outputs.begin(), outputs.end(), [](const std::string& port) {
    return port == "Headphone" || port == "HeadsetInOut";
  });
}

}  // namespace

std::vector<std::string> PulseSessionBridge::outputsFor(const std::string& outputPort,
                                                        const std::string& inputPort) {
  if (mentions(outputPort, "headset") ||
      (mentions(outputPort, "headphone") && isHeadset(inputPort)))
    return {"HeadsetInOut"};
  if (mentions(outputPort, "headphone"))
    return {"Headphone"};
  return {"Speaker"};
}

std::vector<std::string> PulseSessionBridge::inputsFor(const std::string& inputPort) {
  if (inputPort.empty())
    return {};
  if (isHeadset(inputPort))
    return {"HeadsetInOut"};
  // A microphone in the jack (the heart-rate receiver is one) is wired; the laptop's own is not.
  if (mentions(inputPort, "internal"))
    return {"MicrophoneBuiltIn"};
  return {"MicrophoneWired"};
}

float PulseSessionBridge::volumeFor(std::uint32_t volume, std::uint32_t norm, bool muted) {
  if (muted || norm == 0)
    return 0.0f;
  return std::clamp(static_cast<float>(static_cast<double>(volume) / norm), 0.0f, 1.0f);
}

void PulseSessionBridge::serverStateChanged(const PulseServerState& state) {
  auto outputs = outputsFor(state.outputPort, state.inputPort);
  auto inputs = inputsFor(state.inputPort);
  const auto before = session_.currentRouteOutputs();
  const auto inputsBefore = session_.currentRouteInputs();
  if (outputs != before || inputs != inputsBefore) {
    // Plugging something in is a new device; unplugging leaves the old one gone.
    const bool privateNow = isPrivateListening(outputs);
    const bool privateBefore = isPrivateListening(before);
    const bool came = privateNow != privateBefore ? privateNow : inputs.size() > inputsBefore.size();
    session_.deviceChangedRoute(std::move(outputs), std::move(inputs),
                                came ? AudioRouteChangeReason::kNewDeviceAvailable
                                     : AudioRouteChangeReason::kOldDeviceUnavailable);
  }
  session_.deviceChangedOutputVolume(volumeFor(state.volume, state.volumeNorm, state.muted));
  session_.deviceChangedOtherAudioPlaying(state.otherStreamsPlaying > 0);
}

void PulseSessionBridge::streamEvent(const std::string& name) {
  if (name == "request-cork")
    session_.deviceBeganInterruption();
  else if (name == "request-uncork")
    session_.deviceEndedInterruption(true);
}

}  // namespace platform
