/*
 * Turns the --audio choice from the command line into a sink and attaches it to the shared mixer.
 * parseAudioOptions() checks the words; installAudioOutput() then tries PulseAudio, SDL and the
 * null sink in that order and stops at the first that opens. A sink asked for by name gets no
 * fallback: its failure goes back to the caller as an error.
 */
#include "platform/audio/audio_output.h"

#include "platform/audio/audio_input_queue.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_data.h"
#include "platform/foundation/log.h"

namespace platform {

// Back ends built into this binary (SDL always; PulseAudio when found).
Result<std::shared_ptr<AudioSink>> openSdlAudioSink(AudioMixer& mixer);
Result<std::shared_ptr<AudioSink>> openPulseAudioSink(AudioMixer& mixer);

Result<AudioOptions> parseAudioOptions(const std::vector<std::string>& args) {
  AudioOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg != "--audio")
      continue;
    if (i + 1 >= args.size())
      return Error(kAudioErrorDomain, static_cast<std::int64_t>(AudioError::kBadArgument),
                   arg + " needs a value");
    // The ++i takes the value along with its flag, so the loop does not look at it again. With
    // "--audio sdl --audio null" the later one wins and sink ends as "null".
    const std::string& value = args[++i];
    if (value == "sdl" || value == "pulse" || value == "null") {
      options.sink = value;
    } else {
      return Error(kAudioErrorDomain, static_cast<std::int64_t>(AudioError::kBadArgument),
                   "--audio takes sdl, pulse or null, not " + value);
    }
  }
  return options;
}

void installAudioInput() {
  AudioInputQueue::setBackend(makeSdlCaptureBackend());
}

Result<std::string> installAudioOutput(const AudioOptions& options) {
  auto& mixer = AudioMixer::shared();
  // A null sink asked for by name returns here, before the log line that the other outcomes write.
  if (options.sink == "null") {
    mixer.setSink(makeNullAudioSink(mixer));
    return std::string("null");
  }
  // The log names the output in use and, for a fallback, why the better ones did not open.
  std::string passedOver;
  // Captures by reference, so the line carries the reasons gathered in passedOver up to the moment
  // of the call.
  auto chosen = [&](const char* name, const char* shown) {
    std::string line = std::string("sound output: ") + shown;
    if (!options.sink.empty())
      line += " (--audio " + options.sink + ")";
    else if (!passedOver.empty())
      line += " (" + passedOver + ")";
    logInfo(line);
    return std::string(name);
  };
  if (options.sink.empty() || options.sink == "pulse") {
    auto pulse = openPulseAudioSink(mixer);
    if (pulse) {
      mixer.setSink(*pulse);
      return chosen("pulse", "PulseAudio");
    }
    if (options.sink == "pulse")
      return pulse.error();
    passedOver = "PulseAudio: " + pulse.error().localizedDescription();
  }
  auto sdl = openSdlAudioSink(mixer);
  if (sdl) {
    mixer.setSink(*sdl);
    return chosen("sdl", "SDL");
  }
  if (options.sink == "sdl")
    return sdl.error();
  // passedOver is empty here only if the PulseAudio branch was skipped; otherwise the two reasons
  // are joined with "; ".
  passedOver += (passedOver.empty() ? "" : "; ") + ("SDL: " + sdl.error().localizedDescription());
  mixer.setSink(makeNullAudioSink(mixer));  // no device: the sound goes nowhere, on time
  return chosen("null", "none, the sound goes nowhere");
}

}  // namespace platform
