#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/media_time.h"
#include "platform/audio/player.h"
#include "platform/foundation/error.h"

// What the story playback needs of an audio player of local files. Callbacks on the main
// thread.
class VXStoryAudioPlayer {
 public:
  virtual ~VXStoryAudioPlayer() = default;
  virtual platform::PlayerStatus status() const = 0;
  // Called on every status change; replaced by the next call, dropped with the player.
  virtual void setStatusObserver(std::function<void(platform::PlayerStatus)> observer) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual bool isPlaying() const = 0;
  virtual platform::MediaTime currentTime() const = 0;
  // Indefinite until the item's length is known.
  virtual platform::MediaTime duration() const = 0;
  virtual void seekToTime(const platform::MediaTime& time,
                          std::function<void(bool finished)> completion) = 0;
  // Why the audio cannot be whole (lost or broken frames, a cut), as soon as the player knows;
  // none while it is whole as far as it was read.
  virtual std::optional<platform::Error> damage() const = 0;
};

using VXStoryAudioPlayerFactory =
    std::function<std::shared_ptr<VXStoryAudioPlayer>(const std::string& path)>;

// The platform player on a local file.
std::shared_ptr<VXStoryAudioPlayer> makePlatformStoryAudioPlayer(const std::string& path);
// The platform player on an address (a story's preview); nullptr for an address that does not
// parse.
std::shared_ptr<VXStoryAudioPlayer> makePlatformStoryPreviewPlayer(const std::string& address);
