#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/notification_center.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/screens/settings/vx_settings_voice_cells.h"
#include "src/screens/settings/vx_settings_voice_feedback_language_view_controller.h"
#include "src/screens/settings/vx_settings_voice_feedback_view_controller.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"
#include "tests/src/screens/settings/settings_fixture.h"

namespace kv::test {

// The settings screens with a voice module whose manager lists the app's nine voices (the two
// built-in ones installed); sample sentences and voice changes are recorded in order.
class VoiceSettingsTest : public SettingsScreenTest {
 protected:
  void SetUp() override {
    SettingsScreenTest::SetUp();
    VXRegisterSettingsVoiceScreens();
    // Every test starts with only the built-in voices on the device.
    const std::filesystem::path documents = platform::documentsDirectory();
    std::filesystem::remove_all(documents / "vfb");
    std::filesystem::remove(documents / VoiceManager::kVoicesPlistName);
    remakeVoiceModule();
    VXSettings::settings()->set(settings::vfbVoiceId, 0);
    VXSettings::settings()->set(settings::vfbEnabled, true);
    auto& center = platform::NotificationCenter::defaultCenter();
    voiceObservers.push_back(center.addObserver(
        kNotifyVoiceFeedbackTextWithObject, nullptr, [this](const platform::Notification& n) {
          phrases.push_back(n.userInfo["userObject"].stringValue());
        }));
    voiceObservers.push_back(
        center.addObserver(kNotifyVoiceSettingsChanged, nullptr,
                           [this](const platform::Notification&) { ++voiceChanges; }));
  }
  void TearDown() override {
    voiceObservers.clear();
    if (reachability)
      reachability->setSharedInstance(nullptr);
    SettingsScreenTest::TearDown();
    if (vfb)
      vfb->setSharedInstance(nullptr);
  }
  // A new module and manager, with the voice names of the current language.
  void remakeVoiceModule() {
    vfb = std::make_shared<VXVoiceFeedbackModule>();
    vfb->setSharedInstance(vfb);
    auto voices = VXVoiceFeedbackHelper::availableVoices();
    for (auto& voice : voices)
      voice->setCurrentMaxVersion(4);
    vfb->initializeVoiceManagerWithAvailableVoices(voices);
  }
  std::shared_ptr<VoiceManager> manager() const { return vfb->voiceManager(); }
  VoicePtr voice(std::int32_t id) const {
    return *manager()->voices().objectForKey(std::to_string(id));
  }
  // Runs the main loop until the condition holds or real seconds passed (downloads and the
  // unpacking run on real threads).
  bool runUntil(const std::function<bool()>& condition, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      if (platform::RunLoop::main().runUntilIdle() == 0)
        std::this_thread::yield();
    }
    settle();
    return true;
  }
  void setOnline(bool online) {
    if (!reachability) {
      reachability = std::make_shared<VXInternetReachabilityModule>();
      reachability->setSharedInstance(reachability);
    }
    reachability->setIsInternetReachable(online);
  }

  std::shared_ptr<VXVoiceFeedbackModule> vfb;
  std::shared_ptr<VXInternetReachabilityModule> reachability;
  std::vector<platform::ObserverToken> voiceObservers;
  std::vector<std::string> phrases;
  int voiceChanges = 0;
};

}  // namespace kv::test
