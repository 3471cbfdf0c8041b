/*
 * Plays the mixer through an SDL audio device. openSdlAudioSink starts SDL's audio subsystem
 * before open() opens and unpauses the device; from then on the callback asks the mixer for
 * samples. Closing runs the other way, device first and subsystem last.
 */
#include <SDL.h>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_data.h"

namespace platform {

namespace {

// The mix goes to SDL's default output; SDL converts to whatever the device takes.
// The device's callback pulls the mixer on SDL's audio thread.
class SdlAudioSink final : public AudioSink {
 public:
  explicit SdlAudioSink(AudioMixer& mixer) : mixer_(mixer) {}
  ~SdlAudioSink() override {
    // A zero device_ means open() failed, and then openSdlAudioSink has already released the
    // subsystem; releasing it here too would unbalance SDL's count.
    if (device_) {
      SDL_CloseAudioDevice(device_);  // waits for a callback in progress
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  std::string name() const override { return "sdl"; }

  bool open() {
    SDL_AudioSpec want{};
    want.freq = AudioMixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::kChannels;
    want.samples = 1024;
    want.callback = [](void* user, Uint8* stream, int bytes) {
      auto* self = static_cast<SdlAudioSink*>(user);
      // SDL gives a size in bytes; with two channels, 8192 bytes would be 1024 frames of 4-byte
      // floats.
      const auto frames =
          static_cast<std::size_t>(bytes) / (sizeof(float) * AudioMixer::kChannels);
      self->mixer_.render(reinterpret_cast<float*>(stream), frames);
    };
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_)
      return false;
    // SDL opens devices paused, so no callback comes until this call.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  // Not owned: the mixer must outlive the sink, since the callback uses it until the device
  // closes.
  AudioMixer& mixer_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

Result<std::shared_ptr<AudioSink>> openSdlAudioSink(AudioMixer& mixer) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return Error(kAudioErrorDomain, static_cast<std::int64_t>(AudioError::kNoDevice),
                 std::string("SDL audio output: no audio: ") + SDL_GetError());
  auto sink = std::make_shared<SdlAudioSink>(mixer);
  if (!sink->open()) {
    // Copied before the subsystem is shut down, as later SDL calls may change the error text.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Error(kAudioErrorDomain, static_cast<std::int64_t>(AudioError::kNoDevice),
                 "SDL audio output: cannot open the output device: " + why);
  }
  return std::shared_ptr<AudioSink>(std::move(sink));
}

}  // namespace platform
