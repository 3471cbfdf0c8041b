/*
 * Changes of battery level or plug state are reduced to a state from 0 to 3, and entering a new
 * state above 0 posts the matching warning. A separate handler listens for these warnings and
 * passes a voice token on while a session runs, provided the user's setting allows it. The power
 * supply reader runs from framework startup until shutdown or destruction.
 */
#include "src/session/vx_battery_module.h"

#include <cmath>

#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/vx_session_settings.h"

namespace {
// The voice coach's queue of texts to speak (user object: the voice tokens).
constexpr const char* kVoiceFeedbackText = "kNotifyVoiceFeedbackTextWithObject";
constexpr const char* kLowBatteryToken = "lowBattery";
}  // namespace

VXBatteryLevelHandler::VXBatteryLevelHandler() {
  settingToken_ = VXSettings::settings()->addObserverForSetting(
      settings::vfbSaySystemEvents, std::function<void(bool)>([this](bool say) {
        onVoiceFeebbackSaySystemEventsSettingChanged(say);
      }));
  // The observer above is for later changes, so the present value has to be applied here.
  if (VXSettings::settings()->get(settings::vfbSaySystemEvents))
    observeWarnings(true);
}

VXBatteryLevelHandler::~VXBatteryLevelHandler() {
  observeWarnings(false);
}

void VXBatteryLevelHandler::onVoiceFeebbackSaySystemEventsSettingChanged(bool say) {
  observeWarnings(false);
  if (say)
    observeWarnings(true);
}

void VXBatteryLevelHandler::observeWarnings(bool observe) {
  for (const char* name :
       {VXBatteryModuleLowBatteryLevelNotification, VXBatteryModuleVeryLowBatteryLevelNotification,
        VXBatteryModuleCriticalLowBatteryLevelNotification}) {
    // Removing before adding leaves at most one observer per warning, so a warning is not spoken
    // twice.
    notifications::removeObserver(this, name);
    if (!observe)
      continue;
    notifications::addObserver(this, name, [this](const platform::Notification&) {
      // Asked when the warning arrives, not when the observer is added, so one registration serves
      // many sessions.
      if (sessionIsRunning())
        notifications::postNotificationName(kVoiceFeedbackText, sharedAs<platform::Object>(),
                                            platform::Value(kLowBatteryToken));
    });
  }
}

VXBatteryModule::VXBatteryModule()
    : batteryLevelHandler_(std::make_shared<VXBatteryLevelHandler>()),
      powerSupplyReader_(std::make_shared<VXPowerSupplyReader>()) {
  platform::Device::currentDevice()->setBatteryMonitoringEnabled(true);
  // Plugging in or out counts at once, not only with the next change of the level.
  for (const char* name : {platform::Device::kBatteryLevelDidChangeNotification,
                           platform::Device::kBatteryStateDidChangeNotification})
    notifications::addObserver(this, name,
                               [this](const platform::Notification&) { checkBatteryStatus(); });
}

VXBatteryModule::~VXBatteryModule() {
  notifications::removeObserver(this);
  powerSupplyReader_->stop();
}

void VXBatteryModule::frameworkDidFinishStartup() {
  powerSupplyReader_->start(platform::Device::currentDevice());
  // The first check does not wait for a change, so a device that starts with a low battery is
  // warned at once.
  checkBatteryStatus();
}

void VXBatteryModule::shutdownModule() {
  powerSupplyReader_->stop();
  platform::Device::currentDevice()->setBatteryMonitoringEnabled(false);
}

void VXBatteryModule::checkBatteryStatus() {
  auto device = platform::Device::currentDevice();
  // Going back to 0 on external power re-arms the warnings: warned at 12 %, plugged in and
  // unplugged again at 12 %, the user is warned again.
  if (device->batteryState() == platform::BatteryState::Unplugged)
    handleBatteryLevel(device->batteryLevel());
  else
    batteryState_ = 0;
}

void VXBatteryModule::handleBatteryLevel(float level) {
  // An unknown level (-1) or one that is no number is no warning.
  if (!(level >= 0 && level <= 1))
    return;
  // Rounding comes before the bands: 0.154 becomes 15 and is low, 0.156 becomes 16 and is normal.
  const auto percent = static_cast<int>(std::round(level * 100.0f));
  const State state = percent < 6 ? 3 : percent < 11 ? 2 : percent < 16 ? 1 : 0;
  if (state == batteryState_)
    return;
  // Stored before the post, so a listener that asks batteryState() gets the new state. A drop from
  // 20 % straight to 4 % posts just the critical warning.
  batteryState_ = state;
  static constexpr const char* kWarnings[] = {nullptr, VXBatteryModuleLowBatteryLevelNotification,
                                              VXBatteryModuleVeryLowBatteryLevelNotification,
                                              VXBatteryModuleCriticalLowBatteryLevelNotification};
  if (state > 0)
    notifications::postNotificationName(kWarnings[state], sharedAs<platform::Object>(),
                                        platform::Value(level));
}
