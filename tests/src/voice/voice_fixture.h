#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_data.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/zip_archive.h"
#include "platform/media/media_library.h"
#include "platform/media/music_player_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_music_player.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

namespace fs = std::filesystem;

// A quiet tone of the given length (different lengths tell words apart on the timeline).
inline platform::PcmData voiceTone(double seconds, int rate = 8000) {
  platform::PcmData data;
  data.sampleRate = rate;
  data.channels = 1;
  const auto frames = static_cast<std::size_t>(std::llround(rate * seconds));
  data.samples.resize(frames);
  for (std::size_t i = 0; i < frames; ++i)
    data.samples[i] = 0.25f * std::sin(static_cast<float>(i) * 0.3f);
  return data;
}

// Notifications of these names as "name" or "name:userObject" lines.
class NotificationLog {
 public:
  explicit NotificationLog(std::vector<std::string> names) {
    for (const auto& name : names)
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification& n) {
            const auto& object = notifications::userObject(n);
            std::string line = name;
            if (object.isString())
              line += ":" + object.asString();
            else if (object.isNumber())
              line += ":" + std::to_string(object.integerValue());
            else if (auto item = std::dynamic_pointer_cast<platform::MediaItem>(object.asObject()))
              line += ":" + item->title();
            lines.push_back(line);
          }));
  }
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;

 private:
  std::vector<platform::ObserverToken> tokens_;
};

// Sound through the null sink on the virtual clock, a fresh settings store, the audio
// session and voice-feedback modules as the framework makes them, and a test voice pack
// (voice 400, "en2") of short tones unpacked into Documents.
class VoiceRig {
 protected:
  virtual ~VoiceRig() = default;
  virtual platform::ScopedVirtualClock& voiceClock() = 0;
  using Entries = std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>;

  void setUpVoice() {
    VXSettings::clearAll();
    std::error_code ignored;
    fs::remove(documents() / "voices.plist", ignored);
    fs::remove_all(documents() / "vfb", ignored);
    platform::AudioSession::sharedInstance()->resetForTesting();
    platform::MusicPlayerController::systemMusicPlayer()->resetForTesting();
    // The wrappers live for the process; they ask the fresh player for notifications again.
    VXMusicPlayer::resetForTesting();
    sink_ = platform::makeNullAudioSink(platform::AudioMixer::shared());
    platform::AudioMixer::shared().setSink(sink_);
    platform::AudioMixer::shared().clearTimeline();
    origin_ = static_cast<std::int64_t>(std::llround(voiceClock()->monotonic() * 1000));
  }

  void tearDownVoice() {
    if (vfb) {
      vfb->cancelSayOperations();
      settle();
      vfb->sayOperationQueue()->waitUntilAllOperationsAreFinished();
      platform::RunLoop::main().runUntilIdle();
      vfb->setSharedInstance(nullptr);
    }
    if (music)
      music->setSharedInstance(nullptr);
    if (audio)
      audio->setSharedInstance(nullptr);
    VXMusicPlayer::resetForTesting();
    platform::AudioMixer::shared().setSink(nullptr);
    platform::AudioSession::sharedInstance()->resetForTesting();
    platform::MediaLibrary::setDefaultMediaLibrary(nullptr);
    VXSettings::clearAll();
  }

  static fs::path documents() { return platform::documentsDirectory(); }

  void makeAudioSession() {
    audio = std::make_shared<VXAudioSessionModule>();
    audio->setSharedInstance(audio);
    audio->initializeAfterDelegateHaveBeenSet();
  }

  void makeMusic() {
    music = std::make_shared<VXMusicPlayerModule>();
    music->setSharedInstance(music);
    music->initializeAfterDelegateHaveBeenSet();
    music->setAutoPlayMusicAfterChoosingItemCollection(false);
  }

