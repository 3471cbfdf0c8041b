#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class AudioSession;

// What the sound server says about the default devices and the other streams.
struct PulseServerState {
  std::string outputPort;  // active port of the default sink ("analog-output-headphones")
  std::string inputPort;   // active port of the default source, "" when none
  std::uint32_t volume = 0;      // average volume of the default sink
  std::uint32_t volumeNorm = 1;  // the server's 100 %
  bool muted = false;
  int otherStreamsPlaying = 0;   // uncorked streams of other processes
};

// Turns sound-server facts into what the audio session reports: the route as the
// phone names it (with the reason of a change), the output volume, other audio
// playing, and cork requests as interruptions. Main thread. Independent of the
// server library so it is tested without a server.
class PulseSessionBridge {
 public:
  explicit PulseSessionBridge(AudioSession& session) : session_(session) {}

  void serverStateChanged(const PulseServerState& state);
  // A stream event from the server: "request-cork" begins an interruption,
  // "request-uncork" ends it (should resume); others are ignored.
  void streamEvent(const std::string& name);

  // Port types of the phone for the server's ports.
  static std::vector<std::string> outputsFor(const std::string& outputPort,
                                             const std::string& inputPort);
  static std::vector<std::string> inputsFor(const std::string& inputPort);
  static float volumeFor(std::uint32_t volume, std::uint32_t norm, bool muted);

 private:
  AudioSession& session_;
};

}  // namespace platform
