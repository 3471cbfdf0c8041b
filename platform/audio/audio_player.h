#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/pcm_data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"

namespace platform {

class AudioPlayer;
class MixerSource;

class AudioPlayerDelegate {
 public:
  virtual ~AudioPlayerDelegate() = default;
  virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) {}
  virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer& player, const Error& error) {}
  virtual void audioPlayerBeginInterruption(AudioPlayer& player) {}
  virtual void audioPlayerEndInterruption(AudioPlayer& player, std::uint32_t options) {}
};

// Plays one decoded file through the shared mixer. Main thread; delegate calls come
// on the main run loop. Times are whole milliseconds.
class AudioPlayer : public Object {
 public:
  // Fails (naming the file) when the file is missing, empty or not decodable audio.
  static Result<std::shared_ptr<AudioPlayer>> initWithContentsOfURL(const URL& url);
  ~AudioPlayer() override;
  std::string className() const override { return "AVAudioPlayer"; }

  bool prepareToPlay();
  bool play();
  void pause();
  // Stops and undoes prepareToPlay; the position stays.
  void stop();
  bool isPlaying() const;

  float volume() const { return volume_; }
  void setVolume(float volume);
  std::int64_t duration() const;
  std::int64_t currentTime() const;
  void setCurrentTime(std::int64_t millis);
  const URL& url() const { return url_; }

  void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  AudioPlayer(URL url, std::shared_ptr<const PcmData> data);
  void finished();

  URL url_;
  std::shared_ptr<MixerSource> source_;
  float volume_ = 1;
  bool interrupted_ = false;
  std::weak_ptr<AudioPlayerDelegate> delegate_;
  ObserverToken interruption_;
};

}  // namespace platform