  // The module as the framework configures it, speaking with the test pack.
  void makeVoiceModule() {
    if (!audio)
      makeAudioSession();
    writePack();
    vfb = std::make_shared<VXVoiceFeedbackModule>();
    vfb->setSharedInstance(vfb);
    auto voices = VXVoiceFeedbackHelper::availableVoices();
    for (auto& voice : voices)
      voice->setCurrentMaxVersion(4);
    vfb->initializeVoiceManagerWithAvailableVoices(voices);
    vfb->setVfbVoicesDownloadURLExtension("");
    vfb->checkForCorrectConfiguration();
    vfb->frameworkDidFinishStartup();
    auto en2 = *vfb->voiceManager()->voices().objectForKey("400");
    ASSERT_TRUE(vfb->voiceManager()->unzipVoice(*en2, "download.zip"));
    VXSettings::settings()->set(settings::vfbVoiceId, 400);
    VXSettings::defaults()->set(settings::vfbEnabled, true);
  }

  // The words of the test pack and their lengths in milliseconds.
  static const std::map<std::string, int>& packWords() {
    static const std::map<std::string, int> words{{"distance", 400},
                                                  {"duration", 300},
                                                  {"kilometers", 350},
                                                  {"kilometer", 320},
                                                  {"1", 100},
                                                  {"2", 110},
                                                  {"5", 120},
                                                  {"hundred", 250},
                                                  {"point", 150},
                                                  {"3", 130},
                                                  {"sessionStarted", 500},
                                                  {"heartrate", 260}};
    return words;
  }

  // Zips the pack with the archive writer into the voice folder as the settings screen
  // leaves a download.
  void writePack(const fs::path& folder = documents() / "vfb" / "en2") {
    fs::create_directories(folder);
    kv::test::TempDir scratch("kv-voice-pack");
    auto writer = platform::ZipWriter::create(folder / "download.zip");
    ASSERT_TRUE(writer.ok());
    for (const auto& [word, millis] : packWords()) {
      const auto file = scratch / (word + ".mp3");
      ASSERT_TRUE(platform::writeAudioFile(file, voiceTone(millis / 1000.0)).ok());
      std::ifstream in(file, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_TRUE((*writer)->addFile(word + ".mp3", bytes).ok());
    }
    ASSERT_TRUE((*writer)->close().ok());
  }

  // Runs the main loop until no sentence is on its way between the say queue and the main
  // thread, so moving the clock never races a sentence's start.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      platform::RunLoop::main().runUntil([this] { return !vfb || !vfb->hasSentenceInTransit(); },
                                         10.0);
      platform::RunLoop::main().runUntilIdle();
    }
  }

  // Moves the clock in steps of 10 ms, letting every sentence start on time.
  void advance(double seconds) {
    const int steps = static_cast<int>(std::llround(seconds * 100));
    for (int i = 0; i < steps; ++i) {
      settle();
      voiceClock().advance(0.01);
      platform::RunLoop::main().runUntilIdle();
    }
    settle();
  }

  // Speaks until the say queue is empty (at most a minute of audio).
  void speakAll() {
    for (int i = 0; i < 6000 && vfb->isPlaying(); ++i)
      advance(0.01);
  }

  Entries timeline() const {
    Entries out;
    for (const auto& e : platform::AudioMixer::shared().timeline())
      out.emplace_back(e.source, e.startMillis - origin_,
                       e.stopMillis < 0 ? -1 : e.stopMillis - origin_);
    return out;
  }
  std::vector<std::string> heard() const {
    std::vector<std::string> out;
    for (const auto& e : platform::AudioMixer::shared().timeline())
      out.push_back(fs::path(e.source).stem().string());
    return out;
  }

  std::shared_ptr<platform::AudioSink> sink_;
  std::int64_t origin_ = 0;
  std::shared_ptr<VXAudioSessionModule> audio;
  std::shared_ptr<VXVoiceFeedbackModule> vfb;
  std::shared_ptr<VXMusicPlayerModule> music;
};

class VoiceTest : public ::testing::Test, public VoiceRig {
 protected:
  void SetUp() override { setUpVoice(); }
  void TearDown() override { tearDownVoice(); }
  platform::ScopedVirtualClock& voiceClock() override { return clock_; }
  platform::ScopedVirtualClock clock_;
};

}  // namespace kv::test
