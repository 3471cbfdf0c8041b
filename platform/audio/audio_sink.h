#pragma once

#include <memory>
#include <string>

namespace platform {

class AudioMixer;

// Where the mix goes. A sink pulls the mixer at its own pace.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual std::string name() const = 0;
  // Renders whatever the sink owes up to the present (the null sink); devices that
  // pull on their own thread do nothing.
  virtual void sync() {}
  // Something started playing: make sure the mix is being pulled.
  virtual void wake() {}
  // Whether the mix may wait for a stream's decoder while it renders: a sink on a virtual
  // clock may (time stands still meanwhile); a device's callback must not.
  virtual bool mayWaitForData() const { return false; }
};

// Consumes the mix at the pace of platform::Clock (virtual in tests) on the main run
// loop and records the timeline of what sounded.
std::shared_ptr<AudioSink> makeNullAudioSink(AudioMixer& mixer);

}  // namespace platform
