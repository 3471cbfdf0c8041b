/*
 * Builds commands for a pause or for a word with its text; numbers become decimal text and take
 * the same word path.
 */
#include "src/voice/vx_audio_command.h"

#include "platform/audio/audio_player.h"

// A pause is the default-constructed state, with neither type nor text set here.
std::shared_ptr<AudioCommand> AudioCommand::audioCommandAsPause() {
  return std::make_shared<AudioCommand>();
}

std::shared_ptr<AudioCommand> AudioCommand::audioCommandWithAudioText(std::string text) {
  auto command = std::make_shared<AudioCommand>();
  command->type_ = kWord;
  command->audioText_ = std::move(text);
  return command;
}

std::shared_ptr<AudioCommand> AudioCommand::audioCommandWithOneDigetNumber(std::int64_t number) {
  return audioCommandWithAudioText(std::to_string(number));
}

// Gender 1 appends an "e", so 1 becomes "1e"; other values leave "1".
std::shared_ptr<AudioCommand> AudioCommand::audioCommandWithOneDigetNumber(std::int64_t number,
                                                                           std::int32_t gender) {
  return audioCommandWithAudioText(std::to_string(number) + (gender == 1 ? "e" : ""));
}

// The type is printed as its number, and a command without text shows "(null)".
std::string AudioCommand::description() const {
  return "AudioCommand with type " + std::to_string(type_) + ", text " +
         (audioText_ ? *audioText_ : std::string("(null)"));
}
