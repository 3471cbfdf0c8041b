/*
 * Stands in for PulseAudio output in a build without it: support is reported as false and opening
 * always returns a kNoDevice error.
 */
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_data.h"

namespace platform {

bool pulseAudioSupported() {
  return false;
}

Result<std::shared_ptr<AudioSink>> openPulseAudioSink(AudioMixer&) {
  return Error(kAudioErrorDomain, static_cast<std::int64_t>(AudioError::kNoDevice),
               "This build has no PulseAudio output");
}

}  // namespace platform
