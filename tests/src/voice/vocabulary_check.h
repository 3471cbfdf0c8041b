#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/framework/settings/vx_settings.h"
#include "src/voice/vx_voice.h"
#include "src/voice/vx_voice_settings.h"
#include "src/voice/vx_word_processor.h"

namespace kv::test {

// The sentences as each built-in voice says them: every word that voice has no recording of
// in the app's bundle, as "<voice>: <word> in \"<sentence>\"". Empty when every word is there.
inline std::vector<std::string> wordsWithoutRecording(const std::set<std::string>& sentences) {
  std::vector<std::string> missing;
  auto manager = std::make_shared<VoiceManager>(VXVoiceManagerHelper::defaultVoicesArray());
  auto store = VXSettings::settings();
  const auto previous = store->objectForKey(settings::vfbVoiceId.name());
  int builtIn = 0;
  for (const auto& voice : manager->voices()) {
    if (!voice->isBuiltIn())
      continue;
    ++builtIn;
    // The German numbers need the voice's own gender table ("ein Kilometer", "eine Meile").
    store->set(settings::vfbVoiceId, voice->voiceId());
    VXFVoiceFeedbackWordProcessor processor(manager, voice->language());
    for (const auto& sentence : sentences) {
      for (const auto& command : processor.audioCommandsForString(sentence)) {
        if (command->type() != AudioCommand::kWord)
          continue;
        const std::string word = command->audioText().value_or("");
        auto path = voice->soundFilePathForText(word);
        std::error_code error;
        if (!path || !std::filesystem::is_regular_file(*path, error))
          missing.push_back(voice->systemName() + ": " + word + " in \"" + sentence + "\"");
      }
    }
  }
  store->setObject(previous, settings::vfbVoiceId.name());
  if (builtIn < 2)
    missing.push_back("fewer than two built-in voices");
  return missing;
}

}  // namespace kv::test
