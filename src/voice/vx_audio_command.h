#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"

namespace platform {
class AudioPlayer;
}

// One step of a spoken sentence: a pause, a word of the current voice or an audio file.
class AudioCommand : public platform::Object {
 public:
  enum Type : std::int32_t { kPause = 0, kWord = 1, kFile = 2 };

  AudioCommand() = default;
  std::string className() const override { return "AudioCommand"; }

  static std::shared_ptr<AudioCommand> audioCommandAsPause();
  static std::shared_ptr<AudioCommand> audioCommandWithAudioText(std::string text);
  static std::shared_ptr<AudioCommand> audioCommandWithOneDigetNumber(std::int64_t number);
  // "21e" before a female word (gender 1), else "21".
  static std::shared_ptr<AudioCommand> audioCommandWithOneDigetNumber(std::int64_t number,
                                                                      std::int32_t gender);

  const std::optional<std::string>& audioText() const { return audioText_; }
  void setAudioText(std::optional<std::string> text) { audioText_ = std::move(text); }
  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  // The player the say operation prepared for this command (main thread only).
  const std::shared_ptr<platform::AudioPlayer>& audioPlayer() const { return audioPlayer_; }
  void setAudioPlayer(std::shared_ptr<platform::AudioPlayer> player) {
    audioPlayer_ = std::move(player);
  }

  bool isEqual(const AudioCommand& other) const {
    return type_ == other.type_ && audioText_ == other.audioText_;
  }
  std::string description() const;

 private:
  std::optional<std::string> audioText_;
  std::int32_t type_ = kPause;
  std::shared_ptr<platform::AudioPlayer> audioPlayer_;
};

using AudioCommandPtr = std::shared_ptr<AudioCommand>;
using AudioCommandList = std::vector<AudioCommandPtr>;
