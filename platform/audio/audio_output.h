#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"

namespace platform {

class AudioInputBackend;

// How the app's sound leaves the process, as chosen on the command line.
struct AudioOptions {
  std::string sink;  // --audio sdl|pulse|null; empty: the best found
};

// Picks --audio NAME out of the arguments (argv without the
// program name). An error names a missing value or an unknown sink.
Result<AudioOptions> parseAudioOptions(const std::vector<std::string>& args);

// Connects the mixer to the chosen sink. Without a name: PulseAudio when built
// and a server answers, else SDL when a device opens, else the null sink. A named sink that cannot open is an error naming it.
// Returns the name of the sink in use.
Result<std::string> installAudioOutput(const AudioOptions& options);

// Microphone input from SDL's default recording device for input queues (the feeder
// replaces it in tests).
std::shared_ptr<AudioInputBackend> makeSdlCaptureBackend();
void installAudioInput();

// Whether this build has the PulseAudio sink.
bool pulseAudioSupported();

}  // namespace platform
